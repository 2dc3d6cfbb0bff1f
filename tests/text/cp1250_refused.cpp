// Texts that must not compile: each WENDAX_REFUSED case declares one, and the
// build of that case has to fail in Cp1250. Without a case the file compiles,
// which shows that the failures come from the texts alone.
#include "text/cp1250.h"

namespace wendax {

inline constexpr auto kPolish = Cp1250("Zażółć gęślą jaźń");
inline constexpr Cp1250Field<8> kField = "żółw";

#if WENDAX_REFUSED == 1
inline constexpr auto kRefused = Cp1250("日本");  // outside the code page
#elif WENDAX_REFUSED == 2
inline constexpr auto kRefused = Cp1250("mañana");  // outside the code page
#elif WENDAX_REFUSED == 3
// "cut " and a lead byte whose sequence never comes: not UTF-8.
inline constexpr char kCut[] = {'c', 'u', 't', ' ', static_cast<char>(0xC5), '\0'};
inline constexpr auto kRefused = Cp1250(kCut);
#elif WENDAX_REFUSED == 4
inline constexpr Cp1250Field<8> kRefused = "żółwik";  // longer than the field
#elif WENDAX_REFUSED == 5
inline constexpr Cp1250Field<16> kRefused = "€ – ‰ ✓";  // outside the code page
#endif

}  // namespace wendax
