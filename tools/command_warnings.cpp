/*
 * Words two warnings that do not end the command: each function returns silently when there is
 * nothing to report.
 */
#include "command_warnings.h"

namespace wendax {

void WarnMissingKey(CommandContext& context, const std::string& file, const std::string& names,
                    const std::string& consequence) {
  if (names.empty() || !context.scrambleKey.empty()) return;
  context.console.Error(file + " has scrambled columns (" + names +
                        ") and no scramble key was given (--scramble-key or WENDAX_SCRAMBLE_KEY), " + consequence);
}

void WarnLaterFailure(Console& console, const std::string& done, const platform::LaterFailure& later) {
  if (!later) return;
  // A failed directory flush puts the finished change itself at risk; after another step the
  // message says something can be deleted.
  const bool directory = later.step == platform::LaterFailure::Step::DirectoryFlush;
  console.Error("warning: " + done + ", but " + later.Text() +
                (directory ? " (the change may not survive a power cut)" : " (it can be deleted)"));
}

}  // namespace wendax
