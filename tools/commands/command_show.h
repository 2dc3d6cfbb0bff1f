// wendax show FILE.dtb|-|DIR: a table file's header, columns and rows, or the
// tables of a profile directory.
#pragma once

#include <cstdint>
#include <string>

#include "commands/command_context.h"
#include "terminal/translation.h"

namespace wendax {

struct ShowCommandOptions {
  std::string path;  // a table file, "-" for standard input, or a profile directory
  bool json = false;
  bool csv = false;
  bool showSecrets = false;  // with the key: scrambled values shown, not "(hidden)"
  bool hasRows = false;
  std::string rows;
  bool hasColumns = false;
  std::string columns;
  bool hasLimit = false;
  int64_t limit = 0;
};

int RunShowCommand(CommandContext& context, const ShowCommandOptions& args);

class ShowCommand : public ToolCommand {
 public:
  const char* Name() const override { return "show"; }
  std::string Summary() const override {
    return Tr("print a table file's header, columns and rows, or a profile's tables");
  }
  std::string OperandCompletion() const override { return "file:dtb"; }
  void Declare(CLI::App& command) override;
  void NoteGiven() override;
  int Run(CommandContext& context) override { return RunShowCommand(context, options); }

  ShowCommandOptions options;

 private:
  CLI::Option* rows_ = nullptr;
  CLI::Option* columns_ = nullptr;
  CLI::Option* limit_ = nullptr;
};

}  // namespace wendax
