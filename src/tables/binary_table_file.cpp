#include "tables/binary_table_file.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "platform/file_calls.h"
#include "platform/platform.h"
#include "tables/data_table.h"
#include "tables/table_cipher.h"
#include "tables/table_codec.h"

namespace wendax {

namespace {

// The kinds of a file column and a table column agree on what a cell holds:
// equal, or both texts (a plain text and a string object).
bool KindsFit(uint32_t fileKind, uint32_t tableKind) {
  auto isText = [](uint32_t kind) { return kind == COL_TEXT || kind == COL_STRING; };
  return fileKind == tableKind || (isText(fileKind) && isText(tableKind));
}

}  // namespace

// Where the cells of one file column meet the table: the table's column id
// (a dynamic id is matched by name) and index (-1 for none), the kind in the
// file (low 8 bits), the table column's kind, and whether the two agree on
// what a cell holds. A cell that does not fit is neither stored (reading)
// nor taken from the table (writing: an empty cell of the file's kind is
// written).
struct BinaryTableFile::CellRoute {
  int32_t id;
  int32_t index;
  uint32_t fileKind;
  uint32_t tableKind;
  bool fits;
};

namespace {

// Clears the table's `loading` on every way out of a row read.
class LoadingScope {
 public:
  explicit LoadingScope(DataTable& table) : table_(table) { table_.SetLoading(true); }
  ~LoadingScope() { table_.SetLoading(false); }

 private:
  DataTable& table_;
};

}  // namespace

// The open file, from its current position to its end, through the file
// object's record buffer (which never grows beyond what the file holds).
class StreamSource : public ByteSource {
 public:
  explicit StreamSource(BinaryTableFile& file) : file_(file) {}
  const uint8_t* Take(uint64_t n) override {
    if (n > Left()) return nullptr;
    file_.record_.resize(static_cast<size_t>(n));
    if (!file_.ReadExact(file_.record_.data(), static_cast<size_t>(n))) return nullptr;
    return file_.record_.data();
  }
  bool Skip(uint64_t n) { return file_.SkipBytes(n); }
  uint64_t Left() const override {
    return file_.fileSize_ > file_.position_ ? static_cast<uint64_t>(file_.fileSize_ - file_.position_) : 0;
  }

 private:
  BinaryTableFile& file_;
};

bool IsTableFile(const std::string& path) {
  std::error_code ignored;
  return CheckTableSignature(path, ignored) == TableSignature::Table;
}

TableSignature CheckTableSignature(const std::string& path, std::error_code& error) {
  std::FILE* stream = platform::OpenStream(path, "rb");
  if (stream == nullptr) {
    error = platform::LastFileError();
    return TableSignature::Unknown;
  }
  char head[DTB_MAGIC_SIZE];
  size_t got = 0;
  const bool read = platform::ReadStream(stream, head, sizeof head, got);
  if (!read) error = platform::LastFileError();
  std::fclose(stream);
  if (!read) return TableSignature::Unknown;
  return got == sizeof head && std::memcmp(head, DTB_MAGIC, DTB_MAGIC_SIZE) == 0 ? TableSignature::Table
                                                                               : TableSignature::Other;
}

BinaryTableFile::BinaryTableFile() = default;

BinaryTableFile::~BinaryTableFile() {
  // A staged write still open here was left unfinished (memory ran out while
  // it wrote, and the exception passes by): its temporary file goes, the old
  // file stays as it was.
  if (isOpen && tempInUse) writeFailed_ = true;
  Close();
}

// ---- Stream helpers ----------------------------------------------------------

bool BinaryTableFile::ReadExact(void* out, size_t n) {
  // Only a file open for reading is read, in large blocks: one call to the
  // system for many fields and records.
  if (!file || mode != OPEN_READ) return false;
  uint8_t* into = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < n) {
    if (readAt_ == readAhead_.size()) {
      if (readFailed_) return false;
      readAhead_.resize(kReadAheadSize);
      size_t got = 0;
      if (!platform::ReadStream(file, readAhead_.data(), readAhead_.size(), got)) ReadFailed();
      readAhead_.resize(got);
      readAt_ = 0;
      if (got == 0) return false;
    }
    const size_t take = std::min(n - done, readAhead_.size() - readAt_);
    std::memcpy(into + done, readAhead_.data() + readAt_, take);
    readAt_ += take;
    done += take;
    position_ += static_cast<int64_t>(take);
  }
  return true;
}

