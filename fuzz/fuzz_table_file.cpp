// Loads arbitrary bytes as a binary table file, reads every value as the
// exchange writer does, and saves the table again. The reader must refuse
// damaged files without reading out of bounds or allocating beyond the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "tables/binary_table_file.h"
#include "tables/data_table.h"

using namespace wendax;

namespace {

// A file of this process in memory-backed storage when there is one (files
// are rewritten for every input), else in the temporary directory.
std::string ScratchPath(const char* suffix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp && *tmp ? tmp : "/tmp");
  return dir + "/fuzz_table_file_" + std::to_string(static_cast<long>(getpid())) + suffix;
}

const std::string& InputPath() {
  static const std::string path = ScratchPath(".dtb");
  return path;
}

const std::string& OutputPath() {
  static const std::string path = ScratchPath("_out.dtb");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(InputPath().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  DataTable table;
  table.scrambleKey = "K3y-0f-16-bytes!";
  {
    BinaryTableFile file;
    file.SetTable(&table);
    file.LoadMerged(InputPath().c_str());
    file.Close();
  }
  char buffer[60];
  for (int32_t row = 0; row < table.GetRowCount(); ++row) {
    for (const ColumnDef& column : table.descriptor.columns) {
      ValueRecord record{};
      record.type = 1;
      record.text = buffer;
      record.size = 0;
      table.GetTypedValue(row, column.id, record);
      table.GetBinary(row, column.id);
    }
  }
  BinaryTableFile writer;
  writer.SetTable(&table);
  writer.useTempFile = false;  // no flush to disk for every input
  writer.Save(OutputPath().c_str());
  std::remove(InputPath().c_str());
  std::remove(OutputPath().c_str());
  return 0;
}
