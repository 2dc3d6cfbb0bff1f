// The bundled sample profile: a settings table and a contacts table that
// look like a real user's, for trying the tool and for its tests.
//
// Settings: one row over 36 columns: texts, numbers, 64-bit numbers, two
// scrambled password columns (COLF_SCRAMBLED), an encoded signature
// (COLF_ENCODED), two plug-in columns with dynamic ids and a runtime status
// that is not stored (COLF_NOT_STORED). Contacts: 30 contacts with Polish
// names (Windows-1250), on several networks: column 0 the network number and
// column 1 the user id on it (the level-1 key of the exchange document),
// column 8 the display name (the level-2 key); three phone-only entries have
// network 0 and no user id, so they are matched by their display name.
// Phone numbers, e-mail addresses and notes with line breaks fill the rest.
#pragma once

#include <string>

#include "platform/platform.h"
#include "tool_result.h"

namespace wendax {

class DataTable;

// Contacts columns of the sample.
enum SampleContactColumn : int32_t {
  SAMPLE_NET = 0,        // network number (COL_INT); 0 for a phone-only entry
  SAMPLE_UID = 1,        // user id on that network
  SAMPLE_STATUS = 2,     // runtime status, not stored (COL_INT | COLF_NOT_STORED)
  SAMPLE_NAME = 3,
  SAMPLE_SURNAME = 4,
  SAMPLE_NICK = 5,
  SAMPLE_CELLPHONE = 6,
  SAMPLE_EMAIL = 7,
  SAMPLE_DISPLAY = 8,    // display name
  SAMPLE_GROUP = 9,
  SAMPLE_INFO = 10,      // notes, with CR LF line breaks
  SAMPLE_CITY = 11,
  SAMPLE_BIRTHDAY = 12,
  SAMPLE_FLAGS = 13,     // COL_INT
  SAMPLE_LAST_MESSAGE = 14,  // milliseconds since 1970 (COL_INT64)
  SAMPLE_SMS_GATE = 0x80C3E1,  // a plug-in's column (dynamic id) "Sms/Gate"
};

// Number of contacts in the sample.
constexpr int kSampleContactCount = 30;

// Fills a new, empty table with the sample's settings columns and its one
// row. The column defaults are static texts, so the table may outlive any
// caller's data.
void BuildSampleSettings(DataTable& table);

// Fills a new, empty table with the sample's contacts columns and rows.
void BuildSampleContacts(DataTable& table);

// Writes "cfg.dtb" and "cnt.dtb" (binary table files of version 3) of the
// sample into directory, which must exist, scrambling with key. Each file is
// written through a temporary file and replaces an existing one in one step.
// Fails with a one-line text (naming the file, and what was written before
// it) and the system's reason when a file cannot be written, leaving the
// earlier file, if any, as it was. After success, later names a step after a
// save that failed (the files are written all the same).
Result WriteSampleProfile(const std::string& directory, const std::string& key, platform::LaterFailure& later);

}  // namespace wendax
