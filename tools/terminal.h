// What the process's standard streams are connected to, and the console
// set-up the tool needs before it prints UTF-8.
#pragma once

#include "console.h"

namespace wendax {

// Whether standard input and standard error are terminals.
TerminalInfo DetectTerminal();

// Makes the console show UTF-8 output (on Windows: the console's output code
// page becomes UTF-8; elsewhere nothing to do). Failures are ignored: the
// output is still correct bytes.
void PrepareConsole();

}  // namespace wendax
