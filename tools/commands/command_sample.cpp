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
#include "terminal/translation.h"

namespace wendax {

// Makes the directory, locks it as a profile, looks for table files already there, then writes the
// sample tables and reports their paths. The directory has to exist before the lock on it is asked
// for, and the look happens under the lock, so a run that takes the same lock cannot add a table
// between look and write. A failure up to and including the write throws ToolFailure, which skips
// the remaining steps.
int RunSampleCommand(CommandContext& context, const SampleCommandOptions& args) {
  const std::string& directory = args.directory;
  if (const Result made = MakeDirectories(directory); !made) throw ToolFailure{kExitFailure, made.Text()};
  platform::FileLock profileLock;
  if (const Result locked = LockProfile(profileLock, directory, WaitingLine(context.console)); !locked) {
    throw ToolFailure{kExitFailure, Fill(Tr("{1}; nothing changed"), {locked.Text()})};
  }
  if (!args.force) {
    // One table file of a known kind is enough to refuse, even when the others are absent.
    for (const TableKind& kind : TableKinds().Kinds()) {
      const std::string name = kind.fileName;
      std::error_code reason;
      switch (platform::LookFor(JoinPath(directory, name), reason)) {
        case platform::Presence::Present:
          throw ToolFailure{kExitFailure, Fill(Tr("{1} already holds a profile ({2}); --force replaces it"),
                                               {directory, name})};
        // A look that fails also refuses, as going on could overwrite a table that is there.
        case platform::Presence::Unknown:
          throw ToolFailure{kExitFailure, Fill(Tr("cannot tell whether {1} is there: {2}; nothing changed"),
                                               {JoinPath(directory, name), reason.message()})};
        case platform::Presence::Absent: break;
      }
    }
  }
  // An empty key does not stop the command: the profile is still written after this message.
  if (context.scrambleKey.empty()) {
    context.console.Error(
        Tr("no scramble key given (--scramble-key or WENDAX_SCRAMBLE_KEY): the scrambled columns "
           "of cfg.dtb (Pass, Proxy/Pass) are written with the empty key"));
  }
  // Handed to the write, but passed on for a warning only once that has succeeded; it throws
  // nothing here.
  platform::LaterFailure later;
  if (const Result written = WriteSampleProfile(directory, context.scrambleKey, later); !written) {
    throw ToolFailure{kExitFailure, written.Text()};
  }
  WarnLaterFailure(context.console, Fill(Tr("wrote the sample profile {1}"), {directory}), later);
  context.console.Report() << Fill(Tr("sample profile written to {1}: {2} (settings), {3} ({4} contacts)"),
                                   {directory, JoinPath(directory, "cfg.dtb"), JoinPath(directory, "cnt.dtb"),
                                    std::to_string(kSampleContactCount)})
                           << '\n';
  return kExitSuccess;
}

void SampleCommand::Declare(CLI::App& command) {
  command.add_option("DIR", options.directory, Tr("the profile directory; made when missing"))->type_name("")->required();
  command.add_flag("--force", options.force, Tr("replace the profile that is there"));
}

}  // namespace wendax
