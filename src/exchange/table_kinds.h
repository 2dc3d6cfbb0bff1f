// The registry of the host's table kinds: for each table the host keeps, its
// number (the host's TABLE_* number), its file in the profile directory, the
// part of a document's proposed name that names it, the tool's words for it,
// its row model (how an import puts a document's rows into it, and with
// which key columns and host messages) and the import's Polish words for it.
// Every layer that handles "each table" or "this kind of table" asks the
// registry, so a further table is one entry here plus its texts; a number the
// registry lacks is no table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/key_columns.h"

namespace wendax {

// How an import puts a document's rows into a table of the kind.
enum class RowModel {
  // The table has one row: the document's single row goes into row 0 (a
  // document of more rows is refused). The settings.
  OneRow,
  // Each row element is matched to an existing row by the key columns and
  // written there; one that matches none is added. The contacts.
  KeyedRows,
  // No document is imported into the table.
  Refused,
};

// The Polish words of the import's texts that name the kind (Windows-1250).
struct TableWords {
  std::string_view confirm;   // in the question "Import <confirm>...": "kontaktów"
  std::string_view genitive;  // "kolumny kluczowe <genitive>", "Dokument <genitive>": "kontaktów"
  std::string_view markedAs;  // "dokument jest oznaczony jako <markedAs>": "kontakty"
};

struct TableKind {
  int32_t number;                // TABLE_SETTINGS, TABLE_CONTACTS, ...
  const char* fileName;          // the table file in the profile directory: "cnt.dtb"
  std::string_view documentName; // in the proposed name "quelvin_<profile>" + this + ".xml" (Windows-1250)
  const char* label;             // the tool's name for the table (help, completion, reports): "contacts"
  const char* rowWord;           // the tool's name for one of its rows: "contact"
  RowModel rows;
  // The key columns by which an import tells which existing row a
  // document's row is (KeyedRows), and the marks the export gives them;
  // none for a table whose rows are not matched by key.
  std::vector<KeyColumn> keyColumns;
  // KeyedRows: the columns that name a row for a person, the first that has
  // a value ("Anna Kowalska", else her user id).
  std::vector<int32_t> nameColumns;
  TableWords words;
  // The host messages of an import (0: none). KeyedRows: the one that adds
  // an empty row (the host answers its row id, -1 when it adds none), and
  // the one that tells the host a row element was written (p1: its row id).
  int32_t addRowMessage;
  int32_t rowWrittenMessage;
  // Sent, in order, once a whole document was imported.
  std::vector<int32_t> importedMessages;

  bool Keyed() const { return rows == RowModel::KeyedRows; }
  bool Importable() const { return rows != RowModel::Refused; }
};

class TableRegistry {
 public:
  explicit TableRegistry(std::vector<TableKind> kinds) : kinds_(std::move(kinds)) {}

  // Every kind, in the order of their numbers as registered.
  const std::vector<TableKind>& Kinds() const { return kinds_; }
  // The kind of that number, label or file name; null when there is none.
  const TableKind* Find(int32_t number) const;
  const TableKind* FindByLabel(std::string_view label) const;
  const TableKind* FindByFileName(std::string_view fileName) const;
  // The labels joined: "settings or contacts" (for messages of the tool).
  std::string Labels(std::string_view separator) const;
  // The table files joined: "cfg.dtb, cnt.dtb".
  std::string FileNames(std::string_view separator) const;
  // The kinds an import takes, as "settings (0) and contacts (1)".
  std::string ImportableTables() const;

 private:
  std::vector<TableKind> kinds_;
};

// The host's tables: the settings table and the contacts table.
const TableRegistry& BuiltInTableKinds();

// The registry the running program uses: the built-in one, unless a program
// that brings tables of its own (a test of a further table) has put its own
// in place with ScopedTableKinds for the length of a scope.
const TableRegistry& TableKinds();

class ScopedTableKinds {
 public:
  explicit ScopedTableKinds(const TableRegistry& kinds);
  ~ScopedTableKinds();
  ScopedTableKinds(const ScopedTableKinds&) = delete;
  ScopedTableKinds& operator=(const ScopedTableKinds&) = delete;

 private:
  const TableRegistry* previous_;
};

}  // namespace wendax
