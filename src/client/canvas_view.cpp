// Layout: a rectangle sits at its anchored position from the centre of its
// parent's rectangle (y up), at its size, both times the canvas scale, which
// fits the canvas's reference size (its own rectangle, 1920 × 1080 in the
// content) inside the window. A rectangle as wide or as high as the reference
// stretches with the window, so backgrounds and bars fill other aspect
// ratios. An object without a rectangle takes its parent's; a text without
// one is its parent's label (on a button) or title (along the top edge).
//
// Sprites are drawn in code from their names (the look of the game: dark
// translucent panels over the 3D view, bright cards and amber buttons in the
// menus). A text left at the default black takes a colour that reads on what
// is behind it; texts over the 3D view get a dark shadow.

#include "client/canvas_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "frontend/FPSDisplay.h"

namespace client {

namespace {

using eng::Color;
using eng::Vec2;

constexpr Color kAccent{1.0f, 0.72f, 0.1f, 1};  // what can be pressed
constexpr Color kAccentDown{0.82f, 0.55f, 0.02f, 1};
constexpr Color kDisabled{0.62f, 0.63f, 0.66f, 1};
constexpr Color kPanel{0.08f, 0.1f, 0.14f, 0.9f};
constexpr Color kCard{0.96f, 0.97f, 0.99f, 1};
// The dark colour for texts and icons on a bright surface. drawText and visit pick it when the
// background counts as bright, and white otherwise.
constexpr Color kInk{0.1f, 0.11f, 0.14f, 1};
constexpr Color kGold{1.0f, 0.8f, 0.15f, 1};
constexpr Color kGoldDark{0.8f, 0.55f, 0.05f, 1};

// Tints c by t channel by channel and multiplies all three alphas, so fades stack. With kPanel's
// 0.9, an opaque tint and a group faded to 0.5, the result is drawn at 0.45.
Color mul(Color c, Color t, float alpha) { return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a * alpha}; }
// Scales the alpha the colour already has instead of replacing it, so a translucent colour stays
// translucent in proportion.
Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }
// Weighted brightness, compared with 0.45 to decide between dark and light text. kAccent gives
// about 0.73 and kPanel about 0.10, so amber buttons take dark ink and panels take light text.
float luminance(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

Rect inset(const Rect& r, float d) { return {r.x + d, r.y + d, r.w - 2 * d, r.h - 2 * d}; }
// The centred square whose side is the shorter side times frac. A 200 by 100 rectangle with frac
// 0.9 gives a side of 90, so icons keep their proportions in wide buttons.
Rect square(const Rect& r, float frac = 1) {
    float s = std::min(r.w, r.h) * frac;
    return {r.cx() - s / 2, r.cy() - s / 2, s, s};
}
// The size is held at zero, so rectangles that don't overlap give an empty clip and not one with a
// negative width or height. visit uses this to narrow the clip for nested scroll views.
Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void star(UiPainter& p, const Rect& r, Color c) {
    Rect q = square(r, 0.95f);
    float cx = q.cx(), cy = q.cy(), ro = q.w / 2, ri = ro * 0.45f;
    Vec2 pts[10];
    for (int i = 0; i < 10; ++i) {
        // Starts at minus a quarter turn, which is straight up because screen y grows downwards,
        // and steps by 36 degrees. Even points lie on the outer radius and odd ones on the inner,
        // which makes five tips.
        float a = -1.5707963f + static_cast<float>(i) * 0.6283185f;
        float rr = i % 2 ? ri : ro;
        pts[i] = {cx + std::cos(a) * rr, cy + std::sin(a) * rr};
    }
    // A fan from the centre fills the star, whose outline is concave between the tips. The
    // remainder joins point 9 back to point 0.
    for (int i = 0; i < 10; ++i) p.triangle({cx, cy}, pts[i], pts[(i + 1) % 10], c);
}

void coin(UiPainter& p, float cx, float cy, float r, float alpha) {
    // The darker disc goes first and sits 8% of the radius lower, so only its bottom edge shows
    // and gives the coin some thickness. The order of the four shapes matters, as each covers part
    // of those before it.
    p.circle(cx, cy + r * 0.08f, r, withAlpha(kGoldDark, alpha));
    p.circle(cx, cy, r, withAlpha(kGold, alpha));
    p.circle(cx, cy, r * 0.72f, withAlpha(kGoldDark, alpha), std::max(1.5f, r * 0.1f));
    p.roundRect({cx - r * 0.12f, cy - r * 0.4f, r * 0.24f, r * 0.8f}, r * 0.1f, withAlpha(kGoldDark, alpha));
}

void lock(UiPainter& p, const Rect& r, Color body) {
    Rect q = square(r, 0.85f);
    float w = q.w;
    // The shackle is drawn before the body because it reaches down to 0.7 of the width while the
    // body starts at 0.4, and the body has to cover the lower part. It takes the body's alpha so
    // that both fade together.
    p.roundRect({q.cx() - w * 0.3f, q.y, w * 0.6f, w * 0.7f}, w * 0.3f, withAlpha({0.75f, 0.77f, 0.8f, 1}, body.a),
                w * 0.1f);
    p.roundRect({q.x + w * 0.1f, q.y + w * 0.4f, w * 0.8f, w * 0.6f}, w * 0.1f, body);
    p.circle(q.cx(), q.y + w * 0.66f, w * 0.08f, withAlpha(kInk, body.a));
}

void play(UiPainter& p, const Rect& r, Color c) {
    Rect q = square(r, 0.6f);
    p.triangle({q.x + q.w * 0.15f, q.y}, {q.x + q.w, q.cy()}, {q.x + q.w * 0.15f, q.y + q.h}, c);
}

void speaker(UiPainter& p, const Rect& r, Color c, bool on) {
    Rect q = square(r, 0.7f);
    float w = q.w;
    p.roundRect({q.x, q.cy() - w * 0.15f, w * 0.25f, w * 0.3f}, 2, c);
    // The cone has four corners, so it takes two triangles that share the diagonal from its upper
    // left to its lower right corner.
    p.triangle({q.x + w * 0.2f, q.cy() - w * 0.15f}, {q.x + w * 0.5f, q.y}, {q.x + w * 0.5f, q.y + w}, c);
    p.triangle({q.x + w * 0.2f, q.cy() - w * 0.15f}, {q.x + w * 0.5f, q.y + w}, {q.x + w * 0.2f, q.cy() + w * 0.15f},
               c);
    if (on) {
        for (int i = 0; i < 3; ++i) {
            // Three bars that grow to the right: they start at 0.62, 0.76 and 0.90 of the width
            // with half heights of 0.18, 0.30 and 0.42. When the sound is off a cross takes the
            // same space.
            float x = q.x + w * (0.62f + 0.14f * static_cast<float>(i)),
                  hh = w * (0.18f + 0.12f * static_cast<float>(i));
            p.roundRect({x, q.cy() - hh, w * 0.07f, hh * 2}, w * 0.035f, c);
        }
    } else {
        p.line({q.x + w * 0.62f, q.y + w * 0.3f}, {q.x + w, q.y + w * 0.7f}, w * 0.09f, c);
        p.line({q.x + w, q.y + w * 0.3f}, {q.x + w * 0.62f, q.y + w * 0.7f}, w * 0.09f, c);
    }
}

void busIcon(UiPainter& p, const Rect& r, Color paint) {
    Rect q{r.x + r.w * 0.05f, r.y + r.h * 0.2f, r.w * 0.9f, r.h * 0.55f};
    p.roundRect(q, q.h * 0.2f, paint);
    // Glass and tyres have fixed colours and take only the alpha of the paint, so a fading bus
    // fades as a whole.
    Color glass{0.55f, 0.8f, 0.95f, paint.a};
    float ww = q.w * 0.14f;
    for (int i = 0; i < 5; ++i)
        p.roundRect({q.x + q.w * 0.05f + static_cast<float>(i) * ww * 1.25f, q.y + q.h * 0.12f, ww, q.h * 0.38f}, 3,
                    glass);
    p.roundRect({q.x + q.w * 0.84f, q.y + q.h * 0.12f, q.w * 0.12f, q.h * 0.7f}, 3, glass);
    Color tyre{0.12f, 0.12f, 0.14f, paint.a};
    p.circle(q.x + q.w * 0.22f, q.y + q.h, q.h * 0.22f, tyre);
    p.circle(q.x + q.w * 0.76f, q.y + q.h, q.h * 0.22f, tyre);
}

// Icons for buttons, by the button's name: drawn beside its label, or in
// place of a label that is only a symbol ("||", "<").
enum class Icon { None, Pause, Home, Restart, Next, Prev, Play, Pedal, Brake, WheelLeft, WheelRight };

// Matches parts of the name, case included, and the first match wins: a name with both "Pause" and
// "Home" gets the pause icon. A new word has to be placed with the earlier ones in mind.
Icon iconFor(const std::string& name) {
    auto is = [&](const char* w) { return name.find(w) != std::string::npos; };
    if (is("Pause")) return Icon::Pause;
    if (is("Home")) return Icon::Home;
    if (is("Restart") || is("Retry")) return Icon::Restart;
    if (is("Next")) return Icon::Next;
    if (is("Prev")) return Icon::Prev;
    // "Play" has to be the whole name, since as a part it would also match names such as "Player".
    if (is("Resume") || name == "Play") return Icon::Play;
    if (is("Accelerator")) return Icon::Pedal;
    if (is("Brake")) return Icon::Brake;
    if (is("SteerLeft")) return Icon::WheelLeft;
    if (is("SteerRight")) return Icon::WheelRight;
    return Icon::None;
}

void paintIcon(UiPainter& p, Icon icon, const Rect& box, Color c) {
    const Rect q = square(box, 0.9f);
    const float w = q.w;
    switch (icon) {
        case Icon::Pause:
            p.roundRect({q.x + w * 0.2f, q.y + w * 0.1f, w * 0.22f, w * 0.8f}, w * 0.05f, c);
            p.roundRect({q.x + w * 0.58f, q.y + w * 0.1f, w * 0.22f, w * 0.8f}, w * 0.05f, c);
            break;
        case Icon::Home:
            // The roof ends at 0.50 of the height and the walls begin at 0.48. The small overlap
            // keeps a gap from showing between them.
            p.triangle({q.cx(), q.y + w * 0.05f}, {q.x + w * 0.98f, q.y + w * 0.5f}, {q.x + w * 0.02f, q.y + w * 0.5f},
                       c);
            p.roundRect({q.x + w * 0.18f, q.y + w * 0.48f, w * 0.64f, w * 0.47f}, w * 0.04f, c);
            break;
        case Icon::Restart:
            // A full ring with an arrowhead over its top right, pointing right, which reads as a
            // clockwise turn.
            p.circle(q.cx(), q.cy(), w * 0.38f, c, w * 0.13f);
            p.triangle({q.cx() + w * 0.1f, q.y - w * 0.02f}, {q.cx() + w * 0.1f, q.y + w * 0.38f},
                       {q.cx() + w * 0.42f, q.y + w * 0.18f}, c);
            break;
        case Icon::Next:
            p.triangle({q.x + w * 0.1f, q.y + w * 0.1f}, {q.x + w * 0.7f, q.cy()}, {q.x + w * 0.1f, q.y + w * 0.9f}, c);
            p.roundRect({q.x + w * 0.72f, q.y + w * 0.1f, w * 0.16f, w * 0.8f}, w * 0.04f, c);
            break;
        case Icon::Prev:  // "next", mirrored
            p.triangle({q.x + w * 0.9f, q.y + w * 0.1f}, {q.x + w * 0.3f, q.cy()}, {q.x + w * 0.9f, q.y + w * 0.9f}, c);
            p.roundRect({q.x + w * 0.12f, q.y + w * 0.1f, w * 0.16f, w * 0.8f}, w * 0.04f, c);
            break;
        case Icon::Play:
            // Passes the whole box and not q, because play cuts its own square out of what it is
            // given.
            play(p, box, c);
            break;
        case Icon::Pedal:
        case Icon::Brake: {
            // The two pedals differ only in width: the accelerator is narrow at 0.45 and the brake
            // wide at 0.75.
            const float pw = icon == Icon::Pedal ? w * 0.45f : w * 0.75f;
            const Rect pedal{q.cx() - pw / 2, q.y + w * 0.05f, pw, w * 0.9f};
            p.roundRect(pedal, w * 0.1f, c);
            // The treads take the inverse of the pedal's colour at half its alpha, so they show on
            // a dark pedal as well as on a light one.
            for (int i = 0; i < 3; ++i)
                p.roundRect(
                    {pedal.x + pw * 0.2f, pedal.y + w * (0.2f + 0.22f * static_cast<float>(i)), pw * 0.6f, w * 0.07f},
                    w * 0.03f, {1 - c.r, 1 - c.g, 1 - c.b, c.a * 0.5f});
            break;
        }
        case Icon::WheelLeft:
        case Icon::WheelRight: {
            // The wheel, and an arrow on the side it turns to.
            const float dir = icon == Icon::WheelLeft ? -1.0f : 1.0f;
            // The wheel moves away from the arrow to make room. For a left turn dir is -1, so the
            // wheel's centre lies 0.18 right of the middle and its left edge 0.16 left of it,
            // while the arrow begins at 0.30 and ends at 0.62, a little outside the square.
            const float cx = q.cx() - dir * w * 0.18f, r = w * 0.34f;
            p.circle(cx, q.cy(), r, c, w * 0.08f);
            p.line({cx - r, q.cy()}, {cx + r, q.cy()}, w * 0.08f, c);
            p.line({cx, q.cy()}, {cx, q.cy() + r}, w * 0.08f, c);
            const float tip = q.cx() + dir * w * 0.62f, base = q.cx() + dir * w * 0.3f;
            p.triangle({base, q.cy() - w * 0.2f}, {tip, q.cy()}, {base, q.cy() + w * 0.2f}, c);
            break;
        }
        case Icon::None:
            break;
    }
}

// Icon sprites drawn as a glyph in `c` (controls modes, music); false when
// `name` is not one of them.
bool glyph(UiPainter& p, const std::string& name, const Rect& r, Color c) {
    const Rect q = square(r, 0.7f);
    const float w = q.w;
    if (name == "ui/steering") {
        p.circle(q.cx(), q.cy(), w * 0.45f, c, w * 0.1f);
        p.circle(q.cx(), q.cy(), w * 0.12f, c);
        p.line({q.x + w * 0.05f, q.cy()}, {q.x + w * 0.95f, q.cy()}, w * 0.09f, c);
        p.line({q.cx(), q.cy()}, {q.cx(), q.y + w * 0.95f}, w * 0.09f, c);
        return true;
    }
    if (name == "ui/tilt") {
        // A phone held at a slant.
        p.line({q.x + w * 0.3f, q.y + w * 0.95f}, {q.x + w * 0.7f, q.y + w * 0.05f}, w * 0.36f, c);
        // The screen is a thinner line over the phone's body, in the inverse colour so that it
        // stands out whatever colour was passed in.
        p.line({q.x + w * 0.34f, q.y + w * 0.8f}, {q.x + w * 0.62f, q.y + w * 0.2f}, w * 0.24f,
               {1 - c.r, 1 - c.g, 1 - c.b, c.a * 0.6f});
        return true;
    }
    if (name == "ui/arrows") {
        p.triangle({q.x, q.cy()}, {q.x + w * 0.4f, q.y + w * 0.15f}, {q.x + w * 0.4f, q.y + w * 0.85f}, c);
        p.triangle({q.x + w, q.cy()}, {q.x + w * 0.6f, q.y + w * 0.15f}, {q.x + w * 0.6f, q.y + w * 0.85f}, c);
        return true;
    }
    if (name == "ui/music_on" || name == "ui/music_off") {
        p.circle(q.x + w * 0.3f, q.y + w * 0.78f, w * 0.16f, c);
        p.circle(q.x + w * 0.78f, q.y + w * 0.68f, w * 0.16f, c);
        p.line({q.x + w * 0.44f, q.y + w * 0.78f}, {q.x + w * 0.44f, q.y + w * 0.12f}, w * 0.08f, c);
        p.line({q.x + w * 0.92f, q.y + w * 0.68f}, {q.x + w * 0.92f, q.y + w * 0.02f}, w * 0.08f, c);
        p.line({q.x + w * 0.44f, q.y + w * 0.14f}, {q.x + w * 0.92f, q.y + w * 0.04f}, w * 0.14f, c);
        // The slash is red in either case and takes only its alpha from the colour passed in.
        if (name == "ui/music_off") p.line({q.x, q.y}, {q.x + w, q.y + w}, w * 0.1f, {0.9f, 0.2f, 0.2f, c.a});
        return true;
    }
    return false;
}

// Paints a sprite into `r`. `tint` is the image's colour (white: the
// sprite's own look). Returns whether what it painted is bright (texts on it
// then default to dark ink).
bool paintSprite(UiPainter& p, const std::string& name, const Rect& r, Color tint, float fill, float alpha, float s,
                 bool pressed, bool disabled, bool button, bool onBright) {
    const float radius = std::min(r.w, r.h) * 0.22f;
    // Buttons are handled first because only they have pressed and disabled faces. A button whose
    // sprite isn't named in this block falls through to the sprites below and is painted like a
    // plain image, without those states.
    if (button || name == "ui/button") {
        Color face = disabled ? kDisabled : pressed ? kAccentDown : kAccent;
        // A pressed face loses 3 units at the top while its bottom edge stays where it was, so it
        // seems to sink into its shadow.
        Rect q = pressed ? Rect{r.x, r.y + 3 * s, r.w, r.h - 3 * s} : r;
        if (name == "ui/button" || name.empty()) {
            const float br = std::min(radius, 24 * s);
            // The shadow is the button's shape moved down by 5 * s. The second rectangle covers
            // just the lower edge, from br above the bottom of the face to 6 * s below it.
            p.roundRectPart({q.x, q.y + 5 * s, q.w, q.h}, {q.x, q.y + q.h - br, q.w, br + 6 * s}, br,
                            mul({0, 0, 0, 0.35f}, tint, alpha));
            p.roundRect(q, std::min(radius, 24 * s), mul(face, tint, alpha));
            p.roundRect(inset(q, 2 * s), std::min(radius, 24 * s), mul({1, 1, 1, 0.25f}, tint, alpha), 2 * s);
            // Judged by the tinted face, so a dark tint turns the label light. Untinted, the
            // normal, pressed and disabled faces all lie above 0.45 (about 0.73, 0.57 and 0.63)
            // and get dark ink.
            return luminance(mul(face, tint, 1)) > 0.45f;
        }
        // An icon button: the icon on a round accent face.
        if (startsWith(name, "ui/sound")) {
            p.circle(q.cx(), q.cy(), std::min(q.w, q.h) / 2, mul(face, tint, alpha));
            speaker(p, q, withAlpha(kInk, alpha), name == "ui/sound_on");
            return true;
        }
        if (startsWith(name, "ui/steering") || name == "ui/tilt" || name == "ui/arrows" ||
            startsWith(name, "ui/music")) {
            p.roundRect(q, std::min(radius, 24 * s), mul(face, tint, alpha));
            glyph(p, name, q, withAlpha(kInk, alpha));
            return true;
        }
    }
    if (name == "ui/panel" || name == "ui/message") {
        p.roundRectPart({r.x, r.y + 6 * s, r.w, r.h}, {r.x, r.y + r.h - 1, r.w, 8 * s}, 28 * s,
                        {0, 0, 0, 0.3f * alpha});
        p.roundRect(r, 28 * s, mul(kPanel, tint, alpha));
        p.roundRect(r, 28 * s, {1, 1, 1, 0.18f * alpha}, 2.5f * s);
        return false;
    }
    if (name == "ui/black" || name == "ui/dim" || name == "ui/flash") {
        Color base = name == "ui/flash" ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1};
        p.roundRect(r, 0, mul(base, tint, alpha));
        // The white flash counts as bright, the two black covers don't.
        return name == "ui/flash";
    }
    if (name == "splash/background") {
        // These gradients ignore the image's tint and follow only the alpha inherited from the
        // groups. The same holds for the menu and level backgrounds below.
        p.roundRectGradient(r, 0, withAlpha({0.1f, 0.2f, 0.38f, 1}, alpha), withAlpha({0.02f, 0.05f, 0.12f, 1}, alpha));
        return false;
    }
    if (name == "menu/background" || name == "ui/garage") {
        // The 3D view stays visible: dark bands at the top and bottom only.
        p.roundRectGradient({r.x, r.y, r.w, r.h * 0.3f}, 0, {0, 0, 0, 0.55f * alpha}, {0, 0, 0, 0});
        p.roundRectGradient({r.x, r.y + r.h * 0.6f, r.w, r.h * 0.4f}, 0, {0, 0, 0, 0}, {0, 0, 0, 0.65f * alpha});
        return false;
    }
    if (name == "ui/levels" || name == "ui/modes") {
        p.roundRectGradient(r, 0, withAlpha({0.06f, 0.12f, 0.24f, 0.8f}, alpha),
                            withAlpha({0.02f, 0.04f, 0.1f, 0.9f}, alpha));
        return false;
    }
    if (name == "splash/logo") {
        busIcon(p, r, mul({1.0f, 0.78f, 0.1f, 1}, tint, alpha));
        return false;
    }
    if (name == "ui/lock") {
        // Dark on a bright card, gold over the dark.
        lock(p, r, mul(onBright ? Color{0.22f, 0.24f, 0.3f, 1} : Color{0.98f, 0.75f, 0.15f, 1}, tint, alpha));
        return false;
    }
    if (name == "ui/star") {
        star(p, r, mul(kGold, tint, alpha));
        return false;
    }
    if (startsWith(name, "rewards/coins")) {
        // "rewards/coins" has 13 characters, so a longer name ends in the size of the pile:
        // "rewards/coins5" draws five coins. The digit is held to 1..7, and the bare name draws
        // three.
        int n = name.size() > 13 ? std::clamp(name.back() - '0', 1, 7) : 3;
        Rect q = square(r, 0.9f);
        float cr = q.w * 0.3f;
        for (int i = 0; i < n; ++i) {
            // Coins fill rows of three from the bottom up, each row half a radius higher and
            // painted over the one before. With seven, the last (i = 6) starts a third row in the
            // left column. A single coin stays in the middle.
            float ox = n == 1 ? 0 : (static_cast<float>(i % 3) - 1) * cr * 0.9f;
            float oy = -static_cast<float>(i / 3) * cr * 0.5f;
            coin(p, q.cx() + ox, q.cy() + cr * 0.4f + oy, cr, tint.a * alpha);
        }
        return false;
    }
    if (name == "ui/coin_bar") {
        p.roundRect(r, r.h / 2, mul({0, 0, 0, 0.6f}, tint, alpha));
        // The coin's centre lies half the bar's height from the left, which is the centre of the
        // rounded end. visit checks for this sprite so that the amount on it gets no second coin.
        coin(p, r.x + r.h / 2, r.cy(), r.h * 0.38f, alpha);
        return false;
    }
    if (startsWith(name, "levels/pin")) {
        Rect q = square(r, 0.8f);
        // Red where the level is shut, green where it is open.
        Color c =
            mul(name == "levels/pin_locked" ? Color{0.9f, 0.25f, 0.2f, 1} : Color{0.2f, 0.75f, 0.35f, 1}, tint, alpha);
        // The point of the pin is drawn before the head, whose circle covers the triangle's flat
        // top.
        p.triangle({q.x + q.w * 0.2f, q.y + q.h * 0.45f}, {q.x + q.w * 0.8f, q.y + q.h * 0.45f}, {q.cx(), q.y + q.h},
                   c);
        p.circle(q.cx(), q.y + q.h * 0.35f, q.w * 0.33f, c);
        p.circle(q.cx(), q.y + q.h * 0.35f, q.w * 0.13f, withAlpha({1, 1, 1, 1}, alpha));
        return false;
    }
    if (name == "levels/marker" || name == "garage/highlight" || name == "ui/zoom_frame") {
        // Given a line width, roundRect draws only the outline here, so what the frame surrounds
        // stays visible. The marker's radius is half its shorter side, which makes it a ring or a
        // pill.
        p.roundRect(r, name == "levels/marker" ? std::min(r.w, r.h) / 2 : 24 * s, mul({1, 1, 1, 0.9f}, tint, alpha),
                    5 * s);
        return false;
    }
    if (name == "ui/page_off" || name == "ui/page_on") {
        const bool on = name == "ui/page_on";
        p.circle(r.cx(), r.cy(), std::min(r.w, r.h) * (on ? 0.22f : 0.16f),
                 mul(on ? kAccent : Color{1, 1, 1, 0.45f}, tint, alpha));
        return false;
    }
    // Reached when the image isn't a button, as buttons with these sprites returned above on an
    // amber face. Here the glyph stands alone, white times the tint.
    if (glyph(p, name, r, mul({1, 1, 1, 1}, tint, alpha))) return false;
    if (startsWith(name, "garage/bus")) {
        static const Color paints[] = {{1, 0.78f, 0.1f, 1},
                                       {0.2f, 0.5f, 0.95f, 1},
                                       {0.9f, 0.25f, 0.2f, 1},
                                       {0.2f, 0.7f, 0.35f, 1},
                                       {0.6f, 0.35f, 0.85f, 1}};
        // The last character picks the paint: "garage/bus2" is red. A name without a digit at the
        // end takes the first paint, and digits above 4 take the last.
        const int k = std::isdigit(static_cast<unsigned char>(name.back())) ? name.back() - '0' : 0;
        busIcon(p, r, mul(paints[std::clamp(k, 0, 4)], tint, alpha));
        return false;
    }
    if (name == "ui/loading" || name == "ui/gauge") {
        p.roundRect(r, r.h / 2, mul({0, 0, 0, 0.55f}, tint, alpha));
        p.roundRect(r, r.h / 2, {1, 1, 1, 0.5f * alpha}, 2 * s);
        if (name == "ui/gauge") {
            float f = std::clamp(fill, 0.0f, 1.0f);
            // The colour follows the level as well as the width does: an empty gauge is red, a
            // full one green, and at 0.5 the bar is half as wide and midway between the two.
            Color c = Color::lerp({0.95f, 0.3f, 0.2f, 1}, {0.2f, 0.85f, 0.35f, 1}, f);
            p.roundRect({r.x + 3 * s, r.y + 3 * s, (r.w - 6 * s) * f, r.h - 6 * s}, r.h / 2, withAlpha(c, alpha));
        }
        return false;
    }
    if (name == "ui/loading_fill") {
        float f = std::clamp(fill, 0.0f, 1.0f);
        p.roundRect({r.x, r.y, r.w * f, r.h}, r.h / 2, mul({0.25f, 0.85f, 0.4f, 1}, tint, alpha));
        return false;
    }
    if (startsWith(name, "garage/classic_specs")) {
        p.roundRect(r, r.h / 2, mul({0.25f, 0.6f, 0.95f, 1}, tint, alpha));
        return false;
    }
    if (name == "promo/banner" || name == "promo/card") {
        p.roundRectGradient(r, 18 * s, mul({0.55f, 0.3f, 0.9f, 1}, tint, alpha),
                            mul({0.3f, 0.15f, 0.6f, 1}, tint, alpha));
        return false;
    }
    if (name == "garage/specs" || name == "rewards/card") {
        p.roundRectPart({r.x, r.y + 6 * s, r.w, r.h}, {r.x, r.y + r.h - 1, r.w, 8 * s}, 22 * s,
                        {0, 0, 0, 0.3f * alpha});
        Color c = mul(kCard, tint, alpha);
        p.roundRect(r, 22 * s, c);
        // Uses the tinted colour, so a card darkened by its image's colour gets light text.
        return luminance(c) > 0.45f;
    }
    if (startsWith(name, "ui/sound")) {
        p.circle(r.cx(), r.cy(), std::min(r.w, r.h) / 2, mul(kAccent, tint, alpha));
        speaker(p, r, withAlpha(kInk, alpha), name == "ui/sound_on");
        return true;
    }
    // Anything else (or no sprite): a plain shape in the image's colour.
    Color c = mul({1, 1, 1, 1}, tint, alpha);
    // A partly filled image is cut from the right: a fill of 0.25 leaves the left quarter. The
    // corner radius still comes from the full rectangle.
    if (fill < 1) {
        p.roundRect({r.x, r.y, r.w * std::clamp(fill, 0.0f, 1.0f), r.h}, std::min(radius, 12 * s), c);
    } else {
        p.roundRect(r, std::min(radius, 12 * s), c);
    }
    // A shape at half alpha or less doesn't count as bright even when white, because what lies
    // behind it still decides how text reads.
    return luminance(c) > 0.45f && c.a > 0.5f;
}

