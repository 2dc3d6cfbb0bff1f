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

  // A made text, and the same said in English for the tool, which shows
  // English (UTF-8) where the plug-in shows the Windows-1250 text.
  RunFailure(std::string text, std::string english)
      : owned_(std::make_shared<const std::string>(std::move(text))),
        english_(std::make_shared<const std::string>(std::move(english))),
        text_(owned_->c_str()) {}

  const char* Text() const noexcept { return text_; }
  // The English form, or null when the failure has none.
  const char* English() const noexcept { return english_ ? english_->c_str() : nullptr; }
  const char* what() const noexcept override { return text_; }
  int Code() const noexcept { return code_; }

 private:
  std::shared_ptr<const std::string> owned_;
  std::shared_ptr<const std::string> english_;
  const char* text_;
  int code_ = 0;
};

}  // namespace wendax
