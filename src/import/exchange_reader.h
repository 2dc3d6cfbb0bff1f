// The exchange document reader: checks one exchange document, asks the user
// to confirm it, reconciles its column descriptor with the host's columns
// and hands its rows to the row import, which changes the host's live table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_interface/host_control.h"
#include "import/row_import.h"
#include "text/xml_check.h"

namespace wendax {

// What an import run did, for its caller.
struct ImportResult {
  // The table the document is for (an importable kind of TableKinds():
  // TABLE_SETTINGS or TABLE_CONTACTS), as soon as the document names one;
  // -1 before.
  int32_t table = -1;
  // Whether the user answered yes to every question, so that the rows were
  // handed to the host. False: nothing was written.
  bool confirmed = false;
  // For a contacts import, what each contact row element of the document
  // came to, in document order: the contact written and the key level it
  // matched on, or 0 when it was added.
  std::vector<ContactMatch> contacts;
  // The document's columns (descriptor and cells) that the host's table
  // lacks, left out: each once, by name or as "id N", in the order met.
  std::vector<std::string> leftOut;
};

// Imports the exchange document at path into the host's table that its
// info/table element names, by that kind's row model (TableKinds(): the
// settings table or the contacts table; a kind whose rows are refused, or a
// number the registry lacks, cannot be imported).
//
// Talks to host on the way: the confirmation question (answer 0 ends the
// run with nothing written), a second question listing the columns whose
// type the host does not share (answer 0 ends the run the same way), the log
// lines "- Importuję" ... "- Gotowe", the values of every row, and the
// kind's importedMessages at the end (for the settings table
// HM_SETTINGS_CHANGED then HM_SAVE_SETTINGS).
//
// A document saved as UTF-8 (it starts with the UTF-8 byte order mark or
// declares encoding="UTF-8"), ISO-8859-2, ISO-8859-1 or US-ASCII is read as
// Windows-1250 text converted from it; one that declares no encoding or
// Windows-1250 is read as Windows-1250; any other is refused naming the
// encoding. The document is read as XML reads it (CheckXml; the character
// references below 256 name Windows-1250 bytes): one that XML cannot read,
// that declares entities of its own or points at an outside document type,
// or that refers to a character Windows-1250 lacks is refused naming its
// line, before anything is asked or written. The rows must fit the table and
// their values their columns (ImportRows), else the import is refused before
// anything is written.
//
// Raises RunFailure (with its English form, RunFailure::English), with nothing logged
// and nothing handed to the host:
//   "Nie mogłem wczytać pliku!" when the file cannot be read or is empty;
//   import_texts::kLineNotUtf8 / kLineNotWindows1250 (naming the line) when
//     a UTF-8 document is not valid UTF-8, or holds a character that
//     Windows-1250 lacks;
//   import_texts::kLineNotUtf16 (naming the line) when a document behind the
//     UTF-16 byte order mark is not valid UTF-16;
//   import_texts::kNotExchangeDocument when the document has no <data>
//     element, or none holding <info><table>;
//   import_texts::kDocumentCut when the document ends before its elements
//     are closed (a file cut short), and the other texts of what XML cannot
//     read, naming the line.
// Raises "Importowane mogą być tylko tablice ustawień i kontaktów!" (after
// "- Importuję") when the table element is empty or names neither table.
// Memory exhaustion passes on as std::bad_alloc. Values already handed to the
// host stay there whatever happens later. Everything the run makes is
// released on every way out; nothing is kept between runs.
// Answers what the run did (see ImportResult); a refused document raises
// instead.
ImportResult ImportDocument(HostControl& host, const std::string& path);

// ImportDocument on the bytes of a document as its file would hold them.
ImportResult ImportDocumentBytes(HostControl& host, std::string bytes);

// ImportDocument on a document already in Windows-1250 (a caller that has
// converted a UTF-8 document itself, with MakeWindows1250): its encoding is
// not looked at again.
// converted: the text was converted from another encoding, so the bytes that
// Windows-1250 leaves unassigned stand for the characters U+0081 ... and are
// not refused.
// choose, where given, has the last word on each contact row element (see
// RowReading::choose); the plug-in's import gives none.
// checked, where given, is CheckXml of text as given (its line ends not yet
// made line feeds), with looksForUnassigned = !converted and the paths
// ExchangeDocumentParts(), made by the caller and found without a fault:
// the document is then not checked again.
ImportResult ImportWindows1250Document(HostControl& host, std::string text, bool converted = false,
                                       const ChooseContact& choose = ChooseContact(),
                                       const XmlCheck* checked = nullptr);

// The parts of an exchange document that the import reads, as paths for
// CheckXml, which finds them on its way.
const std::vector<std::string>& ExchangeDocumentParts();

// A column as a descriptor's col element describes it: the texts of its id
// and name attributes (Windows-1250, as read) and its marks.
struct DescribedColumn {
  std::string idText;
  std::string name;
  int32_t type = 0;
  int8_t key = 0;
  uint8_t desc = 0;
  uint8_t required = 0;
  uint8_t encoded = 0;
};

// What an import of rows made without a document (cards, the lines of a
// spreadsheet) is told in place of a document's information and descriptor.
struct RowsImport {
  int32_t table = -1;  // an importable kind's table
  // What the confirmation question names (Windows-1250).
  std::string owner;
  std::string date;
  std::string comment;
  std::vector<DescribedColumn> columns;
  // As for ImportWindows1250Document.
  ChooseContact choose;
};

// ImportWindows1250Document on rows given as a source, not read from a
// document: the same questions, log lines, descriptor phase and row phase
// (ImportRows), with what a document would have said given in `import`.
// Raises RunFailure as the row phase does; a table that is no importable
// kind's is refused as a document naming it would be.
ImportResult ImportRowSource(HostControl& host, const RowsImport& import, RowSource& rows);

}  // namespace wendax
