// wendax.dll loaded as the host loads it: with LoadLibraryA from the
// program's directory, its entry point found under the decorated stdcall name
// "_IMessageProc@4" and called through a pointer of the host's own type. For
// the test hosts of the library.
#pragma once

#include <cstdint>
#include <string>

#include "host_interface/host_control.h"

namespace wendax {

class PluginLibrary {
 public:
  PluginLibrary() = default;
  // Frees the library when it was loaded.
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Loads the library and finds its entry point. True on success; false with
  // the reason in Error(), the library then not kept loaded.
  bool Load(const char* name = "wendax.dll");
  const std::string& Error() const { return error_; }

  // The module handle (an HMODULE); null before a successful Load.
  void* Module() const { return module_; }

  // Sends the host message (all other fields 0) to the entry point and
  // answers its answer. Only after a successful Load.
  intptr_t Send(int32_t id, intptr_t p1 = 0, uint16_t size = 30) const;

 private:
  using EntryPoint = intptr_t(__stdcall*)(HostMessage*);
  void* module_ = nullptr;
  EntryPoint entry_ = nullptr;
  std::string error_;
};

}  // namespace wendax
