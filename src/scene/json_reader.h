#pragma once
// A pull reader over JSON text, for loaders that build their own structures
// straight from the text: the caller walks the document in order (enter an
// object, take its keys one by one, read or skip each value) and nothing is
// kept between values. Blank space may hold // and /* */ comments.
//
// Contract:
//  - every read consumes exactly one value; a false result means either the
//    end of the open object or array (nextKey, nextItem) or a fault, told
//    apart by failed();
//  - line() is the 1-based line of the next value once peek() has run;
//  - nesting deeper than maxDepth is a fault, so no caller recurses without
//    bound; strings must be valid UTF-8; a key given twice in an object read
//    whole by readValue is a fault;
//  - after the first fault every call returns false and the fault stays.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/registry.h"

namespace eng {

class JsonReader {
public:
    enum class Kind { Object, Array, String, Number, Bool, Null, End, Bad };
    static constexpr int kDefaultMaxDepth = 256;

    struct Fault {
        int line = 0;
        std::string reason;
        // True when the text is not JSON at all; else the JSON is well formed
        // but refused (too deep, a key given twice) at `path`.
        bool syntax = false;
        // JSON pointer of the fault below the value being read ("" for the value itself).
        std::string path;
    };

    explicit JsonReader(std::string_view text, int maxDepth = kDefaultMaxDepth);

    // The kind of the next value; skips blank space and comments. Anything
    // but the start of a value (Bad, End) is a fault.
    Kind peek();
    int line() const { return line_; }

    bool enterObject();
    // The next key of the open object (its ':' consumed); false at its end.
    bool nextKey(std::string& key);
    bool enterArray();
    // Whether the open array has another item; false at its end.
    bool nextItem();

    bool readString(std::string& out);
    bool readNumber(double& out);
    bool readBool(bool& out);
    bool readNull();
    // The whole next value as a tree.
    bool readValue(FieldValue& out);
    bool skipValue();
    // Only blank space may follow the document.
    bool finish();

    bool failed() const { return failed_; }
    const Fault& fault() const { return fault_; }

private:
    bool syntaxError(const std::string& reason);
    bool refuse(const std::string& reason);
    bool ws();
    bool push(bool object);
    bool readValueAt(FieldValue& out, int depth);
    bool skipValueAt(int depth);
    bool readStringBody(std::string& out);
    bool readUnicodeEscape(std::string& out);
    bool literal(std::string_view word);
    std::string near() const;

    const char* p_;
    const char* end_;
    const char* begin_;
    int line_ = 1;
    int maxDepth_;
    // Open containers: true for objects; and whether a value was seen in each.
    std::vector<char> open_;
    std::vector<char> hasItem_;
    bool failed_ = false;
    Fault fault_;
};

// `t` as one token of a JSON pointer ("~" and "/" escaped).
std::string escapeToken(std::string_view t);

}  // namespace eng
