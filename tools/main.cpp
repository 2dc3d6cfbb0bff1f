// The wendax program: hands the process's arguments and streams to the tool.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "commands/wendax_cli.h"
#include "platform/file_calls.h"
#include "platform/platform.h"
#include "terminal/terminal.h"

using namespace wendax;

namespace {

// Puts a stream buffer in place of a standard stream's for the life of the
// guard (none: the stream keeps its own), and the stream's own back before
// the buffer goes, as the streams are flushed once more after main.
class StreamBufferSwap {
 public:
  StreamBufferSwap(std::ios& stream, std::unique_ptr<std::streambuf> buffer)
      : stream_(stream), buffer_(std::move(buffer)), own_(buffer_ ? stream.rdbuf(buffer_.get()) : nullptr) {}
  ~StreamBufferSwap() {
    if (!buffer_) return;
    stream_.rdbuf()->pubsync();
    stream_.rdbuf(own_);
  }
  StreamBufferSwap(const StreamBufferSwap&) = delete;
  StreamBufferSwap& operator=(const StreamBufferSwap&) = delete;

 private:
  std::ios& stream_;
  std::unique_ptr<std::streambuf> buffer_;
  std::streambuf* own_;
};

}  // namespace

int main(int argc, char** argv) {
  // The key on the command line: copied, and at once overwritten where the
  // process list shows it.
  SetLanguage(ChosenLanguage());
  const std::vector<std::string> args = Utf8Arguments(argc, argv);
  const bool keyShown = HideScrambleKey(argc, argv);
  PrepareConsole();
  // Standard output is written through checked calls, and closed at the end
  // with its result looked at: output that could not be written (a full
  // disk, /dev/full, a closed pipe) fails the run, as it would cut a
  // document or a listing short. A console that takes characters (Windows)
  // is read and written as text instead; a file or a pipe gets the bytes.
  CheckedOutputBuffer output(stdout);
  std::ostream out(&output);
  const StreamBufferSwap consoleIn(std::cin, ConsoleStreamBuffer(StandardStream::Input));
  const StreamBufferSwap consoleOut(out, ConsoleStreamBuffer(StandardStream::Output));
  const StreamBufferSwap consoleErr(std::cerr, ConsoleStreamBuffer(StandardStream::Error));
  if (keyShown) std::cerr << "wendax: " << Tr(kScrambleKeyShownWarning) << '\n';
  int status = RunWendax(args, std::cin, out, std::cerr, DetectTerminal());
  out.flush();
  std::error_code failure = StreamFailure(out);
  if (!failure && out.fail()) failure = std::make_error_code(std::errc::io_error);
  if (!failure && !platform::CloseStream(stdout)) failure = platform::LastFileError();
  if (failure && status == kExitSuccess) {
    std::cerr << "wendax: " << Fill(Tr("cannot write to standard output: {1}"), {failure.message()}) << '\n';
    status = kExitFailure;
  }
  return status;
}
