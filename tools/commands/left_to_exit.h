// Large structures a command has done with once its files are saved and
// closed: freeing them block by block (hundreds of thousands of cells) costs
// the user time for nothing, as the process's memory goes back to the system
// at once when it ends. A command hands them here at its very end instead;
// they stay reachable (no leak to a checker) and are never destroyed.
//
// Only for what holds memory alone: nothing whose destructor writes, closes
// or unlocks anything may be left here.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace wendax {

namespace left_to_exit {

struct Holder {
  virtual ~Holder() = default;
};

template <typename T>
struct Held : Holder {
  explicit Held(std::unique_ptr<T> held) : value(std::move(held)) {}
  std::unique_ptr<T> value;
};

// Never destroyed: what it holds is freed by the process's end.
inline std::vector<Holder*>& Kept() {
  static std::vector<Holder*>* kept = new std::vector<Holder*>();
  return *kept;
}

}  // namespace left_to_exit

// Keeps value, unfreed, until the process ends.
template <typename T>
void LeaveToExit(std::unique_ptr<T> value) {
  left_to_exit::Kept().push_back(new left_to_exit::Held<T>(std::move(value)));
}

}  // namespace wendax
