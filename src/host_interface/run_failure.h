// The failure of an export or import run: carries one static text that the
// command shows in the host's error box. Only the commands catch it.
#pragma once

#include <exception>

namespace wendax {

class RunFailure : public std::exception {
 public:
  explicit RunFailure(const char* text) noexcept : text_(text) {}
  // The static Windows-1250 text; lives for the life of the library.
  const char* Text() const noexcept { return text_; }
  const char* what() const noexcept override { return text_; }

 private:
  const char* text_;
};

}  // namespace wendax
