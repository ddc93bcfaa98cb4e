// The scene files' JSON reader: what it accepts and how it names a fault.
#include "scene/json_reader.h"

#include <gtest/gtest.h>

using namespace eng;

namespace {
// Reads one whole document; "" when it is valid JSON, else "line: reason".
std::string readAll(const std::string& text, FieldValue* out = nullptr) {
    JsonReader r(text);
    FieldValue v;
    // readValue takes one value and finish demands that nothing but blanks and comments follow.
    // The short circuit keeps finish from running after a failed read, so the fault reported is
    // the first one.
    if (r.readValue(v) && r.finish()) {
        // Written on success only; after a fault the caller's value is untouched.
        if (out) *out = std::move(v);
        return "";
    }
    return std::to_string(r.fault().line) + ": " + r.fault().reason;
}
}  // namespace

TEST(JsonReader, ReadsTheWholeLanguage) {
    FieldValue v;
    // The text opens with a UTF-8 byte order mark and holds a line comment and a block comment,
    // which the reader accepts beyond standard JSON.
    ASSERT_EQ(readAll("\xEF\xBB\xBF // lead\n{\"a\": [true, false, null, -0, 0.5, -12.25e2, 1E+2, 123456789012345678901,"
                      " \"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude8c\\u20ac\", \"\xE2\x82\xAC\"], /* x\n */ \"b\": {}}",
                      &v),
              "");
    const auto& a = v.member("a")->asArray();
    ASSERT_EQ(a.size(), 10u);
    EXPECT_TRUE(a[0].asBool());
    EXPECT_FALSE(a[1].asBool());
    EXPECT_TRUE(a[2].isNull());
    EXPECT_EQ(a[3].asNumber(), 0);
    EXPECT_EQ(a[4].asNumber(), 0.5);
    EXPECT_EQ(a[5].asNumber(), -1225);
    EXPECT_EQ(a[6].asNumber(), 100);
    // Twenty-one digits are more than a 64-bit integer holds, so the value is compared as the
    // nearest double.
    EXPECT_DOUBLE_EQ(a[7].asNumber(), 123456789012345678901.0);
    EXPECT_EQ(a[8].asString(), "\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x9A\x8C\xE2\x82\xAC");
    EXPECT_EQ(a[9].asString(), "\xE2\x82\xAC");
    EXPECT_TRUE(v.member("b")->isObject());
}

TEST(JsonReader, NamesTheLineAndReasonOfAFault) {
    struct Case {
        const char* text;
        const char* fault;
    };
    // Lines count from 1. A misspelt word is reported at its first letter, and an unclosed comment
    // at the line where it opens. Among the byte cases, C0 AF is an overlong form and ED A0 80 an
    // encoded surrogate, both barred by UTF-8.
    for (const Case& c : {
             Case{"", "1: expected a value, saw the end of the text"},
             Case{"[1,\n 2,]", "2: expected a value, saw ']'"},
             Case{"{\"a\" 1}", "1: expected ':' after a key, saw '1'"},
             Case{"{\"a\": 1,\n}", "2: expected a key (a string), saw '}'"},
             Case{"[1 2]", "1: expected ',' or ']' after an array's item, saw '2'"},
             Case{"{\"a\": 1 \"b\": 2}", "1: expected ',' or '}' after an object's member, saw '\"'"},
             Case{"[01]", "1: a number cannot start with 0 ('1' follows)"},
             Case{"[1.]", "1: a number's '.' must be followed by digits, saw ']'"},
             Case{"[1e]", "1: a number's exponent needs digits, saw ']'"},
             Case{"[-]", "1: a number needs digits, saw ']'"},
             Case{"[+1]", "1: expected a value, saw '+'"},
             Case{"[tru]", "1: expected a value, saw 't'"},
             Case{"[NaN]", "1: expected a value, saw 'N'"},
             Case{"\n\n\"abc", "3: a string is not closed"},
             Case{"\"a\tb\"", "1: a control character (byte 0x09) inside a string; write it escaped"},
             Case{"\"\\x\"", "1: an unknown escape \\'x' in a string"},
             Case{"\"\\u12\"", "1: \\u must be followed by four hex digits"},
             Case{"\"\\ud800\"", "1: a \\u escape holds a lone high surrogate"},
             Case{"\"\\udc00\"", "1: a \\u escape holds a lone low surrogate"},
             Case{"\"\xC3\"", "1: a string holds invalid UTF-8 (byte 0xc3)"},
             Case{"\"\xC0\xAF\"", "1: a string holds invalid UTF-8 (byte 0xc0)"},
             Case{"\"\xED\xA0\x80\"", "1: a string holds invalid UTF-8 (byte 0xed)"},
             Case{"[1] x", "1: text after the end of the document: 'x'"},
             Case{"[1] /* open\n", "1: a /* comment is not closed"},
             Case{"[1] / 2", "1: text after the end of the document: '/'"},
         })
        EXPECT_EQ(readAll(c.text), c.fault) << c.text;
}

// Blank space and strings are scanned eight bytes at a time: a stop at any
// place in a chunk must be seen there.
TEST(JsonReader, FindsEveryStopWhereverItFallsInAChunk) {
    // Lengths 0 to 19 span more than two chunks of eight, so the stop lands on each offset in a
    // chunk, with and without full chunks before it.
    for (std::size_t n = 0; n < 20; ++n) {
        const std::string pad(n, 'a'), blanks(n, ' ');
        for (const char* stop : {"\\n", "\\\"", "\xC3\xA9", "!", " "}) {
            FieldValue v;
            // The '!' after the string is the intended fault: being told of it proves that the
            // string and the blanks before it were passed correctly, even when the string itself
            // holds a '!'.
            std::string text = blanks + "[\"" + pad + stop + pad + "\"," + blanks + "!]";
            EXPECT_EQ(readAll(text, &v), "1: expected a value, saw '!'") << text;
            // The same layout made valid, with a line break among the blanks, so that the decoded
            // string can be compared.
            text = blanks + "[\"" + pad + stop + pad + "\"," + blanks + "\n" + blanks + "1]";
            ASSERT_EQ(readAll(text, &v), "") << text;
            // The two escapes shrink to one character each; the other stops stand for themselves.
            std::string want = std::string(stop) == "\\n" ? "\n" : std::string(stop) == "\\\"" ? "\"" : stop;
            EXPECT_EQ(v.asArray()[0].asString(), pad + want + pad);
        }
        std::string control = "[\"" + pad + "\x01\"]";
        EXPECT_EQ(readAll(control), "1: a control character (byte 0x01) inside a string; write it escaped");
    }
}
