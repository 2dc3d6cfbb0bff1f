#include "export/export_command.h"

#include <algorithm>
#include <string>
#include <vector>

#include "exchange/table_kinds.h"
#include "export/exchange_writer.h"
#include "export/export_texts.h"
#include "platform/platform.h"
#include "text/cp1250.h"
#include "host_interface/command_support.h"
#include "host_interface/host_control.h"
#include "host_interface/run_failure.h"

namespace wendax {

namespace {

constexpr size_t kFileBufferSize = 260;

// The save dialog's flags: overwrite prompt, hide read-only, keep the
// current directory, path must exist.
constexpr uint32_t kSaveDialogFlags = 0x80E;

void RunExport(HostControl& host, const std::string& scrambleKey, int32_t kind, const SelectionList& selection,
               const char* sourcePath) {
  std::string proposedName = export_texts::kPlainFileName.str();
  const std::string profile = HostText(HostSend(host, HM_PROFILE_NAME, 0, 0));

  std::string source = sourcePath != nullptr ? sourcePath : "";
  if (source.empty()) {
    const TableKind* table = TableKinds().Find(kind);
    if (table == nullptr) throw RunFailure(export_texts::kUnknownKind, "no table of kind " + std::to_string(kind));
    source = HostText(HostSend(host, HM_PROFILE_DIR, 0, 0)) + table->fileName;  // the directory ends in a backslash
    proposedName = export_texts::kFileNameStart.str() + profile + std::string(table->documentName) +
                   export_texts::kDocumentExtension.str();
  }

  // The host's texts are Windows-1250; the dialog and the files take UTF-8.
  const std::string title = Cp1250ToUtf8(export_texts::kDialogTitle.str() + source);
  const std::string proposed = Cp1250ToUtf8(proposedName);
  source = HostPath(source);
  const intptr_t owner = AskOwnerWindow(host);
  // The dialog offers at least 260 characters, and the buffer holds the
  // proposed name and the UTF-8 form of every name the dialog can answer; a
  // name that would not fit keeps its terminator inside the buffer.
  const size_t characters = std::max(kFileBufferSize, proposed.size() + 1);
  std::vector<char> fileName(platform::kUtf8BytesPerWideCharacter * characters, '\0');
  std::copy(proposed.begin(), proposed.end(), fileName.begin());

  const std::string initialDir = ReadRememberedDirectory(host);

  platform::FileDialogSettings dialog;
  dialog.ownerWindow = static_cast<uintptr_t>(owner);
  dialog.filter = "*.xml\0*.xml\0";  // the literal's own NUL ends the list
  dialog.fileBuffer = fileName.data();
  dialog.fileBufferSize = static_cast<uint32_t>(characters);
  dialog.fileBufferBytes = static_cast<uint32_t>(fileName.size());
  dialog.initialDir = initialDir.c_str();
  dialog.title = title.c_str();
  dialog.flags = kSaveDialogFlags;
  dialog.defaultExt = "";
  if (!platform::ShowFileDialog(platform::FileDialogKind::Save, dialog)) return;

  const std::string target = BufferText(fileName.data(), fileName.size());
  StoreRememberedDirectory(host, target);
  WriteExchangeDocument(host, scrambleKey, kind, source.c_str(), target.c_str(), selection);
}

}  // namespace

void ExportTable(HostControl& host, const std::string& scrambleKey, int32_t kind, const SelectionList& selection,
                 const char* sourcePath) {
  RunShowingFailures(host, export_texts::kErrorPrefix, [&] { RunExport(host, scrambleKey, kind, selection, sourcePath); });
}

void ExportAll(HostControl& host, const std::string& scrambleKey, int32_t kind, const char* sourcePath) {
  const SelectionList all;
  ExportTable(host, scrambleKey, kind, all, sourcePath);
}

}  // namespace wendax
