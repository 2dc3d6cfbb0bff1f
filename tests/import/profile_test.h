// A test fixture with a host stand-in that has a profile directory of its own
// (made empty before each test, removed after it), installed as Host(), and
// scripted file dialogs.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host_standin.h"
#include "platform/platform.h"

namespace wendax {

class ProfileTest : public ::testing::Test {
 protected:
  explicit ProfileTest(const std::string& name)
      : profile_(std::filesystem::path(::testing::TempDir()) / ("wendax_import_" + name)) {}

  void SetUp() override {
    std::filesystem::remove_all(profile_);
    std::filesystem::create_directories(profile_);
    SetHost(&host_);
    host_.SetProfile("jan", profile_.string());
  }
  void TearDown() override {
    platform::SetFileDialogHandler(nullptr);
    SetHost(nullptr);
    std::filesystem::remove_all(profile_);
  }

  // Every file dialog is recorded in dialogs_ as "open <title>" or
  // "save <title>" and chooses `chosen`, or cancels when it is empty.
  void ScriptDialogs(const std::string& chosen = "") {
    platform::SetFileDialogHandler([this, chosen](platform::FileDialogKind kind,
                                                  platform::FileDialogSettings& settings) {
      dialogs_.push_back((kind == platform::FileDialogKind::Open ? "open " : "save ") +
                         std::string(settings.title));
      if (chosen.empty()) return false;
      const size_t length = chosen.copy(settings.fileBuffer, settings.fileBufferSize - 1);
      settings.fileBuffer[length] = '\0';
      return true;
    });
  }

  // A path in the profile directory.
  std::string PathOf(const std::string& name) const { return (profile_ / name).string(); }

  std::filesystem::path profile_;
  HostStandIn host_;
  std::vector<std::string> dialogs_;
};

}  // namespace wendax