void BinaryTableFile::DropReadAhead() {
  readAhead_.clear();
  readAt_ = 0;
}

bool BinaryTableFile::DrainWrites() {
  if (pending_.empty()) return !writeFailed_;
  const bool written = !writeFailed_ && platform::WriteStream(file, pending_.data(), pending_.size());
  pending_.clear();
  if (!written && !writeFailed_) WriteFailed();
  return written;
}

void BinaryTableFile::ReadFailed() {
  if (!readFailed_) error_ = platform::LastFileError();
  readFailed_ = true;
}

bool BinaryTableFile::SkipBytes(uint64_t n) {
  if (!file || mode != OPEN_READ || n > static_cast<uint64_t>(std::max<int64_t>(fileSize_ - position_, 0)))
    return false;
  if (n == 0) return true;
  if (n <= readAhead_.size() - readAt_) {
    readAt_ += static_cast<size_t>(n);
    position_ += static_cast<int64_t>(n);
    return true;
  }
  return SeekTo(static_cast<long>(position_ + static_cast<int64_t>(n)), SEEK_SET);
}

bool BinaryTableFile::WriteBytes(const void* data, size_t n) {
  // Only a file open for writing is written: a new file, in large blocks, in
  // order (one call to the system for many records).
  if (!file || writeFailed_ || mode != OPEN_WRITE) return false;
  if (composing_) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    record_.insert(record_.end(), bytes, bytes + n);
    return true;
  }
  pending_.append(static_cast<const char*>(data), n);
  if (pending_.size() >= kReadAheadSize && !DrainWrites()) return false;
  position_ += static_cast<int64_t>(n);
  fileSize_ = std::max(fileSize_, position_);
  return true;
}

void BinaryTableFile::WriteFailed() { WriteFailed(platform::LastFileError()); }

void BinaryTableFile::WriteFailed(const std::error_code& reason) {
  if (!writeFailed_) error_ = reason;
  writeFailed_ = true;
}

bool BinaryTableFile::WriteU8(uint8_t value) { return WriteBytes(&value, 1); }

bool BinaryTableFile::WriteU32(uint32_t value) {
  uint8_t bytes[4];
  PutLe32(bytes, value);
  return WriteBytes(bytes, 4);
}

bool BinaryTableFile::SeekTo(long offset, int origin) {
  if (!file) return false;
  if (!DrainWrites() && mode == OPEN_WRITE) return false;
  if (origin == SEEK_CUR) {
    // The stream stands ahead of position_ by what was read ahead.
    offset = static_cast<long>(position_ + offset);
    origin = SEEK_SET;
  }
  DropReadAhead();
  long at = -1;
  if (!platform::SeekStream(file, offset, origin) || (at = platform::TellStream(file)) < 0) {
    if (mode == OPEN_WRITE) WriteFailed();
    else ReadFailed();
    return false;
  }
  position_ = at;
  return true;
}

// ---- Scrambling ----------------------------------------------------------------

void BinaryTableFile::Scramble(uint8_t* bytes, size_t n) const {
  ScrambleCell(table ? table->ScrambleKey() : nullptr, bytes, n);
}

void BinaryTableFile::Unscramble(uint8_t* bytes, size_t n) const {
  UnscrambleCell(table ? table->ScrambleKey() : nullptr, bytes, n);
}

// ---- Open and close --------------------------------------------------------------

