/*
 * Gathers document text in a buffer and passes it on in large pieces, to a staged file or a string
 * in memory. A failure sticks: later pieces are dropped and the commit abandons the file.
 */
#include "export/document_file.h"

#include <cstring>
#include <utility>

#include "platform/file_calls.h"

namespace wendax {

DocumentFile::DocumentFile(const std::string& path) {
  if (platform::IdentifyFile(path).isDirectory) {
    error_ = std::make_error_code(std::errc::is_a_directory);
    return;
  }
  // 262144 + 65536 bytes: the write that crosses the flush size rarely makes the buffer grow.
  if (file_.Open(path, path, error_)) buffer_.reserve(kFlushSize + (kFlushSize >> 2));
}

void DocumentFile::Write(const char* text) { Write(text, std::strlen(text)); }

void DocumentFile::Drain() {
  if (memory_ != nullptr) {
    built_ += buffer_;
    buffer_.clear();
    return;
  }
  std::FILE* stream = file_.Stream();
  if (stream == nullptr) failed_ = true;
  if (!buffer_.empty() && !failed_ && !platform::WriteStream(stream, buffer_.data(), buffer_.size())) {
    failed_ = true;
    error_ = platform::LastFileError();
  }
  // Emptied after a failure too, so a failed run does not pile up text.
  buffer_.clear();
}

bool DocumentFile::Commit(bool secret) {
  if (!IsOpen()) return false;
  Drain();
  if (memory_ != nullptr) {
    *memory_ = std::move(built_);
    built_.clear();
    return true;
  }
  if (!failed_ && secret && !file_.MakePrivate(error_)) failed_ = true;
  if (failed_) {
    file_.Abandon();
    return false;
  }
  return file_.Commit(platform::StagedFile::Naming::Replace, error_);
}

}  // namespace wendax
