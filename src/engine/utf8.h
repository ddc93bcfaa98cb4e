#pragma once
// UTF-8 text as characters: texts are stored as UTF-8 bytes, but typing them
// out, counting and cutting them must go by character, never through the
// middle of one. A byte that is not valid UTF-8 counts as one character and
// comes back unchanged (it is carried as U+DC00 + byte, as some decoders do),
// so decoding then encoding any string gives back the same bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace eng::utf8 {

std::u32string decode(std::string_view s);
std::string encode(std::u32string_view s);
// Number of characters in `s`.
std::size_t length(std::string_view s);
// The first `n` characters of `s` (all of it when it has fewer).
std::string prefix(std::string_view s, std::size_t n);

}  // namespace eng::utf8
