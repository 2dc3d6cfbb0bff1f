// wendax sample DIR: writes the bundled sample profile.
#include <string>

#include "commands.h"
#include "platform/platform.h"
#include "profile_files.h"
#include "sample_profile.h"
#include "wendax_cli.h"

namespace wendax {

// The directory is made first, then locked, and the check for existing tables and the write both
// happen under that lock, so another run that takes the same lock cannot slip in between. Each
// failed step ends the command by throwing ToolFailure.
int RunSampleCommand(CommandContext& context) {
  const CommandLine::Sample& args = context.line.sample;
  const std::string& directory = args.directory;
  std::string error;
  if (!MakeDirectories(directory, error)) throw ToolFailure{kExitFailure, error};
  platform::FileLock profileLock;
  if (!LockProfile(profileLock, directory, error)) throw ToolFailure{kExitFailure, error + "; nothing changed"};
  // With --force this check is skipped, but the lock is still taken. One of the two tables is
  // enough to refuse, so a half-present profile is not overwritten unasked either.
  if (!args.force) {
    for (const char* name : {"cfg.dtb", "cnt.dtb"}) {
      if (platform::PathExists(JoinPath(directory, name))) {
        throw ToolFailure{kExitFailure, directory + " already holds a profile (" + name +
                                            "); --force replaces it"};
      }
    }
  }
  // A missing key is reported but does not stop the write.
  if (context.scrambleKey.empty()) {
    context.console.Error(
        "no scramble key given (--scramble-key or WENDAX_SCRAMBLE_KEY): the scrambled columns "
        "of cfg.dtb (Pass, Proxy/Pass) are written with the empty key");
  }
  if (!WriteSampleProfile(directory, context.scrambleKey, error)) throw ToolFailure{kExitFailure, error};
  context.console.Report() << "sample profile written to " << directory << ": "
                           << JoinPath(directory, "cfg.dtb") << " (settings), "
                           << JoinPath(directory, "cnt.dtb") << " (" << kSampleContactCount
                           << " contacts)\n";
  return kExitSuccess;
}

}  // namespace wendax
