#include "scene/json_reader.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace eng {

namespace {


// Gives 0 to 15 for either letter case, or -1, which readUnicodeEscape tests for. 'b' gives 1 + 10
// = 11.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The lead byte's high bits tell the length and each following byte carries six bits. U+20AC takes
// the three-byte branch: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C, so E2 82 AC. Surrogates must not
// reach this point; readUnicodeEscape refuses or combines them first.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at p (lead byte >= 0x80), or 0.
std::size_t utf8Length(const unsigned char* p, const unsigned char* end) {
    unsigned char c = p[0];
    std::size_t n;
    std::uint32_t cp;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms, which is why the
    // overlong test further down needs no case for two bytes.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // Tested before the loop, so a sequence cut off by the end of the text is refused without
    // reading past it.
    if (static_cast<std::size_t>(end - p) < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 0;
    return n;
}

// Eight bytes at a time ("SWAR"): scene files are mostly indentation and
// plain strings, which these skip without looking at each byte.
std::uint64_t load8(const char* p) {
    // memcpy allows any alignment, which a cast pointer would not. The caller must have eight
    // bytes left.
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;
// A high bit in each byte of w that is zero: exact for the lowest such byte
// (a borrow from it may flag bytes above), which is the only one used.
constexpr std::uint64_t zeroBytes(std::uint64_t w) { return (w - kOnes) & ~w & kHighs; }
// A high bit in each byte of w that is not zero, exactly (no carry crosses bytes).
constexpr std::uint64_t nonZeroBytes(std::uint64_t w) {
    constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7Full;
    // Adding 0x7F to the low seven bits sets the high bit if any of them is set; the largest sum,
    // 0x7F + 0x7F = 0xFE, stays inside its byte. The `| w` catches bytes such as 0x80, whose low
    // bits are all zero.
    return (((w & lows) + lows) | w) & kHighs;
}
// Bytes that end a plain run of string text: '"', '\\', a control character or a non-ASCII byte.
constexpr std::uint64_t stringStops(std::uint64_t w) {
    // The XOR turns a matching byte into zero for zeroBytes to find. The third term finds bytes
    // below 0x20, since subtracting 0x20 from 0x1F wraps to 0xFF. Borrows can raise false flags
    // above a real one, so only the lowest flag may be used.
    return zeroBytes(w ^ (kOnes * '"')) | zeroBytes(w ^ (kOnes * '\\')) | ((w - kOnes * 0x20) & ~w & kHighs) | (w & kHighs);
}
static_assert(nonZeroBytes(0x0100000000008000ull) == 0x8000000000008000ull);
// The stop byte 0x01 is byte 2, so the flag expected is 0x800000. The mask drops the bytes above
// it, where a borrow may have left flags.
static_assert(stringStops(0x2121212121212121ull) == 0 && (stringStops(0x2121212121012121ull) & 0xFFFFFFull) == 0x800000ull);

// Index of the first flagged byte (little-endian order).
int firstFlag(std::uint64_t mask) { return __builtin_ctzll(mask) >> 3; }

// Member indexes hashed by their keys: the keys move when the vector grows,
// the indexes do not.
struct KeyHash {
    // Points at the vector object and not at its elements, so growth does no harm, but the vector
    // must stay in place while the set is in use.
    const FieldValue::Object* members;
    std::size_t operator()(std::size_t i) const { return std::hash<std::string_view>{}((*members)[i].first); }
};
// Compares key text and not the indexes, so inserting the index of a repeated key fails. That
// failure is what repeated() reports.
struct KeyEq {
    const FieldValue::Object* members;
    bool operator()(std::size_t a, std::size_t b) const { return (*members)[a].first == (*members)[b].first; }
};
using KeySet = std::unordered_set<std::size_t, KeyHash, KeyEq>;
// Up to this many members, a new key costs at most seven comparisons and no hash set is filled.
constexpr std::size_t kPairwiseKeys = 8;

// Whether the last member's key is one of the earlier ones.
bool repeated(const FieldValue::Object& members, KeySet& seen) {
    // Needs at least one member, as size() - 1 would wrap on an empty vector; readValueAt adds the
    // member before asking.
    std::size_t last = members.size() - 1;
    if (members.size() <= kPairwiseKeys) {
        for (std::size_t i = 0; i < last; ++i)
            if (members[i].first == members[last].first) return true;
        return false;
    }
    // At the ninth member the set is still empty, so indexes 0 to 7 go in first; earlier calls
    // have shown their keys to differ. After that each call adds just the newest index, so no
    // member may be left unchecked.
    if (seen.empty())
        for (std::size_t i = 0; i < last; ++i) seen.insert(i);
    return !seen.insert(last).second;
}

}  // namespace

// Keeps pointers into `text` without copying it, so the text must outlive the reader.
JsonReader::JsonReader(std::string_view text, int maxDepth)
    : p_(text.data()), end_(text.data() + text.size()), begin_(text.data()), maxDepth_(maxDepth) {
    // A byte order mark is not part of the document.
    if (text.size() >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
}

// Describes the byte at p_ for a message: printable ASCII in quotes, others as hex, so a newline
// becomes "byte 0x0a". Put p_ on the offending byte before calling it.
std::string JsonReader::near() const {
    if (p_ >= end_) return "the end of the text";
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    static const char* hex = "0123456789abcdef";
    return std::string("byte 0x") + hex[c >> 4] + hex[c & 15];
}

// Returns false so that callers can return the call itself. Only the first fault is stored; later
// reports made while callers unwind cannot replace its line or reason.
bool JsonReader::syntaxError(const std::string& reason) {
    if (!failed_) {
        failed_ = true;
        fault_ = Fault{line_, reason, true, ""};
    }
    return false;
}

// For limits the reader sets on otherwise well-formed text, such as depth or repeated keys. The
// fault is stored with `syntax` false, which lets readValueAt add the path to the value.
bool JsonReader::refuse(const std::string& reason) {
    if (!failed_) {
        failed_ = true;
        fault_ = Fault{line_, reason, false, ""};
    }
    return false;
}

bool JsonReader::ws() {
    // The quick way out: a byte above ' ' other than '/' cannot start space or a comment.
    if (p_ < end_ && static_cast<unsigned char>(*p_) > ' ' && *p_ != '/') return true;
    for (;;) {
        while (p_ < end_) {
            char c = *p_;
            if (c == ' ') {
                // Indentation: skip spaces eight at a time.
                while (end_ - p_ >= 8) {
                    // The XOR makes every space zero, so the first nonzero byte is the first
                    // non-space. Four spaces and then a quote give index 4, and p_ moves by four.
                    std::uint64_t other = nonZeroBytes(load8(p_) ^ (kOnes * ' '));
                    if (other) {
                        p_ += firstFlag(other);
                        break;
                    }
                    p_ += 8;
                }
                while (p_ < end_ && *p_ == ' ') ++p_;
            } else if (c == '\t' || c == '\r') {
                ++p_;
            } else if (c == '\n') {
                // Only '\n' counts as a line; '\r' is skipped uncounted, so "\r\n" adds one.
                ++line_;
                ++p_;
            } else {
                break;
            }
        }
        // A '/' that opens no comment is left for the caller to reject as an unexpected character.
        // False is returned only for an unclosed comment.
        if (p_ + 1 >= end_ || *p_ != '/') return true;
        // Stops on the newline and not after it, so the loop above still counts that line.
        if (p_[1] == '/') {
            while (p_ < end_ && *p_ != '\n') ++p_;
        } else if (p_[1] == '*') {
            const char* q = p_ + 2;
            const int opened = line_;
            for (;;) {
                if (q + 1 >= end_) {
                    line_ = opened;  // where it opens is what the writer must find
                    return syntaxError("a /* comment is not closed");
                }
                if (*q == '\n') ++line_;
                if (q[0] == '*' && q[1] == '/') break;
                ++q;
            }
            p_ = q + 2;
        } else {
            return true;
        }
    }
}

// Tells the kind from the first byte and consumes only leading space and comments. A 't' means
// Bool even if "true" does not follow; literal() checks that later. Reaching the end of the text
// is recorded as a fault, so do not use this to test for the end of the document.
JsonReader::Kind JsonReader::peek() {
    if (failed_ || !ws()) return Kind::Bad;
    if (p_ >= end_) {
        syntaxError("expected a value, saw the end of the text");
        return Kind::End;
    }
    switch (*p_) {
        case '{': return Kind::Object;
        case '[': return Kind::Array;
        case '"': return Kind::String;
        case 't':
        case 'f': return Kind::Bool;
        case 'n': return Kind::Null;
        case '-':
        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9': return Kind::Number;
        default: syntaxError("expected a value, saw " + near()); return Kind::Bad;
    }
}

// Checks the limit before adding: with maxDepth_ 2, a third nested container is refused. The two
// stacks must grow and shrink together; a 0 in hasItem_ means no comma is due yet.
bool JsonReader::push(bool object) {
    if (static_cast<int>(open_.size()) >= maxDepth_)
        return refuse("nested deeper than " + std::to_string(maxDepth_) + " levels");
    open_.push_back(object);
    hasItem_.push_back(0);
    return true;
}

bool JsonReader::enterObject() {
    if (peek() != Kind::Object) return failed_ ? false : syntaxError("expected an object, saw " + near());
    if (!push(true)) return false;
    ++p_;
    return true;
}

bool JsonReader::enterArray() {
    if (peek() != Kind::Array) return failed_ ? false : syntaxError("expected an array, saw " + near());
    if (!push(false)) return false;
    ++p_;
    return true;
}

// False means either that the object closed or that reading failed, so the caller has to tell them
// apart by the fault. After true, p_ is just past the ':' and exactly one value must be read or
// skipped before the next call.
bool JsonReader::nextKey(std::string& key) {
    if (failed_ || open_.empty() || !open_.back()) return syntaxError("no object is open");
    if (!ws()) return false;
    if (p_ < end_ && *p_ == '}') {
        ++p_;
        open_.pop_back();
        hasItem_.pop_back();
        return false;
    }
    // The first member has no comma before it. After a comma a key is required, so {"a":1,} fails
    // on the '}'.
    if (hasItem_.back()) {
        if (p_ >= end_ || *p_ != ',') return syntaxError("expected ',' or '}' after an object's member, saw " + near());
        ++p_;
        if (!ws()) return false;
    }
    if (p_ >= end_ || *p_ != '"') return syntaxError("expected a key (a string), saw " + near());
    hasItem_.back() = 1;
    key.clear();
    if (!readStringBody(key)) return false;
    if (!ws()) return false;
    if (p_ >= end_ || *p_ != ':') return syntaxError("expected ':' after a key, saw " + near());
    ++p_;
    return true;
}

// Has the same two meanings of false as nextKey, and true again obliges the caller to consume one
// value. In [1,] the comma still gives true, and reading the value then fails on the ']'.
bool JsonReader::nextItem() {
    if (failed_ || open_.empty() || open_.back()) return syntaxError("no array is open");
    if (!ws()) return false;
    if (p_ < end_ && *p_ == ']') {
        ++p_;
        open_.pop_back();
        hasItem_.pop_back();
        return false;
    }
    if (hasItem_.back()) {
        if (p_ >= end_ || *p_ != ',') return syntaxError("expected ',' or ']' after an array's item, saw " + near());
        ++p_;
    }
    hasItem_.back() = 1;
    return true;
}

// Expects p_ on the opening quote and appends to `out` without clearing it. Plain runs are copied
// in one piece; each escape or non-ASCII sequence is handled singly, then the scan resumes.
bool JsonReader::readStringBody(std::string& out) {
    ++p_;  // the opening quote
    for (;;) {
        const char* start = p_;
        while (end_ - p_ >= 8) {
            std::uint64_t stops = stringStops(load8(p_));
            if (stops) {
                p_ += firstFlag(stops);
                break;
            }
            p_ += 8;
        }
        // Covers the last few bytes, where a whole word no longer fits. If the word loop found a
        // stop, this one ends at once.
        while (p_ < end_) {
            unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++p_;
        }
        out.append(start, static_cast<std::size_t>(p_ - start));
        if (p_ >= end_) return syntaxError("a string is not closed");
        unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            ++p_;
            return true;
        }
        if (c < 0x20) return syntaxError("a control character (" + near() + ") inside a string; write it escaped");
        if (c >= 0x80) {
            std::size_t n = utf8Length(reinterpret_cast<const unsigned char*>(p_), reinterpret_cast<const unsigned char*>(end_));
            if (n == 0) return syntaxError("a string holds invalid UTF-8 (" + near() + ")");
            out.append(p_, n);
            p_ += n;
            continue;
        }
        // A backslash.
        if (p_ + 1 >= end_) return syntaxError("a string is not closed");
        char e = p_[1];
        // Moves past the backslash and the letter together, so for 'u' p_ is already on the first
        // hex digit.
        p_ += 2;
        switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u':
                if (!readUnicodeEscape(out)) return false;
                break;
            // Steps back onto the letter so that near() names it and not the character after it.
            default: p_ -= 1; return syntaxError("an unknown escape \\" + near() + " in a string");
        }
    }
}

// After "\u": four hex digits, and a second escape for a surrogate pair.
bool JsonReader::readUnicodeEscape(std::string& out) {
    // Moves p_ only when all four digits are good. "00e9" builds 0, 0, 14 and then 14 * 16 + 9 =
    // 233.
    auto hex4 = [this](std::uint32_t& v) {
        if (end_ - p_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            int d = hexDigit(p_[i]);
            if (d < 0) return false;
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        p_ += 4;
        return true;
    };
    std::uint32_t cp;
    if (!hex4(cp)) return syntaxError("\\u must be followed by four hex digits");
    if (cp >= 0xDC00 && cp <= 0xDFFF) return syntaxError("a \\u escape holds a lone low surrogate");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        std::uint32_t lo;
        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return syntaxError("a \\u escape holds a lone high surrogate");
        p_ += 2;
        if (!hex4(lo)) return syntaxError("\\u must be followed by four hex digits");
        if (lo < 0xDC00 || lo > 0xDFFF) return syntaxError("a \\u escape holds a lone high surrogate");
        // Each half carries ten bits. For D83D DE00: 0x3D << 10 is 0xF400, the low half adds
        // 0x200, and with 0x10000 the result is U+1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
    }
    appendUtf8(out, cp);
    return true;
}

bool JsonReader::readString(std::string& out) {
    if (peek() != Kind::String) return failed_ ? false : syntaxError("expected a string, saw " + near());
    out.clear();
    return readStringBody(out);
}

// Checks the JSON grammar by hand with q and converts afterwards, so forms such as 01, 1. or 1e
// are refused before any conversion. On those errors p_ moves to the bad spot for near().
bool JsonReader::readNumber(double& out) {
    if (peek() != Kind::Number) return failed_ ? false : syntaxError("expected a number, saw " + near());
    const char* start = p_;
    const char* q = p_;
    bool negative = false;
    if (*q == '-') {
        negative = true;
        ++q;
    }
    auto digit = [&](const char* x) { return x < end_ && *x >= '0' && *x <= '9'; };
    if (!digit(q)) {
        p_ = q;
        return syntaxError("a number needs digits, saw " + near());
    }
    std::uint64_t whole = 0;
    int digits = 0;
    if (*q == '0') {
        ++q;
        if (digit(q)) {
            p_ = q;
            return syntaxError("a number cannot start with 0 (" + near() + " follows)");
        }
    } else {
        while (digit(q)) {
            // Nineteen digits always fit in 64 bits. Further ones are only counted, which is
            // enough, as such long numbers do not use `whole`.
            if (digits < 19) whole = whole * 10 + static_cast<std::uint64_t>(*q - '0');
            ++digits;
            ++q;
        }
    }
    bool plain = true;
    if (q < end_ && *q == '.') {
        plain = false;
        ++q;
        if (!digit(q)) {
            p_ = q;
            return syntaxError("a number's '.' must be followed by digits, saw " + near());
        }
        while (digit(q)) ++q;
    }
    if (q < end_ && (*q == 'e' || *q == 'E')) {
        plain = false;
        ++q;
        if (q < end_ && (*q == '+' || *q == '-')) ++q;
        if (!digit(q)) {
            p_ = q;
            return syntaxError("a number's exponent needs digits, saw " + near());
        }
        while (digit(q)) ++q;
    }
    p_ = q;
    // Fifteen digits stay below 2^53. The minus sign is applied after the conversion to double, so
    // "-0" keeps its sign.
    if (plain && digits <= 15) {  // exact in a double
        out = negative ? -static_cast<double>(whole) : static_cast<double>(whole);
        return true;
    }
    auto r = std::from_chars(start, q, out);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large becomes infinite (and is refused where it is used); too small becomes 0.
        std::string copy(start, q);
        // from_chars leaves `out` unchanged when out of range, so strtod supplies the value; it
        // needs the terminated copy.
        out = std::strtod(copy.c_str(), nullptr);
    } else if (r.ec != std::errc() || r.ptr != q) {
        return syntaxError("a number could not be read");
    }
    return true;
}

