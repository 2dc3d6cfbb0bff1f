/*
 * Loads the plug-in DLL, resolves its entry point, forwards messages to it through SendTo and
 * releases the DLL on destruction.
 */
#include "plugin_library.h"

#include <windows.h>

#include "support/send.h"

namespace wendax {

PluginLibrary::~PluginLibrary() {
  if (module_ != nullptr) FreeLibrary(static_cast<HMODULE>(module_));
}

bool PluginLibrary::Load(const char* name) {
  HMODULE module = LoadLibraryA(name);
  if (module == nullptr) {
    error_ = "LoadLibraryA failed: " + std::to_string(GetLastError());
    return false;
  }
  // Through void (*)(): the generic function pointer type of the language.
  entry_ = reinterpret_cast<EntryPoint>(reinterpret_cast<void (*)()>(GetProcAddress(module, "_IMessageProc@4")));
  if (entry_ == nullptr) {
    error_ = "no entry point _IMessageProc@4";
    FreeLibrary(module);
    return false;
  }
  // Stored only once the entry point is found, so after a failed first Load the destructor has no
  // handle to free again.
  module_ = module;
  return true;
}

intptr_t PluginLibrary::Send(int32_t id, intptr_t p1, uint16_t size) const {
  return test_support::SendTo(entry_, id, p1, 0, size);
}

}  // namespace wendax
