// wendax sample DIR [--force]: writes the bundled sample profile.
#pragma once

#include <string>

#include "commands/command_context.h"
#include "terminal/translation.h"

namespace wendax {

// Carries the parsed command line to the run: Declare binds these fields to the arguments, parsing
// fills them, and Run hands them on by reference.
struct SampleCommandOptions {
  std::string directory;
  // While false, an existing table file, or one that cannot be looked for, stops the run.
  bool force = false;
};

int RunSampleCommand(CommandContext& context, const SampleCommandOptions& args);

class SampleCommand : public ToolCommand {
 public:
  const char* Name() const override { return "sample"; }
  std::string Summary() const override { return Tr("write the sample profile (cfg.dtb, cnt.dtb) into DIR"); }
  std::string OperandCompletion() const override { return "directory"; }
  void Declare(CLI::App& command) override;
  int Run(CommandContext& context) override { return RunSampleCommand(context, options); }

  SampleCommandOptions options;
};

}  // namespace wendax
