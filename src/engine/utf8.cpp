#include "engine/utf8.h"

namespace eng::utf8 {

namespace {
// Invalid bytes are 0x80 or above, so they map to U+DC80..U+DCFF; 0xFF becomes U+DCFF. sequence()
// rejects encoded surrogates, so valid input never yields these values.
constexpr char32_t kRawByte = 0xDC00;

// Length of the valid sequence at s[i], or 0 when the byte there does not start one.
std::size_t sequence(std::string_view s, std::size_t i, char32_t& cp) {
    // Read as unsigned, because a plain char may be negative and would break the comparisons and
    // shifts.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    std::size_t n;
    // The smallest value that needs this many bytes. C0 80 decodes to 0, below the 0x80 required
    // of two bytes, and is refused as overlong.
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and this check keeps the loop below
    // from reading past it.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts with 3, and (3 << 6) | 0x29 gives
        // U+00E9.
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}
}  // namespace

std::u32string decode(std::string_view s) {
    std::u32string out;
    // Enough for the worst case, one code point per byte.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp;
        std::size_t n = sequence(s, i, cp);
        if (n == 0) {
            out.push_back(kRawByte + static_cast<unsigned char>(s[i]));
            ++i;
        } else {
            out.push_back(cp);
            i += n;
        }
    }
    return out;
}

std::string encode(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : s) {
        // Must come before the range tests, or U+DCFF would be written as three bytes instead of
        // the single byte 0xFF.
        if (cp >= kRawByte + 0x80 && cp <= kRawByte + 0xFF) {
            out.push_back(static_cast<char>(cp - kRawByte));
        } else if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // U+20AC splits into 2, 2 and 0x2C, giving E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::size_t length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) {
        char32_t cp;
        std::size_t k = sequence(s, i, cp);
        i += k == 0 ? 1 : k;
    }
    return n;
}

std::string prefix(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t c = 0; c < n && i < s.size(); ++c) {
        char32_t cp;
        std::size_t k = sequence(s, i, cp);
        i += k == 0 ? 1 : k;
    }
    // Copies the original bytes up to the boundary found, so invalid ones survive unchanged.
    return std::string(s.substr(0, i));
}

}  // namespace eng::utf8
