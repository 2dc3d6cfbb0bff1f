// wendax show FILE.dtb: a table file's header, columns and rows.
#include <cstdio>
#include <string>

#include "commands.h"
#include "text/cp1250.h"
#include "platform/platform.h"
#include "profile_files.h"
#include "table_snapshot.h"
#include "tables/binary_table_file.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "wendax_cli.h"

namespace wendax {

const std::vector<OptionRule> kShowOptions = {
    {"--scramble-key", true}, {"--verbose", false}, {"--help", false}};

namespace {

// Binary cells show at most this many bytes.
constexpr size_t kBinaryShown = 32;

// Upper-case digits without padding: 26 gives 0x1A. The longest result, 0x and eight digits, fits
// the buffer with its terminator.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// Only the kind bits are compared, so flag bits in the type word do not matter. An unknown kind is
// shown by its number instead of failing, which keeps the listing usable for such a column.
std::string KindName(uint32_t type) {
  switch (type & COL_KIND_MASK) {
    case COL_INT: return "int";
    case COL_TEXT: return "text";
    case COL_STRING: return "string";
    case COL_INT64: return "int64";
    case COL_BINARY: return "binary";
    default: return "kind " + std::to_string(type & COL_KIND_MASK);
  }
}

// The flag bits of a type word by name, then any other bits above the kind.
// COLF_LOADED is left out: reading a file adds it to every column.
std::string FlagNames(uint32_t type, int32_t id) {
  struct Flag {
    uint32_t bit;
    const char* name;
  };
  static const Flag kFlags[] = {{COLF_NOT_STORED, "not-stored"},
                                {COLF_ENCODED, "encoded"},
                                {COLF_SCRAMBLED, "scrambled"}};
  std::string names;
  auto add = [&names](const std::string& name) {
    if (!names.empty()) names += ' ';
    names += name;
  };
  // Holds the bits not yet accounted for; the loop clears each one it names, so what remains is
  // printed once as a single hex number after "other".
  uint32_t rest = type & ~COL_KIND_MASK & ~COLF_LOADED;
  for (const Flag& flag : kFlags) {
    if ((type & flag.bit) == 0) continue;
    add(flag.name);
    rest &= ~flag.bit;
  }
  if (rest != 0) add("other " + Hex(rest));
  // Depends on the column's id, not on its type word, so it can appear even when no flag bit is
  // set.
  if (IsDynamicColumnId(id)) add("dynamic-id");
  return names;
}

// The count is the full size even when the bytes are cut: 40 bytes print as "40 bytes:", 32 hex
// pairs and " ...", while the two bytes 0A FF print as "2 bytes: 0A FF".
std::string BinaryText(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text = std::to_string(bytes.size()) + " bytes";
  if (bytes.empty()) return text;
  text += ":";
  for (size_t i = 0; i < bytes.size() && i < kBinaryShown; ++i) {
    // Plain char may be signed, and a byte from 80 up would then give a negative index into kHex.
    // As unsigned, A7 splits into 10 and 7.
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    text += ' ';
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  if (bytes.size() > kBinaryShown) text += " ...";
  return text;
}

std::string ExtensionText(const BinaryTableFile& file, const DataTable& table) {
  // The version is a character, so it is compared with the digit '2' and not with the number 2.
  if (file.version < '2') return "none (version 1)";
  if (file.extensionSize == 0) return "none";
  std::string text = std::to_string(file.extensionSize) + " bytes, flags " + Hex(file.extensionFlags);
  if ((file.extensionFlags & DTB_EXT_LAST_ROW_ID) != 0) text += ", last row id";
  if ((file.extensionFlags & DTB_EXT_BLOCK) != 0) text += ", 16-byte block";
  if ((file.extensionFlags & DTB_EXT_HEADER_EXTRA) != 0) {
    text += ", header extra " + std::to_string(table.headerExtra);
  }
  return text;
}

}  // namespace

// The whole file is loaded before anything is printed, so a file that cannot be read ends in
// ToolFailure with no partial listing on the output.
int RunShowCommand(CommandContext& context) {
  RequireOperands(context.line, 1, "show", "one table file");
  const std::string path = context.line.operands[0];
  if (!IsRegularFile(path)) throw ToolFailure{kExitFailure, "cannot read " + path + ": no such file"};

  DataTable table;
  table.scrambleKey = context.scrambleKey.c_str();
  BinaryTableFile file;
  file.SetTable(&table);
  const int32_t result = file.LoadMerged(path.c_str());
  // Closed before the result is looked at, so both failure paths below leave the file closed too.
  file.Close();
  if (result == TABLE_FILE_BAD_FORMAT) throw ToolFailure{kExitFailure, path + " is not a table file"};
  if (result != TABLE_FILE_OK) throw ToolFailure{kExitFailure, "cannot read " + path};

  const std::string scrambled = ScrambledColumnNames(table);
  WarnMissingKey(context, path, scrambled);
  const bool showScrambled = !context.scrambleKey.empty();

  std::ostream& out = context.console.Out();
  out << "file:         " << path << '\n';
  out << "version:      " << static_cast<char>(file.version);
  if (file.version >= '2') {
    out << " (revision ";
    // Only visible ASCII, 0x21 to 0x7E, is printed as a character: 0x41 shows as 'A', but 0x05 as
    // 0x5. Space and control codes go out in hex so they cannot be missed or upset a terminal.
    if (file.revision > 0x20 && file.revision < 0x7F) {
      out << '\'' << static_cast<char>(file.revision) << '\'';
    } else {
      out << Hex(file.revision);
    }
    out << ")";
  }
  out << '\n';
  // The rows actually read stand beside the count the header claims, so a difference between them
  // is visible.
  out << "rows:         " << table.GetRowCount() << " read, " << table.fileRowCount
      << " in the header\n";
  out << "last row id:  " << table.lastRowId << '\n';
  out << "extension:    " << ExtensionText(file, table) << '\n';
  out << "header value: " << file.headerValue << '\n';

  out << "columns:      " << file.descriptor.GetColumnCount() << '\n';
  for (const ColumnDef& column : file.descriptor.columns) {
    char line[64];
    // Only the fields of bounded length go through the fixed buffer; the name can be of any length
    // and is streamed after it. COLF_LOADED is masked out here as in FlagNames, so the hex word
    // and the flag names agree.
    std::snprintf(line, sizeof line, "  %10d  %-7s %-10s ", column.id, KindName(column.type).c_str(),
                  Hex(column.type & ~COLF_LOADED).c_str());
    out << line << QuotedText(column.name);
    const std::string flags = FlagNames(column.type, column.id);
    if (!flags.empty()) out << "  " << flags;
    out << '\n';
  }

  const int32_t count = table.GetRowCount();
  for (int32_t position = 0; position < count; ++position) {
    const DataRow& row = *table.rows[static_cast<size_t>(position)];
    // Positions count from 0 but are shown from 1. The cast shows the row id as unsigned, so -1
    // would read 4294967295.
    out << "row " << (position + 1) << " of " << count << ": id " << row.id << " ("
        << static_cast<uint32_t>(table.GetRowId(position)) << ")";
    if (row.flags != 0) out << ", flags " << Hex(row.flags);
    out << '\n';
    for (const ColumnDef& column : table.descriptor.columns) {
      if ((column.type & COLF_NOT_STORED) != 0) continue;
      // A nameless column is labelled by its id, such as #12.
      const std::string name = column.name.empty() ? "#" + std::to_string(column.id) : Cp1250ToUtf8(column.name);
      const std::string bytes = CellBytes(table, position, column);
      out << "    " << name << " = ";
      const uint32_t kind = column.type & COL_KIND_MASK;
      // Tested before the kind, so without a key the bytes of a scrambled cell reach none of the
      // branches that print them. An empty cell has nothing to hide and is shown by its kind.
      if ((column.type & COLF_SCRAMBLED) != 0 && !showScrambled && !bytes.empty()) {
        out << "(scrambled)";
      } else if (kind == COL_TEXT || kind == COL_STRING) {
        out << QuotedText(bytes);
      } else if (kind == COL_BINARY) {
        out << BinaryText(bytes);
      } else {
        // Integer cells, and those of a kind KindName does not know, are written just as CellBytes
        // gives them.
        out << bytes;
      }
      out << '\n';
    }
  }
  return kExitSuccess;
}

}  // namespace wendax
