#include "commands/wendax_cli.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "commands/command_context.h"
#include "commands/command_line.h"
#include "commands/tool_failure.h"
#include "platform/file_calls.h"
#include "platform/platform.h"
#include "plugin/scramble_key.h"
#include "terminal/translation.h"

namespace wendax {

namespace {

// The key in the first line of the file at path, its line end left out.
// ToolFailure when the file cannot be read, or when others than the user may
// read it (or it is another user's): a key there is no secret.
std::string ScrambleKeyFromFile(const std::string& path) {
  const auto cannot = [&path](const std::string& reason) {
    return Fill(Tr("cannot take the scramble key from {1}: {2}"), {path, reason});
  };
  std::FILE* file = platform::OpenStream(path, "rb");
  if (file == nullptr) throw ToolFailure{kExitFailure, cannot(platform::LastFileError().message())};
  std::error_code reason;
  const platform::Privacy privacy = platform::PrivacyOf(file, reason);
  // A key is a line: what a file of more says past its first 4 kB is not
  // looked at.
  std::string bytes(4096, '\0');
  size_t got = 0;
  const bool read = privacy == platform::Privacy::Private && platform::ReadStream(file, &bytes[0], bytes.size(), got);
  if (privacy == platform::Privacy::Private && !read) reason = platform::LastFileError();
  std::fclose(file);
  switch (privacy) {
    case platform::Privacy::OtherOwner:
      throw ToolFailure{kExitFailure, cannot(Tr("it belongs to another user; keep the key in a file of your own "
                                                "that only you can read (chmod 600 FILE)"))};
    case platform::Privacy::OpenToOthers:
      throw ToolFailure{kExitFailure, cannot(Fill(Tr("other users may read it; make it private: chmod 600 {1}"), {path}))};
    case platform::Privacy::Unknown: throw ToolFailure{kExitFailure, cannot(reason.message())};
    case platform::Privacy::Private: break;
  }
  if (!read) throw ToolFailure{kExitFailure, cannot(reason.message())};
  bytes.resize(got);
  bytes.erase(std::min(bytes.find('\n'), bytes.size()));
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  return bytes;
}

// The scramble key of the run, from its one source: --scramble-key,
// --scramble-key-file, --ask-scramble-key, else the environment's.
std::string ScrambleKey(const CommonOptions& common, const TerminalInfo& terminal) {
  if (common.hasScrambleKey) return common.scrambleKey;
  if (!common.scrambleKeyFile.empty()) return ScrambleKeyFromFile(common.scrambleKeyFile);
  if (common.askScrambleKey) {
    std::string key;
    std::error_code reason;
    if (!terminal.readSecret || !terminal.readSecret(Tr("scramble key (not shown): "), key, reason)) {
      throw ToolFailure{kExitUsage,
                        reason ? Fill(Tr("--ask-scramble-key needs a terminal to ask on ({1}); give the key with "
                                         "--scramble-key-file FILE or WENDAX_SCRAMBLE_KEY"),
                                      {reason.message()})
                               : Tr("--ask-scramble-key needs a terminal to ask on; give the key with "
                                    "--scramble-key-file FILE or WENDAX_SCRAMBLE_KEY")};
    }
    return key;
  }
  return ScrambleKeyFromEnvironment();
}

// The option or variable the key came from, for messages.
std::string ScrambleKeySource(const CommonOptions& common) {
  if (common.hasScrambleKey) return "--scramble-key";
  if (!common.scrambleKeyFile.empty()) return "--scramble-key-file " + common.scrambleKeyFile;
  if (common.askScrambleKey) return "--ask-scramble-key";
  return "WENDAX_SCRAMBLE_KEY";
}

int Dispatch(const std::vector<std::string>& args, Console& console, const TerminalInfo& terminal) {
  CommandLine line;
  if (const Result parsed = ParseCommandLine(args, line, console.Out()); !parsed) {
    throw ToolFailure{kExitUsage, parsed.Text()};
  }
  if (line.chosen == nullptr) return kExitSuccess;  // help, the version or the completion script
  const std::string key = ScrambleKey(line.common, terminal);
  if (CheckScrambleKey(key) == ScrambleKeyState::WrongLength) {
    // The key itself is never shown, only its length.
    throw ToolFailure{kExitUsage, Fill(Tr("the scramble key ({1}) must be exactly {2} bytes, not {3}"),
                                       {ScrambleKeySource(line.common), std::to_string(kScrambleKeySize),
                                        std::to_string(key.size())})};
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
  if (args.empty()) {
    // A bare "wendax" asked for nothing: what it can be asked, on the error
    // stream, as a usage error.
    CommandLine line;
    (void)ParseCommandLine({"--help"}, line, err);
    return kExitUsage;
  }
  try {
    const int status = Dispatch(args, console, terminal);
    console.EndProgress();
    console.ReleaseReports();
    out.flush();
    if (!out && status != kExitUsage) {
      const std::error_code reason = StreamFailure(out);
      console.Error(reason ? Fill(Tr("cannot write to standard output: {1}"), {reason.message()})
                           : Tr("cannot write to standard output"));
      return kExitFailure;
    }
    return status;
  } catch (const ToolFailure& failure) {
    console.Error(failure.what());
    return failure.status;
  } catch (const std::bad_alloc&) {
    console.Error(Tr("out of memory"));
  } catch (const std::exception& failure) {
    console.Error(Fill(Tr("unexpected failure: {1}"), {failure.what()}));
  } catch (...) {
    console.Error(Tr("unexpected failure"));
  }
  return kExitFailure;
}

int RunWendax(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err) {
  return RunWendax(args, in, out, err, TerminalInfo());
}

bool HideScrambleKey(int argc, char** argv) {
  static const char kOption[] = "--scramble-key";
  const size_t length = std::strlen(kOption);
  bool shown = false;
  const auto overwrite = [&shown](char* value) {
    shown = shown || *value != '\0';
    for (; *value != '\0'; ++value) *value = '*';
  };
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) break;  // operands from here on
    if (std::strcmp(arg, kOption) == 0 && i + 1 < argc) {
      overwrite(argv[++i]);
    } else if (std::strncmp(arg, kOption, length) == 0 && arg[length] == '=') {
      overwrite(arg + length + 1);
    }
  }
  return shown;
}

const char* const kScrambleKeyShownWarning =
    TrMark("warning: other users of this computer can read the scramble key of --scramble-key (in the process list) "
           "while wendax runs; give it with --scramble-key-file FILE or WENDAX_SCRAMBLE_KEY instead");

}  // namespace wendax
