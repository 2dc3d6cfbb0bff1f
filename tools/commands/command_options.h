// What the commands of the wendax tool share in declaring their options with
// CLI11.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "exchange/table_kinds.h"
#include "terminal/translation.h"

namespace wendax {

// The --profile option of a command that works on a profile: required, a
// directory.
inline CLI::Option* AddProfileOption(CLI::App& command, std::string& profile) {
  return command.add_option("--profile", profile, Fill(Tr("the profile directory ({1})"), {TableKinds().FileNames(", ")}))
      ->required()
      ->type_name("DIR");
}

}  // namespace wendax
