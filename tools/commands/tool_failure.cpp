/*
 * Words failures with their exit status: two functions return one for the caller to throw, while
 * the text conversion throws its own.
 */
#include "commands/tool_failure.h"

#include "commands/command_line.h"
#include "commands/wendax_cli.h"
#include "exchange/table_kinds.h"
#include "host_interface/host_control.h"
#include "text/cp1250.h"
#include "terminal/translation.h"

namespace wendax {

ToolFailure UsageFailure(const std::string& command, const std::string& message) {
  return ToolFailure{kExitUsage, command + ": " + message + UsageHint(command)};
}

ToolFailure NoProfileFailure(const std::string& directory) {
  std::string files;
  for (const TableKind& kind : TableKinds().Kinds()) {
    // The first file name follows "neither ", each later one " nor ": a and b give "neither a nor
    // b" in English.
    files += (files.empty() ? Tr("neither ") : Tr(" nor ")) + std::string(kind.fileName);
  }
  return ToolFailure{kExitFailure, Fill(Tr("no profile in {1}: it holds {2}"), {directory, files})};
}

std::string CommandLineText(const std::string& utf8, const std::string& what) {
  std::string text;
  // A failed conversion ends in a throw, so callers never receive a partial text.
  if (!Utf8ToCp1250(utf8, text)) {
    throw ToolFailure{kExitUsage, Fill(Tr("{1} \"{2}\" has characters that Windows-1250 cannot hold"), {what, utf8})};
  }
  return text;
}

}  // namespace wendax
