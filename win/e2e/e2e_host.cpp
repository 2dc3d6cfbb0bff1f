// wendax.dll end to end, as the messenger uses it: a host program loads the
// library, hands it a host over a real profile folder and uses the four
// actions. The library shows the real common dialogs of Windows; a helper
// thread of this program plays the user: it finds each dialog by its title,
// reads the proposed file name and the folder it shows, types a file name
// and confirms, or cancels. The documents written are compared with those
// of the wendax tool for the same profile, and the imports are checked in
// the host's tables and in the host's record of messages.
//
// The environment names the work folder (WENDAX_E2E_DIR, a path of the
// machine running the program; "/..." is read as a path on drive Z:) holding
// profile/ (cfg.dtb, cnt.dtb), expected/ (settings.xml, contacts.xml,
// selected.xml written by the tool for the owner "jan", selected.xml with
// the row ids 3 and 5); the host's scramble key is WENDAX_SCRAMBLE_KEY, which the
// library reads as well.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/entry.h"
#include "host_interface/host_control.h"
#include "tables/data_table.h"
#include "text/cp1250.h"
#include "plugin_library.h"
#include "support/recording_host.h"
#include "support/scratch_dir.h"

namespace wendax {

namespace {

using test_support::ReadFile;
using test_support::WriteFile;

constexpr UINT kGetFolderPath = WM_USER + 102;  // CDM_GETFOLDERPATH
constexpr int kFileNameCombo = 0x47C;           // cmb13 of the Explorer-style dialog
constexpr int kFileNameEdit = 0x480;            // edt1

constexpr auto kImportErrorPrefix = Cp1250("Wystąpił błąd podczas importowania:\r\n\r\n");
constexpr auto kExportErrorPrefix = Cp1250("Wystąpił błąd podczas exportowanie:\r\n\r\n");
constexpr auto kNotCreated = Cp1250("Plik nie mógł zostać utworzony!");
constexpr auto kOnlyTwoTables = Cp1250("Importowane mogą być tylko tablice ustawień i kontaktów!");

std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// A path of the machine as Windows sees it: "/a/b" on drive Z:, backslashes.
std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  std::replace(path.begin(), path.end(), '/', '\\');
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

// Paths name the same place when they differ only in ASCII case and a
// trailing separator.
bool SamePath(std::string a, std::string b) {
  for (std::string* s : {&a, &b}) {
    while (s->size() > 3 && s->back() == '\\') s->pop_back();
    for (char& c : *s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return a == b;
}

// The document's lines apart from those that name the moment, the source file
// and the program versions of the run that wrote it.
std::vector<std::string> ComparableLines(const std::string& document) {
  std::vector<std::string> lines;
  std::istringstream in(document);
  for (std::string line; std::getline(in, line);) {
    if (line.find("<date>") != std::string::npos || line.find("<file>") != std::string::npos ||
        line.find("<version ") != std::string::npos) {
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

// The text with its first occurrence of from replaced; fails when there is none.
std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// ---- The user at the dialog ---------------------------------------------------

// What the user does with the dialog, and what the user saw.
struct DialogVisit {
  std::string title;     // the dialog's title, looked for among this process's windows
  bool confirm = false;  // type fileName and press OK, else press Cancel
  std::string fileName;
  bool replace = false;  // answer Yes when the dialog asks whether to replace an existing file
  DWORD waitMs = 30000;  // for the dialog to appear, and again to close

  bool found = false;
  bool closed = false;
  bool prompted = false;  // the replace question appeared and was answered
  std::string shownName;         // the file name control's text as the dialog opened
  std::string shownFolder;       // the folder the dialog lists (CDM_GETFOLDERPATH)
  std::vector<std::string> strays;  // titles of other dialogs closed after a failure
};

std::string WindowText(HWND window) {
  char text[1024] = {0};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000,
                      &ignored);
  return text;
}

struct FindRequest {
  const std::string* title;  // null: any dialog of the process
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM param) {
  auto* request = reinterpret_cast<FindRequest*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  char name[64] = {0};
  GetClassNameA(window, name, sizeof name);
  if (request->title == nullptr) {
    if (std::strcmp(name, "#32770") == 0) request->windows.push_back(window);
    return TRUE;
  }
  char text[1024] = {0};
  GetWindowTextA(window, text, sizeof text);
  if (*request->title == text) request->windows.push_back(window);
  return TRUE;
}

std::vector<HWND> Dialogs(const std::string* title) {
  FindRequest request{title, {}};
  EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&request));
  return request.windows;
}

void Press(HWND dialog, int button) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

bool WaitGone(HWND window, DWORD ms) {
  for (DWORD waited = 0; waited < ms; waited += 100) {
    if (!IsWindow(window)) return true;
    Sleep(100);
  }
  return !IsWindow(window);
}

DWORD WINAPI PlayUser(void* param) {
  auto* visit = static_cast<DialogVisit*>(param);
  HWND dialog = nullptr;
  for (DWORD waited = 0; dialog == nullptr && waited < visit->waitMs; waited += 200) {
    const std::vector<HWND> found = Dialogs(&visit->title);
    if (!found.empty()) {
      dialog = found.front();
    } else {
      Sleep(200);
    }
  }
  if (dialog != nullptr) {
    visit->found = true;
    Sleep(500);  // let the dialog finish listing its folder
    HWND name = GetDlgItem(dialog, kFileNameCombo);
    if (name == nullptr) name = GetDlgItem(dialog, kFileNameEdit);
    if (name != nullptr) visit->shownName = WindowText(name);
    // The library shows the wide dialog, which answers its folder in UTF-16;
    // the host's paths are Windows-1250.
    wchar_t folder[MAX_PATH + 1] = {0};
    DWORD_PTR length = 0;
    if (SendMessageTimeoutW(dialog, kGetFolderPath, MAX_PATH, reinterpret_cast<LPARAM>(folder), SMTO_NORMAL,
                            5000, &length) != 0) {
      char text[4 * MAX_PATH] = {0};
      WideCharToMultiByte(1250, 0, folder, -1, text, sizeof text - 1, nullptr, nullptr);
      visit->shownFolder = text;
    }
    if (visit->confirm && name != nullptr) {
      DWORD_PTR ignored = 0;
      SendMessageTimeoutA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(visit->fileName.c_str()), SMTO_NORMAL,
                          5000, &ignored);
      Press(dialog, IDOK);
      if (visit->replace) {
        // The dialog's own question whether to replace the existing file.
        for (DWORD waited = 0; waited < visit->waitMs; waited += 200) {
          HWND prompt = nullptr;
          for (HWND other : Dialogs(nullptr)) {
            if (other != dialog) prompt = other;
          }
          if (prompt != nullptr) {
            visit->prompted = true;
            Press(prompt, IDYES);
            break;
          }
          Sleep(200);
        }
      }
    } else {
      Press(dialog, IDCANCEL);
    }
    visit->closed = WaitGone(dialog, visit->waitMs);
  }
  // Whatever stayed open (a dialog with another title, a prompt of the
  // dialog) is cancelled, so that the action returns and nothing hangs.
  for (int round = 0; round < 20; ++round) {
    const std::vector<HWND> left = Dialogs(nullptr);
    if (left.empty()) break;
    for (HWND stray : left) {
      visit->strays.push_back(WindowText(stray));
      Press(stray, IDCANCEL);
      PostMessageA(stray, WM_CLOSE, 0, 0);
    }
    Sleep(500);
  }
  return 0;
}

// ---- The host -------------------------------------------------------------------

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = WindowsPath(Env("WENDAX_E2E_DIR", "."));
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    out_ = work_ + "\\out\\" + info->name();
    CreateDirectoryA((work_ + "\\out").c_str(), nullptr);
    CreateDirectoryA(out_.c_str(), nullptr);
    // Each test has its own copy of the profile: imports save its tables.
    const std::string profile = out_ + "\\profile";
    CreateDirectoryA(profile.c_str(), nullptr);
    for (const char* file : {"cfg.dtb", "cnt.dtb"}) {
      ASSERT_TRUE(CopyFileA((work_ + "\\profile\\" + file).c_str(), (profile + "\\" + file).c_str(), FALSE))
          << file << ": " << GetLastError();
    }
    host_.SetProfile("jan", profile);
    host_.SetScrambleKey(Env("WENDAX_SCRAMBLE_KEY", ""));
    ASSERT_EQ(host_.LoadTable(TABLE_SETTINGS), 0);
    ASSERT_EQ(host_.LoadTable(TABLE_CONTACTS), 0);

    ASSERT_TRUE(library_.Load()) << library_.Error();
    loaded_ = true;
    host_.SetPluginIdentity(7, 1007, reinterpret_cast<intptr_t>(library_.Module()));
    for (int32_t query : {20020, 30010, 30011, 30012, 30013, 30014, 30016}) Send(query, 0, 26);
    ASSERT_EQ(Send(MSG_INIT, reinterpret_cast<intptr_t>(static_cast<HostControl*>(&host_))), 1);
    ASSERT_EQ(Send(MSG_PREPARE_UI), 1);
    host_.ClearEvents();
  }
  void TearDown() override {
    if (loaded_) {
      EXPECT_EQ(Send(MSG_DEINIT), 1);
    }
  }

