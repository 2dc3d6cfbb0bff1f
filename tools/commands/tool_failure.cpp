#include "commands/tool_failure.h"

#include "commands/command_line.h"
#include "commands/wendax_cli.h"
#include "exchange/table_kinds.h"
#include "text/cp1250.h"

namespace wendax {

ToolFailure UsageFailure(const std::string& command, const std::string& message) {
  return ToolFailure{kExitUsage, command + ": " + message + UsageHint(command)};
}

ToolFailure NoProfileFailure(const std::string& directory) {
  std::string files;
  for (const TableKind& kind : TableKinds().Kinds()) files += (files.empty() ? "neither " : " nor ") + std::string(kind.fileName);
  return ToolFailure{kExitFailure, "no profile in " + directory + ": it holds " + files};
}

std::string CommandLineText(const std::string& utf8, const std::string& what) {
  std::string text;
  if (!Utf8ToCp1250(utf8, text)) {
    throw ToolFailure{kExitUsage, what + " \"" + utf8 + "\" has characters that Windows-1250 cannot hold"};
  }
  return text;
}

}  // namespace wendax
