// The registry of the host's table kinds: for each table the host keeps, its
// number (the host's TABLE_* number), its file in the profile directory, the
// part of a document's proposed name that names it, the tool's label for it,
// and whether an import matches its rows by key columns (and which). Every
// layer that handles "each table" iterates the registry, so a further table
// is one entry here plus its texts; a number the registry lacks is no table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/key_columns.h"

namespace wendax {

struct TableKind {
  int32_t number;                // TABLE_SETTINGS, TABLE_CONTACTS, ...
  const char* fileName;          // the table file in the profile directory: "cnt.dtb"
  std::string_view documentName; // in the proposed name "quelvin_<profile>" + this + ".xml" (Windows-1250)
  const char* label;             // the tool's name for the table: "contacts"
  // The key columns by which an import tells which existing row a
  // document's row is; none for a table whose rows are not matched by key.
  std::vector<KeyColumn> keyColumns;

  bool Keyed() const { return !keyColumns.empty(); }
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
