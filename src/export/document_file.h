// The output file of one export run: written through a large buffer of its
// own, and either complete or absent.
//
// Every write is checked (fwrite, fflush, fclose). A document that could not
// be written in full is never left behind: Commit reports the failure and
// removes the file, and a DocumentFile destroyed without a successful Commit
// (a run that ended by a failure) removes what it had written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace wendax {

class DocumentFile {
 public:
  // Creates (truncating) the file at path in binary mode, so that the bytes
  // written are the bytes on disk on every platform. IsOpen tells whether it
  // worked; a file that did not open is never removed.
  explicit DocumentFile(const std::string& path);
  // Without a successful Commit: closes and removes the file.
  ~DocumentFile();
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;

  bool IsOpen() const { return stream_ != nullptr; }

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

  // Writes out what is buffered, flushes and closes the file. True when every
  // byte reached the file; false otherwise, and the file is then removed.
  // Either way the file is closed afterwards.
  bool Commit();

 private:
  static constexpr size_t kFlushSize = 1 << 18;
  void Drain();

  std::string path_;
  std::FILE* stream_ = nullptr;
  std::string buffer_;
  bool failed_ = false;
  bool committed_ = false;
};

}  // namespace wendax