void BinaryTableFile::Reset(uint32_t newMode) {
  Close();
  rowCount = 0;
  path.clear();
  if (newMode == 0) newMode = OPEN_READ;
  if (table) table->openMode = newMode;
  mode = newMode;
  if (mode == OPEN_READ) {
    if (table) {
      table->lastRowId = 1;
      table->headerExtra = -1;
    }
    extensionBlock[0] = 0;
  }
  fullPath.clear();
  tempPath.clear();
  tempInUse = false;
  error_.clear();
  later_ = platform::LaterFailure();
  replacedPath_.clear();
}

void BinaryTableFile::Attach(std::FILE* stream) {
  file = stream;
  isOpen = 1;
  headerWritten_ = false;
  writeFailed_ = false;
  readFailed_ = false;
  DropReadAhead();
  pending_.clear();
  position_ = 0;
  fileSize_ = 0;
  long size = -1;
  if (!platform::SeekStream(file, 0, SEEK_END) || (size = platform::TellStream(file)) < 0 ||
      !platform::SeekStream(file, 0, SEEK_SET)) {
    // A file whose size cannot be learned is not read at all.
    ReadFailed();
    if (mode == OPEN_WRITE) WriteFailed(error_);
    size = 0;
  }
  fileSize_ = size;
}

namespace {

// The modes a file is opened in: read, or written whole (mode 0 reads).
bool KnownMode(uint32_t mode) { return mode == 0 || mode == OPEN_READ || mode == OPEN_WRITE; }

}  // namespace

int32_t BinaryTableFile::Open(const char* newPath, uint32_t newMode) {
  if (!KnownMode(newMode)) return TABLE_FILE_FAILED;
  const std::string target = newPath ? newPath : "";  // may be `path` itself
  Reset(newMode);
  fullPath = platform::FullPath(target);
  if (fullPath.empty()) return TABLE_FILE_FAILED;

  replacedPath_ = fullPath;
  std::FILE* stream = nullptr;
  if (mode == OPEN_WRITE) {
    // The file that is replaced is the one a symbolic link points to, so the
    // link stays; the temporary file is made beside it, with its permissions,
    // owner and group.
    replacedPath_ = platform::LinkTarget(fullPath);
    if (staged_.Open(fullPath, replacedPath_, error_)) {
      stream = staged_.Stream();
      tempPath = staged_.TempPath();
    }
    tempInUse = stream != nullptr;
  } else {
    stream = platform::OpenStream(fullPath, "rb");
    if (!stream) error_ = platform::LastFileError();
  }
  if (!stream) return TABLE_FILE_FAILED;

  Attach(stream);
  path = target;
  return TABLE_FILE_OK;
}

int32_t BinaryTableFile::OpenStream(std::FILE* stream, uint32_t newMode) {
  if (!KnownMode(newMode)) {
    if (stream) std::fclose(stream);  // the object's from now on, and never used
    return TABLE_FILE_FAILED;
  }
  Reset(newMode);
  if (!stream) return TABLE_FILE_FAILED;
  Attach(stream);
  return TABLE_FILE_OK;
}

int32_t BinaryTableFile::Close() {
  if (!isOpen) return TABLE_FILE_OK;
  // A temporary file without the table's header is no table: it never
  // replaces the target.
  if (tempInUse && !headerWritten_) WriteFailed(std::make_error_code(std::errc::invalid_argument));
  UpdateHeader();
  const bool writing = mode == OPEN_WRITE;
  if (writing) DrainWrites();
  std::FILE* const stream = file;
  file = nullptr;
  isOpen = 0;
  if (tempInUse) {
    // The staged file owns the stream: an incomplete temporary file never
    // replaces the target.
    if (writeFailed_) {
      staged_.Drop();
      return TABLE_FILE_FAILED;
    }
    return PutTempInPlace() ? TABLE_FILE_OK : TABLE_FILE_FAILED;
  }
  if (!platform::CloseStream(stream) && writing) WriteFailed();
  return writeFailed_ ? TABLE_FILE_FAILED : TABLE_FILE_OK;
}

