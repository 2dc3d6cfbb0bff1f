// What the helpers below the wendax tool's commands answer: done, or why
// not. The command that called decides what ends the run (a ToolFailure)
// and words its message from the text and the system's reason.
#pragma once

#include <string>
#include <system_error>
#include <utility>

namespace wendax {

class [[nodiscard]] Result {
 public:
  // What kind of failure: none, or one that waiting longer may cure (another
  // run holds what was asked for), or any other.
  enum class Code { Done, Busy, Failed };

  // Done.
  Result() = default;
  // Not done: text says what failed, in one English line (each helper names
  // what it holds); reason is the system's, when it gave one.
  static Result Failed(std::string text, std::error_code reason = {}) {
    return Result(Code::Failed, std::move(text), reason);
  }
  // Not done because another run holds what was asked for.
  static Result Busy(std::string text, std::error_code reason = {}) {
    return Result(Code::Busy, std::move(text), reason);
  }

  // True when done.
  explicit operator bool() const { return code_ == Code::Done; }
  Code GetCode() const { return code_; }
  // The system's reason of a failure (empty when it gave none, and when done).
  const std::error_code& Reason() const { return reason_; }
  // What failed (empty when done).
  const std::string& Text() const { return text_; }

 private:
  Result(Code code, std::string text, std::error_code reason)
      : code_(code), reason_(reason), text_(std::move(text)) {}
  Code code_ = Code::Done;
  std::error_code reason_;
  std::string text_;
};

}  // namespace wendax