// Does not look at what follows the word: in [truex] the 'x' is caught when a comma or bracket is
// expected.
bool JsonReader::literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
        return syntaxError("expected a value, saw " + near());
    p_ += word.size();
    return true;
}

bool JsonReader::readBool(bool& out) {
    if (peek() != Kind::Bool) return failed_ ? false : syntaxError("expected true or false, saw " + near());
    out = *p_ == 't';
    return literal(out ? "true" : "false");
}

bool JsonReader::readNull() {
    if (peek() != Kind::Null) return failed_ ? false : syntaxError("expected null, saw " + near());
    return literal("null");
}

// Starts from the containers already entered by walking, so both ways of reading share one limit.
// With two open and a limit of 3, the value may be a container but may not hold another.
bool JsonReader::readValue(FieldValue& out) { return readValueAt(out, static_cast<int>(open_.size())); }

// Containers are built in a local and moved into `out` once their closing bracket is read. They
// are not put on open_, so a failure needs no unwinding of the stacks.
bool JsonReader::readValueAt(FieldValue& out, int depth) {
    switch (peek()) {
        case Kind::Null: out = FieldValue{}; return readNull();
        case Kind::Bool: {
            bool b;
            if (!readBool(b)) return false;
            out = FieldValue{b};
            return true;
        }
        case Kind::Number: {
            double d;
            if (!readNumber(d)) return false;
            out = FieldValue{d};
            return true;
        }
        case Kind::String: {
            std::string s;
            // peek() has already skipped the space and seen the quote, as readStringBody requires.
            if (!readStringBody(s)) return false;
            out = FieldValue{std::move(s)};
            return true;
        }
        case Kind::Array: {
            if (depth >= maxDepth_) return refuse("nested deeper than " + std::to_string(maxDepth_) + " levels");
            ++p_;
            FieldValue::Array items;
            if (!ws()) return false;
            if (p_ < end_ && *p_ == ']') {
                ++p_;
                out = FieldValue{std::move(items)};
                return true;
            }
            for (;;) {
                items.emplace_back();
                if (!readValueAt(items.back(), depth + 1)) {
                    // The path grows from the inside out as the calls return: a refusal in item 2
                    // under "parts" becomes "/2" and then "/parts/2". Syntax faults carry only a
                    // line.
                    if (!fault_.syntax) fault_.path = "/" + std::to_string(items.size() - 1) + fault_.path;
                    return false;
                }
                if (!ws()) return false;
                if (p_ < end_ && *p_ == ',') {
                    ++p_;
                    continue;
                }
                if (p_ < end_ && *p_ == ']') {
                    ++p_;
                    break;
                }
                return syntaxError("expected ',' or ']' after an array's item, saw " + near());
            }
            out = FieldValue{std::move(items)};
            return true;
        }
        case Kind::Object: {
            if (depth >= maxDepth_) return refuse("nested deeper than " + std::to_string(maxDepth_) + " levels");
            ++p_;
            FieldValue::Object members;
            if (!ws()) return false;
            if (p_ < end_ && *p_ == '}') {
                ++p_;
                out = FieldValue{std::move(members)};
                return true;
            }
            // A key given twice would silently lose one of its values. Small
            // objects compare keys pairwise; larger ones keep a set, so that
            // the check stays linear in the object's size.
            KeySet seen(0, KeyHash{&members}, KeyEq{&members});
            for (;;) {
                if (p_ >= end_ || *p_ != '"') return syntaxError("expected a key (a string), saw " + near());
                members.emplace_back();
                if (!readStringBody(members.back().first) || !ws()) return false;
                if (p_ >= end_ || *p_ != ':') return syntaxError("expected ':' after a key, saw " + near());
                ++p_;
                if (!ws()) return false;
                // Asked once for each member and before its value is read, so a repeated key is
                // refused without parsing the second value.
                if (repeated(members, seen)) {
                    const std::string& k = members.back().first;
                    refuse("key \"" + k + "\" given twice");
                    fault_.path = "/" + escapeToken(k);
                    return false;
                }
                // Taken after the vector has grown for this member; the recursive read fills only
                // the value, so the reference stays valid.
                FieldMember& m = members.back();
                if (!readValueAt(m.second, depth + 1)) {
                    if (!fault_.syntax) fault_.path = "/" + escapeToken(m.first) + fault_.path;
                    return false;
                }
                if (!ws()) return false;
                if (p_ < end_ && *p_ == ',') {
                    ++p_;
                    // The loop head tests for a quote directly, so space after the comma must be
                    // skipped here. Arrays leave that to peek().
                    if (!ws()) return false;
                    continue;
                }
                if (p_ < end_ && *p_ == '}') {
                    ++p_;
                    break;
                }
                return syntaxError("expected ',' or '}' after an object's member, saw " + near());
            }
            out = FieldValue{std::move(members)};
            return true;
        }
        case Kind::End: return failed_ ? false : syntaxError("expected a value, saw the end of the text");
        default: return failed_ ? false : syntaxError("expected a value, saw " + near());
    }
}

// Parses the value in full and drops it, so bad syntax, repeated keys or excess depth still fail
// inside a skipped value.
bool JsonReader::skipValue() {
    FieldValue ignored;
    return readValue(ignored);
}

bool JsonReader::finish() {
    if (!ws()) return false;
    if (p_ < end_) return syntaxError("text after the end of the document: " + near());
    return true;
}

// Makes a key usable as one path step: '/' separates steps and '~' starts an escape, so both are
// replaced. "a/b~c" becomes "a~1b~0c".
std::string escapeToken(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (char c : t) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

}  // namespace eng
