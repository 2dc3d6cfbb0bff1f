// The host's binary table file ("cfg.dtb", "cnt.dtb"): magic "DTBIN",
// versions '1' to '3', little-endian on disk.
//
// Reads all three versions, writes version 3. A damaged file never makes the
// reader read out of bounds or allocate more than the file can hold: a bad
// header or column list is refused (ReadDescriptor answers 2), a bad or cut
// row record ends the rows (ReadRow answers 1; ReadRows keeps the rows before
// it). A named file is never written in place: every save writes a temporary
// file, flushes it to disk and only then puts it in place of the target in
// one step, so the old file survives every failure.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "tables/table_file.h"

namespace wendax {

class ByteSource;

// The file starts with these 5 bytes, then the version character.
constexpr char DTB_MAGIC[] = "DTBIN";
constexpr size_t DTB_MAGIC_SIZE = 5;

// Header offsets: the row count (versions 2 and 3; version 1 has it at
// DTB_OFFSET_ROW_COUNT_V1), and the last row id, the first field of the
// header extension when its flags hold DTB_EXT_LAST_ROW_ID.
constexpr long DTB_OFFSET_ROW_COUNT = 11;
constexpr long DTB_OFFSET_ROW_COUNT_V1 = 6;
constexpr long DTB_OFFSET_LAST_ROW_ID = 23;

// Header extension flags (extensionFlags).
constexpr uint32_t DTB_EXT_LAST_ROW_ID = 1;   // the table's lastRowId
constexpr uint32_t DTB_EXT_BLOCK = 2;         // the 16-byte extensionBlock
constexpr uint32_t DTB_EXT_HEADER_EXTRA = 4;  // the table's headerExtra

// Row records: the byte that starts each, and the byte behind each cell.
constexpr uint8_t DTB_ROW_START = 0x0A;
constexpr uint8_t DTB_CELL_END = 0x09;

// Row flags of a deleted record.
constexpr uint32_t DTB_ROW_DELETED = 0xFFFFFFFF;

// Row extension flag: the extension holds the row's id. The writer always
// writes a row extension of DTB_ROW_EXT_SIZE bytes: these flags and the id.
constexpr uint32_t DTB_ROW_EXT_ROW_ID = 1;
constexpr uint32_t DTB_ROW_EXT_SIZE = 8;

// What to do when the completely written temporary file cannot replace the
// target, and who decides it: the one question of every save (see
// platform::StagedFile), asked with the target's full path.
using platform::SaveFailureAnswer;
using platform::SaveFailureDecision;

// True when the file at path can be read and starts with the table-file
// signature: a table of the host, which nothing but a table save may replace.
bool IsTableFile(const std::string& path);

// Whether the file at path starts with the table-file signature, or the
// system's reason (in error) why it could not be read to tell.
enum class TableSignature { Table, Other, Unknown };
TableSignature CheckTableSignature(const std::string& path, std::error_code& error);

class BinaryTableFile : public TableFile {
 public:
  BinaryTableFile();
  // Closes the file (see Close); a staged write still open then was left
  // unfinished, and its temporary file is removed instead of put in place.
  ~BinaryTableFile() override;

  // Opens the file for OPEN_READ (or mode 0) or OPEN_WRITE; answers 1 when it
  // cannot be opened, and for any other mode (nothing is opened then). A
  // write goes to a new temporary file beside the target
  // (platform::StagedFile): its full path followed by "_.tmp", or by "_."
  // and random letters and ".tmp" when that name is taken.
  // When the target is a symbolic link, the file it points to is the one
  // replaced (and the temporary file is made beside that one), so the link
  // stays a link. The temporary file has the permissions, owner and group of
  // the file it replaces from its creation on; when they cannot be given,
  // Open answers 1 and nothing is left behind.
  int32_t Open(const char* path, uint32_t mode) override;

