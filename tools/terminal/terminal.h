// What the process's standard streams are connected to, the console set-up
// the tool needs before it prints UTF-8, and its arguments in UTF-8.
#pragma once

#include <string>
#include <vector>

#include "terminal/console.h"
#include "terminal/translation.h"

namespace wendax {

// Whether standard input and standard error are terminals, the width of
// standard error's and whether it erases a line's rest on "ESC [ K".
TerminalInfo DetectTerminal();

// Makes the console show UTF-8 output and standard output take bytes as
// they are (on Windows: the console's output code page becomes UTF-8 and
// standard output and input are switched to binary, so that a document keeps
// its CR LF; elsewhere nothing to do). Failures are ignored: the output is still correct
// bytes.
void PrepareConsole();

// The arguments after the program name, in UTF-8 (on Windows read again
// from the process's wide command line, as argv holds them in the ANSI code
// page; elsewhere argv as it is).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The language of the run's messages: the one the environment asks for
// (LanguageFromEnvironment), else the user's language of the system (on
// Windows the user interface's; elsewhere English).
Language ChosenLanguage();

}  // namespace wendax
