/*
 * Answers lookups over a short list of table descriptions by walking it in order, so the first
 * match wins, and joins parts of the entries into text for messages. The built-in list is one such
 * registry. Callers get the registry in force through one file-wide pointer, which a scope object
 * swaps and later puts back; while it is null, the built-in list answers.
 */
#include "exchange/table_kinds.h"

#include <string>

#include "exchange/exchange_texts.h"
#include "host_interface/host_control.h"

namespace wendax {

namespace {

// Borrowed, not owned: a registry put here must outlive the ScopedTableKinds that set it.
const TableRegistry* current = nullptr;

// One text of every kind (that part of it), joined by separator.
std::string Joined(const std::vector<TableKind>& kinds, std::string_view separator, const char* TableKind::*part) {
  std::string text;
  for (const TableKind& kind : kinds) {
    if (!text.empty()) text += separator;
    text += kind.*part;
  }
  return text;
}

}  // namespace

const TableKind* TableRegistry::Find(int32_t number) const {
  for (const TableKind& kind : kinds_) {
    // Points into kinds_, so the result is valid only while this registry lives.
    if (kind.number == number) return &kind;
  }
  return nullptr;
}

const TableKind* TableRegistry::FindByLabel(std::string_view label) const {
  for (const TableKind& kind : kinds_) {
    if (label == kind.label) return &kind;
  }
  return nullptr;
}

const TableKind* TableRegistry::FindByFileName(std::string_view fileName) const {
  for (const TableKind& kind : kinds_) {
    if (fileName == kind.fileName) return &kind;
  }
  return nullptr;
}

std::string TableRegistry::Labels(std::string_view separator) const {
  return Joined(kinds_, separator, &TableKind::label);
}

std::string TableRegistry::FileNames(std::string_view separator) const {
  return Joined(kinds_, separator, &TableKind::fileName);
}

std::string TableRegistry::ImportableTables() const {
  std::vector<std::string> tables;
  for (const TableKind& kind : kinds_) {
    if (kind.Importable()) tables.push_back(std::string(kind.label) + " (" + std::to_string(kind.number) + ")");
  }
  std::string text;
  for (size_t i = 0; i < tables.size(); ++i) {
    // Three tables give "a, b and c": i = 1 adds ", " and i = 2, the last, adds " and ".
    if (i > 0) text += i + 1 == tables.size() ? " and " : ", ";
    text += tables[i];
  }
  return text;
}

const TableRegistry& BuiltInTableKinds() {
  // Built on the first call and kept until the program ends, so references and Find results stay
  // valid. Entries are filled by position and must follow the field order of TableKind.
  static const TableRegistry kinds({
      {TABLE_SETTINGS, "cfg.dtb", exchange_texts::kSettingsDocumentName.view(), "settings", "setting",
       RowModel::OneRow, {}, {},
       {exchange_texts::kSettingsConfirm.view(), exchange_texts::kSettingsGenitive.view(),
        exchange_texts::kSettingsMarkedAs.view()},
       0, 0, {HM_SETTINGS_CHANGED, HM_SAVE_SETTINGS}},
      {TABLE_CONTACTS, "cnt.dtb", exchange_texts::kContactsDocumentName.view(), "contacts", "contact",
       RowModel::KeyedRows, {std::begin(kContactKeyColumns), std::end(kContactKeyColumns)},
       {COLID_CONTACT_DISPLAY, COLID_CONTACT_UID},
       {exchange_texts::kContactsConfirm.view(), exchange_texts::kContactsGenitive.view(),
        exchange_texts::kContactsMarkedAs.view()},
       HM_CONTACT_ADD, HM_CONTACT_CHANGED, {}},
  });
  return kinds;
}

const TableRegistry& TableKinds() { return current != nullptr ? *current : BuiltInTableKinds(); }

ScopedTableKinds::ScopedTableKinds(const TableRegistry& kinds) : previous_(current) { current = &kinds; }

// Nested scopes must end in reverse order, or an outer registry is restored too early.
ScopedTableKinds::~ScopedTableKinds() { current = previous_; }

}  // namespace wendax