bool BinaryTableFile::PutTempInPlace() {
  // Without a decision the answer is Abort: nothing written is lost unasked.
  bool ignored = false;
  const platform::SaveFailureDecision decide = [this, &ignored](const std::string& shown) {
    const SaveFailureAnswer answer = whenSaveFails ? whenSaveFails(shown) : SaveFailureAnswer::Abort;
    ignored = answer == SaveFailureAnswer::Ignore;
    return answer;
  };
  if (!staged_.Commit(platform::StagedFile::Naming::Replace, error_, decide, fullPath)) return false;
  later_ = staged_.Later();
  // The temporary files that killed saves of this table left (under either
  // name) go now that the table is whole again.
  std::error_code stale;
  std::string staleName;
  if (!ignored && !platform::RemoveStaleTemporaries(replacedPath_, staleName, stale) && !later_) {
    later_.step = platform::LaterFailure::Step::TemporaryRemoval;
    later_.what = "the temporary file " + staleName + " could not be removed";
    later_.reason = stale;
  }
  return true;
}

int32_t BinaryTableFile::UpdateHeader() {
  if (!isOpen) return TABLE_FILE_FAILED;
  if (mode != OPEN_WRITE) return TABLE_FILE_OK;
  const long rowCountAt = version > '1' ? DTB_OFFSET_ROW_COUNT : DTB_OFFSET_ROW_COUNT_V1;
  if (!SeekTo(rowCountAt, SEEK_SET) || !WriteU32(static_cast<uint32_t>(rowCount))) {
    WriteFailed();
    return TABLE_FILE_OK;
  }
  if (table && version > '1' && (extensionFlags & DTB_EXT_LAST_ROW_ID) && extensionSize >= 8) {
    if (!SeekTo(DTB_OFFSET_LAST_ROW_ID, SEEK_SET) || !WriteU32(table->lastRowId)) WriteFailed();
  }
  return TABLE_FILE_OK;
}

// ---- Descriptor ------------------------------------------------------------------

int32_t BinaryTableFile::ReadDescriptor() {
  const int32_t result = ReadHeader();
  // A header the system could not read is no proof that the file is not a
  // table: the failure is the read's.
  return result != TABLE_FILE_OK && readFailed_ ? TABLE_FILE_FAILED : result;
}

