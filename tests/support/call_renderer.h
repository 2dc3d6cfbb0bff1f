// Recorded host calls as lines that read well in a failure message.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "support/recording_host.h"

namespace wendax {

namespace test_support {

// One recorded call as a line:
//   msg <id>[ <p1>][ <text>]    a message; p1 only for HM_CONTACT_CHANGED (a
//                               row id), the text handed in when there is one
//   set <row> <column> <text>   SetValue, with the text it stores
//   type <column>               ColumnType
//   lock <table>, unlock <table>
//   any other operation by its name and integer arguments ("RowCount 1").
std::string RenderCall(const HostEvent& event);

// The lines of the recorded calls of the given kinds, in order.
std::vector<std::string> RenderCalls(const std::vector<HostEvent>& events, std::initializer_list<HostCall> kinds);

// The lines of the recorded messages, in order: what the host was told and
// asked, without its reads and lookups.
std::vector<std::string> RenderMessages(const std::vector<HostEvent>& events);

}  // namespace test_support

}  // namespace wendax
