#include "commands/cli_words.h"

#include <algorithm>

namespace wendax {

std::vector<const CLI::App*> Commands(const CLI::App& app) {
  return app.get_subcommands([](const CLI::App*) { return true; });
}

std::vector<std::string> OptionNames(const CLI::Option& option) {
  std::vector<std::string> names;
  for (const std::string& name : option.get_snames()) names.push_back("-" + name);
  for (const std::string& name : option.get_lnames()) names.push_back("--" + name);
  return names;
}

void OptionWords(const CLI::App& command, std::vector<std::string>& all, std::vector<std::string>& valued) {
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_positional() && !option->nonpositional()) continue;
    for (const std::string& name : OptionNames(*option)) {
      all.push_back(name);
      if (option->get_items_expected_max() > 0) valued.push_back(name);
    }
  }
}

bool HasOption(const CLI::App& command, const std::string& name) {
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_positional() && !option->nonpositional()) continue;
    for (const std::string& known : OptionNames(*option)) {
      if (known == name) return true;
    }
  }
  return false;
}

std::string JoinOnce(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (std::find(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(i), words[i]) !=
        words.begin() + static_cast<std::ptrdiff_t>(i)) {
      continue;
    }
    text += (text.empty() ? "" : " ") + words[i];
  }
  return text;
}

}  // namespace wendax