int32_t BinaryTableFile::ReadHeader() {
  if (!isOpen || !table || mode != OPEN_READ) return TABLE_FILE_FAILED;
  if (!SeekTo(0, SEEK_SET)) return TABLE_FILE_FAILED;
  StreamSource in(*this);
  const uint8_t* p = in.Take(DTB_MAGIC_SIZE + 1);
  if (!p || std::memcmp(p, DTB_MAGIC, DTB_MAGIC_SIZE) != 0) return TABLE_FILE_BAD_FORMAT;
  version = p[DTB_MAGIC_SIZE];
  if (version > '3') return TABLE_FILE_BAD_FORMAT;
  if (version < '1') version = '1';
  revision = 0;
  headerValue = 0;
  if (version > '1') {
    if (!(p = in.Take(5))) return TABLE_FILE_BAD_FORMAT;
    revision = p[0];
    headerValue = Le32(p + 1);
  }
  uint32_t count;
  if (!in.TakeU32(count)) return TABLE_FILE_BAD_FORMAT;
  rowCount = static_cast<int32_t>(count);
  table->fileRowCount = rowCount;
  table->fileRowsRead = 0;
  table->fileDeletedRecords = 0;
  table->fileReadStopped = false;
  table->lastRowId = 1;
  table->headerExtra = -1;
  extensionBlock[0] = 0;

  if (version > '1') {
    uint32_t size;
    if (!in.TakeU32(size)) return TABLE_FILE_BAD_FORMAT;
    extensionSize = static_cast<int32_t>(size);
    headerEnd = static_cast<uint32_t>(position_);
    if (extensionSize != 0) {
      // The flags word and the fields the flags name must lie inside the extension.
      if (extensionSize < 4 || !(p = in.Take(size))) return TABLE_FILE_BAD_FORMAT;
      MemorySource extension(p, size);
      uint32_t value;
      extension.TakeU32(extensionFlags);
      if (extensionFlags & DTB_EXT_LAST_ROW_ID) {
        if (!extension.TakeU32(value)) return TABLE_FILE_BAD_FORMAT;
        table->lastRowId = value;
      }
      if (extensionFlags & DTB_EXT_BLOCK) {
        const uint8_t* block = extension.Take(16);
        if (!block) return TABLE_FILE_BAD_FORMAT;
        std::memcpy(extensionBlock, block, 16);
      }
      if (extensionFlags & DTB_EXT_HEADER_EXTRA) {
        if (!extension.TakeU32(value)) return TABLE_FILE_BAD_FORMAT;
        table->headerExtra = static_cast<int32_t>(value);
      }
    }
  }

  uint32_t columnCount;
  if (!in.TakeU32(columnCount)) return TABLE_FILE_BAD_FORMAT;
  // Every column record takes at least this many bytes, so a count the file
  // cannot hold is refused before anything is allocated for it.
  const uint64_t smallestRecord = version > '2' ? 13 : 8;
  if (columnCount > INT32_MAX || columnCount * smallestRecord > in.Left()) return TABLE_FILE_BAD_FORMAT;
  if (descriptor.SetColumnCount(columnCount, 0) != columnCount) return TABLE_FILE_FAILED;
  std::string name;
  for (uint32_t i = 0; i < columnCount; ++i) {
    uint32_t id, type;
    if (!in.TakeU32(id) || !in.TakeU32(type)) return TABLE_FILE_BAD_FORMAT;
    name.clear();
    if (version > '2') {
      uint32_t extension;
      if (!(p = in.Take(1))) return TABLE_FILE_BAD_FORMAT;
      size_t length = p[0];
      if (!(p = in.Take(length))) return TABLE_FILE_BAD_FORMAT;
      name.assign(reinterpret_cast<const char*>(p), length);
      if (!in.TakeU32(extension) || extension > INT32_MAX || !in.Skip(extension)) return TABLE_FILE_BAD_FORMAT;
    }
    descriptor.SetColumn(static_cast<int32_t>(id), type, 0, name.c_str());
  }
  rowsStart = static_cast<uint32_t>(position_);
  return TABLE_FILE_OK;
}

int32_t BinaryTableFile::WriteDescriptor() {
  if (!isOpen || !table || mode != OPEN_WRITE) return TABLE_FILE_FAILED;
  version = '3';
  revision = '4';
  // The header and the columns are composed in memory and written with one
  // call, as a row record is.
  record_.clear();
  composing_ = true;
  const int64_t start = position_;
  if (!WriteBytes(DTB_MAGIC, DTB_MAGIC_SIZE)) {
    composing_ = false;
    return TABLE_FILE_FAILED;
  }
  WriteU8(version);
  WriteU8(revision);
  WriteU32(headerValue);
  WriteU32(static_cast<uint32_t>(table->GetRowCount()));
  extensionSize = 0;
  if (extensionFlags) {
    extensionSize = 4 + ((extensionFlags & DTB_EXT_LAST_ROW_ID) ? 4 : 0) +
                    ((extensionFlags & DTB_EXT_BLOCK) ? 16 : 0) + ((extensionFlags & DTB_EXT_HEADER_EXTRA) ? 4 : 0);
  }
  WriteU32(static_cast<uint32_t>(extensionSize));
  headerEnd = static_cast<uint32_t>(start + static_cast<int64_t>(record_.size()));
  if (extensionSize > 0) {
    WriteU32(extensionFlags);
    if (extensionFlags & DTB_EXT_LAST_ROW_ID) WriteU32(table->lastRowId);
    if (extensionFlags & DTB_EXT_BLOCK) WriteBytes(extensionBlock, 16);
    if (extensionFlags & DTB_EXT_HEADER_EXTRA) WriteU32(static_cast<uint32_t>(table->headerExtra));
  }
  WriteU32(descriptor.GetColumnCount());
  for (const ColumnDef& column : descriptor.Columns()) {
    size_t length = std::min<size_t>(column.name.size(), 255);
    WriteU32(static_cast<uint32_t>(column.id));
    WriteU32(column.type);
    WriteU8(static_cast<uint8_t>(length));
    WriteBytes(column.name.data(), length);
    WriteU32(0);
  }
  composing_ = false;
  if (!writeFailed_) WriteBytes(record_.data(), record_.size());
  rowsStart = static_cast<uint32_t>(position_);
  headerWritten_ = !writeFailed_;
  return writeFailed_ ? TABLE_FILE_FAILED : TABLE_FILE_OK;
}

