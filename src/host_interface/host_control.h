// The host's interface object and the two ways every command talks to it.
//
// HostControl mirrors the host's own object: the operations sit at fixed
// virtual slots (slot n is the n-th virtual function, counted from 0; slot 0
// is a placeholder), the other slots are placeholders too, and there is no
// virtual destructor, so that its layout matches a host built by another
// compiler (single inheritance, the platform's member-call convention).
// Implementations override the named operations; the placeholders answer 0
// and are never called. An implementation may add virtual functions of its
// own: they land behind slot 24 and do not disturb the layout.
#pragma once

#include <cstdint>

#include "host_interface/host_messages.h"
#include "host_interface/host_records.h"

namespace wendax {

// Table numbers of the host.
enum : int32_t { TABLE_SETTINGS = 0, TABLE_CONTACTS = 1 };

class HostControl {
 public:
  virtual int32_t Slot0() { return 0; }                                   // slot 0 (never called)
  virtual int32_t GetPluginId() = 0;                                      // slot 1
  virtual int32_t Slot2() { return 0; }
  virtual intptr_t GetPluginInstance() = 0;                               // slot 3
  virtual int32_t Slot4() { return 0; }
  virtual void ReportStatus(int32_t status) = 0;                          // slot 5
  virtual int32_t Slot6() { return 0; }
  virtual intptr_t SendHostMessage(HostMessage* message) = 0;             // slot 7
  virtual int32_t Slot8() { return 0; }
  virtual int32_t FindEntry(int32_t table, int32_t id) = 0;               // slot 9: -1 = absent
  virtual int32_t RowIdAt(int32_t table, int32_t index) = 0;              // slot 10
  virtual int32_t Slot11() { return 0; }
  virtual int32_t Slot12() { return 0; }
  virtual int32_t ColumnType(int32_t table, int32_t column) = 0;          // slot 13
  virtual int32_t RowCount(int32_t table) = 0;                            // slot 14
  virtual int32_t ColumnIdByName(int32_t table, const char* name) = 0;    // slot 15: -1 = none
  virtual int32_t Slot16() { return 0; }
  virtual int32_t Slot17() { return 0; }
  virtual int32_t Slot18() { return 0; }
  virtual int32_t Slot19() { return 0; }
  virtual int32_t Slot20() { return 0; }
  virtual int32_t GetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) = 0;  // slot 21
  virtual int32_t SetValue(int32_t table, int32_t row, int32_t column, ValueRecord* value) = 0;  // slot 22
  virtual int32_t LockTable(int32_t table, int32_t row, int32_t mode) = 0;     // slot 23
  virtual int32_t UnlockTable(int32_t table, int32_t row, int32_t mode) = 0;   // slot 24

 protected:
  ~HostControl() = default;  // never deleted through this interface
};

// The host control object kept from MSG_INIT; null before it. One
// process-wide pointer, written only on the host's thread; the object stays
// the host's (nothing here ever releases it). Only the top of the plug-in
// (the entry point and the action dispatch) reads it: everything below is
// handed the host it talks to.
HostControl* Host();

// Makes host the object that Host() answers from now on (null forgets it).
void SetHost(HostControl* host);

// Sends message id to host and returns the host's answer. The record is a
// full one (kHostMessageFullSize bytes, reserved words 0) carrying p1 and p2,
// except for HM_SETTING_SET and HM_SETTING_GET, which the host expects in the
// shorter form of kHostMessageNoP2Size bytes without p2: for those p2 is not
// sent. The record lives for the call only.
intptr_t HostSend(HostControl& host, int32_t id, intptr_t p1 = 0, intptr_t p2 = 0);

// HostSend to Host(); 0 when no host is known.
intptr_t HostSend(int32_t id, intptr_t p1 = 0, intptr_t p2 = 0);

// Formats printf-style into a 256-byte buffer, keeps at most 254 characters
// of the result (a longer line is cut, never overrun) and sends it to host
// with HM_LOG.
void HostLog(HostControl& host, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// HostLog to Host(); without a host nothing is sent.
void HostLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace wendax
