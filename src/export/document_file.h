// The output file of one export run: written through a large buffer of its
// own, and either complete or not there at all.
//
// The document is written to a temporary file beside the target and takes the
// target's name only when every byte is on the disk (see
// platform::StagedFile): an earlier file at the target stays as it was on
// every failure, and no partial document ever has the target's name, not even
// when the process is killed. A replaced document keeps its permissions,
// owner and group; a target that is a symbolic link is written where the
// link points. Every write is checked (fwrite, flush to disk, close, rename).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/platform.h"

namespace wendax {

class DocumentFile {
 public:
  // Starts the document for path: refused (IsOpen false, Error naming why)
  // when path is a directory or the temporary file cannot be made; nothing
  // at path is touched either way.
  explicit DocumentFile(const std::string& path);
  // Builds the document in memory instead: Commit leaves it whole in
  // *memory (which it replaces), and no file is made at all.
  explicit DocumentFile(std::string* memory) : memory_(memory) {}
  // Without a successful Commit the temporary file is removed.
  ~DocumentFile() = default;
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;

  bool IsOpen() const { return memory_ != nullptr || file_.Stream() != nullptr; }

  // Appends bytes. Write failures are remembered and reported by Commit.
  void Write(const char* data, size_t length) {
    buffer_.append(data, length);
    if (buffer_.size() >= kFlushSize) Drain();
  }
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  void Write(const char* text);

  // The buffer that Write appends to, for writers that format in place; call
  // Written() after appending to it.
  std::string& Buffer() { return buffer_; }
  void Written() {
    if (buffer_.size() >= kFlushSize) Drain();
  }

  // Writes out what is buffered and puts the complete document in place of
  // the target. True when every byte reached the file and it has the
  // target's name; false otherwise, with the reason in Error, the temporary
  // file removed and the target as it was.
  // A secret document (one that holds passwords in the clear) is made
  // readable by the running user alone (0600, owned by the user) and never
  // replaces a file of another user (Error is then operation_not_permitted).
  bool Commit(bool secret = false);

  // After a successful Commit: a step after the renaming that failed.
  const platform::LaterFailure& Later() const { return file_.Later(); }

  // The system's reason of the failure that made IsOpen or Commit false.
  const std::error_code& Error() const { return error_; }

 private:
  static constexpr size_t kFlushSize = 1 << 18;
  void Drain();

  platform::StagedFile file_;
  std::string* memory_ = nullptr;  // the document is built here instead of a file
  std::string built_;              // what a document in memory holds so far
  std::string buffer_;
  std::error_code error_;
  bool failed_ = false;
};

}  // namespace wendax
