// Warnings the commands of the wendax tool give on the way: a missing
// scramble key, and a step after a change that failed.
#pragma once

#include <string>

#include "command_context.h"
#include "console.h"
#include "platform/platform.h"

namespace wendax {

// Says on the console, in one sentence, that `file` has scrambled columns
// (names), that no key was given, and what the command does with them
// instead (`consequence`: "so their values are shown as (scrambled)"), when
// that is so.
void WarnMissingKey(CommandContext& context, const std::string& file, const std::string& names,
                    const std::string& consequence);

// When a step after a change failed (later), one warning line that says
// the change (`done`, "saved P/cnt.dtb") was made, what failed and what it
// means; nothing otherwise. The command still ends with status 0.
void WarnLaterFailure(Console& console, const std::string& done, const platform::LaterFailure& later);

}  // namespace wendax
