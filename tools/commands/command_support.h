// What the commands of the wendax tool share: loading a table of the
// profile, and the warnings they give on the way (a missing scramble key, a
// step after a change that failed).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "commands/command_context.h"
#include "platform/platform.h"
#include "terminal/console.h"

namespace wendax {

class ProfileHost;

// Loads table (a kind of TableKinds(): TABLE_SETTINGS, TABLE_CONTACTS) of the host's profile
// (directory as the user named it, for the messages), or
// ToolFailure naming the file: missing (or no table at all: no profile),
// unreadable, or not a table file. The profile's other table is not looked at.
void LoadProfileTable(ProfileHost& host, int32_t table, const std::string& directory);

// When the table file at path (where symbolic links lead) has more than one
// name (hard links), what to tell: "P has N names (hard links)"; else "".
// A save gives one name a new file and leaves the others with the old one.
std::string SharedTableNames(const std::string& path);

// Refuses (ToolFailure "`cannot` P has N names (hard links); replacing it
// would leave the others with the old table; nothing changed
// (--break-links replaces this name only)") to replace a table file with
// more than one name, unless breakLinks.
void RefuseSharedTable(const std::string& cannot, const std::string& path, bool breakLinks);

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

// Notes in the journal of the profile (directory) that the run `what`
// ("import of g.xml: 1 updated, 2 added") came after the backup at
// backupPath. A journal that cannot be written is a warning: the change
// stays made and the backup whole; restore lists it without the note.
void NoteBackupMade(Console& console, const std::string& profile, const std::string& backupPath,
                    const std::string& what);

// What a writer shows while it waits for another run to give the profile
// up: the line LockProfile gives, as the console's progress line (on a
// terminal), which the next line or a refusal replaces.
inline std::function<void(const std::string& line)> WaitingLine(Console& console) {
  return [&console](const std::string& line) { console.Progress(line, true); };
}

}  // namespace wendax
