// The wendax program: hands the process's arguments and streams to the tool.
#include <iostream>
#include <string>
#include <vector>

#include "terminal.h"
#include "wendax_cli.h"

using namespace wendax;

int main(int argc, char** argv) {
  PrepareConsole();
  return RunWendax(Utf8Arguments(argc, argv), std::cin, std::cout, std::cerr, DetectTerminal());
}
