// What the commands of the wendax tool share in declaring their options with
// CLI11.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace wendax {

// The --profile option of a command that works on a profile: required, a
// directory.
inline CLI::Option* AddProfileOption(CLI::App& command, std::string& profile) {
  return command.add_option("--profile", profile, "the profile directory (cfg.dtb, cnt.dtb)")
      ->required()
      ->type_name("DIR");
}

}  // namespace wendax
