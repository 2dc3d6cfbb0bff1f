// The host object comes from another compiler: its operations are found by
// slot alone. A hand-made object whose first word points at a table of plain
// functions in slot order stands for it, and every operation of HostControl
// (and the plug-in's calls through it) must land in its own slot with its own
// arguments.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/entry.h"
#include "host_interface/host_control.h"

namespace wendax {

namespace {

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows a member function receives its object in a register, unlike a plain function.
// The attribute makes these plain functions take self from there; on the other targets the object
// is passed like an ordinary first argument.
#define MEMBER_CALL __attribute__((thiscall))
#else
#define MEMBER_CALL
#endif

// Integer arguments go into args in the order received, without the object itself. A string
// argument is copied into text, so it can still be checked after the caller's buffer is gone.
struct Call {
  int slot;
  std::vector<intptr_t> args;
  std::string text;
};

using AnyFunction = void (*)();

// The foreign object: its first member is what a compiler's object starts
// with, the pointer to the table of the virtual functions.
struct ForeignHost {
  const AnyFunction* slots;
  std::vector<Call> calls;
};

// Slots run from 0 to 24. The table is declared with this size, so an entry left out of its
// initializer would become a null pointer at the end rather than a compile error.
constexpr int kSlotCount = 25;

// The answer of the function in slot n, so that a call that lands in the
// wrong slot also answers wrongly.
intptr_t AnswerOf(int slot) { return 1000 + slot; }

// Fills the slots that no case is meant to reach. A call that strays into one is recorded under N
// and shows up as a wrong slot number, where a null entry would crash the test.
template <int N>
int32_t MEMBER_CALL Unused(ForeignHost* self) {
  self->calls.push_back({N, {}, {}});
  return static_cast<int32_t>(AnswerOf(N));
}

// The number recorded and answered here is written by hand and must equal the function's position
// in kForeignSlots. The same holds for each named function below.
int32_t MEMBER_CALL GetPluginId(ForeignHost* self) {
  self->calls.push_back({1, {}, {}});
  return static_cast<int32_t>(AnswerOf(1));
}
intptr_t MEMBER_CALL GetPluginInstance(ForeignHost* self) {
  self->calls.push_back({3, {}, {}});
  return AnswerOf(3);
}
// This operation has no result, so the recorded slot and status are all there is to check.
void MEMBER_CALL ReportStatus(ForeignHost* self, int32_t status) {
  self->calls.push_back({5, {status}, {}});
}
// Only for HM_LOG is p1 read as a string. For other ids it may be a plain number such as
// 0x40000009, which must not be followed as an address.
intptr_t MEMBER_CALL SendHostMessage(ForeignHost* self, HostMessage* message) {
  self->calls.push_back({7, {message->id, message->p1, message->p2},
                         message->id == HM_LOG ? reinterpret_cast<const char*>(message->p1) : ""});
  return AnswerOf(7);
}
int32_t MEMBER_CALL FindEntry(ForeignHost* self, int32_t table, int32_t id) {
  self->calls.push_back({9, {table, id}, {}});
  return static_cast<int32_t>(AnswerOf(9));
}
int32_t MEMBER_CALL RowIdAt(ForeignHost* self, int32_t table, int32_t index) {
  self->calls.push_back({10, {table, index}, {}});
  return static_cast<int32_t>(AnswerOf(10));
}
int32_t MEMBER_CALL ColumnType(ForeignHost* self, int32_t table, int32_t column) {
  self->calls.push_back({13, {table, column}, {}});
  return static_cast<int32_t>(AnswerOf(13));
}
int32_t MEMBER_CALL RowCount(ForeignHost* self, int32_t table) {
  self->calls.push_back({14, {table}, {}});
  return static_cast<int32_t>(AnswerOf(14));
}
int32_t MEMBER_CALL ColumnIdByName(ForeignHost* self, int32_t table, const char* name) {
  self->calls.push_back({15, {table}, name});
  return static_cast<int32_t>(AnswerOf(15));
}
// The record's type is stored in place of its address, so a correct value shows that the pointer
// arrived in the last position. The text is not read, because the caller leaves it null.
int32_t MEMBER_CALL GetValue(ForeignHost* self, int32_t table, int32_t row, int32_t column,
                             ValueRecord* value) {
  self->calls.push_back({21, {table, row, column, value->type}, {}});
  return static_cast<int32_t>(AnswerOf(21));
}
// The text is copied into a std::string, so the caller must have set it to a non-null string.
int32_t MEMBER_CALL SetValue(ForeignHost* self, int32_t table, int32_t row, int32_t column,
                             ValueRecord* value) {
  self->calls.push_back({22, {table, row, column, value->type}, value->text});
  return static_cast<int32_t>(AnswerOf(22));
}
int32_t MEMBER_CALL LockTable(ForeignHost* self, int32_t table, int32_t row, int32_t mode) {
  self->calls.push_back({23, {table, row, mode}, {}});
  return static_cast<int32_t>(AnswerOf(23));
}
int32_t MEMBER_CALL UnlockTable(ForeignHost* self, int32_t table, int32_t row, int32_t mode) {
  self->calls.push_back({24, {table, row, mode}, {}});
  return static_cast<int32_t>(AnswerOf(24));
}

// Drops the signature so that functions of different types fit into one array. The call is later
// made with the signature HostControl declares, so each function's parameters and calling
// convention must agree with that declaration.
template <typename F>
AnyFunction Slot(F function) {
  return reinterpret_cast<AnyFunction>(function);
}

// The position in this list is the slot. RowIdAt, for example, is third in the third row of four,
// so it has index 8 + 2 = 10, the number it records. Inserting or removing an entry shifts all
// those behind it.
const AnyFunction kForeignSlots[kSlotCount] = {
    Slot(&Unused<0>),      Slot(&GetPluginId),    Slot(&Unused<2>),     Slot(&GetPluginInstance),
    Slot(&Unused<4>),      Slot(&ReportStatus),   Slot(&Unused<6>),     Slot(&SendHostMessage),
    Slot(&Unused<8>),      Slot(&FindEntry),      Slot(&RowIdAt),       Slot(&Unused<11>),
    Slot(&Unused<12>),     Slot(&ColumnType),     Slot(&RowCount),      Slot(&ColumnIdByName),
    Slot(&Unused<16>),     Slot(&Unused<17>),     Slot(&Unused<18>),    Slot(&Unused<19>),
    Slot(&Unused<20>),     Slot(&GetValue),       Slot(&SetValue),      Slot(&LockTable),
    Slot(&UnlockTable),
};

struct SlotCase {
  const char* name;
  std::function<intptr_t(HostControl&)> use;  // answers what the host answered (or -1)
  int slot;
  std::vector<intptr_t> args;
  std::string text;
  // Cases that return nothing from the host set this to false. For them the -1 or the entry
  // point's own answer is not compared with the slot's.
  bool answered = true;  // the operation hands the slot's answer back
};

char g_valueText[] = "Jan";

// Most cases call the object they are given. The last three ignore it and go through the kept
// host, so SetHost must already have been called with the same object.
std::vector<SlotCase> Cases() {
  return {
      {"GetPluginId", [](HostControl& h) -> intptr_t { return h.GetPluginId(); }, 1, {}, ""},
      {"GetPluginInstance", [](HostControl& h) { return h.GetPluginInstance(); }, 3, {}, ""},
      {"ReportStatus", [](HostControl& h) -> intptr_t { h.ReportStatus(1); return -1; }, 5, {1}, "",
       false},
      {"SendHostMessage",
       [](HostControl& h) {
         HostMessage message{};
         message.size = kHostMessageFullSize;
         message.id = HM_CONTACT_CHANGED;
         message.p1 = 0x40000009;
         message.p2 = 4;
         return h.SendHostMessage(&message);
       },
       7, {HM_CONTACT_CHANGED, 0x40000009, 4}, ""},
      {"FindEntry", [](HostControl& h) -> intptr_t { return h.FindEntry(1, 0x40000002); }, 9,
       {1, 0x40000002}, ""},
      {"RowIdAt", [](HostControl& h) -> intptr_t { return h.RowIdAt(1, 6); }, 10, {1, 6}, ""},
      {"ColumnType", [](HostControl& h) -> intptr_t { return h.ColumnType(0, 0x800003); }, 13,
       {0, 0x800003}, ""},
      {"RowCount", [](HostControl& h) -> intptr_t { return h.RowCount(1); }, 14, {1}, ""},
      {"ColumnIdByName", [](HostControl& h) -> intptr_t { return h.ColumnIdByName(1, "Nick"); },
       15, {1}, "Nick"},
      {"GetValue",
       [](HostControl& h) -> intptr_t {
         ValueRecord value{};
         value.type = 1;
         return h.GetValue(1, 0x40000003, 8, &value);
       },
       21, {1, 0x40000003, 8, 1}, ""},
      {"SetValue",
       [](HostControl& h) -> intptr_t {
         ValueRecord value{};
         value.type = 1;
         value.text = g_valueText;
         return h.SetValue(0, 0, 17, &value);
       },
       22, {0, 0, 17, 1}, "Jan"},
      {"LockTable", [](HostControl& h) -> intptr_t { return h.LockTable(1, -1, 0); }, 23,
       {1, -1, 0}, ""},
      {"UnlockTable", [](HostControl& h) -> intptr_t { return h.UnlockTable(1, -1, 0); }, 24,
       {1, -1, 0}, ""},
      // The plug-in's own ways of reaching the host.
      {"HostSend", [](HostControl&) { return HostSend(HM_SELECTED_CONTACT, 2, 0); }, 7,
       {HM_SELECTED_CONTACT, 2, 0}, ""},
      {"HostLog", [](HostControl&) -> intptr_t { HostLog("- %s", "Export"); return -1; }, 7,
       {HM_LOG, 0 /* the line, checked as text */, 0}, "- Export", false},
      {"IMessageProc unknown id",
       [](HostControl&) -> intptr_t {
         // An id the entry point does not know makes it report status 1, which is why this case
         // expects slot 5 with the argument 1 rather than the message slot.
         HostMessage message{};
         message.size = kHostMessageFullSize;
         message.id = 12345;
         return IMessageProc(&message);
       },
       5, {1}, "", false},
  };
}

TEST(HostSlots, EveryOperationLandsInItsSlotWithItsArguments) {
  ForeignHost foreign{kForeignSlots, {}};
  // No HostControl is ever constructed here. The cast works only because a virtual call reads the
  // table's address from the object's first word, so the pointer may be used for virtual calls and
  // nothing else.
  HostControl* host = reinterpret_cast<HostControl*>(&foreign);
  SetHost(host);
  for (const SlotCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Emptying the list lets the check below demand exactly one call per case, so an operation
    // that reached the host twice would fail as well.
    foreign.calls.clear();
    intptr_t answer = c.use(*host);
    ASSERT_EQ(foreign.calls.size(), 1u);
    const Call& call = foreign.calls[0];
    EXPECT_EQ(call.slot, c.slot);
    // The counts must agree before the loop indexes both lists with the same i.
    ASSERT_EQ(call.args.size(), c.args.size());
    for (size_t i = 0; i < c.args.size(); ++i) {
      // The log line's address differs from run to run, so its placeholder 0 cannot be compared.
      // The text check after the loop covers that argument.
      if (c.slot == 7 && c.args[0] == HM_LOG && i == 1) continue;  // a pointer
      EXPECT_EQ(call.args[i], c.args[i]) << "argument " << i;
    }
    EXPECT_EQ(call.text, c.text);
    if (c.answered) {
      // The answer encodes the slot, so RowCount must hand back 1014. This checks the return path
      // separately from the recorded call.
      EXPECT_EQ(answer, AnswerOf(c.slot));
    }
  }
  // The foreign object is local to this test, so the kept pointer must be cleared before it goes
  // out of scope.
  SetHost(nullptr);
}

}  // namespace

}  // namespace wendax