  // Opens an already open stream in place of a named file, as Open does (mode
  // 0 = OPEN_READ): no path, no temporary file, nothing replaced at Close.
  // The object owns the stream from now on and closes it at Close. Answers 1
  // for a null stream, and for a mode Open refuses (the stream is closed
  // then). It lets a table be read from, or written to, a stream held in
  // memory.
  int32_t OpenStream(std::FILE* stream, uint32_t mode);

  // Updates the header and closes the file; 0 when nothing is open. A
  // temporary file is flushed to disk and then replaces the target in one
  // step. When the replacement fails, whenSaveFails decides: Abort (keep the
  // temporary file), Retry, Ignore (delete the temporary file when the target
  // already holds the same contents, else keep it). Answers 1 when a write
  // failed or no header was written (the target is not touched and the
  // temporary file is deleted) or the target was not replaced; 0 otherwise.
  int32_t Close() override;

  // Clears the table's rows and reads every record up to the end of the
  // file; a bad or cut record ends the reading. Answers 0 then: the rows
  // before a bad record stay, and the table tells what was lost (DataTable::
  // FileDamaged: its fileRowsRead, fileDeletedRecords and fileReadStopped
  // against the header's fileRowCount). Answers 1 when the system failed a
  // read (Error() names why): the rows are not all there, whatever the file
  // holds; and 1, the rows untouched, unless the file is open for reading.
  int32_t ReadRows() override;

  // Writes one row record (row argument as for DataTable) in the file's
  // version. Answers 1 when not open for writing, unbound, the row does not
  // exist or a write failed.
  int32_t WriteRow(int32_t row) override;

  // Writes a version-3 header and the columns of `descriptor` (names cut to
  // 255 bytes). Answers 1 when not open for writing, unbound or a write
  // failed.
  int32_t WriteDescriptor() override;

  // Reads the header into this object and the table, and the columns into
  // `descriptor`. 1 when not open for reading or unbound, or when the system
  // failed a read (Error() names why); 2 for a wrong magic, a version above
  // '3', or a header or column list that is damaged or cut off.
  int32_t ReadDescriptor() override;

  // Reads the next (not deleted) record into the existing row. 1 when not
  // open for reading, at the end of the file, for a missing row, and for a
  // damaged or cut record (which also sets the table's fileReadStopped).
  // Every record taken whole counts in the table's fileRowsRead, or
  // fileDeletedRecords. A cell whose kind in the file does not fit the
  // table's column is skipped.
  int32_t ReadRow(int32_t row) override;

  // The system's reason for the last failure of Open, of a write or of the
  // replacement in Close (full disk, read-only file system, missing
  // directory, ...); empty when there was none since Open.
  const std::error_code& Error() const { return error_; }
  // True when the system failed a read of the open file since Open (not
  // the file's own damage, nor a file that could not be opened).
  bool SystemReadFailed() const { return readFailed_; }

  // After a Close that put the new file in place: a step after it that
  // failed (the directory not flushed to the disk, a stale temporary file
  // not removed), else empty. The save is made either way.
  const platform::LaterFailure& Later() const { return later_; }

  // The header as the last ReadDescriptor read it or WriteDescriptor wrote
  // it: the version character, the revision byte, the value carried
  // unchanged from reading to writing, the size of the header extension and
  // its flags, and its 16-byte block (extension flag 2).
  uint8_t Version() const { return version; }
  uint8_t Revision() const { return revision; }
  uint32_t HeaderValue() const { return headerValue; }
  int32_t ExtensionSize() const { return extensionSize; }
  uint32_t ExtensionFlags() const { return extensionFlags; }
  const uint8_t* ExtensionBlock() const { return extensionBlock; }

  // Scrambles / unscrambles n bytes in place with the bound table's
  // scrambleKey (the empty key when unbound).
  void Scramble(uint8_t* bytes, size_t n) const;
  void Unscramble(uint8_t* bytes, size_t n) const;

  // Asked when the temporary file cannot replace the target; without one the
  // answer is Abort, so nothing written is ever lost unasked.
  SaveFailureDecision whenSaveFails;

