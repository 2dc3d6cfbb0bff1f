/*
 * Builds a fresh set of command objects on each call and hands their ownership to the caller.
 */
#include "commands/tool_commands.h"

#include "commands/command_export.h"
#include "commands/command_import.h"
#include "commands/command_restore.h"
#include "commands/command_sample.h"
#include "commands/command_show.h"

namespace wendax {

std::vector<std::unique_ptr<ToolCommand>> MakeToolCommands() {
  std::vector<std::unique_ptr<ToolCommand>> commands;
  // The order of these calls is the help's order, so a new command goes where it should be listed.
  commands.push_back(std::make_unique<SampleCommand>());
  commands.push_back(std::make_unique<ExportCommand>());
  commands.push_back(std::make_unique<ImportCommand>());
  commands.push_back(std::make_unique<ShowCommand>());
  commands.push_back(std::make_unique<RestoreCommand>());
  return commands;
}

}  // namespace wendax