  intptr_t Send(int32_t id, intptr_t p1 = 0, uint16_t size = 30) { return library_.Send(id, p1, size); }

  // Uses the action as the host does (code 1: the action was used) while the
  // helper thread plays the user at the dialog the action opens.
  void UseAction(int32_t action, DialogVisit& visit) {
    uint8_t event[32] = {0};
    const int32_t code = 1;
    std::memcpy(event + 2, &action, 4);
    std::memcpy(event + 14, &code, 4);
    HANDLE user = CreateThread(nullptr, 0, PlayUser, &visit, 0, nullptr);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(Send(MSG_ACTION, reinterpret_cast<intptr_t>(event)), 0);
    const DWORD ended = WaitForSingleObject(user, 3 * visit.waitMs);
    if (ended != WAIT_OBJECT_0) TerminateThread(user, 1);
    CloseHandle(user);
    ASSERT_EQ(ended, WAIT_OBJECT_0) << "the helper at the dialog \"" << visit.title << "\" did not end";
    ASSERT_TRUE(visit.found) << "no dialog titled \"" << visit.title << "\" appeared within "
                             << visit.waitMs / 1000 << " s";
    EXPECT_TRUE(visit.closed) << "the dialog \"" << visit.title << "\" did not close";
    EXPECT_TRUE(visit.strays.empty()) << "left open: " << visit.strays.front();
  }

