// The failure of an export or import run: carries one text that the command
// shows in the host's error box, and a code by which a caller that speaks
// another language (the wendax tool) tells what went wrong without reading
// the text (0: none given; each run names its own). Only the commands catch
// it.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace wendax {

class RunFailure : public std::exception {
 public:
  // A static Windows-1250 text that lives for the life of the library.
  explicit RunFailure(const char* text, int code = 0) noexcept : text_(text), code_(code) {}
  // A Windows-1250 text made for this failure (a static text with a number
  // put in); the failure and its copies keep it alive.
  explicit RunFailure(std::string text, int code = 0)
      : owned_(std::make_shared<const std::string>(std::move(text))), text_(owned_->c_str()), code_(code) {}

  const char* Text() const noexcept { return text_; }
  const char* what() const noexcept override { return text_; }
  int Code() const noexcept { return code_; }

 private:
  std::shared_ptr<const std::string> owned_;
  const char* text_;
  int code_ = 0;
};

}  // namespace wendax
