// The plug-in's only entry point, through which the host drives it.
#pragma once

#include <cstdint>

#include "host_interface/host_messages.h"
#include "host_interface/host_records.h"

// The host calls the entry point with the callee-cleans convention on 32-bit
// Windows (exported there as _IMessageProc@4); elsewhere the platform's own
// convention serves.
#if defined(_WIN32) && !defined(_WIN64)
#define WENDAX_STDCALL __stdcall
#else
#define WENDAX_STDCALL
#endif

namespace wendax {

// Answers one message of the host. The id of every record is read; p1 only of
// a record of at least kHostMessageFullSize bytes. MSG_INIT keeps p1 as the
// host object (answer 1), MSG_PREPARE_UI registers the plug-in's icons, group
// and actions (answer 1), MSG_ACTION hands p1 to DispatchAction (answer 0);
// MSG_INIT and MSG_ACTION in a shorter record keep and dispatch nothing. The
// identification queries get their fixed answers, some of them pointers to
// texts that live as long as the library. Any other id is answered 0, after
// ReportStatus(1) when a host object is known. Nothing unwinds out of this
// function: a failure inside is swallowed and the message's usual answer is
// given. A null record is answered 0.
extern "C" intptr_t WENDAX_STDCALL IMessageProc(HostMessage* message);

}  // namespace wendax