  // Positions of the recorded messages with that id.
  std::vector<size_t> At(int32_t id) const { return host_.Positions(id); }

  // The dialog was given the remembered directory, and the chosen file's
  // folder is remembered in one store, followed by the note that the
  // configuration changed, before anything else the command does.
  void ExpectDirectoryRemembered(const std::string& directory) {
    const std::vector<size_t> get = At(HM_SETTING_GET), set = At(HM_SETTING_SET),
                              written = At(HM_CONFIG_WRITTEN);
    ASSERT_EQ(get.size(), 1u);
    ASSERT_EQ(set.size(), 1u);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_LT(get[0], set[0]);
    EXPECT_EQ(written[0], set[0] + 1);
    EXPECT_TRUE(SamePath(host_.Setting("Wendax_dir"), directory)) << host_.Setting("Wendax_dir");
    for (int32_t later : {HM_LOG, HM_ERROR_BOX, HM_SAVE_SETTINGS, HM_CONTACT_CHANGED}) {
      for (size_t at : At(later)) EXPECT_GT(at, set[0]) << "message " << later;
    }
  }

  std::string CellText(int32_t table, int32_t row, int32_t column) {
    ValueRecord value{};
    value.type = 1;
    value.text = nullptr;
    value.size = 0;
    EXPECT_EQ(host_.GetValue(table, row, column, &value), 1);
    return value.text != nullptr ? value.text : "";
  }

