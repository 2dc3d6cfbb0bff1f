// The one exception of the wendax tool: a ToolFailure ends a command, and
// RunWendax prints "wendax: " and its text and returns its status. Below the
// commands, helpers answer results (a code, the system's reason, a text) and
// the command decides what ends the run.
#pragma once

#include <stdexcept>
#include <string>

namespace wendax {

class ToolFailure : public std::runtime_error {
 public:
  ToolFailure(int status, const std::string& message) : std::runtime_error(message), status(status) {}
  int status;
};

// A usage failure (kExitUsage) of command: "command: message" and where its
// help is.
ToolFailure UsageFailure(const std::string& command, const std::string& message);

// The failure of a command given a directory that holds no table file.
ToolFailure NoProfileFailure(const std::string& directory);

// The Windows-1250 form of a UTF-8 text from the command line, or
// ToolFailure with kExitUsage naming `what`.
std::string CommandLineText(const std::string& utf8, const std::string& what);

}  // namespace wendax
