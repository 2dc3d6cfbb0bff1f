// wendax export TABLE (settings, contacts, ...) --profile DIR: writes a profile's table as
// an exchange document (or contacts as vCard cards or CSV).
#pragma once

#include <string>

#include "commands/command_context.h"
#include "exchange/table_kinds.h"
#include "export/exchange_writer.h"
#include "terminal/translation.h"

namespace wendax {

struct ExportCommandOptions {
  std::string table;  // as typed: a label of TableKinds() ("settings", "contacts") to be valid
  std::string profile;
  bool hasOwner = false;
  std::string owner;  // UTF-8
  bool hasSelect = false;
  std::string select;
  std::string output;  // empty: the default name; "-": standard output
  bool withoutSecrets = false;
  bool salvage = false;  // export the rows that can be read of a damaged table file
  bool hasFormat = false;      // --format was given; else the name of -o decides
  std::string format = "xml";  // as typed: "xml", "vcard" or "csv" to be valid
  bool hasVcardVersion = false;
  std::string vcardVersion = "3.0";  // as typed: "3.0" or "4.0" to be valid
  bool hasCsvLayout = false;
  std::string csvLayout = "wendax";  // as typed: "wendax", "google" or "outlook" to be valid
  bool bom = false;                  // CSV: a UTF-8 byte order mark first (as Excel wants it)
};

int RunExportCommand(CommandContext& context, const ExportCommandOptions& args);

// One line for an export that wrote nothing: why target was refused or
// could not be written, or, when failure names no problem, the English
// text of the run's failure (english; empty when there was no run).
std::string ExportFailureText(const std::string& target, const std::string& source, const ExportFailure& failure,
                              const std::string& english);

class ExportCommand : public ToolCommand {
 public:
  const char* Name() const override { return "export"; }
  std::string Summary() const override {
    return Fill(Tr("write a profile's {1} as an exchange document"), {TableNames(Tr(" or "))});
  }
  std::string OperandCompletion() const override { return "words:" + TableKinds().Labels(" "); }
  void Declare(CLI::App& command) override;
  void NoteGiven() override;
  int Run(CommandContext& context) override { return RunExportCommand(context, options); }

  ExportCommandOptions options;

 private:
  CLI::Option* owner_ = nullptr;
  CLI::Option* select_ = nullptr;
  CLI::Option* vcardVersion_ = nullptr;
  CLI::Option* format_ = nullptr;
  CLI::Option* csvLayout_ = nullptr;
};

}  // namespace wendax