 private:
  friend class StreamSource;
  // Tests write header extensions that no table of theirs carries.
  friend struct BinaryTableFileTestAccess;

  // Writes the row count (and, with extension flag 1, the table's lastRowId)
  // into the header of a file open for writing. 1 when closed.
  int32_t UpdateHeader();

  // Closes what is open and takes the mode as Open does; no file is open after.
  void Reset(uint32_t mode);
  // Makes stream the open file, positioned at its start.
  void Attach(std::FILE* stream);
  bool ReadExact(void* out, size_t n);
  bool SkipBytes(uint64_t n);
  bool WriteBytes(const void* data, size_t n);
  bool WriteU8(uint8_t value);
  bool WriteU32(uint32_t value);
  bool SeekTo(long offset, int origin);
  // How the reading of one record ended.
  enum class RecordRead { Row, End, Refused };
  RecordRead ReadRecord(int32_t position);
  RecordRead TakenWhole(int32_t cellsResult);
  int32_t ReadCells(ByteSource& source, int32_t position);
  // Where the cells of one file column go in the table (binary_table_file.cpp).
  struct CellRoute;
  static CellRoute RouteOf(const ColumnDef& column, const ColumnDescriptor& own);
  // The routes of the file's columns, in their order, into routes_.
  void RouteColumns();
  void WriteCells(int32_t position);
  bool PutTempInPlace();
  void DropReadAhead();
  // Writes what WriteBytes gathered; false (and the write failed) when the
  // system refused.
  bool DrainWrites();
  int32_t ReadHeader();
  // Marks a read as failed by the system, keeping the first reason.
  void ReadFailed();
  // Marks the write as failed, keeping the first reason.
  void WriteFailed();
  void WriteFailed(const std::error_code& reason);

  std::FILE* file = nullptr;
  uint32_t headerEnd = 0;       // just after the header's extension-size field
  uint32_t rowsStart = 0;       // the first row record
  int32_t rowCount = 0;         // read from the header, +1 per row written
  uint32_t mode = 0;            // OPEN_READ or OPEN_WRITE
  uint8_t version = '3';
  uint8_t revision = 0;
  uint32_t headerValue = 0;     // carried unchanged from reading to writing
  int32_t extensionSize = 0;
  uint32_t extensionFlags = DTB_EXT_LAST_ROW_ID;
  uint8_t extensionBlock[16] = {};  // carried unchanged (extension flag 2)
  bool tempInUse = false;       // the open file is a staged temporary file
  bool headerWritten_ = false;  // WriteDescriptor wrote a whole header since the file was opened
  std::string fullPath;         // absolute path of the target
  std::string tempPath;         // the temporary file, empty when none

  int64_t position_ = 0;    // the stream's position, kept without asking it
  int64_t fileSize_ = 0;    // size of the open file
  bool writeFailed_ = false;
  bool readFailed_ = false;
  static constexpr size_t kReadAheadSize = 1 << 16;
  std::vector<uint8_t> readAhead_;  // read from the stream, not yet taken (mode OPEN_READ)
  size_t readAt_ = 0;
  std::string pending_;             // written, not yet handed to the stream (mode OPEN_WRITE)
  platform::LaterFailure later_;
  std::error_code error_;        // reason of the first failure since Open
  std::string replacedPath_;     // the file the temporary file replaces
  platform::StagedFile staged_;  // the temporary file of a save
  bool composing_ = false;       // writes go to record_ instead of the stream
  std::vector<uint8_t> record_;  // one row record read from or written to the stream
  std::vector<uint8_t> text_;    // one text cell being decoded or scrambled
  std::vector<CellRoute> routes_;  // RouteColumns
  uint64_t recordOverhead_ = 0;    // the least bytes of a record's cells that hold no value (RouteColumns)
  // Set while ReadRows reads: routes_ hold for every record, and each record
  // goes into a row just made, whose values then share one block.
  bool readingRows_ = false;
};

}  // namespace wendax
