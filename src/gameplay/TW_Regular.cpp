// A tick shows the revealed part, the pointer and blanks, waits 0.01 s of game
// time and then may advance charIndex; the next tick is started by the
// following frame's per-frame work, so a tick spans at least two frames.
// The text finishes when charIndex reaches length + 1.

#include "gameplay/TW_Regular.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/ui.h"
#include "engine/utf8.h"

namespace game {

// The text must be captured before it is cleared, because the ticks type from ORIGINAL_TEXT. With
// LaunchOnStart off it stays blank until StartTypewriter is called.
void TW_Regular::onShow() {
    auto* text = get<eng::UiText>();
    if (!text) {
        eng::logMissing("TW_Regular: UiText on its object");
        return;
    }
    ORIGINAL_TEXT = text->text();
    text->setText("");
    warnedPointer_ = false;
    if (LaunchOnStart) StartTypewriter();
}

// The tick routines lower `start` first and raise it again after their wait, which keeps ticks
// from overlapping.
void TW_Regular::onFrame() {
    if (start) NewLineCheck(ORIGINAL_TEXT);
}

void TW_Regular::StartTypewriter() {
    start = true;
    time = 0;
    charIndex = 0;
}

// Only the index moves; the following ticks do the drawing. For five characters it becomes 4, so
// the ticks show four, then all five, and then reach 6, where the usual finish applies.
void TW_Regular::SkipTypewriter() {
    // An empty text has no last character; stay at the beginning.
    charIndex = std::max(0, static_cast<int>(eng::utf8::length(ORIGINAL_TEXT)) - 1);
}

void TW_Regular::EnableFalse() {
    eng::Node* panel = node().parent();
    if (!panel) return eng::logMissing("TW_Regular: parent panel of the typewriter");
    panel->hide();
}

// Chooses the tick by whether the text holds a line feed; this also decides whether the panel is
// hidden at the end.
void TW_Regular::NewLineCheck(const std::string& S) {
    std::string p = GetPointerSymbol();
    if (S.find('\n') != std::string::npos)
        startRoutine(MakeTypewriterTextWithNewLine(S, p, MakeList(S)));
    else
        startRoutine(MakeTypewriterText(S, p));
}

// Positions and counts are in characters, not bytes, so "Café" types as four.
std::vector<int> TW_Regular::MakeList(const std::string& S) {
    n_l_list.clear();
    const std::u32string chars = eng::utf8::decode(S);
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (chars[i] == U'\n') n_l_list.push_back(static_cast<int>(i));
    return n_l_list;
}

// Puts back the breaks that are not revealed yet, so lines keep their places while typing. For
// "ab\ncd" with charIndex 1 and no pointer, "a" plus four blanks gets a break at position 2. From
// charIndex 3 on the revealed part already contains that break and nothing is inserted. The list
// must be ascending, since each insertion shifts what follows.
std::string TW_Regular::InsertNewLine(std::string _TEXT, const std::vector<int>& _List) const {
    std::u32string chars = eng::utf8::decode(_TEXT);
    for (int q : _List) {
        if (charIndex - 1 < q) {
            auto at = std::min(static_cast<std::size_t>(std::max(q, 0)), chars.size());
            chars.insert(at, 1, U'\n');
        }
    }
    return eng::utf8::encode(chars);
}

// Index 0 gives an empty string, not the "None" entry of the table. An index outside the table is
// reported once per showing, as onShow resets the flag.
std::string TW_Regular::GetPointerSymbol() {
    if (pointer == 0) return "";
    if (pointer < 0 || pointer >= static_cast<int>(PointerSymbols.size())) {
        if (!warnedPointer_) {
            eng::Log::warning("TW_Regular: pointer " + std::to_string(pointer) + " is not 0 to 4; typing without one");
            warnedPointer_ = true;
        }
        return "";
    }
    return PointerSymbols[static_cast<std::size_t>(pointer)];
}

// `time` grows by whole ticks, so the float comparison is exact. With timeOut 3 it counts 1, 2, 3,
// and the third tick reveals a character.
void TW_Regular::CharIndexPlus() {
    if (time == static_cast<float>(timeOut)) {
        time = 0;
        ++charIndex;
    }
}

// For "Hello" with pointer "_" and charIndex 2 the result is "He_" and 5 - 1 - 2 = 2 blanks, again
// five characters. Once charIndex reaches the length, pointer and blanks are gone.
std::string TW_Regular::ShownText(const std::string& ORIGINAL, const std::string& POINTER) const {
    const int len = static_cast<int>(eng::utf8::length(ORIGINAL));
    const int revealed = std::clamp(charIndex, 0, len);
    std::string s = eng::utf8::prefix(ORIGINAL, static_cast<std::size_t>(revealed));
    if (charIndex < len) {
        s += POINTER;
        // A text shorter than its pointer gets no blanks rather than a negative count.
        int blanks = len - static_cast<int>(eng::utf8::length(POINTER)) - revealed;
        if (blanks > 0) s.append(static_cast<std::size_t>(blanks), ' ');
    }
    return s;
}

void TW_Regular::putText(const std::string& s) {
    if (auto* text = get<eng::UiText>())
        text->setText(s);
    else
        eng::logMissing("TW_Regular: UiText on its object");
}

// The strings are taken by value because the routine is suspended past the end of NewLineCheck,
// whose local pointer string would be gone by then.
eng::Routine TW_Regular::MakeTypewriterText(std::string ORIGINAL, std::string POINTER) {
    start = false;
    if (charIndex == static_cast<int>(eng::utf8::length(ORIGINAL)) + 1) {
        // `start` stays false on this path, so no further tick begins. The method is named by a
        // string here, which has to follow any renaming.
        callLater("EnableFalse", 1);
        co_return;
    }
    putText(ShownText(ORIGINAL, POINTER));
    time += 1;
    co_await eng::WaitSeconds{0.01};
    CharIndexPlus();
    start = true;
}

eng::Routine TW_Regular::MakeTypewriterTextWithNewLine(std::string ORIGINAL, std::string POINTER,
                                                       std::vector<int> List) {
    start = false;
    if (charIndex == static_cast<int>(eng::utf8::length(ORIGINAL)) + 1) co_return;  // the panel stays up
    putText(InsertNewLine(ShownText(ORIGINAL, POINTER), List));
    time += 1;
    co_await eng::WaitSeconds{0.01};
    CharIndexPlus();
    start = true;
}

REGISTER_COMPONENT(TW_Regular) {
    t.field("LaunchOnStart", &TW_Regular::LaunchOnStart);
    t.field("timeOut", &TW_Regular::timeOut);
    t.field("pointer", &TW_Regular::pointer);
    t.field("ORIGINAL_TEXT", &TW_Regular::ORIGINAL_TEXT);
    t.field("time", &TW_Regular::time);
    t.field("charIndex", &TW_Regular::charIndex);
    t.field("start", &TW_Regular::start);
    t.field("n_l_list", &TW_Regular::n_l_list);
    t.op("StartTypewriter", &TW_Regular::StartTypewriter);
    t.op("SkipTypewriter", &TW_Regular::SkipTypewriter);
    t.op("EnableFalse", &TW_Regular::EnableFalse);
}

}  // namespace game
