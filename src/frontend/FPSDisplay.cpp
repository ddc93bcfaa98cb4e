// The label reads "{0:0.0} ms ({1:0.} fps)": each float is first taken to 7
// significant digits, then rounded half away from zero to the shown decimals
// (60.5 fps shows as "61", 16.65 ms as "16.7", never as banker's rounding
// or the float's binary value would have it).

#include "frontend/FPSDisplay.h"

#include "engine/overlay.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/registry.h"

namespace game {

namespace {
std::string fixedAwayFromZero(float value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    constexpr int kSignificant = 7;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*e", kSignificant - 1, std::fabs(static_cast<double>(value)));
    // buf is "d.dddddde±xx": the digits, then the power of ten of the first.
    std::string digits(1, buf[0]);
    digits.append(buf + 2, kSignificant - 1);
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);

    const int keep = exponent + 1 + decimals;  // leading digits that survive
    std::string kept;
    int next = 0;
    if (keep >= static_cast<int>(digits.size())) {
        kept = digits + std::string(static_cast<std::size_t>(keep) - digits.size(), '0');
    } else if (keep >= 0) {
        kept = digits.substr(0, static_cast<std::size_t>(keep));
        next = digits[static_cast<std::size_t>(keep)] - '0';
    }
    if (next >= 5) {
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i) kept[static_cast<std::size_t>(i)] = '0';
        if (i >= 0)
            ++kept[static_cast<std::size_t>(i)];
        else
            kept.insert(kept.begin(), '1');
    }
    if (kept.size() <= static_cast<std::size_t>(decimals))
        kept.insert(0, static_cast<std::size_t>(decimals) + 1 - kept.size(), '0');
    const std::size_t whole = kept.size() - static_cast<std::size_t>(decimals);
    std::string out = kept.substr(0, whole);
    if (decimals > 0) out += "." + kept.substr(whole);
    const bool zero = out.find_first_not_of("0.") == std::string::npos;
    return value < 0 && !zero ? "-" + out : out;
}
}  // namespace

void FPSDisplay::onFrame() { deltaTime += (eng::engine().time().realDeltaTime - deltaTime) * 0.1f; }

void FPSDisplay::onOverlay() {
    const eng::App& app = eng::engine().app();
    const int w = app.screenWidth();
    const int h = app.screenHeight() * 2 / 100;
    label.x = 0;
    label.y = 0;
    label.width = w;
    label.height = h;
    label.fontSize = h;
    label.color = eng::Color{236, 0, 220, 1};  // beyond 1 on purpose: red and blue saturate
    label.text = fixedAwayFromZero(deltaTime * 1000.0f, 1) + " ms (" + fixedAwayFromZero(1.0f / deltaTime, 0) + " fps)";
    eng::engine().service<eng::OverlayLabels>().add(
        eng::engine().time().frame, {label.x, label.y, label.width, label.height, label.fontSize, label.color, label.text});
}

REGISTER_COMPONENT(FPSDisplay) { t.field("deltaTime", &FPSDisplay::deltaTime); }

}  // namespace game
