// The table file interface: binds a DataTable to a file and moves the table
// between memory and the file.
//
// The whole-file operations (Load, LoadMerged, Save) are built here from
// primitives (Open, Close, descriptor and row reading and writing) that a
// file class for one format supplies. The base class has no file
// behind it: its primitives touch nothing and answer TABLE_FILE_FAILED
// (Close answers 0: nothing is open), so that no whole-file operation of a
// class without a format reports a file read or written. Failures answer
// codes; the one exception is std::bad_alloc when memory runs out, which
// passes on to the command that runs: a load leaves the rows read so far
// (each whole), a save leaves the old file as it was.
#pragma once

#include <cstdint>
#include <string>

#include "tables/column_descriptor.h"

namespace wendax {

class DataTable;

// Open modes; mode 0 counts as OPEN_READ. A file is never written in place:
// a write makes a new file that replaces the old one whole.
constexpr uint32_t OPEN_READ = 1;    // read the file
constexpr uint32_t OPEN_WRITE = 2;   // write the file anew, from its start

// Result codes of the operations.
constexpr int32_t TABLE_FILE_OK = 0;
constexpr int32_t TABLE_FILE_FAILED = 1;       // not open, cannot open, read/write failed
constexpr int32_t TABLE_FILE_BAD_FORMAT = 2;   // not a table file of a supported version

class TableFile {
 public:
  // An unbound, closed file object; `descriptor` has markLoaded on.
  TableFile();
  virtual ~TableFile();
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  // The whole-file operations. path may be null: the path kept from before is
  // used; otherwise it is kept in `path` first. Each answers the result code
  // of the first primitive that fails, or 0. SetTable must come first.

  // Loads the file's rows into the table, leaving the table's columns as they
  // are. The table's rows are cleared first, also when the file cannot be read.
  virtual int32_t Load(const char* path);
  // As Load, but the table first gains the file's columns it lacks (each with
  // the file's type); columns it has keep their own definition.
  virtual int32_t LoadMerged(const char* path);
  // Writes the table's columns and every row without ROWF_NOT_SAVED. The
  // target is replaced only by a completely written file: answers 1 (and the
  // old file stays) when any write or the replacement fails.
  virtual int32_t Save(const char* path);
  // Load/LoadMerged (merge) and Save on the file that is open now (opened
  // for reading, or for writing), from the step after the opening on: the
  // same reading and writing, then Close. For a file that a format's class
  // opened otherwise than by path (BinaryTableFile::OpenStream).
  int32_t LoadOpenFile(bool merge);
  int32_t SaveOpenFile();

  // The primitives, which a file class for one format supplies (here: no
  // file, TABLE_FILE_FAILED). On an early return of a whole-file operation
  // after a successful Open the file stays open; Close, the next Open or the
  // destruction of the object closes it.
  virtual int32_t Open(const char* path, uint32_t mode);
  virtual int32_t Close();
  virtual int32_t ReadRows();
  virtual int32_t WriteRow(int32_t row);
  virtual int32_t WriteDescriptor();
  virtual int32_t ReadDescriptor();
  virtual int32_t ReadRow(int32_t row);

  // Binds the file to table (not owned): `table` and the owner of
  // `descriptor` become table, so reading the file's columns reports errors
  // into the table and ends its positional mode where an id differs from its
  // position.
  void SetTable(DataTable* table);

  // The bound table (not owned), or null before SetTable.
  DataTable* Table() const { return table; }
  // True while a file is open.
  bool IsOpen() const { return isOpen != 0; }
  // The columns as they stand in the file (markLoaded on; owner: the bound
  // table). Read by whoever shows a file as it is.
  const ColumnDescriptor& Descriptor() const { return descriptor; }
  // The path the whole-file operations keep; a file class's Open sets it to
  // the path it opened.
  const std::string& Path() const { return path; }

 protected:
  DataTable* table = nullptr;
  int32_t isOpen = 0;
  ColumnDescriptor descriptor;  // the columns as they stand in the file
  std::string path;

 private:
  int32_t LoadInto(const char* path, bool merge);
};

}  // namespace wendax
