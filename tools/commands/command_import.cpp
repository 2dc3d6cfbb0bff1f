// wendax import FILE --profile DIR: imports an exchange document into a
// profile's table files, as the plug-in's import does into the messenger.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "commands/command_import.h"
#include "commands/command_options.h"
#include "commands/command_support.h"
#include "commands/contacts_exchange.h"
#include "commands/left_to_exit.h"
#include "commands/tool_failure.h"
#include "commands/wendax_cli.h"
#include "document/well_formed.h"
#include "exchange/table_kinds.h"
#include "host_interface/run_failure.h"
#include "import/document_encoding.h"
#include "import/exchange_reader.h"
#include "import/leading_number.h"
#include "output/import_report.h"
#include "platform/file_calls.h"
#include "platform/platform.h"
#include "profile/profile_files.h"
#include "profile/table_loading.h"
#include "profile/table_snapshot.h"
#include "profile/tool_host.h"
#include "tables/data_table.h"
#include "tables/table_file.h"
#include "text/cp1250.h"
#include "text/xml_reader.h"
#include "terminal/translation.h"

namespace wendax {

namespace {

std::string CodePoint(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
  return text;
}

// "cannot import X: why; nothing changed", and its start for the refusals
// that add their own end.
std::string CannotImport(const std::string& shown, const std::string& reason) {
  return Fill(Tr("cannot import {1}: {2}; nothing changed"), {shown, reason});
}
std::string CannotImportStart(const std::string& shown) { return Fill(Tr("cannot import {1}: "), {shown}); }
// A failure's text with "; nothing changed" after it.
std::string NothingChanged(const std::string& text) { return Fill(Tr("{1}; nothing changed"), {text}); }

// The document's bytes as the import reads them, in Windows-1250: a
// document in another encoding converted, every document checked to be
// well-formed XML first. A document said to be Windows-1250 (or said to be
// nothing) whose bytes are UTF-8 was saved by an editor that kept the
// declaration: it is read as UTF-8, and the console says so, unless force
// asks for the bytes as Windows-1250. `shown` names the document in
// messages; converted tells whether it was written in another encoding.
// ToolFailure when it cannot be: an empty document, one in an encoding the
// import cannot read or whose bytes do not fit their encoding, one with a
// character Windows-1250 lacks, one that is not well-formed. own receives
// the import's own check of the bytes answered, made on the way (settled
// when it alone took them: the import then need not check them again).
std::string CheckDocument(Console& console, std::string text, const std::string& shown, bool force,
                          bool& converted, OwnXmlCheck& own) {
  const auto refuse = [&shown](const std::string& reason) {
    return ToolFailure{kExitFailure, CannotImport(shown, reason)};
  };
  converted = false;
  if (text.empty()) throw refuse(Tr("it is empty"));
  const std::string declared = DeclaredEncoding(text);
  const DocumentEncoding encoding = EncodingOf(text);
  const bool marked = encoding == DocumentEncoding::Utf8 && StartsWithUtf8ByteOrderMark(text);
  EncodingFault fault;
  int utf8Line = 0;  // read as UTF-8 against its declaration: its first line beyond ASCII
  if (encoding != DocumentEncoding::Windows1250) {
    fault = MakeWindows1250(text);
    converted = true;
  } else if (utf8Line = force ? 0 : FirstUtf8Line(text); utf8Line > 0) {
    fault = Utf8DocumentToWindows1250(text);
    converted = true;
    if (!fault) {
      console.Error(declared.empty()
                        ? Fill(Tr("{1} declares no encoding, but its bytes are UTF-8 (from line {2}): read as UTF-8"),
                               {shown, std::to_string(utf8Line)})
                        : Fill(Tr("{1} declares encoding=\"{2}\", but its bytes are UTF-8 (from line {3}): read as "
                                  "UTF-8"),
                               {shown, declared, std::to_string(utf8Line)}));
    }
  }
  const std::string line = std::to_string(fault.line);
  switch (fault.kind) {
    case EncodingFault::Kind::None: break;
    case EncodingFault::Kind::NotUtf8:
      throw refuse(Fill(marked ? Tr("it starts with the UTF-8 byte order mark, but line {1} is not valid UTF-8")
                               : Tr("it is said to be UTF-8, but line {1} is not valid UTF-8"),
                        {line}));
    case EncodingFault::Kind::NotUtf16:
      throw refuse(Fill(Tr("it starts with the UTF-16 byte order mark, but line {1} is not valid UTF-16"), {line}));
    case EncodingFault::Kind::NotAscii:
      throw refuse(Fill(Tr("it is said to be US-ASCII, but line {1} holds other bytes"), {line}));
    case EncodingFault::Kind::UnknownEncoding:
      throw refuse(Fill(Tr("it is written in the encoding \"{1}\", which the import cannot read"), {fault.encoding}));
    default:
      if (utf8Line > 0) {
        // Read as UTF-8, it holds what Windows-1250 lacks: it may be
        // Windows-1250 after all, whose bytes happen to read as UTF-8. What
        // they are in either reading tells which is right.
        std::string character;  // its UTF-8 bytes
        AppendUtf8(character, fault.character);
        throw refuse(Fill(Tr("its bytes look like UTF-8 (from line {1}), but read so, line {2} holds a character that "
                             "Windows-1250 lacks ({3} \"{4}\"); if its bytes are the Windows-1250 text it declares "
                             "(\"{5}\"), give --force"),
                          {std::to_string(utf8Line), line, CodePoint(fault.character), character,
                           Cp1250ToUtf8(character)}));
      }
      throw refuse(Fill(Tr("line {1} holds a character that Windows-1250 lacks ({2})"),
                        {line, CodePoint(fault.character)}));
  }
  XmlProblem problem;
  own.looksForUnassigned = !converted;
  own.paths = ExchangeDocumentParts();
  if (!CheckWellFormed(text, problem, &own)) {
    throw refuse(Fill(Tr("it is not well-formed XML: line {1}, column {2}: {3}"),
                      {std::to_string(problem.line), std::to_string(problem.column), problem.message}));
  }
  return text;
}

// The bytes of the document at path ("-": standard input), with the share
// read on the progress line. ToolFailure when it cannot be read.
std::string ReadDocument(Console& console, const std::string& path, const std::string& shown) {
  std::string bytes;
  if (path == "-") {
    console.Progress(Fill(Tr("reading {1}"), {shown}), true);
    if (std::error_code reason; !console.ReadInput(bytes, reason)) {
      throw ToolFailure{kExitFailure, Fill(Tr("cannot read standard input: {1}; nothing changed"), {reason.message()})};
    }
    return bytes;
  }
  const std::string what = Fill(Tr("reading {1} (kB)"), {shown});
  std::error_code reason;
  const bool read = platform::ReadWholeFile(path, bytes, reason, [&](size_t done, size_t total) {
    console.CountProgress(what, done / 1024, std::max(total, done) / 1024);
  });
  if (!read) throw ToolFailure{kExitFailure, Fill(Tr("cannot read {1}: {2}"), {path, reason.message()})};
  return bytes;
}

// One line, in the run's language, for a document that the import refused; the
// profile's files are never touched by then.
std::string RefusalText(const std::string& shown, const RunFailure& failure) {
  return CannotImport(shown, FailureReason(failure));
}

// Hands use a reader at the element at path of a Windows-1250 document;
// false when it has none. The elements of the head come near the start:
// the element is looked for in the first part of the document, and in the
// whole only where that part does not hold it whole (the reader's scan of a
// part finds what its scan of the whole finds there).
template <typename Use>
bool NearStart(const std::string& text, const char* path, Use use) {
  constexpr size_t kFirstPart = 1 << 16;
  for (size_t size = std::min(kFirstPart, text.size());; size = text.size()) {
    XmlReader document;
    if (!document.LoadDocument(text.substr(0, size))) return false;
    if (document.FindElement(path, true)) {
      use(document);
      return true;
    }
    if (size == text.size()) return false;
  }
}

// The table a Windows-1250 document names (its data/info/table), or -1 when
// it names none.
int32_t DocumentTable(const std::string& text) {
  int32_t number = -1;
  NearStart(text, "data/info/table", [&](XmlReader& document) {
    const std::string table = document.Text(nullptr);
    number = table.empty() ? -1 : LeadingNumber(table);
  });
  return number;
}

// The owner a Windows-1250 document names (data/info/owner), in UTF-8.
std::string DocumentOwner(const std::string& text) {
  std::string owner;
  NearStart(text, "data/info/owner", [&](XmlReader& document) { owner = Cp1250ToUtf8(document.Text(nullptr)); });
  return owner;
}

// Why a document marked as a keyed kind (contacts) is another table's: its
// descriptor marks no key column, and the table lacks most of its columns
// (a settings document whose table number was changed), so no row could be
// matched and each would be added as a contact of the few columns left;
// "" when it fits.
std::string OtherTablesColumns(const std::string& text, HostControl& host, const TableKind& kind) {
  int total = 0, lacked = 0;
  bool keys = false;
  NearStart(text, "data/descriptor", [&](XmlReader& document) {
    XmlReader descriptor;
    descriptor.LoadText(document.Content(nullptr));
    while (descriptor.FindElement("col", true)) {
      const std::string name = descriptor.Attribute("name");
      const std::string idText = descriptor.Attribute("id");
      const int level = static_cast<int8_t>(LeadingNumber(descriptor.Attribute("key")) & 0xFF);
      keys = keys || (level >= 1 && level <= KEY_LEVEL_WEAKEST);
      if (!name.empty() || !idText.empty()) {
        ++total;
        const bool known = !name.empty() ? host.ColumnIdByName(kind.number, name.c_str()) != -1
                                         : host.FindEntry(kind.number, LeadingNumber(idText)) != -1;
        if (!known) ++lacked;
      }
      descriptor.SkipElement();
    }
  });
  if (keys || lacked * 2 <= total) return "";
  return Fill(Tr("its descriptor marks no key column and the {1} table lacks {2} of its {3} columns, but the "
                 "document is marked as {1} (<table>{4}</table>): it is another table's document (was its table "
                 "number changed?)"),
              {Tr(kind.label), std::to_string(lacked), std::to_string(total), std::to_string(kind.number)});
}

// The number of row elements ("<row" and a blank, "/" or ">") in the
// document: the total of the progress line. Only an estimate (the reader
// decides what is a row).
size_t CountRowElements(const std::string& bytes) {
  size_t count = 0;
  for (size_t at = bytes.find("<row"); at != std::string::npos; at = bytes.find("<row", at + 4)) {
    const char next = at + 4 < bytes.size() ? bytes[at + 4] : '\0';
    if (next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '>' || next == '/') ++count;
  }
  return count;
}

// One run of the import, phase by phase: the document read, the table
// read, the import run on it, the report made, told and confirmed, the
// table saved. Read, then show what the import changes, then ask: the
// profile is not locked while a person thinks. Only then is it locked, and
// the table read again: the import goes on only when no one changed it
// meanwhile. When --yes answers, no one thinks: the profile is locked from
// reading the table to saving it, and a run that waited for another one
// imports into what that one saved. A dry run writes nothing and takes no
// lock.
class ImportRun {
 public:
  ImportRun(CommandContext& context, const ImportCommandOptions& args)
      : context_(context),
        console_(context.console),
        args_(args),
        shown_(args.document == "-" ? Tr("standard input") : args.document),
        lockFirst_(args.yes && !args.dryRun),
        checkAfterAnswer_(!lockFirst_ && !args.dryRun) {}

