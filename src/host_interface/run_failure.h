// The failure of an export or import run: carries the text that the command
// shows in the host's error box (Windows-1250), and the same said in English
// (UTF-8) for the wendax tool, which shows English where the plug-in shows
// the host's language. What the English needs of the run (a line, a row, a
// column, a table number) the run puts in as it raises the failure, so that
// no caller tells failures apart by a code. Only the commands catch it.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace wendax {

class RunFailure : public std::exception {
 public:
  // A static Windows-1250 text that lives for the life of the library.
  RunFailure(const char* text, std::string english)
      : english_(std::make_shared<const std::string>(std::move(english))), text_(text) {}
  // A Windows-1250 text made for this failure (a static text with a number
  // put in); the failure and its copies keep it alive.
  RunFailure(std::string text, std::string english)
      : owned_(std::make_shared<const std::string>(std::move(text))),
        english_(std::make_shared<const std::string>(std::move(english))),
        text_(owned_->c_str()) {}

  const char* Text() const noexcept { return text_; }
  // The English form (UTF-8): what went wrong, without "cannot import" or
  // the like around it.
  const char* English() const noexcept { return english_->c_str(); }
  const char* what() const noexcept override { return text_; }

 private:
  std::shared_ptr<const std::string> owned_;
  std::shared_ptr<const std::string> english_;
  const char* text_;
};

}  // namespace wendax
