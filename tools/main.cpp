// The wendax program: hands the process's arguments and streams to the tool.
#include <iostream>
#include <string>
#include <vector>

#include "terminal.h"
#include "wendax_cli.h"

using namespace wendax;

int main(int argc, char** argv) {
  PrepareConsole();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return RunWendax(args, std::cin, std::cout, std::cerr, DetectTerminal());
}
