// wendax sample DIR: writes the bundled sample profile.
#include <string>

#include "commands/command_options.h"
#include "commands/command_sample.h"
#include "commands/command_support.h"
#include "commands/tool_failure.h"
#include "commands/wendax_cli.h"
#include "exchange/table_kinds.h"
#include "platform/platform.h"
#include "profile/profile_files.h"
#include "profile/sample_profile.h"

namespace wendax {

int RunSampleCommand(CommandContext& context, const SampleCommandOptions& args) {
  const std::string& directory = args.directory;
  if (const Result made = MakeDirectories(directory); !made) throw ToolFailure{kExitFailure, made.Text()};
  platform::FileLock profileLock;
  if (const Result locked = LockProfile(profileLock, directory, WaitingLine(context.console)); !locked) {
    throw ToolFailure{kExitFailure, locked.Text() + "; nothing changed"};
  }
  if (!args.force) {
    for (const TableKind& kind : TableKinds().Kinds()) {
      const std::string name = kind.fileName;
      std::error_code reason;
      switch (platform::LookFor(JoinPath(directory, name), reason)) {
        case platform::Presence::Present:
          throw ToolFailure{kExitFailure, directory + " already holds a profile (" + name +
                                              "); --force replaces it"};
        case platform::Presence::Unknown:
          throw ToolFailure{kExitFailure, "cannot tell whether " + JoinPath(directory, name) +
                                              " is there: " + reason.message() + "; nothing changed"};
        case platform::Presence::Absent: break;
      }
    }
  }
  if (context.scrambleKey.empty()) {
    context.console.Error(
        "no scramble key given (--scramble-key or WENDAX_SCRAMBLE_KEY): the scrambled columns "
        "of cfg.dtb (Pass, Proxy/Pass) are written with the empty key");
  }
  platform::LaterFailure later;
  if (const Result written = WriteSampleProfile(directory, context.scrambleKey, later); !written) {
    throw ToolFailure{kExitFailure, written.Text()};
  }
  WarnLaterFailure(context.console, "wrote the sample profile " + directory, later);
  context.console.Report() << "sample profile written to " << directory << ": "
                           << JoinPath(directory, "cfg.dtb") << " (settings), "
                           << JoinPath(directory, "cnt.dtb") << " (" << kSampleContactCount
                           << " contacts)\n";
  return kExitSuccess;
}

void SampleCommand::Declare(CLI::App& command) {
  command.add_option("DIR", options.directory, "the profile directory; made when missing")->type_name("")->required();
  command.add_flag("--force", options.force, "replace the profile that is there");
}

}  // namespace wendax
