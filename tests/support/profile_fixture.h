// A test fixture with a recording host over a profile directory of its own
// (the profile "jan" in a scratch directory) and scripted file dialogs that
// cancel until told otherwise.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "support/recording_host.h"
#include "support/scratch_dir.h"
#include "support/scripted_dialogs.h"

namespace wendax {

namespace test_support {

class ProfileFixture : public ::testing::Test {
 protected:
  ProfileFixture() { host_.SetProfile("jan", scratch_.Dir().string()); }

  // A path in the profile directory.
  std::string PathOf(const std::string& name) const { return scratch_.Path(name); }

  ScratchDir scratch_;
  RecordingHost host_;
  ScriptedDialogs dialogs_{std::string(), &host_};
};

}  // namespace test_support

}  // namespace wendax
