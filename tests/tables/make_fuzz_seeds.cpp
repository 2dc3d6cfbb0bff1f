// Writes the seed corpus of fuzz/fuzz_table_file.cpp from the builder's
// fixtures: make_fuzz_seeds <directory>.
#include <cstdio>
#include <string>

#include "tables/dtb_builder.h"

using namespace wendax;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  using namespace dtb;
  const std::string key = "K3y-0f-16-bytes!";
  // The version picks the layout: column names are written only for '3', row flags and ids only
  // from '2' on. Cells are matched by position, so the Empty() in the last row holds the place of
  // "hidden" and lets "d" reach "dynamic".
  auto allKinds = [&](char version) {
    Builder b(version);
    b.ScrambleKey(key)
        .Column(0, KIND_INT, "uin")
        .Column(1, KIND_TEXT | FLAG_SCRAMBLED, "nick")
        .Column(2, KIND_INT64, "big")
        .Column(3, KIND_BINARY, "blob")
        .Column(4, KIND_STRING, "str")
        .Column(5, KIND_TEXT | FLAG_NOT_STORED, "hidden")
        .Column(0x800012, KIND_TEXT, "dynamic")
        .Row({Int(1001), Text("Ala"), Int64(-5000000000LL), Binary(std::string("\0\1\2", 3)), Text("s")},
             RowId(3))
        .DeletedRow({Int(2)})
        .Row({Int(-7), Text("Ola ma kota"), Int64(1), Binary(""), Text(""), Empty(), Text("d")});
    return b;
  };
  // Using &= on separate statements tries the later files even after one fails.
  bool ok = true;
  ok &= allKinds('1').WriteTo(dir + "/version1.dtb");
  ok &= allKinds('2').WriteTo(dir + "/version2.dtb");
  ok &= allKinds('3').Extension(EXT_LAST_ROW_ID, 10).WriteTo(dir + "/version3.dtb");
  // The extension is 30 bytes: 4 of flags, 4 + 16 + 4 of fields, then "xy".
  ok &= allKinds('3')
            .Extension(EXT_LAST_ROW_ID | EXT_BLOCK | EXT_HEADER_EXTRA, 10, "0123456789abcdef", 77, "xy")
            .WriteTo(dir + "/extension.dtb");
  // A name's length is one byte, so 255 is the longest possible; the 300-byte text needs its
  // four-byte length.
  ok &= Builder('3').Column(1, KIND_TEXT, std::string(255, 'n'), "colext").Row({Text(std::string(300, 't'))})
            .WriteTo(dir + "/long_name.dtb");
  // Only the trailing length is wrong, and the row follows the intact ones.
  RowOptions damaged;
  damaged.trailer = 1;
  ok &= allKinds('3').Row({Int(5)}, damaged).WriteTo(dir + "/bad_trailer.dtb");
  return ok ? 0 : 1;
}
