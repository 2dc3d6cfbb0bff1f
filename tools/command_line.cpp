#include "command_line.h"

#include <cstdint>

namespace wendax {

namespace {

const OptionRule* FindRule(const std::vector<OptionRule>& rules, const std::string& name) {
  for (const OptionRule& rule : rules) {
    if (name == rule.name) return &rule;
  }
  return nullptr;
}

constexpr int32_t kRowIdFlag = 0x40000000;

}  // namespace

std::string CommandLine::Value(const std::string& option, const std::string& fallback) const {
  auto found = values.find(option);
  return found != values.end() ? found->second : fallback;
}

bool ParseCommandLine(const std::vector<std::string>& args, size_t first,
                      const std::vector<OptionRule>& rules, CommandLine& out, std::string& error) {
  out = CommandLine();
  bool optionsEnded = false;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      out.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::string value;
    bool inlineValue = false;
    const size_t equals = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      inlineValue = true;
    }
    const OptionRule* rule = FindRule(rules, name);
    if (rule == nullptr) {
      error = "unknown option " + name;
      return false;
    }
    if (out.Has(name)) {
      error = "option " + name + " given twice";
      return false;
    }
    if (rule->takesValue && !inlineValue) {
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return false;
      }
      value = args[++i];
    } else if (!rule->takesValue && inlineValue) {
      error = "option " + name + " takes no value";
      return false;
    }
    out.values[name] = value;
  }
  return true;
}

bool ParseRowIdList(const std::string& text, std::vector<int32_t>& ids, std::string& error) {
  ids.clear();
  if (text.empty()) {
    error = "the list of row ids is empty";
    return false;
  }
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    uint64_t value = 0;
    bool valid = !item.empty() && item.size() <= 10;
    for (char c : item) {
      if (c < '0' || c > '9') {
        valid = false;
        break;
      }
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (!valid || value == 0 || value > 0x7FFFFFFF) {
      error = "\"" + item + "\" is not a row id";
      return false;
    }
    ids.push_back(static_cast<int32_t>(value) | kRowIdFlag);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

}  // namespace wendax
