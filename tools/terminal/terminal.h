// What the process's standard streams are connected to, the console set-up
// the tool needs before it prints UTF-8, and its arguments in UTF-8.
#pragma once

#include <memory>
#include <streambuf>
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

// The process's three standard streams.
enum class StandardStream { Input, Output, Error };

// A stream buffer that reads or writes the standard stream as text where it
// is a console that takes characters rather than bytes: on Windows, when the
// stream is a console (GetConsoleMode succeeds), UTF-16 through
// ReadConsoleW, one line for each read, and WriteConsoleW, so that every
// letter shows and a question is answered with one Enter. Null where the
// stream is no such console (redirected to a file or a pipe, and on every
// other system): its bytes go as they are.
std::unique_ptr<std::streambuf> ConsoleStreamBuffer(StandardStream stream);

// The arguments after the program name, in UTF-8 (on Windows read again
// from the process's wide command line, as argv holds them in the ANSI code
// page; elsewhere argv as it is).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The language of the run's messages: the one the environment asks for
// (LanguageFromEnvironment), else the user's language of the system (on
// Windows the user interface's; elsewhere English).
Language ChosenLanguage();

}  // namespace wendax
