#include "exchange/table_kinds.h"

#include "exchange/exchange_texts.h"
#include "host_interface/host_control.h"

namespace wendax {

namespace {

const TableRegistry* current = nullptr;

}  // namespace

const TableKind* TableRegistry::Find(int32_t number) const {
  for (const TableKind& kind : kinds_) {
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
  std::string labels;
  for (const TableKind& kind : kinds_) {
    if (!labels.empty()) labels += separator;
    labels += kind.label;
  }
  return labels;
}

const TableRegistry& BuiltInTableKinds() {
  static const TableRegistry kinds({
      {TABLE_SETTINGS, "cfg.dtb", exchange_texts::kSettingsDocumentName.view(), "settings", {}},
      {TABLE_CONTACTS, "cnt.dtb", exchange_texts::kContactsDocumentName.view(), "contacts",
       {std::begin(kContactKeyColumns), std::end(kContactKeyColumns)}},
  });
  return kinds;
}

const TableRegistry& TableKinds() { return current != nullptr ? *current : BuiltInTableKinds(); }

ScopedTableKinds::ScopedTableKinds(const TableRegistry& kinds) : previous_(current) { current = &kinds; }

ScopedTableKinds::~ScopedTableKinds() { current = previous_; }

}  // namespace wendax