// ---- Rows --------------------------------------------------------------------------

BinaryTableFile::CellRoute BinaryTableFile::RouteOf(const ColumnDef& column, const ColumnDescriptor& own) {
  CellRoute route;
  route.id = IsDynamicColumnId(column.id) ? own.GetIdByName(column.name.c_str()) : column.id;
  route.fileKind = column.type & COL_KIND_MASK_FILE;
  route.index = own.GetColumnIndex(route.id, true);
  route.tableKind = route.index < 0 ? 0 : own.GetColumnType(static_cast<uint32_t>(route.index));
  route.fits = route.index >= 0 && KindsFit(route.fileKind, route.tableKind);
  return route;
}

void BinaryTableFile::RouteColumns() {
  routes_.clear();
  recordOverhead_ = 0;
  for (const ColumnDef& column : descriptor.Columns()) {
    const CellRoute route = RouteOf(column, table->descriptor);
    routes_.push_back(route);
    if (column.type & COLF_NOT_STORED) continue;
    // The bytes of a cell record that no value in the row takes: the cell's
    // end byte and its length or number; a text of a COL_TEXT cell takes its
    // bytes and a terminator, a number of 64 bits or a block its bytes.
    switch (route.fileKind) {
      case COL_INT: recordOverhead_ += 5; break;
      case COL_INT64: recordOverhead_ += route.fits ? 1 : 9; break;
      case COL_TEXT:
      case COL_STRING: recordOverhead_ += route.fits && route.tableKind == COL_TEXT ? 4 : 5; break;
      case COL_BINARY: recordOverhead_ += route.fits ? 1 : 5; break;
      default: recordOverhead_ += 1; break;
    }
  }
}

int32_t BinaryTableFile::ReadRows() {
  if (!isOpen || !table || mode != OPEN_READ) return TABLE_FILE_FAILED;
  table->ClearRows();
  table->fileRowsRead = 0;
  table->fileDeletedRecords = 0;
  table->fileReadStopped = false;
  RouteColumns();
  readingRows_ = true;
  while (position_ < fileSize_) {
    int32_t position = table->AddRow(0);
    if (position < 0) {
      table->fileReadStopped = true;  // rows are left unread
      break;
    }
    table->rows[static_cast<size_t>(position)]->filePosition = static_cast<uint32_t>(position_);
    if (ReadRow(position) != TABLE_FILE_OK) {
      table->DeleteRow(position);
      break;
    }
  }
  readingRows_ = false;
  if (readFailed_) table->fileReadStopped = true;
  return readFailed_ ? TABLE_FILE_FAILED : TABLE_FILE_OK;
}

int32_t BinaryTableFile::ReadRow(int32_t row) {
  if (!isOpen || !table || mode != OPEN_READ || position_ >= fileSize_) return TABLE_FILE_FAILED;
  int32_t position = table->GetRowIndex(row);
  if (position < 0 || position >= table->GetRowCount()) return TABLE_FILE_FAILED;
  LoadingScope loading(*table);
  switch (ReadRecord(position)) {
    case RecordRead::Row:
      return TABLE_FILE_OK;
    case RecordRead::Refused:
      table->fileReadStopped = true;
      return TABLE_FILE_FAILED;
    case RecordRead::End:
    default:
      return TABLE_FILE_FAILED;
  }
}

