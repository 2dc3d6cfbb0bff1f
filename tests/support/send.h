// Sending one message record by hand, as a host sends it to the plug-in's
// entry point or as the plug-in sends it to a host.
#pragma once

#include <cstdint>

#include "host_interface/host_control.h"

namespace wendax {

namespace test_support {

// A message record of the given size (a short size leaves p1 and p2 out of
// what the receiver may read), the reserved words 0.
inline HostMessage Message(int32_t id, intptr_t p1 = 0, intptr_t p2 = 0,
                           uint16_t size = kHostMessageFullSize) {
  HostMessage message{};
  message.size = size;
  message.id = id;
  message.p1 = p1;
  message.p2 = p2;
  return message;
}

// The setting record of HM_SETTING_SET / HM_SETTING_GET as the plug-in
// fills it: 16, the name, 1, the capacity, the text to store (null when
// reading), the buffer that receives the stored text.
inline SettingRecord Setting(const char* name, const char* store, char* buffer, int32_t capacity = 255) {
  SettingRecord record{};
  record.size = 16;
  record.name = name;
  record.one = 1;
  record.capacity = capacity;
  record.store = store;
  record.buffer = buffer;
  return record;
}

// Sends the record to a host object and answers its answer.
inline intptr_t Send(HostControl& host, int32_t id, intptr_t p1 = 0, intptr_t p2 = 0,
                     uint16_t size = kHostMessageFullSize) {
  HostMessage message = Message(id, p1, p2, size);
  return host.SendHostMessage(&message);
}

// Sends the record to an entry point (the plug-in's IMessageProc, or the
// one of a loaded library) and answers its answer.
template <typename EntryPoint>
intptr_t SendTo(EntryPoint entry, int32_t id, intptr_t p1 = 0, intptr_t p2 = 0,
                uint16_t size = kHostMessageFullSize) {
  HostMessage message = Message(id, p1, p2, size);
  return entry(&message);
}

}  // namespace test_support

}  // namespace wendax
