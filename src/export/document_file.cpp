#include "export/document_file.h"

#include <cstring>

namespace wendax {

DocumentFile::DocumentFile(const std::string& path) : path_(path) {
  stream_ = std::fopen(path.c_str(), "wb");
  if (stream_ != nullptr) buffer_.reserve(kFlushSize + (kFlushSize >> 2));
}

DocumentFile::~DocumentFile() {
  if (stream_ == nullptr || committed_) return;
  std::fclose(stream_);
  std::remove(path_.c_str());
}

void DocumentFile::Write(const char* text) { Write(text, std::strlen(text)); }

void DocumentFile::Drain() {
  if (stream_ == nullptr) failed_ = true;
  if (!buffer_.empty() && !failed_ &&
      std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) {
    failed_ = true;
  }
  buffer_.clear();
}

bool DocumentFile::Commit() {
  if (stream_ == nullptr) return false;
  Drain();
  if (std::fflush(stream_) != 0) failed_ = true;
  if (std::fclose(stream_) != 0) failed_ = true;
  stream_ = nullptr;
  if (failed_) {
    std::remove(path_.c_str());
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace wendax