  // Uses "Importuj" with a fresh record, choosing the file of the test's
  // folder, which is the remembered one; checks the directory's handling.
  DialogVisit Import(const std::string& fileName) {
    host_.ClearEvents();
    DialogVisit visit;
    visit.title = "Importowanie danych";
    visit.confirm = true;
    visit.fileName = fileName;
    UseAction(17003, visit);
    EXPECT_TRUE(SamePath(visit.shownFolder, out_)) << visit.shownFolder;
    ExpectDirectoryRemembered(out_);
    return visit;
  }

  std::string work_;
  std::string out_;
  RecordingHost host_;
  PluginLibrary library_;  // freed before the host goes
  bool loaded_ = false;
};

TEST_F(EndToEndTest, ExportsThroughTheSaveDialogAsTheToolDoes) {
  struct Case {
    int32_t action;
    const char* source;
    const char* proposed;
    const char* expected;
    std::vector<int32_t> selection;
  };
  const Case cases[] = {
      {17001, "cfg.dtb", "quelvin_jan_ustawienia.xml", "settings.xml", {}},
      {17002, "cnt.dtb", "quelvin_jan_kontakty.xml", "contacts.xml", {}},
      {17004, "cnt.dtb", "quelvin_jan_kontakty.xml", "selected.xml", {3 | ROWID_FLAG, 5 | ROWID_FLAG}},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    host_.ClearEvents();
    host_.SetSelection(c.selection);
    DialogVisit visit;
    visit.title = "Exportowanie " + host_.ProfileDir() + c.source;
    visit.confirm = true;
    // No directory is remembered at first: the full path is typed. Later
    // dialogs open in the remembered one, where the name alone is enough.
    visit.fileName = first ? out_ + "\\" + c.expected : c.expected;
    UseAction(c.action, visit);
    EXPECT_EQ(visit.shownName, c.proposed);
    if (!first) {
      EXPECT_TRUE(SamePath(visit.shownFolder, out_)) << visit.shownFolder;
    }
    first = false;

    ExpectDirectoryRemembered(out_);
    EXPECT_TRUE(At(HM_ERROR_BOX).empty()) << host_.MessageTexts(HM_ERROR_BOX).front();
    const std::string written = ReadFile(out_ + "\\" + c.expected);
    ASSERT_FALSE(written.empty()) << "nothing written to " << c.expected;
    EXPECT_EQ(ComparableLines(written), ComparableLines(ReadFile(work_ + "\\expected\\" + c.expected)));
    EXPECT_NE(written.find("<file>" + host_.ProfileDir() + c.source + "</file>"), std::string::npos);
  }
}

TEST_F(EndToEndTest, AnExportPointedAtATableFileIsRefusedAndLeavesItWhole) {
  // The user picks the profile's other table, then the exported one itself,
  // and confirms the dialog's question whether to replace it.
  struct Case {
    int32_t action;
    const char* source;
    const char* target;
  };
  const Case cases[] = {{17002, "cnt.dtb", "cfg.dtb"}, {17001, "cfg.dtb", "cfg.dtb"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string target = out_ + "\\profile\\" + c.target;
    const std::string before = ReadFile(target);
    ASSERT_FALSE(before.empty());
    host_.ClearEvents();
    DialogVisit visit;
    visit.title = "Exportowanie " + host_.ProfileDir() + c.source;
    visit.confirm = true;
    visit.replace = true;
    visit.fileName = target;
    UseAction(c.action, visit);
    EXPECT_TRUE(visit.prompted);
    EXPECT_EQ(host_.MessageTexts(HM_ERROR_BOX),
              std::vector<std::string>{kExportErrorPrefix.str() + kNotCreated.str()});
    EXPECT_EQ(ReadFile(target), before);
    EXPECT_EQ(FilesIn(out_ + "\\profile"), (std::vector<std::string>{"cfg.dtb", "cnt.dtb"}));
  }
}

TEST_F(EndToEndTest, ACancelledDialogStoresWritesAndShowsNothing) {
  host_.SetSetting("Wendax_dir", out_);
  const std::vector<std::string> before = FilesIn(out_);
  struct Case {
    int32_t action;
    std::string title;
  };
  const Case cases[] = {{17002, "Exportowanie " + host_.ProfileDir() + "cnt.dtb"},
                        {17003, "Importowanie danych"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    host_.ClearEvents();
    DialogVisit visit;
    visit.title = c.title;
    UseAction(c.action, visit);
    EXPECT_TRUE(SamePath(visit.shownFolder, out_)) << visit.shownFolder;
    EXPECT_EQ(At(HM_SETTING_GET).size(), 1u);
    for (int32_t none : {HM_SETTING_SET, HM_CONFIG_WRITTEN, HM_LOG, HM_ERROR_BOX, HM_QUESTION_BOX,
                         HM_SAVE_SETTINGS}) {
      EXPECT_TRUE(At(none).empty()) << "message " << none;
    }
  }
  EXPECT_EQ(host_.Setting("Wendax_dir"), out_);
  EXPECT_EQ(FilesIn(out_), before);
}

TEST_F(EndToEndTest, ImportsChangedSettingsAndContactsThroughTheOpenDialog) {
  host_.SetSetting("Wendax_dir", out_);
  const std::string settings = ReadFile(work_ + "\\expected\\settings.xml");
  const std::string contacts = ReadFile(work_ + "\\expected\\contacts.xml");
  const size_t host = settings.find("<cell name=\"Proxy/Host\">");
  ASSERT_NE(host, std::string::npos);
  const size_t hostEnd = settings.find("</cell>", host);
  std::string changedSettings = settings;
  changedSettings.replace(host, hostEnd - host, "<cell name=\"Proxy/Host\">proxy.e2e.example");
  WriteFile(out_ + "\\settings.xml", changedSettings);
  WriteFile(out_ + "\\contacts.xml",
            ReplaceOnce(contacts, "<cell name=\"Nick\">Gosia</cell>", "<cell name=\"Nick\">Gosiek</cell>"));

  {
    SCOPED_TRACE("settings");
    EXPECT_EQ(Import("settings.xml").shownName, "");
    EXPECT_TRUE(At(HM_ERROR_BOX).empty()) << host_.MessageTexts(HM_ERROR_BOX).front();
    EXPECT_FALSE(At(HM_QUESTION_BOX).empty());
    EXPECT_FALSE(At(HM_LOG).empty());
    EXPECT_EQ(At(HM_SAVE_SETTINGS).size(), 1u);
    EXPECT_EQ(CellText(TABLE_SETTINGS, 0, 14), "proxy.e2e.example");
  }
  {
    SCOPED_TRACE("contacts");
    Import("contacts.xml");
    EXPECT_TRUE(At(HM_ERROR_BOX).empty()) << host_.MessageTexts(HM_ERROR_BOX).front();
    EXPECT_FALSE(At(HM_LOG).empty());
    EXPECT_EQ(CellText(TABLE_CONTACTS, 3 | ROWID_FLAG, 5), "Gosiek");
    EXPECT_EQ(host_.Table(TABLE_CONTACTS)->GetRowCount(), 30);
  }
}

TEST_F(EndToEndTest, ImportsADocumentSavedAsUtf8WithItsPolishLetters) {
  host_.SetSetting("Wendax_dir", out_);
  // The contacts document as an editor saves it, in UTF-8, with Gosia's
  // nick changed to one with a Polish letter.
  std::string document = Cp1250ToUtf8(ReadFile(work_ + "\\expected\\contacts.xml"));
  document = ReplaceOnce(document, "encoding=\"Windows-1250\"", "encoding=\"UTF-8\"");
  document = ReplaceOnce(document, "<cell name=\"Nick\">Gosia</cell>", "<cell name=\"Nick\">Gośka</cell>");
  WriteFile(out_ + "\\utf8.xml", document);
  Import("utf8.xml");
  EXPECT_TRUE(At(HM_ERROR_BOX).empty()) << host_.MessageTexts(HM_ERROR_BOX).front();
  std::string nick;
  ASSERT_TRUE(Utf8ToCp1250("Gośka", nick));
  EXPECT_EQ(CellText(TABLE_CONTACTS, 3 | ROWID_FLAG, 5), nick);
  // Every contact found again by its keys: none added a second time.
  EXPECT_EQ(host_.Table(TABLE_CONTACTS)->GetRowCount(), 30);
}

// What XML reads is what arrives: a row the user commented out is not
// imported, and a character reference from 256 up ("&#322;", what XML tools
// write for "ł") is that letter.
TEST_F(EndToEndTest, ImportsWhatXmlReadsOfACommentedOutRowAndAReferenceAbove255) {
  host_.SetSetting("Wendax_dir", out_);
  std::string document = ReadFile(work_ + "\\expected\\selected.xml");
  document = ReplaceOnce(document, "<cell name=\"Nick\">Gosia</cell>", "<cell name=\"Nick\">Ma&#322;gosia</cell>");
  const size_t fifth = document.find("\t\t<row id=\"1073741829\">");
  ASSERT_NE(fifth, std::string::npos);
  const size_t fifthEnd = document.find("</row>", fifth) + 6;
  std::string row = document.substr(fifth, fifthEnd - fifth);
  const std::string nickBefore = CellText(TABLE_CONTACTS, 5 | ROWID_FLAG, 5);
  row = ReplaceOnce(row, "<cell name=\"Nick\">", "<cell name=\"Nick\">Duch");
  document = document.substr(0, fifth) + "<!--" + row + "-->" + document.substr(fifthEnd);
  WriteFile(out_ + "\\xml.xml", document);
  Import("xml.xml");
  EXPECT_TRUE(At(HM_ERROR_BOX).empty()) << host_.MessageTexts(HM_ERROR_BOX).front();
  std::string nick;
  ASSERT_TRUE(Utf8ToCp1250("Małgosia", nick));
  EXPECT_EQ(CellText(TABLE_CONTACTS, 3 | ROWID_FLAG, 5), nick);
  EXPECT_EQ(CellText(TABLE_CONTACTS, 5 | ROWID_FLAG, 5), nickBefore);
  // One contact reported: the commented-out one is none.
  EXPECT_EQ(At(HM_CONTACT_CHANGED).size(), 1u);
  EXPECT_EQ(host_.Table(TABLE_CONTACTS)->GetRowCount(), 30);
}

// A contacts document marked as settings is refused in the error box, and
// nothing changes.
TEST_F(EndToEndTest, AContactsDocumentMarkedAsSettingsShowsTheErrorBoxAndChangesNothing) {
  host_.SetSetting("Wendax_dir", out_);
  WriteFile(out_ + "\\marked.xml", ReplaceOnce(ReadFile(work_ + "\\expected\\selected.xml"), "<table>1</table>",
                                               "<table>0</table>"));
  Import("marked.xml");
  const std::vector<std::string> boxes = host_.MessageTexts(HM_ERROR_BOX);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind(kImportErrorPrefix.str(), 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find("<table>0</table>"), std::string::npos) << boxes[0];
  for (const HostEvent& event : host_.Events()) EXPECT_NE(event.call, HostCall::SetValue);
  EXPECT_TRUE(At(HM_SAVE_SETTINGS).empty());
}

TEST_F(EndToEndTest, ImportOfAnotherTableShowsTheErrorBox) {
  host_.SetSetting("Wendax_dir", out_);
  WriteFile(out_ + "\\other.xml", ReplaceOnce(ReadFile(work_ + "\\expected\\settings.xml"),
                                               "<table>0</table>", "<table>2</table>"));
  Import("other.xml");
  EXPECT_EQ(host_.MessageTexts(HM_ERROR_BOX),
            std::vector<std::string>{kImportErrorPrefix.str() + kOnlyTwoTables.str()});
  EXPECT_TRUE(At(HM_SAVE_SETTINGS).empty());
}

}  // namespace

}  // namespace wendax
