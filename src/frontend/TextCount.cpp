/*
 * Reads the target from the label on the first frame, then writes a rising counter into it on each
 * late frame. ready_ is set only once the target is known and holds the counting back until then.
 * The last step writes the target itself, stops the audio and removes the component.
 */
#include "frontend/TextCount.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

namespace {
// A whole decimal number with optional sign and surrounding blanks, as a
// label typed in the editor would hold it; nullopt for anything else.
std::optional<int> parseWhole(std::string_view s) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    // from_chars takes a minus sign but no plus, so a leading plus is dropped here.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Refuses numbers too large for an int, and text with something left over, such as "12a".
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}
}  // namespace

void TextCount::onFirstFrame() {
    auto* label = get<eng::UiText>();
    if (!label) {
        eng::Log::error("TextCount has no text to count");
        return;
    }
    const std::optional<int> value = parseWhole(label->text());
    if (!value) {
        // Nothing to count towards: the label keeps what the scene wrote.
        eng::Log::warning("TextCount: \"" + label->text() + "\" is not a whole number; not counting");
        remove();
        return;
    }
    Limit = *value;
    // 120 starts at 70 and shows 70 to 120. 50 starts at 100, already past the limit, so the first
    // late frame finishes. Adding only to small values and subtracting only from larger ones
    // cannot overflow.
    counter = Limit <= 50 ? Limit + 50 : Limit - 50;
    if (auto* audio = get<eng::AudioSource>()) {
        audio->loop = true;
        audio->play();
    }
    eng::Log::info("Counter Start : " + std::to_string(Limit));
    ready_ = true;
}

void TextCount::onLateFrame() {
    if (!ready_) return;
    auto* label = get<eng::UiText>();
    if (!label) return;
    // If count is false, the counting is skipped and the limit shows at once.
    if (count && counter <= Limit) {
        label->setText(std::to_string(counter));
        if (counter == std::numeric_limits<int>::max())
            count = false;  // the next frame finishes, without overflowing
        else
            ++counter;
        return;
    }
    label->setText(std::to_string(Limit));
    if (auto* audio = get<eng::AudioSource>()) {
        audio->setEnabled(true);
        audio->stop();
        audio->loop = false;
        audio->setEnabled(false);
    }
    remove();
}

REGISTER_COMPONENT(TextCount) {
    t.field("count", &TextCount::count);
    t.field("Limit", &TextCount::Limit);
    t.field("counter", &TextCount::counter);
}

}  // namespace game
