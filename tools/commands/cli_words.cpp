/*
 * Reads names out of CLI11's description of the command line and compares or joins them as text.
 * OptionNames puts back the dashes that CLI11 strips, and OptionWords and HasOption build on it,
 * both skipping pure operands. Likeliest ranks candidates by EditDistance.
 */
#include "commands/cli_words.h"

#include <algorithm>

namespace wendax {

namespace {

// The number of single-character edits (insert, delete, replace, swap two
// neighbours) that turn a into b.
size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b, hence the
  // extra row and column for the empty prefix.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap counts as one edit: "exprot" is 1 away from "export", where replacing both letters
      // would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace


std::vector<const CLI::App*> Commands(const CLI::App& app) {
  // The filter that accepts everything matters: without one, CLI11 lists only the commands met in
  // the last parse.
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
    // An operand that also has a dashed name is kept.
    if (option->get_positional() && !option->nonpositional()) continue;
    for (const std::string& name : OptionNames(*option)) {
      all.push_back(name);
      // A flag expects no items, so its maximum is 0.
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
    // Looks only at the words before this one, so the first occurrence stays and the order is
    // kept.
    if (std::find(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(i), words[i]) !=
        words.begin() + static_cast<std::ptrdiff_t>(i)) {
      continue;
    }
    text += (text.empty() ? "" : " ") + words[i];
  }
  return text;
}

std::string Likeliest(const std::string& word, const std::vector<std::string>& candidates) {
  std::string best;
  size_t bestDistance = 3;
  for (const std::string& candidate : candidates) {
    const size_t distance = EditDistance(word, candidate);
    // For "show" one edit passes (2 < 4) but two do not (4 < 4). The strict comparison with
    // bestDistance leaves a tie to the earlier candidate.
    if (distance < bestDistance && distance * 2 < candidate.size()) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace wendax
