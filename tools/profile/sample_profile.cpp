/*
 * Builds a small made-up profile, a settings table with one row and a contacts table with a row
 * per sample contact, and saves both into a directory. The columns and settings values come from
 * the constant arrays here, the contacts from sample_texts. Both builders work on whatever table
 * they are given, declaring the columns before they add rows. WriteSampleProfile gives them the
 * tables of a ProfileHost, whose directory and scramble key it sets first, and then saves settings
 * before contacts.
 */
#include "profile/sample_profile.h"

#include <cstdint>
#include <cstdlib>

#include "host/profile_host.h"
#include "profile/sample_texts.h"
#include "profile/table_loading.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "tables/table_file.h"
#include "terminal/translation.h"

namespace wendax {

namespace {

// One settings column together with its value. The value is text for every kind of column, so that
// one array can hold them all; BuildSampleSettings converts it according to type.
struct SettingColumn {
  int32_t id;
  const char* name;
  uint32_t type;
  const char* value;  // as text; null for a column without a stored value
};

// The settings columns and the value of the one row.
const SettingColumn kSettings[] = {
    {1, "UID", COL_TEXT, "1017432"},
    {2, "Pass", COL_TEXT | COLF_SCRAMBLED, sample_texts::kPassword},
    {3, "Name", COL_TEXT, sample_texts::kOwnerName},
    {4, "Status", COL_INT | COLF_NOT_STORED, nullptr},
    {5, "StartStatus", COL_INT, "2"},
    {6, "StatusInfo", COL_TEXT, sample_texts::kStatusInfo},
    {7, "AutoAway", COL_INT, "1"},
    {8, "AutoAwayTime", COL_INT, "300"},
    {9, "AutoAwayInfo", COL_TEXT, sample_texts::kAutoAwayInfo},
    {10, "Signature", COL_TEXT | COLF_ENCODED, sample_texts::kSignature},
    {11, "Sound/On", COL_INT, "1"},
    {12, "Sound/Message", COL_TEXT, sample_texts::kMessageSound},
    {13, "Proxy/On", COL_INT, "0"},
    {14, "Proxy/Host", COL_TEXT, "proxy.example.pl"},
    {15, "Proxy/Port", COL_INT, "8080"},
    {16, "Proxy/User", COL_TEXT, ""},
    {17, "Proxy/Pass", COL_TEXT | COLF_SCRAMBLED, ""},
    {18, "Window/X", COL_INT, "1480"},
    {19, "Window/Y", COL_INT, "-4"},
    {20, "Window/Width", COL_INT, "260"},
    {21, "Window/Height", COL_INT, "640"},
    {22, "Window/OnTop", COL_INT, "0"},
    {23, "History/Dir", COL_TEXT, sample_texts::kHistoryDir},
    {24, "History/KeepDays", COL_INT, "365"},
    {25, "Msg/Font", COL_TEXT, "Tahoma, 8pt"},
    {26, "Msg/SendOnEnter", COL_INT, "1"},
    {27, "Msg/Emoticons", COL_INT, "1"},
    {28, "Lang", COL_TEXT, "pl"},
    {29, "Server", COL_TEXT, "s1.quelvin.example.pl:8074"},
    {30, "Stats/BytesSent", COL_INT64, "5368709120"},
    {31, "Stats/FirstRun", COL_INT64, "1104537600"},
    {32, "Away/Quote", COL_TEXT, sample_texts::kAwayQuote},
    {33, "Contacts/SortBy", COL_INT, "8"},
    {34, "Contacts/ShowOffline", COL_INT, "0"},
    {0x80A51C, "Wendax_dir", COL_TEXT, sample_texts::kExchangeDir},
    {0x80B207, "Kolory/Schemat", COL_TEXT, sample_texts::kColourScheme},
};

using sample_texts::kContacts;
using sample_texts::SampleContact;
// Stops the build when a contact is added to or taken from kContacts without kSampleContactCount
// following.
static_assert(sizeof kContacts / sizeof kContacts[0] == kSampleContactCount, "the sample's contact count");

// Unlike SettingColumn this has no value, since the cells differ from row to row and come from
// kContacts.
struct ContactColumn {
  int32_t id;
  const char* name;
  uint32_t type;
};

// BuildSampleContacts fills these columns by their SAMPLE_ ids, so a new column needs a line there
// as well. Status is declared but gets no value, being COLF_NOT_STORED.
const ContactColumn kContactColumns[] = {
    {SAMPLE_NET, "Net", COL_INT},
    {SAMPLE_UID, "UID", COL_TEXT},
    {SAMPLE_STATUS, "Status", COL_INT | COLF_NOT_STORED},
    {SAMPLE_NAME, "Name", COL_TEXT},
    {SAMPLE_SURNAME, "Surname", COL_TEXT},
    {SAMPLE_NICK, "Nick", COL_TEXT},
    {SAMPLE_CELLPHONE, "Cellphone", COL_TEXT},
    {SAMPLE_EMAIL, "Email", COL_TEXT},
    {SAMPLE_DISPLAY, "Display", COL_TEXT},
    {SAMPLE_GROUP, "Group", COL_TEXT},
    {SAMPLE_INFO, "Info", COL_TEXT},
    {SAMPLE_CITY, "City", COL_TEXT},
    {SAMPLE_BIRTHDAY, "Birthday", COL_TEXT},
    {SAMPLE_FLAGS, "Flags", COL_INT},
    {SAMPLE_LAST_MESSAGE, "LastMessage", COL_INT64},
    {SAMPLE_SMS_GATE, "Sms/Gate", COL_TEXT},
};

// The gate through which the phone-only entries get their messages.
const char kSmsGate[] = "bramka-sms.example.pl";

}  // namespace

void BuildSampleSettings(DataTable& table) {
  for (const SettingColumn& column : kSettings) {
    table.Descriptor().SetColumn(column.id, column.type, 0, column.name);
  }
  const int32_t row = table.AddRow(-1);
  for (const SettingColumn& column : kSettings) {
    // Null leaves the cell unset, as for Status; an empty string, as for Proxy/User, is still set
    // as a text.
    if (column.value == nullptr) continue;
    // The mask leaves only the kind, without flags such as COLF_SCRAMBLED, so Pass is handled as
    // plain text by the default case.
    switch (column.type & COL_KIND_MASK) {
      case COL_INT:
        table.SetInt(row, column.id, static_cast<int32_t>(std::strtol(column.value, nullptr, 10)));
        break;
      case COL_INT64:
        // Needs the 64-bit conversion: 5368709120 in Stats/BytesSent does not fit in 32 bits, and
        // long has only 32 on Windows.
        table.SetInt64(row, column.id, std::strtoll(column.value, nullptr, 10));
        break;
      default:
        table.SetText(row, column.id, column.value);
    }
  }
}

void BuildSampleContacts(DataTable& table) {
  for (const ContactColumn& column : kContactColumns) {
    table.Descriptor().SetColumn(column.id, column.type, 0, column.name);
  }
  for (const SampleContact& contact : kContacts) {
    const int32_t row = table.AddRow(-1);
    table.SetInt(row, SAMPLE_NET, contact.net);
    table.SetText(row, SAMPLE_UID, contact.uid);
    table.SetText(row, SAMPLE_NAME, contact.name);
    table.SetText(row, SAMPLE_SURNAME, contact.surname);
    table.SetText(row, SAMPLE_NICK, contact.nick);
    table.SetText(row, SAMPLE_CELLPHONE, contact.cellphone);
    table.SetText(row, SAMPLE_EMAIL, contact.email);
    table.SetText(row, SAMPLE_DISPLAY, contact.display);
    table.SetText(row, SAMPLE_GROUP, contact.group);
    table.SetText(row, SAMPLE_INFO, contact.info);
    table.SetText(row, SAMPLE_CITY, contact.city);
    table.SetText(row, SAMPLE_BIRTHDAY, contact.birthday);
    table.SetInt(row, SAMPLE_FLAGS, contact.flags);
    table.SetInt64(row, SAMPLE_LAST_MESSAGE, contact.lastMessage);
    // Contacts whose net is 0 get the gate; the others get an empty text, so the cell is set in
    // every row.
    table.SetText(row, SAMPLE_SMS_GATE, contact.net == 0 ? kSmsGate : "");
  }
}

// Both tables are filled in memory before the first save, so a failure can only come from writing.
// The first failed save ends the run, and a settings file already written is not taken back.
Result WriteSampleProfile(const std::string& directory, const std::string& key, platform::LaterFailure& later) {
  ProfileHost host;
  host.SetProfile("sample", directory);
  host.SetScrambleKey(key);
  BuildSampleSettings(*host.Table(TABLE_SETTINGS));
  BuildSampleContacts(*host.Table(TABLE_CONTACTS));
  // The failure texts below depend on this order: when settings fail nothing has been written yet,
  // when contacts fail the settings file is already in place.
  for (int32_t table : {TABLE_SETTINGS, TABLE_CONTACTS}) {
    if (host.SaveTable(table, AbortFailedSave) != TABLE_FILE_OK) {
      // The host may have no system error to give for a failed save; the text then ends after the
      // path, without a colon and reason.
      const std::error_code& reason = host.FileError();
      const std::string cannot = reason ? Fill(Tr("cannot write {1}: {2}"), {host.TablePath(table), reason.message()})
                                        : Fill(Tr("cannot write {1}"), {host.TablePath(table)});
      return Result::Failed(table == TABLE_SETTINGS
                                ? Fill(Tr("{1}; nothing changed"), {cannot})
                                : Fill(Tr("{1}; {2} was written, {3} is left as it was"),
                                       {cannot, host.TablePath(TABLE_SETTINGS), host.TablePath(table)}),
                            reason);
    }
    // Keeps the first later failure: one from saving settings, or one the caller passed in, is not
    // overwritten by that of contacts.
    if (!later) later = host.SaveLater();
  }
  return {};
}

}  // namespace wendax