// Accepts amounts, counts and times such as "1,250", "x2", "3/10" or "1:25". It doesn't ask for a
// digit, so "-" passes too, which is why coinAmount looks for one itself.
bool numeric(const std::string& t) {
    if (t.empty()) return false;
    for (char c : t)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == ',' || c == '.' || c == '+' || c == '-' || c == ' ' ||
              c == 'x' || c == '/' || c == ':'))
            return false;
    return true;
}

std::vector<std::string> splitLines(const std::string& t) {
    // Starts with one line, so the result is never empty. Empty lines are kept: "a\n\nb" gives
    // three entries, and the middle one takes up its height when drawn.
    std::vector<std::string> out(1);
    for (char c : t) {
        if (c == '\n')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Word-wraps `line` to `width`; a word longer than the width stays whole.
std::vector<std::string> wrap(UiPainter& p, const std::string& line, float px, bool bold, float width) {
    std::vector<std::string> out;
    std::string cur;
    std::size_t i = 0;
    // The bound includes the end of the string, so an empty line still makes one pass and comes
    // back as one empty line, which keeps blank lines in the text.
    while (i <= line.size()) {
        std::size_t j = line.find(' ', i);
        if (j == std::string::npos) j = line.size();
        std::string word = line.substr(i, j - i);
        std::string tryLine = cur.empty() ? word : cur + " " + word;
        // The first word on a line is taken without measuring, which is how a word that is too
        // long stays whole. drawText shrinks the text afterwards if that makes it too wide.
        if (!cur.empty() && p.textWidth(tryLine, px, bold) > width) {
            out.push_back(cur);
            cur = word;
        } else {
            cur = tryLine;
        }
        i = j + 1;
    }
    out.push_back(cur);
    return out;
}

// Draws the text centred in `r`; returns the left end and the height of its
// first line (zero width when nothing was drawn).
Rect drawText(UiPainter& p, eng::UiText& t, const Rect& r, float s, float alpha, bool onBright, bool disabled,
              bool bold, bool overScene) {
    const std::string& text = t.text();
    if (text.empty()) return {};
    Color base = t.color;
    base = {std::clamp(base.r, 0.0f, 1.0f), std::clamp(base.g, 0.0f, 1.0f), std::clamp(base.b, 0.0f, 1.0f),
            std::clamp(base.a, 0.0f, 1.0f)};
    // Vertex colours that effects gave the glyphs.
    std::vector<Color> corners;
    const auto& mesh = t.mesh();
    bool uniform = true;
    for (const auto& v : mesh) {
        Color c{v.color.r / 255.0f, v.color.g / 255.0f, v.color.b / 255.0f, v.color.a / 255.0f};
        // Compares only red, green and blue. The mesh holds bytes, so a colour that went through
        // rounding is off by up to about 0.004, and the 0.01 margin keeps that from counting as an
        // effect.
        if (std::fabs(c.r - base.r) > 0.01f || std::fabs(c.g - base.g) > 0.01f || std::fabs(c.b - base.b) > 0.01f)
            uniform = false;
    }
    if (!uniform) {
        corners.reserve(mesh.size() / 6 * 4);
        // The mesh has six vertices for each glyph, two triangles. Vertices 0, 1, 2 and 4 are
        // taken as the four corners, so corners holds four colours a glyph in mesh order.
        for (std::size_t i = 0; i + 5 < mesh.size(); i += 6)
            for (std::size_t k : {0, 1, 2, 4}) {
                const auto& c = mesh[i + k].color;
                corners.push_back({c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f});
            }
        // The colour now comes from the corners, so the base turns white and keeps just its alpha.
        base = {1, 1, 1, base.a};
    }
    // Only an exact black counts as the default. A text set to any other dark colour keeps it, as
    // does one whose glyphs were coloured by an effect.
    const bool autoColour = uniform && base.r == 0 && base.g == 0 && base.b == 0;
    if (autoColour) base = onBright ? kInk : Color{1, 1, 1, base.a};
    if (disabled) base = onBright ? Color{0.3f, 0.3f, 0.33f, base.a} : Color{0.7f, 0.7f, 0.72f, base.a};
    base.a *= alpha;
    // Less than about one step in 255 can't be seen. The empty result also tells visit to leave
    // out the icon and the coin beside the text.
    if (base.a <= 0.004f) return {};

    float px = static_cast<float>(std::max(1, t.fontSize)) * s;
    std::vector<std::string> lines;
    for (auto& l : splitLines(text)) {
        auto w = wrap(p, l, px, bold, r.w);
        lines.insert(lines.end(), w.begin(), w.end());
    }
    // Too tall or a word too wide: shrink to fit, down to half size.
    float widest = 0;
    for (auto& l : lines) widest = std::max(widest, p.textWidth(l, px, bold));
    float lh = p.lineHeight(px);
    float k = 1;
    // Words 300 wide in a box of 200 give k = 0.67. Three lines of 40 in a box 80 high have 84 to
    // fill (80 * 1.05) and give 0.7. The smaller factor wins. The lines aren't wrapped again at
    // the new size, and a single line isn't shrunk for its height.
    if (widest > r.w && widest > 0) k = std::min(k, r.w / widest);
    if (lines.size() > 1 && lh * static_cast<float>(lines.size()) > r.h * 1.05f)
        k = std::min(k, r.h * 1.05f / (lh * static_cast<float>(lines.size())));
    // The floor keeps the text legible. Text that needs a smaller factor than this runs past its
    // box.
    k = std::max(k, 0.5f);
    px *= k;
    lh *= k;
    float top = r.cy() - lh * static_cast<float>(lines.size()) / 2;
    // Light text gets a shadow unless it lies on something bright. Text coloured by an effect gets
    // one whatever its colours are, since base is only a stand-by white in that case.
    bool shadow = !onBright && !corners.empty() ? true : (!onBright && luminance(base) > 0.5f);
    // Light words straight on the 3D view (a mission line over sand or asphalt)
    // would not read: they get a dark plate of their own (titles, big and bold, read as they are).
    if (shadow && overScene && !bold) {
        const float pad = px * 0.45f, w = widest * k;
        const float h = lh * static_cast<float>(lines.size());
        p.roundRect({r.cx() - w / 2 - pad, top - pad * 0.4f, w + 2 * pad, h + pad * 0.8f}, pad,
                    {0.06f, 0.07f, 0.09f, 0.6f * base.a});
    }
    // Counts drawn glyphs across all lines to find their colours in corners. Spaces are left out
    // because the count follows a mesh taken to have no quads for them, so the spaces and line
    // breaks lost in wrapping don't shift the colours either.
    std::size_t glyph = 0;
    Rect first{};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        float w = p.textWidth(l, px, bold);
        float x = r.cx() - w / 2;
        // Centres the font size within the line height, then goes down by the ascent, because
        // p.text takes a baseline and not a top edge.
        float baseline = top + lh * static_cast<float>(i) + (lh - px) / 2 + p.ascent(px);
        if (i == 0) first = {x, top, w, lh};
        if (shadow) p.text(l, x + px * 0.05f, baseline + px * 0.06f, px, bold, {0, 0, 0, 0.55f * base.a});
        p.text(l, x, baseline, px, bold, base, corners.empty() ? nullptr : &corners, glyph);
        for (char c : l)
            if (c != ' ') ++glyph;
    }
    return first;
}

// A coin amount: a number in a text named for coins, rewards or a price.
bool coinAmount(const eng::Node& n, const std::string& text) {
    if (!numeric(text) || text.find_first_of("0123456789") == std::string::npos) return false;
    const std::string& name = n.name();
    return name.find("Reward") != std::string::npos || name.find("Coin") != std::string::npos ||
           name.find("Price") != std::string::npos || name.find("Cash") != std::string::npos;
}

// Row positions for the shown children of `content` when at least two of them
// sit at the same anchored position; empty otherwise.
std::vector<eng::Vec2> flowLayout(eng::Node& content, eng::Vec2 size) {
    // Shown children without a rectangle stay in the list as null, so an index here is the same as
    // the index visit counts for its shown children.
    std::vector<eng::UiRect*> items;
    for (eng::Node* ch : content.children())
        if (ch->activeInTree()) items.push_back(ch->get<eng::UiRect>());
    if (items.size() < 2) return {};
    bool stacked = false;
    // Each item is compared with the first one, and exactly. One item at the first one's place is
    // enough to lay out all of them in rows.
    for (std::size_t i = 1; i < items.size() && !stacked; ++i)
        stacked = items[i] && items[0] && items[i]->anchoredPosition.x == items[0]->anchoredPosition.x &&
                  items[i]->anchoredPosition.y == items[0]->anchoredPosition.y;
    if (!stacked) return {};
    constexpr float gap = 24;
    // The largest width and height found make one cell size for all, so columns and rows line up
    // when the items differ.
    eng::Vec2 cell{0, 0};
    for (eng::UiRect* r : items)
        if (r) cell = {std::max(cell.x, r->size.x), std::max(cell.y, r->size.y)};
    // A row of n cells needs n - 1 gaps, hence the gap added on both sides. A content width of
    // 1000 with cells of 300 gives 1024 / 324, so three to a row. A cell wider than the content
    // still gets a row of its own.
    const int perRow = std::max(1, static_cast<int>((size.x + gap) / (cell.x + gap)));
    const int rows = (static_cast<int>(items.size()) + perRow - 1) / perRow;
    std::vector<eng::Vec2> out;
    // The centre of the first row, with y up and the block centred on zero. Three rows of cells
    // 200 high give 324 - 100 = 224, so the rows lie at 224, 0 and -224.
    const float top = (static_cast<float>(rows) * (cell.y + gap) - gap) / 2 - cell.y / 2;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int row = static_cast<int>(i) / perRow, col = static_cast<int>(i) % perRow;
        // The last row may be short, and left is worked out from its own count so that it is
        // centred. Seven items at three to a row leave one, at x = 0, while full rows of 300 wide
        // cells lie at -324, 0 and 324.
        const int inRow = std::min(perRow, static_cast<int>(items.size()) - row * perRow);
        const float left = -(static_cast<float>(inRow) * (cell.x + gap) - gap) / 2 + cell.x / 2;
        out.push_back(
            {left + static_cast<float>(col) * (cell.x + gap), top - static_cast<float>(row) * (cell.y + gap)});
    }
    return out;
}

