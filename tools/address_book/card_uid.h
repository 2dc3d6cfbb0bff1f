// The UID of a contact's card: the same on every export, so that an address
// book keeps one card per contact and the import finds the contact again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wendax {

// "urn:uuid:" and a name-based (SHA-1) UUID made from the contact's
// messenger identity (net and uid as the table keeps them), or, for a
// contact without one (net or uid empty or "0"), from its row id and its
// display name.
std::string ContactCardUid(const std::string& net, const std::string& uid, int32_t rowId, const std::string& display);

// The same UID appended to out, made from the values as the table keeps them
// (Windows-1250), with nothing allocated on the way.
void AppendContactCardUid(std::string& out, std::string_view net, std::string_view uid, int32_t rowId,
                          std::string_view display);

// The card UID in text as ContactCardUid writes it (lower case); empty when
// text is no "urn:uuid:" UUID (any case, blanks around it allowed).
std::string CardUidOf(std::string_view text);

}  // namespace wendax
