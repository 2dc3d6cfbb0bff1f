// The records exchanged with the host, packed and little-endian.
//
// Their sizes and offsets are fixed for the 32-bit Windows target, where the
// static_asserts at the end prove them. A 64-bit build widens the pointer
// fields (and nothing else); no code may depend on pointer width except
// these records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tables/value_record.h"

#pragma pack(push, 1)

namespace wendax {

// Every message between host and plug-in. p1 and p2 exist only in a record
// whose size is at least kHostMessageFullSize.
struct HostMessage {
  uint16_t size;
  int32_t id;
  uint32_t reserved[4];
  intptr_t p1;  // a number or a pointer
  intptr_t p2;
};

// Size of a full record (30 on the target) and of one without p2 (26).
constexpr uint16_t kHostMessageFullSize = sizeof(HostMessage);
constexpr uint16_t kHostMessageNoP2Size = offsetof(HostMessage, p2);

// Sent with HM_ICON_REGISTER.
struct IconRecord {
  uint16_t size;         // sizeof(IconRecord): 36
  uint16_t unset;
  int32_t iconId;        // the host's icon id
  int32_t one1;          // 1
  int32_t zero1;         // 0
  int32_t one2;          // 1
  intptr_t module;       // module handle holding the icon resource
  int32_t resource;      // icon resource number
  int32_t zero2;         // 0
  int32_t zero3;         // 0
};

// Sent with HM_ACTION_INSERT.
struct ActionRecord {
  uint16_t size;         // sizeof(ActionRecord): 74
  int32_t id;            // id of the action or group
  int32_t parent;        // id of the parent group
  int32_t minusTwo;      // -2
  int32_t minusOne;      // -1
  uint8_t unset1[12];
  int32_t kind;          // 863
  int32_t flags;         // 0x10 for a group, 0 for an action
  int32_t minusOne2;     // -1
  uint8_t unset2[4];
  int32_t zero1;         // 0
  const char* label;     // static label text
  uint8_t unset3[4];
  int32_t zero2;         // 0
  int32_t icon;          // icon id
  int32_t zero3;         // 0
  uint16_t zero4;        // 0
  uint16_t zero5;        // 0
};

// What p1 of MSG_ACTION points to. Only the action id and the notification
// code are read.
struct ActionEvent {
  uint16_t size;
  int32_t actionId;      // offset 2
  int32_t reserved1;
  int32_t reserved2;
  int32_t code;          // offset 14: 1 = the action was used
};

// Reads or writes one host setting (HM_SETTING_GET / HM_SETTING_SET).
struct SettingRecord {
  int32_t size;          // 16
  const char* name;
  int32_t one;           // 1
  int32_t capacity;      // 255
  const char* store;     // text to store; null when reading
  char* buffer;          // 255-byte buffer that receives the stored text
};

#pragma pack(pop)

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(HostMessage) == 30, "HostMessage layout");
static_assert(offsetof(HostMessage, id) == 2 && offsetof(HostMessage, p1) == 22 &&
              offsetof(HostMessage, p2) == 26, "HostMessage offsets");
static_assert(sizeof(IconRecord) == 36 && offsetof(IconRecord, module) == 20 &&
              offsetof(IconRecord, resource) == 24, "IconRecord layout");
static_assert(sizeof(ActionRecord) == 74, "ActionRecord layout");
static_assert(offsetof(ActionRecord, kind) == 30 && offsetof(ActionRecord, flags) == 34 &&
              offsetof(ActionRecord, minusOne2) == 38 && offsetof(ActionRecord, zero1) == 46 &&
              offsetof(ActionRecord, label) == 50 && offsetof(ActionRecord, zero2) == 58 &&
              offsetof(ActionRecord, icon) == 62 && offsetof(ActionRecord, zero3) == 66 &&
              offsetof(ActionRecord, zero4) == 70 && offsetof(ActionRecord, zero5) == 72,
              "ActionRecord offsets");
static_assert(offsetof(ActionEvent, actionId) == 2 && offsetof(ActionEvent, code) == 14, "ActionEvent");
static_assert(sizeof(SettingRecord) == 24, "SettingRecord layout");
#endif

}  // namespace wendax