BinaryTableFile::RecordRead BinaryTableFile::ReadRecord(int32_t position) {
  DataRow& target = *table->rows[static_cast<size_t>(position)];
  for (;;) {
    target.filePosition = static_cast<uint32_t>(position_);
    StreamSource in(*this);
    if (!in.Take(1)) return RecordRead::End;  // DTB_ROW_START, not checked
    const uint32_t before = table->lastRowId;
    target.id = static_cast<int32_t>(++table->lastRowId);
    if (version <= '1') return TakenWhole(ReadCells(in, position));

    // The whole record, checked against its trailing length copy, then
    // decoded from memory without ever passing its end.
    uint32_t length, flags;
    if (!in.TakeU32(length) || length > INT32_MAX) return RecordRead::Refused;
    const uint8_t* record = in.Take(uint64_t{length} + 4);
    if (!record || Le32(record + length) != length) return RecordRead::Refused;
    MemorySource body(record, length);
    if (!body.TakeU32(flags)) return RecordRead::Refused;
    if (flags == DTB_ROW_DELETED) {
      table->lastRowId = before;
      ++table->fileDeletedRecords;
      if (position_ >= fileSize_) return RecordRead::End;
      continue;
    }
    target.flags = flags;
    uint32_t extensionSize;
    if (!body.TakeU32(extensionSize)) return RecordRead::Refused;
    if (extensionSize > 0) {
      const uint8_t* p = body.Take(extensionSize);
      if (!p) return RecordRead::Refused;
      MemorySource extension(p, extensionSize);
      uint32_t extensionFlags, storedId;
      if (!extension.TakeU32(extensionFlags)) return RecordRead::Refused;
      if (extensionFlags & DTB_ROW_EXT_ROW_ID) {
        if (!extension.TakeU32(storedId)) return RecordRead::Refused;
        target.id = static_cast<int32_t>(storedId);
        table->lastRowId = std::max(storedId, before);
      }
    }
    // A row just made holds the column defaults alone: made again with room
    // for what the record holds, its values share one block (one allocation
    // per row instead of one per cell).
    const uint64_t room = body.Left() > recordOverhead_ ? body.Left() - recordOverhead_ : 0;
    if (readingRows_) target.ResetValues(static_cast<uint32_t>(room));
    return TakenWhole(ReadCells(body, position));
  }
}

BinaryTableFile::RecordRead BinaryTableFile::TakenWhole(int32_t cellsResult) {
  if (cellsResult != TABLE_FILE_OK) return RecordRead::Refused;
  ++table->fileRowsRead;
  return RecordRead::Row;
}

int32_t BinaryTableFile::ReadCells(ByteSource& in, int32_t position) {
  if (!readingRows_) RouteColumns();
  DataRow& target = *table->rows[static_cast<size_t>(position)];
  platform::LockGuard guard(table->lock);
  table->modified = true;
  // Stores a value of kind into the cell the route names, as the table's
  // setters do (a row without that cell takes nothing).
  auto store = [this, &target](const CellRoute& route, uint32_t kind, intptr_t value) {
    if (route.index < target.ValueCount()) table->StoreInCell(target, static_cast<uint32_t>(route.index), kind, value);
  };
  const std::vector<ColumnDef>& columns = descriptor.Columns();
  for (size_t c = 0; c < columns.size(); ++c) {
    const ColumnDef& column = columns[c];
    if (column.type & COLF_NOT_STORED) continue;
    const CellRoute& route = routes_[c];
    const bool fits = route.fits;
    const uint8_t* p;
    switch (route.fileKind) {
      case COL_INT:
        if (!(p = in.Take(4))) return TABLE_FILE_FAILED;
        if (fits) store(route, COL_INT, static_cast<int32_t>(Le32(p)));
        break;
      case COL_INT64: {
        if (!(p = in.Take(8))) return TABLE_FILE_FAILED;
        const int64_t value = static_cast<int64_t>(Le64(p));
        if (fits) store(route, COL_INT64, reinterpret_cast<intptr_t>(&value));
        break;
      }
      case COL_TEXT:
      case COL_STRING: {
        uint32_t length;
        if (!in.TakeU32(length) || length > INT32_MAX || !(p = in.Take(length))) return TABLE_FILE_FAILED;
        if (!fits) break;
        text_.assign(p, p + length);
        text_.push_back(0);
        if (column.type & COLF_SCRAMBLED) Unscramble(text_.data(), length);
        const char* text = reinterpret_cast<const char*>(text_.data());
        if (route.tableKind == COL_TEXT) {
          store(route, COL_TEXT, reinterpret_cast<intptr_t>(text));
        } else {
          const std::string value(text);
          store(route, COL_STRING, reinterpret_cast<intptr_t>(&value));
        }
        break;
      }
      case COL_BINARY: {
        uint32_t size;
        if (!in.TakeU32(size) || size > INT32_MAX || !(p = in.Take(size))) return TABLE_FILE_FAILED;
        BinaryValue value;
        value.size = size;
        value.data = p;
        if (fits) store(route, COL_BINARY, reinterpret_cast<intptr_t>(&value));
        break;
      }
      default:
        break;
    }
    if (!in.Take(1)) return TABLE_FILE_FAILED;  // DTB_CELL_END, not checked
  }
  return TABLE_FILE_OK;
}

