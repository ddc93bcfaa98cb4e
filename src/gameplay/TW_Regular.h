#pragma once
// Typewriter on a UI text: whenever shown it takes the text it holds, clears
// it and reveals it again one character every `timeOut` ticks behind an
// optional pointer symbol, padding with blanks so the text keeps its width.
// A text without line breaks hides its parent panel a second after it is
// fully shown; a text with line breaks stays up.

#include <array>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/routine.h"

namespace game {

class TW_Regular : public eng::Component {
public:
    bool LaunchOnStart = true;
    int timeOut = 1;     // ticks per character; below 1 nothing is ever revealed
    int pointer = 0;     // index into PointerSymbols; 0 = none
    std::string ORIGINAL_TEXT;
    float time = 0;      // ticks counted towards the next character
    int charIndex = 0;   // characters revealed so far
    bool start = false;  // a tick is due
    std::vector<int> n_l_list;  // line-feed positions of the text
    static inline const std::array<std::string, 5> PointerSymbols = {"None", "<", "_", "|", ">"};

    void StartTypewriter();  // types the captured text again from the beginning
    void SkipTypewriter();   // jumps to the last character
    void EnableFalse();      // hides the panel (the parent object)

    void onShow() override;
    void onFrame() override;

    // One tick's pieces, public so the text layout can be checked directly.
    void NewLineCheck(const std::string& S);
    std::vector<int> MakeList(const std::string& S);
    std::string InsertNewLine(std::string _TEXT, const std::vector<int>& _List) const;
    std::string GetPointerSymbol();
    void CharIndexPlus();
    // The text shown for the current charIndex, before line breaks are re-inserted.
    std::string ShownText(const std::string& ORIGINAL, const std::string& POINTER) const;

private:
    eng::Routine MakeTypewriterText(std::string ORIGINAL, std::string POINTER);
    eng::Routine MakeTypewriterTextWithNewLine(std::string ORIGINAL, std::string POINTER, std::vector<int> List);
    void putText(const std::string& s);
    bool warnedPointer_ = false;
};

}  // namespace game
