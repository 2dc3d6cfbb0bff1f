// The commands of the wendax tool, each with its options, help and run.
#pragma once

#include <memory>
#include <vector>

#include "commands/command_context.h"

namespace wendax {

// One object of each command, in the order the tool's help lists them.
std::vector<std::unique_ptr<ToolCommand>> MakeToolCommands();

}  // namespace wendax