// A scroll view that snaps to pages: its drag handlers move and settle it.
bool snaps(const eng::Node& n) {
    // Looked up on every call, so enabling or disabling a drag handler changes at once whether
    // pointerMove hands the drag to the handlers or moves the content itself.
    for (eng::Component* c : n.components())
        if (dynamic_cast<eng::DragHandler*>(c) && c->enabled()) return true;
    return false;
}

}  // namespace

void CanvasView::draw(eng::Engine& e, UiPainter& p, int width, int height) {
    width_ = width;
    height_ = height;
    // Both are filled again by visit during this draw. The pointer methods work on what the last
    // draw left here, so a press is matched with what was on the screen.
    hits_.clear();
    rects_.clear();
    std::vector<eng::Canvas*> roots;
    for (eng::Canvas* c : e.findComponents<eng::Canvas>()) {
        if (!c->enabled()) continue;
        bool nested = false;
        // A canvas inside another is reached by the outer one's walk and would be drawn twice as a
        // root. The test doesn't ask whether the outer canvas is enabled.
        for (eng::Node* a = c->node().parent(); a && !nested; a = a->parent())
            if (a->get<eng::Canvas>()) nested = true;
        if (!nested) roots.push_back(c);
    }
    // Higher orders are drawn later, so they lie on top and hitAt finds them first. The stable
    // sort keeps canvases of equal order as they were found, so they don't swap places between
    // frames.
    std::stable_sort(roots.begin(), roots.end(),
                     [](eng::Canvas* a, eng::Canvas* b) { return a->sortOrder < b->sortOrder; });
    const Rect screen{0, 0, static_cast<float>(width), static_cast<float>(height)};
    for (eng::Canvas* c : roots) {
        eng::UiRect* r = c->node().get<eng::UiRect>();
        refW_ = r && r->size.x > 1 ? r->size.x : 1920;
        refH_ = r && r->size.y > 1 ? r->size.y : 1080;
        // The smaller ratio wins: a window of 1280 by 1024 gives min(0.67, 0.95), so the full
        // reference width fits and height is left over.
        scale_ = std::min(static_cast<float>(width) / refW_, static_cast<float>(height) / refH_);
        Style st;
        st.clip = screen;
        // The canvas's own node is given the whole window. Its rectangle serves only as the
        // reference size, not as a place.
        rects_[&c->node()] = screen;
        for (eng::Node* ch : c->node().children())
            if (ch->activeInTree()) visit(*ch, screen, st, p);
    }
    // The frame-time overlay lays itself out in pixels from the top-left.
    for (game::FPSDisplay* f : e.findComponents<game::FPSDisplay>()) {
        if (!f->activeAndEnabled() || f->label.text.empty()) continue;
        const auto& l = f->label;
        float px = static_cast<float>(std::max(10, l.fontSize));
        Color c{std::clamp(l.color.r, 0.0f, 1.0f), std::clamp(l.color.g, 0.0f, 1.0f), std::clamp(l.color.b, 0.0f, 1.0f),
                1};
        float w = p.textWidth(l.text, px, false);
        p.roundRect({static_cast<float>(l.x), static_cast<float>(l.y), w + px * 0.6f, px * 1.3f}, px * 0.3f,
                    {0, 0, 0, 0.5f});
        p.text(l.text, static_cast<float>(l.x) + px * 0.3f, static_cast<float>(l.y) + px * 0.2f + p.ascent(px), px,
               false, c);
    }
    // Leaves no clip behind for whatever is painted next.
    p.setClip(nullptr);
}

