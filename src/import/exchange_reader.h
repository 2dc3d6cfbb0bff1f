// The exchange document reader: checks one exchange document, asks the user
// to confirm it, reconciles its column descriptor with the host's columns
// and hands its rows to the row import, which changes the host's live table.
#pragma once

#include <string>
#include <vector>

namespace wendax {

// Imports the exchange document at path into the host's settings table or
// contacts table, as its info/table element says (nothing else can be
// imported).
//
// Talks to Host() on the way: the confirmation question (answer 0 ends the
// run with nothing written), a second question listing the columns whose
// type the host does not share (answer 0 ends the run the same way), the log
// lines "- Importuję" ... "- Gotowe", the values of every row, and for the
// settings table HM_SETTINGS_CHANGED then HM_SAVE_SETTINGS at the end.
//
// Raises RunFailure with "Nie mogłem wczytać pliku!" when the file cannot be
// read or is empty (nothing logged), and with "Importowane mogą być tylko
// tablice ustawień i kontaktów!" when the table element is missing, empty or
// names neither table. Memory exhaustion passes on as std::bad_alloc. Values
// already handed to the host stay there whatever happens later. Everything
// the run makes is released on every way out; nothing is kept between runs.
// When matchLevels is given it receives, for each contact row element, the
// key level it matched an existing contact on (0 for none), as ImportRows
// reports them.
void ImportDocument(const std::string& path, std::vector<int>* matchLevels = nullptr);

}  // namespace wendax
