// The wendax program: hands the process's arguments and streams to the tool.
#include <iostream>
#include <string>
#include <vector>

#include "commands/wendax_cli.h"
#include "platform/file_calls.h"
#include "platform/platform.h"
#include "terminal/terminal.h"

using namespace wendax;

int main(int argc, char** argv) {
  // The key on the command line: copied, and at once overwritten where the
  // process list shows it.
  SetLanguage(ChosenLanguage());
  const std::vector<std::string> args = Utf8Arguments(argc, argv);
  const bool keyShown = HideScrambleKey(argc, argv);
  PrepareConsole();
  if (keyShown) std::cerr << "wendax: " << Tr(kScrambleKeyShownWarning) << '\n';
  // Standard output is written through checked calls, and closed at the end
  // with its result looked at: output that could not be written (a full
  // disk, /dev/full, a closed pipe) fails the run, as it would cut a
  // document or a listing short.
  CheckedOutputBuffer output(stdout);
  std::ostream out(&output);
  int status = RunWendax(args, std::cin, out, std::cerr, DetectTerminal());
  out.flush();
  std::error_code failure = StreamFailure(out);
  if (!failure && !platform::CloseStream(stdout)) failure = platform::LastFileError();
  if (failure && status == kExitSuccess) {
    std::cerr << "wendax: " << Fill(Tr("cannot write to standard output: {1}"), {failure.message()}) << '\n';
    status = kExitFailure;
  }
  return status;
}
