// wendax restore --profile DIR [BACKUP]: lists a profile's backups, or puts
// one back.
#pragma once

#include <string>

#include "commands/command_context.h"
#include "terminal/translation.h"

namespace wendax {

struct RestoreCommandOptions {
  std::string profile;
  std::string backup;  // empty: list the backups; else a backup, or a table file the user kept
  std::string table;   // the kind of table a kept file is ("contacts"); empty: told by its name
  bool yes = false;
  bool breakLinks = false;  // a table file with several names (hard links): replace this name only
};

int RunRestoreCommand(CommandContext& context, const RestoreCommandOptions& args);

class RestoreCommand : public ToolCommand {
 public:
  const char* Name() const override { return "restore"; }
  std::string Summary() const override {
    return Tr("list a profile's backups, or put one back (the table file it replaces is backed up)");
  }
  std::string OperandCompletion() const override { return "backups"; }
  void Declare(CLI::App& command) override;
  int Run(CommandContext& context) override { return RunRestoreCommand(context, options); }

  RestoreCommandOptions options;
};

}  // namespace wendax