// Paints the node and then its children, so children lie above it, and records hits in the same
// order. The style is passed by value: changes made here reach the descendants but not the
// siblings. When placed is given, it replaces the anchored position.
void CanvasView::visit(eng::Node& n, const Rect& parent, Style st, UiPainter& p, const eng::Vec2* placed) {
    const float s = scale_;
    eng::UiRect* ur = n.get<eng::UiRect>();
    eng::UiText* text = n.get<eng::UiText>();
    eng::UiButton* button = n.get<eng::UiButton>();
    Rect r = parent;
    if (ur) {
        eng::Vec3 ls = n.localScale();
        // The half unit allows for rounding in the size. In a window of 2400 by 1080 the scale is
        // 1: a 1920 wide bar directly under the canvas becomes 2400 wide, while a 400 wide one
        // stays at 400. The width taken is the parent's, so inside a narrow panel it fills only
        // the panel.
        float w = ur->size.x >= refW_ - 0.5f ? parent.w : ur->size.x * s;
        float h = ur->size.y >= refH_ - 0.5f ? parent.h : ur->size.y * s;
        // A node's own scale changes only its own rectangle; its children are still sized by the
        // canvas scale. The sign is dropped so that a mirrored node doesn't get a negative size.
        w *= std::fabs(ls.x);
        h *= std::fabs(ls.y);
        const eng::Vec2 ap = placed ? *placed : ur->anchoredPosition;
        float cx = parent.cx() + ap.x * s;
        // Subtracted because anchored positions have y up and the screen has y down.
        float cy = parent.cy() - ap.y * s;
        r = {cx - w / 2, cy - h / 2, w, h};
    } else if (text && !st.inButton) {
        // A title along the top of its panel.
        float h = static_cast<float>(text->fontSize) * s * 2.2f;
        r = {parent.x, parent.y + static_cast<float>(text->fontSize) * s * 0.4f, parent.w, h};
    }
    // Stored before the fade test, so rectOf also knows a node that is faded out. The descendants
    // of such a node aren't visited and have no entry.
    rects_[&n] = r;

    // Groups multiply on the way down: 0.5 inside 0.5 is drawn at 0.25.
    if (auto* g = n.get<eng::UiGroup>(); g && g->enabled()) st.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
    if (st.alpha < 0.004f) return;  // faded out: nothing to see or press
    const bool disabled = st.disabled || (button && button->enabled() && !button->interactable);
    const bool pressed = button && isPressed(&n);

    if (auto* img = n.get<eng::UiImage>(); img && img->enabled()) {
        const std::string name = img->sprite ? img->sprite->name : std::string();
        // The bright surface belongs to an ancestor and may be smaller than this node's place, so
        // it counts only when the node's centre lies on it.
        const bool behindBright = st.onBright && st.bright.contains(r.cx(), r.cy());
        bool bright = paintSprite(p, name, r, img->color, img->fillAmount, st.alpha, s, pressed, disabled,
                                  button != nullptr && button->enabled(), behindBright);
        if (bright) {
            st.onBright = true;
            st.bright = r;
        } else if (img->color.a * st.alpha > 0.5f && r.w * r.h > 0) {
            st.onBright = false;
        }
        // The two backgrounds leave the 3D view visible, so text above them still counts as lying
        // on the scene and can get its dark plate. Once set, the flag holds for everything below
        // this node.
        if (img->color.a * st.alpha > 0.5f && r.w * r.h > 0 && name != "menu/background" && name != "ui/garage")
            st.onSurface = true;
        // A visible picture catches presses so that they don't reach what it covers. Buttons
        // record their own hit further down, and the two backgrounds are left out so that presses
        // on the 3D view pass through.
        if (!button && img->color.a * st.alpha > 0.02f && name != "menu/background" && name != "ui/garage")
            hits_.push_back({r, st.clip, &n, Kind::Blocker});
    } else if (button && button->enabled() && !n.get<eng::UiToggle>()) {
        // A button without an enabled image would be invisible, so it gets the standard face.
        // Toggles are left out because they paint their own switch.
        st.onBright = paintSprite(p, "ui/button", r, Color::white(), 1, st.alpha, s, pressed, disabled, true, false);
        st.bright = r;
    }
    if (auto* tg = n.get<eng::UiToggle>(); tg && tg->enabled()) {
        // The switch is at most 44 units high and sits at the left end, but the hit recorded for
        // it covers the whole row.
        float h = std::min(r.h, 44 * s), w = h * 1.9f;
        Rect sw{r.x, r.cy() - h / 2, w, h};
        p.roundRect(sw, h / 2, withAlpha(tg->isOn ? kAccent : Color{0.35f, 0.37f, 0.42f, 1}, st.alpha));
        float kx = tg->isOn ? sw.x + w - h / 2 : sw.x + h / 2;
        p.circle(kx, sw.cy(), h * 0.4f, withAlpha({1, 1, 1, 1}, st.alpha));
        hits_.push_back({r, st.clip, &n, Kind::Toggle});
    }
    if (auto* sl = n.get<eng::UiSlider>(); sl && sl->enabled()) {
        float range = sl->maxValue - sl->minValue;
        // A slider whose ends are equal would divide by zero, so it shows as empty.
        float f = range != 0 ? std::clamp((sl->value() - sl->minValue) / range, 0.0f, 1.0f) : 0;
        Rect track{r.x, r.cy() - r.h * 0.3f, r.w, r.h * 0.6f};
        p.roundRect(track, track.h / 2, withAlpha({0.2f, 0.22f, 0.27f, 0.5f}, st.alpha));
        p.roundRect({track.x, track.y, track.w * f, track.h}, track.h / 2, withAlpha({0.2f, 0.6f, 0.95f, 1}, st.alpha));
        hits_.push_back({r, st.clip, &n, Kind::Slider});
    }
    if (text && text->enabled()) {
        bool bold = text->fontSize >= 36 || numeric(text->text()) || st.inButton;
        const bool onBright = st.onBright && st.bright.contains(r.cx(), r.cy());
        // A label of a button with an icon: the icon beside the words, or
        // instead of a label that is only a symbol.
        eng::Node* owner = n.get<eng::UiButton>() ? &n : n.parent();
        // The icon follows the name of the text's own node if that is a button, and of its direct
        // parent otherwise. A label nested deeper is matched by its parent's name and not by the
        // button's.
        const Icon icon = st.inButton && owner ? iconFor(owner->name()) : Icon::None;
        const std::string& words = text->text();
        // At most two characters with no letter or digit: "||" and "<" give way to the icon, while
        // "OK" and "2" are kept as words. An empty label counts as a symbol too, so the icon is
        // drawn alone.
        const bool symbol = icon != Icon::None && words.size() <= 2 &&
                            std::none_of(words.begin(), words.end(),
                                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
        Color ink = onBright ? kInk : Color{1, 1, 1, 1};
        if (disabled) ink = {0.4f, 0.4f, 0.42f, 1};
        ink.a *= st.alpha;
        Rect drawn{};
        if (symbol) {
            paintIcon(p, icon, square(r, 0.6f), ink);
        } else {
            drawn = drawText(p, *text, r, s, st.alpha, onBright, disabled, bold, !st.onSurface && !st.inButton);
            if (icon != Icon::None && drawn.w > 0 && drawn.x - drawn.h * 1.1f > r.x)
                paintIcon(p, icon,
                          {drawn.x - drawn.h * 1.05f, drawn.y + drawn.h * 0.1f, drawn.h * 0.8f, drawn.h * 0.8f}, ink);
        }
        // Coin amounts carry the coin.
        const eng::UiImage* holder = n.parent() ? n.parent()->get<eng::UiImage>() : nullptr;
        const bool hasCoin = holder && holder->sprite && holder->sprite->name == "ui/coin_bar";
        // Needs drawn text, because the coin is placed to the left of the first line and sized by
        // its height.
        if (drawn.w > 0 && !hasCoin && coinAmount(n, text->text())) {
            float cr = drawn.h * 0.36f;
            coin(p, drawn.x - cr * 1.5f, drawn.cy(), cr, st.alpha);
        }
    }
    if (button && button->enabled()) {
        // Recorded after the node's own image and before its children. A button that isn't
        // interactable is recorded as well, so it still covers what is beneath it. inButton is set
        // only now and so holds for the descendants.
        hits_.push_back({r, st.clip, &n, Kind::Button});
        st.inButton = true;
    } else if (!n.get<eng::UiToggle>() && !n.get<eng::UiSlider>()) {
        for (eng::Component* c : n.components())
            if (dynamic_cast<eng::PointerHandler*>(c) && c->enabled()) {
                hits_.push_back({r, st.clip, &n, Kind::Handler});
                // One hit is enough for a node, however many handlers it has.
                break;
            }
    }
    st.disabled = disabled;
    bool clipped = false;
    const Rect outerClip = st.clip;
    if (auto* sv = n.get<eng::UiScrollView>(); sv && sv->enabled()) {
        // Recorded before the children so that they win in hitAt, and the gaps between them still
        // drag the view. Its own hit uses the outer clip; only the contents get the narrower one.
        hits_.push_back({r, st.clip, &n, Kind::Scroll});
        st.clip = intersect(st.clip, r);
        st.scroll = &n;
        p.setClip(&st.clip);
        clipped = true;
    }
    // Items made into a scroll view's content all at one place (the daily
    // rewards' cards) flow in rows across it, as a grid layout would place them.
    std::vector<eng::Vec2> flow;
    // Applies only when this node is the very content its parent's scroll view points to. Other
    // nodes leave flow empty, and their children keep their anchored positions.
    if (eng::Node* par = n.parent(); ur && par)
        if (auto* sv = par->get<eng::UiScrollView>(); sv && sv->content.get() == ur) flow = flowLayout(n, ur->size);
    std::size_t k = 0;
    for (eng::Node* ch : n.children())
        if (ch->activeInTree()) {
            visit(*ch, r, st, p, k < flow.size() ? &flow[k] : nullptr);
            // Counts shown children only, as flowLayout does. Counting hidden ones too would give
            // the cards one another's places.
            ++k;
        }
    if (clipped) {
        // The clip has to go back to the outer one, or siblings drawn later would be cut to this
        // scroll view. An outer clip that covers the window is the same as none.
        const bool whole = outerClip.x <= 0 && outerClip.y <= 0 && outerClip.w >= static_cast<float>(width_) &&
                           outerClip.h >= static_cast<float>(height_);
        p.setClip(whole ? nullptr : &outerClip);
    }
}

// A press that turned into a drag no longer shows its button as pressed. With several pointers
// down, one live press on the node is enough.
bool CanvasView::isPressed(const eng::Node* n) const {
    for (const auto& [id, pr] : presses_)
        if (!pr.cancelled && !pr.dragging && pr.node.get() == n) return true;
    return false;
}

const CanvasView::Hit* CanvasView::hitAt(float x, float y) const {
    // Searches backwards because later hits were drawn on top. The clip test keeps items scrolled
    // out of view from being pressed, and entries whose node is gone are skipped.
    for (auto it = hits_.rbegin(); it != hits_.rend(); ++it)
        if (it->rect.contains(x, y) && it->clip.contains(x, y) && it->node) return &*it;
    return nullptr;
}

eng::Node* CanvasView::elementAt(float x, float y) const {
    const Hit* h = hitAt(x, y);
    return h ? h->node.get() : nullptr;
}

// Returns whether the UI took the press. With no hit nothing is stored, so later moves and the
// release for this id are ignored.
bool CanvasView::pointerDown(int id, float x, float y) {
    Press pr;
    pr.startX = pr.lastX = x;
    pr.startY = pr.lastY = y;
    const Hit* h = hitAt(x, y);
    if (!h) return false;
    // A picture inside a button (its icon, its lock) presses the button.
    if (h->kind == Kind::Blocker) {
        for (eng::Node* a = h->node->parent(); a; a = a->parent()) {
            // Climbs to the nearest ancestor that has something to press at this point. Scroll
            // views are skipped, as they are looked up separately below. With no such ancestor the
            // press stays on the picture, which then does nothing by itself.
            auto found = std::find_if(hits_.rbegin(), hits_.rend(), [&](const Hit& o) {
                return o.node.get() == a && o.kind != Kind::Blocker && o.kind != Kind::Scroll && o.rect.contains(x, y);
            });
            if (found != hits_.rend()) {
                h = &*found;
                break;
            }
        }
    }
    pr.node = h->node;
    pr.kind = h->kind;
    // The scroll view around what was pressed takes over once it is dragged.
    for (eng::Node* a = h->node.get(); a; a = a->parent())
        if (a->get<eng::UiScrollView>()) {
            // The search starts at the pressed node itself, so a press on the empty part of a
            // scroll view finds that view. Of nested views the innermost is taken.
            pr.scroll = a;
            break;
        }
    // Handlers hear of the press at once, while the click waits for pointerUp. Each of these calls
    // is paired with a pointerUpOn in pointerUp, at the start of a drag or in cancelAll, as long
    // as the node still exists.
    if (pr.kind == Kind::Button || pr.kind == Kind::Handler) eng::pointerDownOn(*h->node);
    if (pr.kind == Kind::Slider) setSlider(*h->node, h->rect, x);
    presses_[id] = pr;
    return true;
}

void CanvasView::setSlider(eng::Node& n, const Rect& r, float x) {
    // Places beyond either end are held to the range. With values 0 to 10 and a rectangle from 100
    // to 300, x = 150 gives 2.5. The width test avoids dividing by zero.
    if (auto* sl = n.get<eng::UiSlider>(); sl && r.w > 0)
        sl->setValue(sl->minValue + (sl->maxValue - sl->minValue) * std::clamp((x - r.x) / r.w, 0.0f, 1.0f));
}

void CanvasView::pointerMove(int id, float x, float y, double now) {
    auto it = presses_.find(id);
    if (it == presses_.end()) return;
    Press& pr = it->second;
    float dx = x - pr.lastX, dy = y - pr.lastY;
    double dt = now - pr.lastTime;
    if (pr.kind == Kind::Slider) {
        // Takes the rectangle from the last draw and doesn't ask whether the pointer is still
        // inside, so the slider follows a finger that slips off it.
        if (eng::Node* n = pr.node.get()) setSlider(*n, rectOf(n), x);
    } else if (eng::Node* sn = pr.scroll.get()) {
        auto* sv = sn->get<eng::UiScrollView>();
        float moved = std::hypot(x - pr.startX, y - pr.startY);
        // A tap that wobbles must not become a drag. At a scale of 0.67 the pointer has to move 8
        // pixels; the floor of 0.5 keeps the limit from falling below 6 in small windows.
        if (!pr.dragging && sv && moved > 12 * std::max(scale_, 0.5f)) {
            pr.dragging = true;
            // The pressed element was told of the press and has to be told of its end before the
            // scroll view takes over. Marking the press cancelled then keeps it from being shown
            // as pressed.
            if ((pr.kind == Kind::Button || pr.kind == Kind::Handler) && pr.node) eng::pointerUpOn(*pr.node);
            pr.cancelled = true;
            sv->beginDrag();
            // The first step covers the whole way from where the press began, so the content
            // catches up with the finger and doesn't trail by the drag limit.
            dx = x - pr.startX;
            dy = y - pr.startY;
        }
        if (pr.dragging && sv && scale_ > 0) {
            if (snaps(*sn))
                sv->dragBy({dx / scale_, -dy / scale_});
            else
                moveContent(*sv, {dx / scale_, -dy / scale_});
            // Keeps the speed of the latest step in canvas units a second, with y up. Two events
            // at nearly the same time would divide by almost zero, so they keep the earlier speed.
            if (dt > 1e-4) {
                pr.vx = static_cast<float>(dx / scale_ / dt);
                pr.vy = static_cast<float>(-dy / scale_ / dt);
            }
        }
    }
    pr.lastX = x;
    pr.lastY = y;
    pr.lastTime = now;
}

void CanvasView::pointerUp(int id, float x, float y, double now) {
    auto it = presses_.find(id);
    if (it == presses_.end()) return;
    // Copied and erased before any handler runs, so a handler that leads back into this view no
    // longer finds the press.
    Press pr = it->second;
    presses_.erase(it);
    if (pr.dragging) {
        if (eng::Node* sn = pr.scroll.get())
            if (auto* sv = sn->get<eng::UiScrollView>()) {
                // A release after a pause keeps no speed: the view only snaps.
                bool fresh = now - pr.lastTime < 0.1;
                // The speed is kept only along the directions the view scrolls in. It is set
                // before endDrag so that handlers told of the end can already read it.
                sv->velocity = fresh ? eng::Vec2{sv->horizontal ? pr.vx : 0, sv->vertical ? pr.vy : 0} : eng::Vec2{};
                sv->endDrag();
                if (!snaps(*pr.scroll) && (sv->velocity.x != 0 || sv->velocity.y != 0)) gliding_.push_back(pr.scroll);
            }
        // A press that became a drag ends here, so letting go over a button doesn't click it.
        return;
    }
    eng::Node* n = pr.node.get();
    if (!n || pr.cancelled) return;
    if (pr.kind == Kind::Button || pr.kind == Kind::Handler) {
        eng::pointerUpOn(*n);
        // The release is reported wherever it happens, but the click needs the pointer to be over
        // the button still. Sliding off before letting go is the way to change one's mind.
        if (pr.kind == Kind::Button && rectOf(n).contains(x, y))
            if (auto* b = n->get<eng::UiButton>()) b->click();
    } else if (pr.kind == Kind::Toggle && rectOf(n).contains(x, y)) {
        if (auto* t = n->get<eng::UiToggle>(); t && t->activeAndEnabled()) t->set(!t->isOn);
    }
}

void CanvasView::moveContent(eng::UiScrollView& sv, eng::Vec2 delta) {
    eng::UiRect* c = sv.content.get();
    eng::UiRect* view = sv.node().get<eng::UiRect>();
    if (!c || !view) return;
    // Without drag handlers nothing else moves the content: dragBy tells none.
    eng::Vec2 at = c->anchoredPosition;
    if (sv.horizontal) at.x += delta.x;
    if (sv.vertical) at.y += delta.y;
    // The content is centred on the view at zero and may move by half of what sticks out: 1500 in
    // a view of 500 gives -500 to 500. Content smaller than the view gives zero and stays centred.
    // The limits are applied to both axes, including one that doesn't scroll.
    const float rx = std::max(0.0f, (c->size.x - view->size.x) / 2),
                ry = std::max(0.0f, (c->size.y - view->size.y) / 2);
    c->anchoredPosition = {std::clamp(at.x, -rx, rx), std::clamp(at.y, -ry, ry)};
}

void CanvasView::glide(double dt) {
    for (auto it = gliding_.begin(); it != gliding_.end();) {
        eng::Node* n = it->get();
        auto* sv = n ? n->get<eng::UiScrollView>() : nullptr;
        // A view leaves the list when it is gone, hidden or slower than 5 units a second on both
        // axes. Its speed is cleared so that nothing is left over when it is shown again.
        if (!sv || !n->activeInTree() || (std::abs(sv->velocity.x) < 5 && std::abs(sv->velocity.y) < 5)) {
            if (sv) sv->velocity = {};
            it = gliding_.erase(it);
            continue;
        }
        const float t = static_cast<float>(dt);
        moveContent(*sv, {sv->velocity.x * t, sv->velocity.y * t});
        // Raising to the elapsed time makes the slowdown independent of the frame rate: two steps
        // of half a second keep 0.367 each, together the same 0.135 as one step of a second. A
        // flick of 1000 falls below 5 after about 2.6 seconds.
        const float keep = std::pow(0.135f, t);  // a flick loses most of its speed within a second
        sv->velocity = {sv->velocity.x * keep, sv->velocity.y * keep};
        ++it;
    }
}

// Ends all presses without a click. Drags get their endDrag and pressed elements their release, so
// none of them is left waiting for a pointerUp that finds no press.
void CanvasView::cancelAll() {
    for (auto& [id, pr] : presses_) {
        if (pr.dragging) {
            if (eng::Node* sn = pr.scroll.get())
                if (auto* sv = sn->get<eng::UiScrollView>()) sv->endDrag();
        } else if (!pr.cancelled && (pr.kind == Kind::Button || pr.kind == Kind::Handler)) {
            if (eng::Node* n = pr.node.get()) eng::pointerUpOn(*n);
        }
    }
    presses_.clear();
}

// A node the last draw didn't reach gets a default Rect and not an error. The key is only looked
// up here and not followed as a pointer.
Rect CanvasView::rectOf(const eng::Node* n) const {
    auto it = rects_.find(n);
    return it == rects_.end() ? Rect{} : it->second;
}

}  // namespace client
