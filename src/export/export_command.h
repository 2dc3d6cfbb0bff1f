// The export commands behind the actions "Exportuj ustawienia",
// "Exportuj kontakty" and "Exportuj kontakty zaznaczone": find the host's
// table file, let the user choose the target in the save dialog, remember the
// chosen directory in the host setting "Wendax_dir", write the exchange
// document and show any failure in the host's error box.
#pragma once

#include <cstdint>

#include <string>

#include "export/exchange_writer.h"
#include "host_interface/host_control.h"

namespace wendax {

// Exports table kind (a number of TableKinds(): 0 settings, 1 contacts)
// limited to selection (empty for all rows). An empty or null sourcePath
// means the host's own file of that kind in the profile directory (the
// kind's file name, "cfg.dtb" / "cnt.dtb", with the proposed name
// "quelvin_<profile>" + the kind's document name + ".xml":
// "quelvin_<profile>_ustawienia.xml" / "_kontakty.xml"); a kind the registry
// lacks fails with "Nieznany typ danych.". A given path is used as it is,
// with the proposed name "quelvin.xml", whatever the kind.
//
// Never raises: every failure, RunFailure or not, ends in one HM_ERROR_BOX
// "Wystąpił błąd podczas exportowanie:\r\n\r\n" + its text, and the command
// returns normally. A cancelled dialog stores, writes and shows nothing. The
// chosen directory is stored before the document is written, so it stays
// remembered when the writing fails. The selection stays the caller's.
//
// Talks to host throughout; the writer reads the host's table files with
// scrambleKey (never shown or logged).
void ExportTable(HostControl& host, const std::string& scrambleKey, int32_t kind, const SelectionList& selection,
                 const char* sourcePath);

// ExportTable with an empty selection: the whole table.
void ExportAll(HostControl& host, const std::string& scrambleKey, int32_t kind, const char* sourcePath);

}  // namespace wendax
