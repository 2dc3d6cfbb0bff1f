// wendax import FILE --profile DIR: imports an exchange document (or
// contacts as vCard cards or CSV) into a profile's table files.
#pragma once

#include <string>

#include "commands/command_context.h"
#include "terminal/translation.h"

namespace wendax {

struct ImportCommandOptions {
  std::string document;
  std::string profile;
  bool yes = false;
  bool dryRun = false;
  bool summary = false;
  bool json = false;
  bool force = false;  // read a document said to be Windows-1250 as such, whatever its bytes
  std::string format;  // empty: known by the file's content; else as typed ("xml", "vcard", "csv")
  std::string charset;  // CSV: the character set of a file that is not UTF-8; empty: Windows-1250
  bool replaceUnmappable = false;  // cards and CSV: a character Windows-1250 lacks replaced by a near one
  bool strict = false;  // cards: one that cannot be read refuses the file (else it is skipped and named)
  bool breakLinks = false;  // a table file with several names (hard links): replace this name only
  bool noPager = false;     // a long report before the question is written as it is, not paged
};

int RunImportCommand(CommandContext& context, const ImportCommandOptions& args);

class ImportCommand : public ToolCommand {
 public:
  const char* Name() const override { return "import"; }
  std::string Summary() const override {
    return Tr("import an exchange document into a profile: tell what changes, then ask (the table file it changes "
              "is backed up)");
  }
  std::string OperandCompletion() const override { return "file:@(xml|vcf|csv)"; }
  void Declare(CLI::App& command) override;
  int Run(CommandContext& context) override { return RunImportCommand(context, options); }

  ImportCommandOptions options;
};

}  // namespace wendax
