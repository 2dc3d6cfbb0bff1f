#include "output/json_output.h"

#include <cerrno>
#include <cstdlib>

#include "output/cell_format.h"
#include "tables/column_descriptor.h"
#include "text/cp1250.h"

namespace wendax {

Json CellJson(uint32_t type, const std::string& bytes) {
  switch (type & COL_KIND_MASK) {
    case COL_INT:
    case COL_INT64: {
      if (bytes.empty()) return nullptr;
      char* end = nullptr;
      errno = 0;
      const long long value = std::strtoll(bytes.c_str(), &end, 10);
      if (errno != 0 || end == bytes.c_str() || *end != '\0') return Cp1250ToUtf8(bytes);
      return static_cast<int64_t>(value);
    }
    case COL_BINARY:
      return HexBytes(bytes);
    default:
      return Cp1250ToUtf8(bytes);
  }
}

void WriteJson(std::ostream& out, const Json& value) {
  // Every text comes from Cp1250ToUtf8 or the command line; a byte that is
  // not UTF-8 all the same becomes U+FFFD instead of ending the run.
  out << value.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace wendax
