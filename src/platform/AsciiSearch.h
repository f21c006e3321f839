#pragma once

#include <cstddef>
#include <string_view>

namespace strandel {

// The first place at or after from where needle (not empty) occurs in bytes, ASCII letters in
// either case when caseless; npos when it does not. Sixteen places at a time are screened by the
// needle's first and last bytes.
size_t findAscii(std::string_view bytes, size_t from, std::string_view needle, bool caseless);

}  // namespace strandel