  // Cards and CSV come as the exchange document of their contacts, made
  // once the contacts table is read; an exchange document decides its table.
  void ReadInput() {
    bytes_ = ReadDocument(console_, args_.document, shown_);
    // Nothing to tell its format by, nor to import.
    if (bytes_.empty()) throw ToolFailure{kExitFailure, CannotImport(shown_, Tr("it is empty"))};
    // UTF-16 (Notepad's "Unicode") is read as the same text in UTF-8, of
    // every format.
    fromUtf16_ = bytes_.size() >= 2 && ((bytes_[0] == '\xFF' && bytes_[1] == '\xFE') ||
                                        (bytes_[0] == '\xFE' && bytes_[1] == '\xFF'));
    if (const EncodingFault fault = Utf16ToUtf8(bytes_)) {
      throw ToolFailure{
          kExitFailure,
          CannotImport(shown_, Fill(Tr("it starts with the UTF-16 byte order mark, but line {1} is not valid UTF-16"),
                                    {std::to_string(fault.line)}))};
    }
    format_ = ImportFormat(args_, bytes_);
    if (format_ == ContactsFormat::Xml) {
      console_.Progress(Fill(Tr("checking {1}"), {shown_}), true);
      windows1250_ = CheckDocument(console_, std::move(bytes_), shown_, args_.force, converted_, checked_);
      target_ = DocumentTable(windows1250_);
      owner_ = DocumentOwner(windows1250_);
    }
  }

