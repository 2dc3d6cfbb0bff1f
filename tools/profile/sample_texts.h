// The sample profile's data, in readable UTF-8, turned into Windows-1250 when
// the tool is compiled: the texts of the settings row and the contacts.
#pragma once

#include <cstdint>

#include "text/cp1250.h"

namespace wendax::sample_texts {

// The settings row: the owner, his password (scrambled in the file), his
// status texts and signature, and the paths his messenger keeps.
inline constexpr auto kOwnerName = Cp1250("Zbigniew Wójcik");
// The text is ASCII throughout, so its 13 characters are the same 13 bytes in UTF-8 and in
// Windows-1250. The spaces and the final punctuation mark are part of it and must come back
// unchanged after scrambling and unscrambling.
inline constexpr auto kPassword = Cp1250("k0t w butach!");
// Two characters lie outside ASCII, the letter ą and the en dash. They take 2 and 3 bytes in UTF-8
// but one each in Windows-1250, so 45 source bytes become 42.
inline constexpr auto kStatusInfo = Cp1250("Na urlopie do piątku – pilne sprawy SMS-em");
// Plain ASCII, so the conversion leaves every byte as it is; a wrong code page would not show in
// this text, unlike in the ones around it.
inline constexpr auto kAutoAwayInfo = Cp1250("Zaraz wracam");
// Three CR LF breaks make four lines. The space after the two hyphens belongs to the customary
// signature separator, so trimming line ends would alter the text. The angle brackets have to be
// escaped wherever the text goes into markup.
inline constexpr auto kSignature = Cp1250("Pozdrawiam serdecznie,\r\nZbyszek\r\n-- \r\ntel. 601 234 567 <domowy>");
// The low and high quotation marks and the dash become 0x84, 0x94 and 0x96. ISO 8859-2 has control
// codes in that range, so mixing up the two code pages shows here at once.
inline constexpr auto kAwayQuote = Cp1250("„Czas płynie jak rzeka” – a ja razem z nim.");
// The only letter outside ASCII comes last: 6 bytes in Windows-1250, 7 in UTF-8. A length counted
// in the wrong encoding would cut or overrun exactly there.
inline constexpr auto kColourScheme = Cp1250("Jesień");
// Each doubled backslash is one backslash in the value. The file name ends in two letters outside
// ASCII, of which ś is 0x9C in Windows-1250 but 0xB6 in ISO 8859-2.
inline constexpr auto kMessageSound = Cp1250("C:\\Program Files\\Quelvin\\sounds\\wiadomość.wav");
// The folder names contain spaces and the path has no closing backslash, so whoever appends a file
// name has to add the separator.
inline constexpr auto kHistoryDir = Cp1250("C:\\Documents and Settings\\Zbyszek\\Dane aplikacji\\Quelvin\\historia");
// It shares the user's folder with kHistoryDir and, like it, ends without a backslash.
inline constexpr auto kExchangeDir = Cp1250("C:\\Documents and Settings\\Zbyszek\\Pulpit\\kopie");

// One text of a contact.
using ContactText = Cp1250Field<64>;

// The entries of kContacts are filled by position, so the fields must stay in the order of the
// initialisers. Swapping two neighbouring texts here would still compile and put the values into
// the wrong fields. There is no field for SAMPLE_STATUS or SAMPLE_SMS_GATE. The array has 30
// entries, the number kSampleContactCount states, so adding or removing one means changing both.
struct SampleContact {
  // The entries use 0, 1, 2, 5 and 10. They are not sorted by it: two more contacts of network 1
  // follow those of network 10.
  int32_t net;
  // The user id is text because only networks 1 and 5 use digits; 2 has addresses and 10 dotted
  // names. The display name is filled in for every entry, as the phone-only ones have no other
  // key, and it can't be derived: some join the nick and the surname, others the first name and
  // the surname. Phone numbers mix spaces, a +48 prefix and short numbers, so they stay text too.
  ContactText uid, name, surname, nick, cellphone, email, display, group;
  // May be empty. The notes include quotes, angle brackets, an ampersand and a percent sign, so
  // they must be escaped in markup and never serve as a format string. The longest has 59
  // characters, close to the 64 ContactText is declared with.
  ContactText info;
  // The birthday is text in year-month-day order, such as 1961-03-17, and empty when not known, so
  // code that parses it has to accept the empty text. The city can be empty as well.
  ContactText city, birthday;
  // The entries use 0, 1, 2, 4 and 8, so no contact has more than one bit set; all but four have
  // 0.
  int32_t flags;
  // The values need 64 bits: 1765710000123 is far above 2147483647, the largest 32-bit signed
  // number. That entry also has 123 odd milliseconds, which a detour through whole seconds would
  // lose. Contacts without a message time have 0.
  int64_t lastMessage;
};

// The contacts, each as network, user id, name, surname, nick, cellphone,
// e-mail, display name and group; the notes; the city, birthday, flags and
// the time of the last message.
inline constexpr SampleContact kContacts[] = {
    {1, "104235", "Zbigniew", "Wójcik", "Zbyszek", "601 234 567", "zbyszek.wojcik@poczta.example.pl", "Zbyszek Wójcik", "Rodzina",
     "Brat taty.\r\nImieniny 17 marca.",
     "Kraków", "1961-03-17", 0, INT64_C(1765710000123)},
    {1, "220871", "Małgorzata", "Kowalczyk", "Gosia", "+48 512 908 331", "gosia.k@example.pl", "Gosia Kowalczyk", "Praca",
     "Dział kadr, pokój 214.\r\nDzwonić po 10:00.",
     "Łódź", "1984-11-02", 1, INT64_C(1765623100000)},
    {1, "338412", "Łukasz", "Żółkiewski", "Łuki", "698 117 420", "lukasz.zolkiewski@example.com", "Łukasz Żółkiewski", "Znajomi",
     "Gra na gitarze basowej.\r\nMa psa – owczarka \"Burek\".",
     "Gdańsk", "1990-07-21", 0, INT64_C(1764001000000)},
    {1, "451209", "Agnieszka", "Szczęsna", "Aga", "505 300 800", "aga.szczesna@example.pl", "Aga Szczęsna", "Znajomi",
     "",
     "Poznań", "", 0, INT64_C(0)},
    {1, "519034", "Grzegorz", "Brzęczyszczykiewicz", "Grzesiek", "", "grzegorz.b@example.pl", "Grzegorz Brzęczyszczykiewicz", "Praca",
     "Kierownik projektu <Wendax>.\r\nSpotkania: wtorki & czwartki.",
     "Chrząszczyżewoszyce", "1975-05-05", 2, INT64_C(1765700001000)},
    {1, "602117", "Katarzyna", "Dąbrowska", "Kasia", "792 441 015", "kasia.dabrowska@example.pl", "Kasia Dąbrowska", "Rodzina",
     "Siostra.\r\nUrodziny: 9 VIII.",
     "Warszawa", "1988-08-09", 0, INT64_C(1765712345000)},
    {1, "700345", "Paweł", "Lewandowski", "Pawełek", "", "", "Paweł Lewandowski", "Szkoła",
     "",
     "Wrocław", "", 0, INT64_C(0)},
    {1, "815560", "Józef", "Ślusarczyk", "Józek", "600 100 200", "jozef.slusarczyk@example.pl", "Józef Ślusarczyk", "Sąsiedzi",
     "Pożyczył wiertarkę 12.10.",
     "Kraków", "1950-01-30", 0, INT64_C(1701000000000)},
    {1, "902018", "Ewa", "Nowak-Jeziorańska", "Ewka", "+48 600 700 800", "ewa.nowak@example.com", "Ewa Nowak-Jeziorańska", "Praca",
     "Księgowość.\r\nFaktury do 5. dnia miesiąca.",
     "Katowice", "1979-12-24", 0, INT64_C(1765600000000)},
    {1, "1000457", "Krzysztof", "Wiśniewski", "Krzysiek", "", "k.wisniewski@example.pl", "Krzysiek Wiśniewski", "Znajomi",
     "Żeglarz; Mazury co roku.",
     "Olsztyn", "", 4, INT64_C(1765500000000)},
    {2, "jadwiga.zielinska@jabber.example.pl", "Jadwiga", "Zielińska", "Jadzia", "", "jadwiga.zielinska@example.pl", "Jadzia Zielińska", "Rodzina",
     "Babcia.\r\nNie dzwonić po 20:00!",
     "Zakopane", "1938-02-14", 0, INT64_C(1765000000000)},
    {2, "tomek@xmpp.example.com", "Tomasz", "Kamiński", "Tomek", "501 502 503", "tomek@example.com", "Tomek Kamiński", "Praca",
     "Administrator serwerów.\r\nKlucz: /etc/ssh",
     "Gdynia", "1986-06-06", 0, INT64_C(1765711000000)},
    {2, "ania.wrobel@jabber.example.pl", "Anna", "Wróbel", "Ania", "", "ania.wrobel@example.pl", "Ania Wróbel", "Szkoła",
     "",
     "Lublin", "1992-04-01", 0, INT64_C(0)},
    {2, "michal@czat.example.pl", "Michał", "Pietrzak", "Misiek", "698 000 111", "michal.pietrzak@example.pl", "Michał Pietrzak", "Znajomi",
     "50% udziałów w rowerze :)",
     "Toruń", "", 0, INT64_C(1763000000000)},
    {2, "dorota.krol@jabber.example.pl", "Dorota", "Król", "Dorotka", "", "dorota.krol@example.pl", "Dorota Król", "Praca",
     "Tłumaczka (niemiecki, czeski).\r\nStawka: 45 zł/strona.",
     "Szczecin", "1982-09-30", 0, INT64_C(1765400000000)},
    {5, "48213", "Bożena", "Mazur", "Bożenka", "603 603 603", "", "Bożena Mazur", "Sąsiedzi",
     "Kwiaty podlewać w środy.",
     "Kraków", "", 0, INT64_C(1765300000000)},
    {5, "50774", "Stanisław", "Jabłoński", "Staszek", "", "stanislaw.jablonski@example.pl", "Staszek Jabłoński", "Znajomi",
     "",
     "Rzeszów", "1969-10-10", 0, INT64_C(0)},
    {5, "61002", "Żaneta", "Górecka", "Żanetka", "507 123 987", "zaneta.gorecka@example.pl", "Żaneta Górecka", "Szkoła",
     "Wychowawczyni córki.\r\nWywiadówki w czwartki o 17:30.",
     "Bielsko-Biała", "", 0, INT64_C(1765100000000)},
    {5, "77891", "Wojciech", "Czyż", "Wojtek", "", "", "Wojtek Czyż", "Znajomi",
     "",
     "Opole", "", 0, INT64_C(0)},
    {5, "80015", "Halina", "Kaczmarek", "Halinka", "608 808 808", "halina.kaczmarek@example.pl", "Halina Kaczmarek", "Rodzina",
     "Ciocia ze strony mamy.",
     "Częstochowa", "1957-07-07", 0, INT64_C(1764500000000)},
    {10, "s.sikorski", "Sławomir", "Sikorski", "Sławek", "", "slawek.sikorski@example.pl", "Sławek Sikorski", "Praca",
     "Szef.\r\nUrlop: 1–14 sierpnia.",
     "Warszawa", "", 8, INT64_C(1765713000000)},
    {10, "m.zajac", "Marianna", "Zając", "Marysia", "699 699 699", "marianna.zajac@example.pl", "Marysia Zając", "Znajomi",
     "",
     "Kielce", "1995-03-08", 0, INT64_C(1765200000000)},
    {10, "j.pawlak", "Jerzy", "Pawlak", "Jurek", "", "", "Jurek Pawlak", "Sąsiedzi",
     "Ma klucze do piwnicy.",
     "Kraków", "", 0, INT64_C(0)},
    {10, "e.michalska", "Elżbieta", "Michalska", "Ela", "510 510 510", "ela.michalska@example.pl", "Ela Michalska", "Szkoła",
     "",
     "Białystok", "1973-11-11", 0, INT64_C(1762000000000)},
    {10, "r.stepien", "Ryszard", "Stępień", "Rysiek", "", "ryszard.stepien@example.pl", "Rysiek Stępień", "Praca",
     "Księgowy zewnętrzny.\r\nNIP-y w teczce \"Kontrahenci\".",
     "Radom", "", 0, INT64_C(1765690000000)},
    {1, "1200333", "Urszula", "Dudek", "Ula", "", "ula.dudek@example.pl", "Ula Dudek", "Znajomi",
     "",
     "Zielona Góra", "", 0, INT64_C(0)},
    {1, "1300991", "Zdzisław", "Ćwik", "Zdzich", "606 060 606", "", "Zdzich Ćwik", "Sąsiedzi",
     "Kosi trawnik w soboty.",
     "Kraków", "1948-05-20", 0, INT64_C(1760000000000)},
    {0, "", "Mama", "", "", "600 000 001", "", "Mama (komórka)", "Rodzina",
     "Numer tylko na SMS-y.",
     "", "", 0, INT64_C(0)},
    {0, "", "Hydraulik", "", "Pan Henryk", "+48 12 411 22 33", "", "Hydraulik – pan Henryk", "Usługi",
     "Awarie 24h.\r\nCena za wizytę: 150 zł.",
     "Kraków", "", 0, INT64_C(0)},
    {0, "", "Taxi", "", "", "19 191", "", "Taxi Barbakan", "Usługi",
     "",
     "Kraków", "", 0, INT64_C(0)},
};

}  // namespace wendax::sample_texts