int32_t BinaryTableFile::WriteRow(int32_t row) {
  if (!isOpen || !table || mode != OPEN_WRITE) return TABLE_FILE_FAILED;
  int32_t position = table->GetRowIndex(row);
  if (position < 0 || position >= table->GetRowCount()) return TABLE_FILE_FAILED;
  const DataRow& source = *table->rows[static_cast<size_t>(position)];
  ++rowCount;
  // The record is composed in memory and written with one call: its length
  // is patched in the buffer instead of by seeking back in the file.
  record_.clear();
  composing_ = true;
  WriteU8(DTB_ROW_START);
  if (version > '1') {
    WriteU32(0);  // the length, patched below
    WriteU32(source.flags);
    WriteU32(DTB_ROW_EXT_SIZE);
    WriteU32(DTB_ROW_EXT_ROW_ID);
    WriteU32(static_cast<uint32_t>(source.id));
  }
  WriteCells(position);
  if (version > '1' && !writeFailed_) {
    // L counts what follows the start byte and the length field itself.
    uint32_t length = static_cast<uint32_t>(record_.size() - 5);
    WriteU32(length);
    PutLe32(record_.data() + 1, length);
  }
  composing_ = false;
  WriteBytes(record_.data(), record_.size());
  return writeFailed_ ? TABLE_FILE_FAILED : TABLE_FILE_OK;
}

void BinaryTableFile::WriteCells(int32_t position) {
  const ColumnDescriptor& own = table->descriptor;
  const DataRow& source = *table->rows[static_cast<size_t>(position)];
  platform::LockGuard guard(table->lock);
  for (const ColumnDef& column : descriptor.Columns()) {
    if (column.type & COLF_NOT_STORED) continue;
    const CellRoute route = RouteOf(column, own);
    // The cell itself (at COLID_ROW_ID the table would answer the row id),
    // read by the kind it was stored with: a cell of another kind than the
    // file's reads as empty.
    const CellView cell = route.fits ? source.View(route.id) : CellView();
    switch (route.fileKind) {
      case COL_INT:
        WriteU32(static_cast<uint32_t>(cell.number));
        break;
      case COL_INT64: {
        const uint64_t number = static_cast<uint64_t>(cell.wide);
        WriteU32(static_cast<uint32_t>(number));
        WriteU32(static_cast<uint32_t>(number >> 32));
        break;
      }
      case COL_TEXT:
      case COL_STRING: {
        const char* text = cell.text;
        const size_t length = cell.length;
        WriteU32(static_cast<uint32_t>(length));
        if (column.type & COLF_SCRAMBLED) {
          // Scrambled on a copy: the table's text stays plain.
          text_.assign(text, text + length);
          Scramble(text_.data(), length);
          WriteBytes(text_.data(), length);
        } else {
          WriteBytes(text, length);
        }
        break;
      }
      case COL_BINARY:
        WriteU32(cell.binary.size);
        WriteBytes(cell.binary.data, cell.binary.size);
        break;
      default:
        break;
    }
    WriteU8(DTB_CELL_END);
  }
}

}  // namespace wendax
