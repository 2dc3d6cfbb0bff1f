#include "commands/wendax_cli.h"

#include <exception>
#include <new>
#include <string>

#include "commands/command_context.h"
#include "commands/command_line.h"
#include "commands/tool_failure.h"
#include "platform/file_calls.h"
#include "plugin/scramble_key.h"

namespace wendax {

namespace {

// The scramble key of the run: --scramble-key, else the environment's.
std::string ScrambleKey(const CommonOptions& common) {
  return common.hasScrambleKey ? common.scrambleKey : ScrambleKeyFromEnvironment();
}

int Dispatch(const std::vector<std::string>& args, Console& console) {
  CommandLine line;
  if (const Result parsed = ParseCommandLine(args, line, console.Out()); !parsed) {
    throw ToolFailure{kExitUsage, parsed.Text()};
  }
  if (line.chosen == nullptr) return kExitSuccess;  // help, the version or the completion script
  const std::string key = ScrambleKey(line.common);
  if (CheckScrambleKey(key) == ScrambleKeyState::WrongLength) {
    // The key itself is never shown, only its length.
    throw ToolFailure{kExitUsage, "the scramble key (" +
                                      std::string(line.common.hasScrambleKey ? "--scramble-key" : "WENDAX_SCRAMBLE_KEY") +
                                      ") must be exactly " + std::to_string(kScrambleKeySize) + " bytes, not " +
                                      std::to_string(key.size())};
  }
  console.SetVerbose(line.common.verbose);
  console.SetQuiet(line.common.quiet);
  CommandContext context{line.common, console, key};
  return line.chosen->Run(context);
}

}  // namespace

// ---- Entry --------------------------------------------------------------------

int RunWendax(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err, const TerminalInfo& terminal) {
  Console console(in, out, err, terminal);
  try {
    const int status = Dispatch(args, console);
    console.EndProgress();
    out.flush();
    if (!out && status != kExitUsage) {
      const std::error_code reason = StreamFailure(out);
      console.Error("cannot write to standard output" + (reason ? ": " + reason.message() : std::string()));
      return kExitFailure;
    }
    return status;
  } catch (const ToolFailure& failure) {
    console.Error(failure.what());
    return failure.status;
  } catch (const std::bad_alloc&) {
    console.Error("out of memory");
  } catch (const std::exception& failure) {
    console.Error(std::string("unexpected failure: ") + failure.what());
  } catch (...) {
    console.Error("unexpected failure");
  }
  return kExitFailure;
}

int RunWendax(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err) {
  return RunWendax(args, in, out, err, TerminalInfo());
}

}  // namespace wendax
