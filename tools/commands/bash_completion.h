// The bash completion script of the wendax tool: the script of
// tools/wendax.bash-completion, filled from the tool's own commands and
// options.
#pragma once

#include <functional>
#include <string>

namespace CLI {
class App;
}

namespace wendax {

// The script for app: its commands, every command's options, the values of
// the options that have known values (--profile, -o, --format,
// --vcard-version), and each command's operands as operandOf names their
// completion ("directory", "file:dtb", "words:settings contacts",
// "backups", or "" for none).
std::string BashCompletionScript(const CLI::App& app,
                                 const std::function<std::string(const CLI::App& command)>& operandOf);

}  // namespace wendax
