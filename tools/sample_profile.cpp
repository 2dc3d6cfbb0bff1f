#include "sample_profile.h"

#include <cstdint>
#include <cstdlib>

#include "commands.h"
#include "host/host_standin.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "tables/table_file.h"

namespace wendax {

namespace {

// One entry describes a column and also carries its cell in the only row, so adding a setting
// takes a single line in kSettings.
struct SettingColumn {
  // The column's id in the table, not its place in the array: the ids run from 1 to 34 and then
  // jump to 0x80A51C and 0x80B207.
  int32_t id;
  const char* name;
  // A kind such as COL_TEXT, with COLF_ flags or-ed in. BuildSampleSettings passes the whole value
  // to the descriptor but picks the setter by the kind alone.
  uint32_t type;
  // Null and "" differ: a null is skipped, while "" is written to the cell as an empty text, as
  // for Proxy/User.
  const char* value;  // as text; null for a column without a stored value
};

// The settings columns and the value of the one row.
const SettingColumn kSettings[] = {
    {1, "UID", COL_TEXT, "1017432"},
    {2, "Pass", COL_TEXT | COLF_SCRAMBLED, "k0t w butach!"},
    {3, "Name", COL_TEXT, "Zbigniew W\xF3jcik"},  // Zbigniew Wójcik
    {4, "Status", COL_INT | COLF_NOT_STORED, nullptr},
    {5, "StartStatus", COL_INT, "2"},
    {6, "StatusInfo", COL_TEXT, "Na urlopie do pi\xB9tku \x96 pilne sprawy SMS-em"},  // Na urlopie do piątku – pilne sprawy SMS-em
    {7, "AutoAway", COL_INT, "1"},
    {8, "AutoAwayTime", COL_INT, "300"},
    {9, "AutoAwayInfo", COL_TEXT, "Zaraz wracam"},
    {10, "Signature", COL_TEXT | COLF_ENCODED, "Pozdrawiam serdecznie,\r\nZbyszek\r\n-- \r\ntel. 601 234 567 <domowy>"},
    {11, "Sound/On", COL_INT, "1"},
    {12, "Sound/Message", COL_TEXT, "C:\\Program Files\\Quelvin\\sounds\\wiadomo\x9C\xE6.wav"},  // C:\Program Files\Quelvin\sounds\wiadomość.wav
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
    {23, "History/Dir", COL_TEXT, "C:\\Documents and Settings\\Zbyszek\\Dane aplikacji\\Quelvin\\historia"},
    {24, "History/KeepDays", COL_INT, "365"},
    {25, "Msg/Font", COL_TEXT, "Tahoma, 8pt"},
    {26, "Msg/SendOnEnter", COL_INT, "1"},
    {27, "Msg/Emoticons", COL_INT, "1"},
    {28, "Lang", COL_TEXT, "pl"},
    {29, "Server", COL_TEXT, "s1.quelvin.example.pl:8074"},
    {30, "Stats/BytesSent", COL_INT64, "5368709120"},
    {31, "Stats/FirstRun", COL_INT64, "1104537600"},
    {32, "Away/Quote", COL_TEXT, "\x84" "Czas p\xB3ynie jak rzeka\x94 \x96 a ja razem z nim."},  // „Czas płynie jak rzeka” – a ja razem z nim.
    {33, "Contacts/SortBy", COL_INT, "8"},
    {34, "Contacts/ShowOffline", COL_INT, "0"},
    {0x80A51C, "Wendax_dir", COL_TEXT, "C:\\Documents and Settings\\Zbyszek\\Pulpit\\kopie"},
    {0x80B207, "Kolory/Schemat", COL_TEXT, "Jesie\xF1"},  // Jesień
};

// One contacts row in plain C types. The fields follow the order of the initializers in kContacts,
// which are positional, so moving or inserting a field means changing every entry there.
struct SampleContact {
  // The entries use 1, 2, 5 and 10, and 0 for those that have a phone number but no uid.
  // BuildSampleContacts tests for the 0.
  int32_t net;
  const char* uid;
  const char* name;
  const char* surname;
  const char* nick;
  // Kept as text, so spaces and a leading plus survive, as in "+48 512 908 331". May be empty.
  const char* cellphone;
  const char* email;
  // Written out in full for each entry, not put together from name, nick and surname: the one
  // named "Taxi" is displayed as "Taxi Barbakan".
  const char* display;
  const char* group;
  // May be empty or hold several lines parted by \r\n. Some texts contain quotes, angle brackets,
  // an ampersand or a percent sign, which formats such as XML or CSV have to escape or quote.
  const char* info;
  const char* city;
  // Year, month and day as text, such as "1961-03-17", or empty.
  const char* birthday;
  // Either 0 or a single bit: 1, 2, 4 and 8 each occur.
  int32_t flags;
  // Needs 64 bits: 1765710000123 is far above 2147483647, the largest int32_t. Some entries have
  // 0.
  int64_t lastMessage;
};

// There are 30 entries: twelve with net 1, five each with 2, 5 and 10, and three with 0. They are
// not sorted by net, as two of net 1 come after those of net 10. Keep kSampleContactCount in step:
// a smaller count does not compile, while a larger one compiles and leaves entries at the end
// whose text pointers are null. Some literals are split because a hex escape takes in all hex
// digits that follow: "Szko\xB3" "a" is ł and then a, whereas "\xB3a" would be read as one escape,
// B3A.
const SampleContact kContacts[kSampleContactCount] = {
    // Wójcik | Zbyszek Wójcik | Kraków
    {1, "104235", "Zbigniew", "W\xF3jcik", "Zbyszek", "601 234 567", "zbyszek.wojcik@poczta.example.pl", "Zbyszek W\xF3jcik", "Rodzina",
     "Brat taty.\r\nImieniny 17 marca.",
     "Krak\xF3w", "1961-03-17", 0, INT64_C(1765710000123)},
    // Małgorzata | Dział kadr, pokój 214.\r\nDzwonić po 10:00. | Łódź
    {1, "220871", "Ma\xB3gorzata", "Kowalczyk", "Gosia", "+48 512 908 331", "gosia.k@example.pl", "Gosia Kowalczyk", "Praca",
     "Dzia\xB3 kadr, pok\xF3j 214.\r\nDzwoni\xE6 po 10:00.",
     "\xA3\xF3" "d\x9F", "1984-11-02", 1, INT64_C(1765623100000)},
    // Łukasz | Żółkiewski | Łuki | Łukasz Żółkiewski | Gra na gitarze basowej.\r\nMa psa – owczarka "Burek". | Gdańsk
    {1, "338412", "\xA3ukasz", "\xAF\xF3\xB3kiewski", "\xA3uki", "698 117 420", "lukasz.zolkiewski@example.com", "\xA3ukasz \xAF\xF3\xB3kiewski", "Znajomi",
     "Gra na gitarze basowej.\r\nMa psa \x96 owczarka \"Burek\".",
     "Gda\xF1sk", "1990-07-21", 0, INT64_C(1764001000000)},
    // Szczęsna | Aga Szczęsna | Poznań
    {1, "451209", "Agnieszka", "Szcz\xEAsna", "Aga", "505 300 800", "aga.szczesna@example.pl", "Aga Szcz\xEAsna", "Znajomi",
     "",
     "Pozna\xF1", "", 0, INT64_C(0)},
    // Brzęczyszczykiewicz | Grzegorz Brzęczyszczykiewicz | Chrząszczyżewoszyce
    {1, "519034", "Grzegorz", "Brz\xEA" "czyszczykiewicz", "Grzesiek", "", "grzegorz.b@example.pl", "Grzegorz Brz\xEA" "czyszczykiewicz", "Praca",
     "Kierownik projektu <Wendax>.\r\nSpotkania: wtorki & czwartki.",
     "Chrz\xB9szczy\xBF" "ewoszyce", "1975-05-05", 2, INT64_C(1765700001000)},
    // Dąbrowska | Kasia Dąbrowska
    {1, "602117", "Katarzyna", "D\xB9" "browska", "Kasia", "792 441 015", "kasia.dabrowska@example.pl", "Kasia D\xB9" "browska", "Rodzina",
     "Siostra.\r\nUrodziny: 9 VIII.",
     "Warszawa", "1988-08-09", 0, INT64_C(1765712345000)},
    // Paweł | Pawełek | Paweł Lewandowski | Szkoła | Wrocław
    {1, "700345", "Pawe\xB3", "Lewandowski", "Pawe\xB3" "ek", "", "", "Pawe\xB3 Lewandowski", "Szko\xB3" "a",
     "",
     "Wroc\xB3" "aw", "", 0, INT64_C(0)},
    // Józef | Ślusarczyk | Józek | Józef Ślusarczyk | Sąsiedzi | Pożyczył wiertarkę 12.10. | Kraków
    {1, "815560", "J\xF3zef", "\x8Clusarczyk", "J\xF3zek", "600 100 200", "jozef.slusarczyk@example.pl", "J\xF3zef \x8Clusarczyk", "S\xB9siedzi",
     "Po\xBFyczy\xB3 wiertark\xEA 12.10.",
     "Krak\xF3w", "1950-01-30", 0, INT64_C(1701000000000)},
    // Nowak-Jeziorańska | Ewa Nowak-Jeziorańska | Księgowość.\r\nFaktury do 5. dnia miesiąca.
    {1, "902018", "Ewa", "Nowak-Jeziora\xF1ska", "Ewka", "+48 600 700 800", "ewa.nowak@example.com", "Ewa Nowak-Jeziora\xF1ska", "Praca",
     "Ksi\xEAgowo\x9C\xE6.\r\nFaktury do 5. dnia miesi\xB9" "ca.",
     "Katowice", "1979-12-24", 0, INT64_C(1765600000000)},
    // Wiśniewski | Krzysiek Wiśniewski | Żeglarz; Mazury co roku.
    {1, "1000457", "Krzysztof", "Wi\x9Cniewski", "Krzysiek", "", "k.wisniewski@example.pl", "Krzysiek Wi\x9Cniewski", "Znajomi",
     "\xAF" "eglarz; Mazury co roku.",
     "Olsztyn", "", 4, INT64_C(1765500000000)},
    // Zielińska | Jadzia Zielińska | Babcia.\r\nNie dzwonić po 20:00!
    {2, "jadwiga.zielinska@jabber.example.pl", "Jadwiga", "Zieli\xF1ska", "Jadzia", "", "jadwiga.zielinska@example.pl", "Jadzia Zieli\xF1ska", "Rodzina",
     "Babcia.\r\nNie dzwoni\xE6 po 20:00!",
     "Zakopane", "1938-02-14", 0, INT64_C(1765000000000)},
    // Kamiński | Tomek Kamiński | Administrator serwerów.\r\nKlucz: /etc/ssh
    {2, "tomek@xmpp.example.com", "Tomasz", "Kami\xF1ski", "Tomek", "501 502 503", "tomek@example.com", "Tomek Kami\xF1ski", "Praca",
     "Administrator serwer\xF3w.\r\nKlucz: /etc/ssh",
     "Gdynia", "1986-06-06", 0, INT64_C(1765711000000)},
    // Wróbel | Ania Wróbel | Szkoła
    {2, "ania.wrobel@jabber.example.pl", "Anna", "Wr\xF3" "bel", "Ania", "", "ania.wrobel@example.pl", "Ania Wr\xF3" "bel", "Szko\xB3" "a",
     "",
     "Lublin", "1992-04-01", 0, INT64_C(0)},
    // Michał | Michał Pietrzak | 50% udziałów w rowerze :) | Toruń
    {2, "michal@czat.example.pl", "Micha\xB3", "Pietrzak", "Misiek", "698 000 111", "michal.pietrzak@example.pl", "Micha\xB3 Pietrzak", "Znajomi",
     "50% udzia\xB3\xF3w w rowerze :)",
     "Toru\xF1", "", 0, INT64_C(1763000000000)},
    // Król | Dorota Król | Tłumaczka (niemiecki, czeski).\r\nStawka: 45 zł/strona.
    {2, "dorota.krol@jabber.example.pl", "Dorota", "Kr\xF3l", "Dorotka", "", "dorota.krol@example.pl", "Dorota Kr\xF3l", "Praca",
     "T\xB3umaczka (niemiecki, czeski).\r\nStawka: 45 z\xB3/strona.",
     "Szczecin", "1982-09-30", 0, INT64_C(1765400000000)},
    // Bożena | Bożenka | Bożena Mazur | Sąsiedzi | Kwiaty podlewać w środy. | Kraków
    {5, "48213", "Bo\xBF" "ena", "Mazur", "Bo\xBF" "enka", "603 603 603", "", "Bo\xBF" "ena Mazur", "S\xB9siedzi",
     "Kwiaty podlewa\xE6 w \x9Crody.",
     "Krak\xF3w", "", 0, INT64_C(1765300000000)},
    // Stanisław | Jabłoński | Staszek Jabłoński | Rzeszów
    {5, "50774", "Stanis\xB3" "aw", "Jab\xB3o\xF1ski", "Staszek", "", "stanislaw.jablonski@example.pl", "Staszek Jab\xB3o\xF1ski", "Znajomi",
     "",
     "Rzesz\xF3w", "1969-10-10", 0, INT64_C(0)},
    // Żaneta | Górecka | Żanetka | Żaneta Górecka | Szkoła | Wychowawczyni córki.\r\nWywiadówki w czwartki o 17:30. | Bielsko-Biała
    {5, "61002", "\xAF" "aneta", "G\xF3recka", "\xAF" "anetka", "507 123 987", "zaneta.gorecka@example.pl", "\xAF" "aneta G\xF3recka", "Szko\xB3" "a",
     "Wychowawczyni c\xF3rki.\r\nWywiad\xF3wki w czwartki o 17:30.",
     "Bielsko-Bia\xB3" "a", "", 0, INT64_C(1765100000000)},
    // Czyż | Wojtek Czyż
    {5, "77891", "Wojciech", "Czy\xBF", "Wojtek", "", "", "Wojtek Czy\xBF", "Znajomi",
     "",
     "Opole", "", 0, INT64_C(0)},
    // Częstochowa
    {5, "80015", "Halina", "Kaczmarek", "Halinka", "608 808 808", "halina.kaczmarek@example.pl", "Halina Kaczmarek", "Rodzina",
     "Ciocia ze strony mamy.",
     "Cz\xEAstochowa", "1957-07-07", 0, INT64_C(1764500000000)},
    // Sławomir | Sławek | Sławek Sikorski | Szef.\r\nUrlop: 1–14 sierpnia.
    {10, "s.sikorski", "S\xB3" "awomir", "Sikorski", "S\xB3" "awek", "", "slawek.sikorski@example.pl", "S\xB3" "awek Sikorski", "Praca",
     "Szef.\r\nUrlop: 1\x96" "14 sierpnia.",
     "Warszawa", "", 8, INT64_C(1765713000000)},
    // Zając | Marysia Zając
    {10, "m.zajac", "Marianna", "Zaj\xB9" "c", "Marysia", "699 699 699", "marianna.zajac@example.pl", "Marysia Zaj\xB9" "c", "Znajomi",
     "",
     "Kielce", "1995-03-08", 0, INT64_C(1765200000000)},
    // Sąsiedzi | Kraków
    {10, "j.pawlak", "Jerzy", "Pawlak", "Jurek", "", "", "Jurek Pawlak", "S\xB9siedzi",
     "Ma klucze do piwnicy.",
     "Krak\xF3w", "", 0, INT64_C(0)},
    // Elżbieta | Szkoła | Białystok
    {10, "e.michalska", "El\xBF" "bieta", "Michalska", "Ela", "510 510 510", "ela.michalska@example.pl", "Ela Michalska", "Szko\xB3" "a",
     "",
     "Bia\xB3ystok", "1973-11-11", 0, INT64_C(1762000000000)},
    // Stępień | Rysiek Stępień | Księgowy zewnętrzny.\r\nNIP-y w teczce "Kontrahenci".
    {10, "r.stepien", "Ryszard", "St\xEApie\xF1", "Rysiek", "", "ryszard.stepien@example.pl", "Rysiek St\xEApie\xF1", "Praca",
     "Ksi\xEAgowy zewn\xEAtrzny.\r\nNIP-y w teczce \"Kontrahenci\".",
     "Radom", "", 0, INT64_C(1765690000000)},
    // Zielona Góra
    {1, "1200333", "Urszula", "Dudek", "Ula", "", "ula.dudek@example.pl", "Ula Dudek", "Znajomi",
     "",
     "Zielona G\xF3ra", "", 0, INT64_C(0)},
    // Zdzisław | Ćwik | Zdzich Ćwik | Sąsiedzi | Kraków
    {1, "1300991", "Zdzis\xB3" "aw", "\xC6wik", "Zdzich", "606 060 606", "", "Zdzich \xC6wik", "S\xB9siedzi",
     "Kosi trawnik w soboty.",
     "Krak\xF3w", "1948-05-20", 0, INT64_C(1760000000000)},
    // Mama (komórka)
    {0, "", "Mama", "", "", "600 000 001", "", "Mama (kom\xF3rka)", "Rodzina",
     "Numer tylko na SMS-y.",
     "", "", 0, INT64_C(0)},
    // Hydraulik – pan Henryk | Usługi | Awarie 24h.\r\nCena za wizytę: 150 zł. | Kraków
    {0, "", "Hydraulik", "", "Pan Henryk", "+48 12 411 22 33", "", "Hydraulik \x96 pan Henryk", "Us\xB3ugi",
     "Awarie 24h.\r\nCena za wizyt\xEA: 150 z\xB3.",
     "Krak\xF3w", "", 0, INT64_C(0)},
    // Usługi | Kraków
    {0, "", "Taxi", "", "", "19 191", "", "Taxi Barbakan", "Us\xB3ugi",
     "",
     "Krak\xF3w", "", 0, INT64_C(0)},
};

// Only the description of a column; unlike in SettingColumn the values are kept apart, since here
// there are many rows.
struct ContactColumn {
  int32_t id;
  const char* name;
  uint32_t type;
};

// Nothing ties this list to SampleContact. A new column needs an entry here, and, to get values, a
// field there and a Set call in BuildSampleContacts. Status is declared but gets no value, and
// Sms/Gate has no field because its value follows from net.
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

// Expects a table without these columns and rows. The first pass declares all columns, so that the
// second finds each id known when it writes the cells.
void BuildSampleSettings(DataTable& table) {
  for (const SettingColumn& column : kSettings) {
    table.descriptor.SetColumn(column.id, column.type, 0, column.name);
  }
  // A single row takes all the values; the returned number addresses it in the Set calls below.
  const int32_t row = table.AddRow(-1);
  for (const SettingColumn& column : kSettings) {
    // Skips Status, the column flagged COLF_NOT_STORED. The check also keeps a null pointer away
    // from strtol, which must not be given one.
    if (column.value == nullptr) continue;
    // The mask drops the flags, so Pass, a COL_TEXT with COLF_SCRAMBLED, is handled as plain
    // COL_TEXT.
    switch (column.type & COL_KIND_MASK) {
      case COL_INT:
        // Signs are understood, so "-4" for Window/Y becomes -4. No end pointer is asked for: a
        // text that is no number would become 0 without notice, so the entries in kSettings have
        // to be right.
        table.SetInt(row, column.id, static_cast<int32_t>(std::strtol(column.value, nullptr, 10)));
        break;
      case COL_INT64:
        // strtoll rather than strtol, because long has 32 bits on Windows and 5368709120 (5 times
        // 2 to the 30th) would not fit.
        table.SetInt64(row, column.id, std::strtoll(column.value, nullptr, 10));
        break;
      // Takes whatever is neither COL_INT nor COL_INT64 as text. A setting of a binary kind would
      // need a case of its own.
      default:
        // The text is handed over readable, for Pass and Proxy/Pass as well; no scrambling is done
        // here.
        table.SetText(row, column.id, column.value);
    }
  }
}

// Works like BuildSampleSettings, but adds a row for each entry of kContacts and sets every column
// except Status, empty texts included. The rows are added in the order of the array.
void BuildSampleContacts(DataTable& table) {
  for (const ContactColumn& column : kContactColumns) {
    table.descriptor.SetColumn(column.id, column.type, 0, column.name);
  }
  for (const SampleContact& contact : kContacts) {
    const int32_t row = table.AddRow(-1);
    // The setter has to fit the kind declared in kContactColumns: SetInt for Net and Flags,
    // SetInt64 for LastMessage, SetText for the others.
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
    // Derived, not stored in the entry: the three entries with net 0 get the gate, the other 27 an
    // empty text.
    table.SetText(row, SAMPLE_SMS_GATE, contact.net == 0 ? kSmsGate : "");
  }
}

// Returns false with the path of the table that could not be written. The host lives only for this
// call, so what remains of the sample is the saved files.
bool WriteSampleProfile(const std::string& directory, const std::string& key, std::string& error) {
  HostStandIn host;
  host.SetProfile("sample", directory);
  // Comes before the tables are filled and saved, as the settings contain two scrambled columns,
  // Pass and Proxy/Pass.
  host.SetScrambleKey(key);
  BuildSampleSettings(*host.Table(TABLE_SETTINGS));
  BuildSampleContacts(*host.Table(TABLE_CONTACTS));
  for (int32_t table : {TABLE_SETTINGS, TABLE_CONTACTS}) {
    // AbortFailedSave answers a failed save without asking anyone. The loop stops at the first
    // failure; if the contacts fail, the settings saved before them are not taken back.
    if (host.SaveTable(table, AbortFailedSave) != TABLE_FILE_OK) {
      error = "cannot write " + host.TablePath(table);
      return false;
    }
  }
  return true;
}

}  // namespace wendax
