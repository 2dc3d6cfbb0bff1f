/*
 * Turns recorded host calls into short text lines that tests can compare or print. RenderCalls
 * picks the events of the requested kinds and passes each to RenderCall, which starts with the
 * operation's label and appends the arguments chosen for that kind. RenderMessages is the same
 * path limited to messages. The events are only read, and no state is kept between calls.
 */
#include "support/call_renderer.h"

#include <algorithm>

namespace wendax {

namespace test_support {

namespace {

const char* Name(HostCall call) {
  switch (call) {
    case HostCall::Message: return "msg";
    case HostCall::GetPluginId: return "GetPluginId";
    case HostCall::GetPluginInstance: return "GetPluginInstance";
    case HostCall::ReportStatus: return "ReportStatus";
    case HostCall::FindEntry: return "FindEntry";
    case HostCall::RowIdAt: return "RowIdAt";
    case HostCall::ColumnType: return "type";
    case HostCall::RowCount: return "RowCount";
    case HostCall::ColumnIdByName: return "ColumnIdByName";
    case HostCall::GetValue: return "GetValue";
    case HostCall::SetValue: return "set";
    case HostCall::LockTable: return "lock";
    case HostCall::UnlockTable: return "unlock";
  }
  // Reached only for a value outside the listed operations. With no default in the switch, a
  // compiler can warn when a new operation lacks a label.
  return "?";
}

}  // namespace

std::string RenderCall(const HostEvent& event) {
  std::string line = Name(event.call);
  auto add = [&line](const std::string& part) { line += " " + part; };
  switch (event.call) {
    case HostCall::Message:
      add(std::to_string(event.id));
      if (event.id == HM_CONTACT_CHANGED) add(std::to_string(event.args.at(0)));
      if (!event.text.empty()) add(event.text);
      break;
    case HostCall::SetValue:
      // Argument 0, the table, is left out of the line, so writes to the same row and column of
      // two tables read alike. A missing argument makes at() throw.
      add(std::to_string(event.args.at(1)));
      add(std::to_string(event.args.at(2)));
      add(event.text);
      break;
    case HostCall::ColumnType:
      add(std::to_string(event.args.at(1)));
      break;
    case HostCall::LockTable:
    case HostCall::UnlockTable:
      add(std::to_string(event.args.at(0)));
      break;
    default:
      for (intptr_t arg : event.args) add(std::to_string(arg));
      if (!event.text.empty()) add(event.text);
      break;
  }
  return line;
}

std::vector<std::string> RenderCalls(const std::vector<HostEvent>& events, std::initializer_list<HostCall> kinds) {
  std::vector<std::string> lines;
  for (const HostEvent& event : events) {
    if (std::find(kinds.begin(), kinds.end(), event.call) != kinds.end()) lines.push_back(RenderCall(event));
  }
  return lines;
}

std::vector<std::string> RenderMessages(const std::vector<HostEvent>& events) {
  return RenderCalls(events, {HostCall::Message});
}

}  // namespace test_support

}  // namespace wendax