  void ReadTable();
  void Import();
  void ImportAddressBook();
  void MakeReport();
  // Tells what the import changes and asks the document's questions: false
  // when the run ends here (nothing changes, or a dry run).
  bool TellAndConfirm();
  void Commit();
  // The exit status of a run that got to its end: partial when contacts were
  // held back or cards skipped.
  int ExitStatus() const { return report_.notApplied > 0 || skipped_ > 0 ? kExitPartial : kExitSuccess; }
  void WarnHeldBack();

 private:
  void Lock() {
    console_.Progress(Fill(Tr("locking {1}"), {args_.profile}), true);
    if (const Result locked = LockProfile(profileLock_, args_.profile, WaitingLine(console_)); !locked) {
      throw ToolFailure{kExitFailure, NothingChanged(locked.Text())};
    }
  }
  void TellNotes(std::ostream& text);
  void CheckUnchangedMeanwhile();
  void NoteOtherProfile();

  CommandContext& context_;
  Console& console_;
  const ImportCommandOptions& args_;
  const std::string shown_;
  const bool lockFirst_;
  const bool checkAfterAnswer_;
  platform::FileLock profileLock_;
  std::string bytes_;
  bool fromUtf16_ = false;  // bytes_ were UTF-16, made UTF-8
  ContactsFormat format_ = ContactsFormat::Xml;
  std::string windows1250_;
  int32_t target_ = TABLE_CONTACTS;
  std::string owner_;  // the document's owner (UTF-8)
  bool converted_ = false;
  // The own check of windows1250_, made with the well-formedness check.
  OwnXmlCheck checked_;
  std::vector<std::string> notes_;
  // Lines that always come before the report (whatever its detail).
  std::vector<std::string> warnings_;
  // The rows of the table as read, for the count of those the file leaves out.
  int32_t rowsBefore_ = 0;
  std::unique_ptr<ToolHost> hostOwner_;
  // The table file's bytes as the import read them, when a person is asked
  // before it is saved: a save replaces them, so they are what must not have
  // changed meanwhile. Taken before the table is read, so that a save by
  // another program in between is seen as a change.
  FileFingerprint before_;
  // The cards skipped as they cannot be read.
  size_t skipped_ = 0;
  ImportResult result_;
  ImportReport report_;
  // A dry run's note on a table file with several names ("" for none).
  std::string sharedNames_;
};

void ImportRun::ReadTable() {
  hostOwner_ = std::make_unique<ToolHost>(console_, args_.dryRun ? AnswerPolicy::YesByDryRun
                                                    : args_.yes  ? AnswerPolicy::YesByYes
                                                                 : AnswerPolicy::Ask);
  ToolHost& host = *hostOwner_;
  host.SetProfile("", args_.profile);
  host.SetScrambleKey(context_.scrambleKey);
  host.DeferQuestions();
  if (TableKinds().Find(target_) == nullptr) return;
  if (lockFirst_) {
    // A directory without the table gets no lock file: the load below
    // says what is missing.
    if (!platform::PathExists(host.TablePath(target_))) LoadProfileTable(host, target_, args_.profile);
    Lock();
  }
  // A table that other profiles share through hard links would be split by
  // the save: refused before anything is read (a dry run only tells).
  if (args_.dryRun) {
    sharedNames_ = SharedTableNames(host.TablePath(target_));
  } else {
    RefuseSharedTable(CannotImportStart(shown_), host.TablePath(target_), args_.breakLinks);
  }
  console_.Progress(Fill(Tr("reading {1}"), {host.TablePath(target_)}), true);
  if (checkAfterAnswer_) {
    // A table that cannot be looked at is not taken for a missing one: its
    // print would then differ from any the answer finds.
    std::error_code reason;
    const platform::Presence presence = platform::LookFor(host.TablePath(target_), reason);
    if (presence == platform::Presence::Unknown) {
      throw ToolFailure{kExitFailure, NothingChanged(Fill(Tr("cannot read {1}: {2}"),
                                                          {host.TablePath(target_), reason.message()}))};
    }
    if (presence == platform::Presence::Present) {
      if (const Result read = FingerprintFile(host.TablePath(target_), before_); !read) {
        throw ToolFailure{kExitFailure, NothingChanged(read.Text())};
      }
    }
  }
  LoadProfileTable(host, target_, args_.profile);
  // An import saves the whole table it changes: one that lost rows as it
  // was read would be saved without them.
  const std::string damage = DamageReport(host.TablePath(target_), *host.Table(target_));
  if (!damage.empty()) throw ToolFailure{kExitFailure, NothingChanged(damage)};
  // The report compares the rows the import changes, kept as they stood.
  host.KeepRowsBefore(target_);
}

void ImportRun::Import() {
  ToolHost& host = *hostOwner_;
  const TableKind* kind = TableKinds().Find(target_);
  if (format_ != ContactsFormat::Xml) {
    ImportAddressBook();
    return;
  }
  if (kind != nullptr && kind->Keyed() && host.Table(target_) != nullptr) {
    const std::string other = OtherTablesColumns(windows1250_, host, *kind);
    if (!other.empty()) throw ToolFailure{kExitFailure, CannotImport(shown_, other)};
  }
  if (host.Table(target_) != nullptr) rowsBefore_ = host.Table(target_)->GetRowCount();
  if (console_.ShowsProgress()) host.ExpectContacts(CountRowElements(windows1250_));
  try {
    result_ = ImportWindows1250Document(host, std::move(windows1250_), converted_, ChooseContact(),
                                        checked_.settled ? &checked_.found : nullptr);
  } catch (const RunFailure& failure) {
    throw ToolFailure{kExitFailure, RefusalText(shown_, failure)};
  }
  console_.EndProgress();
  if (result_.table != target_) {
    throw ToolFailure{kExitFailure, CannotImport(shown_, Tr("its table cannot be told"))};
  }
}

// Cards and CSV rows go into the contacts table as the rows of a document
// would, without a document: its owner the file's name, no date, no
// comment.
void ImportRun::ImportAddressBook() {
  ToolHost& host = *hostOwner_;
  DataTable& contacts = *host.Table(TABLE_CONTACTS);
  AddressBookRows rows = ContactsRows(args_, args_.document, bytes_, fromUtf16_, format_, contacts, warnings_, skipped_);
  // The file is read: only its rows are kept.
  std::string().swap(bytes_);
  notes_ = std::move(rows.notes);
  AddressBookMatching matching(contacts, std::move(rows.named));
  const std::string note = matching.OtherProfileNote();
  if (!note.empty()) warnings_.push_back(note);
  rowsBefore_ = contacts.GetRowCount();
  if (console_.ShowsProgress()) host.ExpectContacts(rows.Count());
  RowsImport import;
  import.table = TABLE_CONTACTS;
  import.owner = std::move(rows.owner);
  import.columns = rows.columns;
  import.choose = matching.Choice();
  AddressBookRowSource source(rows);
  try {
    result_ = ImportRowSource(host, import, source);
  } catch (const RunFailure& failure) {
    throw ToolFailure{kExitFailure, RefusalText(shown_, failure)};
  }
  console_.EndProgress();
  matching.Note(result_.contacts, notes_);
}

void ImportRun::MakeReport() {
  ToolHost& host = *hostOwner_;
  const int32_t table = result_.table;
  {
    // The rows written to, before and after: gone once compared, so that
    // they are not held beside the table as it is saved.
    // Values are looked at only where the report is shown; even then the
    // contacts that several row elements went to are told step by step.
    const bool reportShown = args_.json || args_.dryRun || !console_.Quiet();
    std::unordered_set<int32_t> stepped;
    if (!reportShown) stepped = ContactsOfSeveralRows(result_.contacts);
    TableSnapshot changedBefore, changedAfter;
    host.KeptRows().Snapshots(*host.Table(table), changedBefore, changedAfter, !reportShown, stepped);
    report_ = BuildImportReport(std::move(changedBefore), std::move(changedAfter), *TableKinds().Find(table),
                                result_.contacts, reportShown);
  }
  report_.leftOut = result_.leftOut;
  report_.document = shown_;
  report_.tablePath = host.TablePath(table);
  report_.dryRun = args_.dryRun;
  if (report_.kind->Keyed()) {
    // The contacts the table held that no row element went to.
    std::unordered_set<int32_t> added, met;
    for (const ContactMatch& match : result_.contacts) {
      if (match.rowId == -1) continue;
      if (match.level == 0 && !match.chosen) {
        added.insert(match.rowId);
      } else if (added.count(match.rowId) == 0) {
        met.insert(match.rowId);
      }
    }
    report_.notInFile = rowsBefore_ - static_cast<int32_t>(met.size());
  } else {
    NoteOtherProfile();
  }
}

// A settings document of another profile: its owner, and the account it
// puts in place of the profile's, said before the question.
void ImportRun::NoteOtherProfile() {
  if (format_ != ContactsFormat::Xml) return;
  const std::string& owner = owner_;
  const std::string profile = LastComponent(args_.profile);
  std::string text;
  if (!owner.empty() && owner != profile) {
    text = Fill(Tr("this document comes from profile \"{1}\" (this profile is \"{2}\")"), {owner, profile});
  }
  for (const ValueChange& change : report_.settings) {
    if (change.column.name != "UID") continue;
    const std::string uid =
        Fill(Tr("the account UID changes from {1} to {2}"),
             {change.before.empty() ? Tr("(none)") : Cp1250ToUtf8(change.before),
              change.after.empty() ? Tr("(none)") : Cp1250ToUtf8(change.after)});
    text += (text.empty() ? "" : "; ") + uid;
  }
  if (!text.empty()) warnings_.push_back(Fill(Tr("warning: {1}"), {text}));
}

// What cards or CSV rows left out or had replaced: named one by one, or
// counted in a summary.
void ImportRun::TellNotes(std::ostream& text) {
  if (args_.summary && !args_.json && !notes_.empty()) {
    text << Fill(TrN("{1} note on values left out or replaced (the report without --summary names them)",
                     "{1} notes on values left out or replaced (the report without --summary names them)",
                     notes_.size()),
                 {std::to_string(notes_.size())})
         << '\n';
    return;
  }
  for (const std::string& note : notes_) {
    if (args_.json) {
      console_.Error(note);
    } else {
      text << note << '\n';
    }
  }
}

bool ImportRun::TellAndConfirm() {
  const std::string& path = report_.tablePath;
  // What the import changes comes first: the result of a dry run, and what
  // a person is asked about otherwise. JSON comes once the outcome is known.
  const ReportDetail detail =
      args_.summary ? ReportDetail::Summary : context_.common.verbose ? ReportDetail::All : ReportDetail::Changes;
  std::ostream& text = args_.dryRun ? console_.Out() : console_.Report();
  TellNotes(text);
  for (const std::string& warning : warnings_) {
    if (args_.json) {
      console_.Error(warning);
    } else {
      text << warning << '\n';
    }
  }
  if (!args_.json) WriteImportReport(text, report_, detail);

  // Refused before any question, by a dry run as by the import itself.
  if (!report_.scrambledNames.empty() && context_.scrambleKey.empty()) {
    throw ToolFailure{kExitFailure,
                      Fill(Tr("the document sets scrambled columns ({1}) and no scramble key was given (--scramble-key "
                              "or WENDAX_SCRAMBLE_KEY), so the import refuses to save; nothing changed"),
                           {report_.scrambledNames})};
  }
  WarnMissingKey(context_, path, ScrambledColumnNames(*hostOwner_->Table(result_.table)),
                 Tr("so their stored values are kept as they are"));

  if (!args_.dryRun && !report_.changed) {
    if (args_.json) {
      WriteImportJson(console_.Out(), report_, args_.summary, false, "");
    } else {
      text << Fill(Tr("nothing changes; {1} is left as it was"), {path}) << '\n';
    }
    return false;
  }
  if (!sharedNames_.empty()) {
    const std::string note =
        Fill(args_.breakLinks
                 ? Tr("note: {1}; the import replaces this name only (--break-links), the others keep the old table")
                 : Tr("note: {1}; the import refuses to replace it unless --break-links is given (this name only)"),
             {sharedNames_});
    if (args_.json) {
      console_.Error(note);
    } else {
      text << note << '\n';
    }
  }
  // The document's questions, answered by --dry-run, --yes or the user.
  if (!hostOwner_->AskDeferred()) {
    throw ToolFailure{kExitFailure, Tr("the import was not confirmed; nothing changed")};
  }
  if (args_.dryRun) {
    if (args_.json) {
      WriteImportJson(console_.Out(), report_, args_.summary, false, "");
    } else {
      text << Tr("dry run: nothing was written") << '\n';
    }
    return false;
  }
  return true;
}

// One writer at a time: from reading the table again to saving it, no
// other run changes the profile.
void ImportRun::CheckUnchangedMeanwhile() {
  const std::string& path = report_.tablePath;
  Lock();
  // A name given to the table while the question waited splits it as well.
  RefuseSharedTable(CannotImportStart(shown_), path, args_.breakLinks);
  console_.Progress(Fill(Tr("checking {1}"), {path}), true);
  // The bytes, not the table as loaded: a load gives columns stored
  // without an id a new one each time, so two loads of one file differ.
  FileFingerprint now;
  if (const Result read = FingerprintFile(path, now); !read) {
    throw ToolFailure{kExitFailure, NothingChanged(read.Text())};
  }
  if (now != before_) {
    throw ToolFailure{kExitFailure, Fill(Tr("{1} changed while the import was waiting for the answer (another "
                                            "program saved it); nothing changed: run the import again"),
                                         {path})};
  }
}

void ImportRun::WarnHeldBack() {
  const int held = report_.notApplied;
  if (held == 0) return;
  const auto count = static_cast<unsigned long long>(held);
  const std::string pattern =
      args_.dryRun ? TrN("warning: {1} contact of {2} would not be applied: several contacts carry its name and "
                         "nothing else tells which (the report names them)",
                         "warning: {1} contacts of {2} would not be applied: several contacts carry their names and "
                         "nothing else tells which (the report names them)",
                         count)
                   : TrN("warning: {1} contact of {2} was not applied: several contacts carry its name and nothing "
                         "else tells which (the report names them)",
                         "warning: {1} contacts of {2} were not applied: several contacts carry their names and "
                         "nothing else tells which (the report names them)",
                         count);
  console_.Error(Fill(pattern, {std::to_string(held), shown_}));
}

void ImportRun::Commit() {
  const std::string& path = report_.tablePath;
  ToolHost& host = *hostOwner_;
  if (checkAfterAnswer_) CheckUnchangedMeanwhile();
  console_.Progress(Fill(Tr("backing up {1}"), {path}), true);
  std::string backup;
  platform::LaterFailure backupLater;
  if (const Result backedUp = BackUpFile(path, backup, backupLater); !backedUp) {
    throw ToolFailure{kExitFailure, Fill(Tr("{1}; nothing saved"), {backedUp.Text()})};
  }
  console_.Progress(Fill(Tr("saving {1}"), {path}), true);
  if (host.SaveTable(result_.table, AbortFailedSave) != TABLE_FILE_OK) {
    const std::string reason = host.FileError() ? host.FileError().message() : Tr("the file could not be replaced");
    throw ToolFailure{kExitFailure, Fill(Tr("cannot save {1}: {2}; it is left as it was (backup: {3})"),
                                         {path, reason, backup})};
  }
  console_.EndProgress();
  WarnLaterFailure(console_, Fill(Tr("kept the backup {1}"), {backup}), backupLater);
  WarnLaterFailure(console_, Fill(Tr("saved {1}"), {path}), host.SaveLater());
  NoteBackupMade(console_, args_.profile, backup,
                 Fill(Tr("import of {1}: {2}"), {shown_, ImportTotals(report_)}));
  if (args_.json) {
    WriteImportJson(console_.Out(), report_, args_.summary, true, backup);
  } else {
    console_.Report() << Fill(Tr("saved {1} (the previous file is kept as {2})"), {path, backup}) << '\n';
  }
  // Saved, closed and told: the table and the report only hold memory now.
  LeaveToExit(std::move(hostOwner_));
  LeaveToExit(std::make_unique<ImportResult>(std::move(result_)));
  LeaveToExit(std::make_unique<ImportReport>(std::move(report_)));
}

}  // namespace

int RunImportCommand(CommandContext& context, const ImportCommandOptions& args) {
  if (args.profile.empty()) throw UsageFailure("import", Tr("--profile is empty"));
  if (args.document != "-") {
    if (const Result found = CheckReadableFile(args.document); !found) throw ToolFailure{kExitFailure, found.Text()};
  }
  if (const Result found = CheckProfileDirectory(args.profile); !found) {
    throw ToolFailure{kExitFailure, found.Text()};
  }
  context.console.SetPaging(!args.noPager);
  ImportRun run(context, args);
  run.ReadInput();
  run.ReadTable();
  run.Import();
  run.MakeReport();
  if (run.TellAndConfirm()) run.Commit();
  run.WarnHeldBack();
  return run.ExitStatus();
}

void ImportCommand::Declare(CLI::App& command) {
  command.add_option("FILE", options.document,
                     Tr("the exchange document, or contacts as vCard cards (.vcf) or CSV; - for standard input"))
      ->type_name("")
      ->required();
  AddProfileOption(command, options.profile);
  command.add_flag("--yes", options.yes, Tr("answer yes to the document's questions"));
  command.add_flag("--dry-run", options.dryRun, Tr("write nothing; tell what would change, value by value"));
  command.add_flag("--summary", options.summary, Tr("tell only the totals"));
  command.add_flag("--json", options.json, Tr("tell it as JSON on standard output"));
  command.add_flag("--force", options.force,
                   Tr("read a document declared Windows-1250 as such even when its bytes are UTF-8 (without it, "
                      "such a document is read as UTF-8)"));
  command.add_option("--format", options.format,
                     Tr("xml, vcard or csv (default: by the content: xml for a file that starts with <, "
                        "vcard for one that starts with BEGIN:VCARD, else by the name, csv for any other)"))
      ->type_name("FORMAT");
  command.add_option("--charset", options.charset,
                     Tr("cards and CSV: the character set of text that is not UTF-8 (default: Windows-1250; "
                        "e.g. Windows-1252, ISO-8859-2; for CSV also UTF-16LE); a byte order mark decides over it, "
                        "and so does a card's CHARSET"))
      ->type_name("NAME");
  command.add_flag("--replace-unmappable", options.replaceUnmappable,
                   Tr("cards and CSV: put a near character in place of one Windows-1250 lacks (else the "
                      "card is refused)"));
  command.add_flag("--strict", options.strict,
                   Tr("cards: refuse the whole file when one card cannot be read (else that card is skipped and "
                      "named, and the others are imported)"));
  command.add_flag("--break-links", options.breakLinks,
                   Tr("a table file with several names (hard links): replace this name only, the others keep "
                      "the old table (else refused)"));
  command.add_flag("--no-pager", options.noPager,
                   Tr("a report longer than the screen is written as it is, not shown through $PAGER (less -FRX) "
                      "before the question"));
}

}  // namespace wendax
