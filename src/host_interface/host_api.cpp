// The plug-in's side of the host interface: the kept host object and the two
// ways every command talks to the host.
#include <cstdarg>
#include <cstdio>

#include "host_interface/host_control.h"

namespace wendax {

namespace {

// Written by MSG_INIT on the host's thread, read by the top of the plug-in.
HostControl* g_host = nullptr;

// Longest log line kept: the host takes 256-byte lines, and two bytes stay
// free behind the text.
constexpr int kLogBufferSize = 256;
constexpr int kLogMaxChars = 254;

// Formats one log line as HostLog describes it.
void FormatLogLine(char (&line)[kLogBufferSize], const char* format, va_list args) {
  int written = std::vsnprintf(line, kLogMaxChars + 1, format, args);
  // Some runtimes leave the buffer unterminated when the text is cut, and the
  // contents are undefined after a formatting error.
  if (written < 0) line[0] = '\0';
  line[kLogMaxChars] = '\0';
}

}  // namespace

HostControl* Host() { return g_host; }

void SetHost(HostControl* host) { g_host = host; }

intptr_t HostSend(HostControl& host, int32_t id, intptr_t p1, intptr_t p2) {
  HostMessage message{};  // reserved words and any unsent field stay 0
  message.id = id;
  message.p1 = p1;
  if (id == HM_SETTING_SET || id == HM_SETTING_GET) {
    message.size = kHostMessageNoP2Size;
  } else {
    message.size = kHostMessageFullSize;
    message.p2 = p2;
  }
  return host.SendHostMessage(&message);
}

intptr_t HostSend(int32_t id, intptr_t p1, intptr_t p2) {
  HostControl* host = g_host;
  return host != nullptr ? HostSend(*host, id, p1, p2) : 0;
}

void HostLog(HostControl& host, const char* format, ...) {
  char line[kLogBufferSize] = {};
  va_list args;
  va_start(args, format);
  FormatLogLine(line, format, args);
  va_end(args);
  HostSend(host, HM_LOG, reinterpret_cast<intptr_t>(line), 0);
}

void HostLog(const char* format, ...) {
  HostControl* host = g_host;
  if (host == nullptr) return;
  char line[kLogBufferSize] = {};
  va_list args;
  va_start(args, format);
  FormatLogLine(line, format, args);
  va_end(args);
  HostSend(*host, HM_LOG, reinterpret_cast<intptr_t>(line), 0);
}

}  // namespace wendax
