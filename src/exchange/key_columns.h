// The contacts table's key columns: the host's columns by which an import
// tells which existing contact a document's contact is. The export marks them
// in the descriptor of every contacts document; the import matches by the
// levels that the document gives its columns.
#pragma once

#include <cstdint>

namespace wendax {

// The host's contacts columns that serve as keys.
constexpr int32_t COLID_CONTACT_NET = 0;      // the network number
constexpr int32_t COLID_CONTACT_UID = 1;      // the user id on that network
constexpr int32_t COLID_CONTACT_DISPLAY = 8;  // the display name

// Key levels run from 1, the strongest, to KEY_LEVEL_WEAKEST; a weaker level
// decides only where a stronger one cannot. A column whose key is any other
// value (0 included) is no key column.
constexpr int KEY_LEVEL_WEAKEST = 3;

// How a contacts document marks one key column: its key level and its desc
// mark.
struct KeyColumn {
  int32_t id;
  int8_t level;
  uint8_t desc;
};

// The marks of every contacts document: the network and the user id together
// are the level-1 key, the display name the level-2 key.
inline constexpr KeyColumn kContactKeyColumns[] = {
    {COLID_CONTACT_NET, 1, 1},
    {COLID_CONTACT_UID, 1, 0},
    {COLID_CONTACT_DISPLAY, 2, 1},
};

}  // namespace wendax
