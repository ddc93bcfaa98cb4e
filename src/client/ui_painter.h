#pragma once
// Batched 2D drawing in window pixels (origin top-left): rounded rectangles
// and rings by signed distance, flat triangles, and text in DejaVu Sans from
// a glyph atlas baked once with stb_truetype. Everything goes through one
// shader and one atlas texture; a clip change or flush() draws the batch.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace client {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // pixels, top-left corner
    float cx() const { return x + w * 0.5f; }
    float cy() const { return y + h * 0.5f; }
    bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

class UiPainter {
public:
    UiPainter();
    ~UiPainter();
    bool init(std::string& error);
    void begin(int width, int height);
    void end();

    // A rounded rectangle; `border` > 0 draws only a ring of that width.
    void roundRect(const Rect& r, float radius, eng::Color c, float border = 0);
    // Only the part of the rounded rectangle `shape` inside `part` (a shadow's
    // edge that shows below a panel, without filling under the panel).
    void roundRectPart(const Rect& shape, const Rect& part, float radius, eng::Color c);
    // The same with a top-to-bottom colour gradient.
    void roundRectGradient(const Rect& r, float radius, eng::Color top, eng::Color bottom);
    void circle(float cx, float cy, float radius, eng::Color c, float border = 0);
    void triangle(eng::Vec2 a, eng::Vec2 b, eng::Vec2 c, eng::Color col);
    void line(eng::Vec2 a, eng::Vec2 b, float width, eng::Color c);

    // Text: `px` is the em height in pixels; `bold` picks DejaVu Sans Bold.
    float textWidth(std::string_view s, float px, bool bold) const;
    float lineHeight(float px) const { return px * 1.17f; }
    // Draws one line with its left end at x and its baseline at y. `corners`
    // (top-left, top-right, bottom-right, bottom-left), when set, colours each
    // drawn glyph's corners: glyph i takes corners[4i..4i+3].
    void text(std::string_view s, float x, float baseline, float px, bool bold, eng::Color c,
              const std::vector<eng::Color>* corners = nullptr, std::size_t firstGlyph = 0);
    float ascent(float px) const { return px * ascent_; }

    // Scissor rectangle for what follows (empty: none).
    void setClip(const Rect* r);
    int drawCalls() const { return drawCalls_; }
    // Pixels covered by this frame's shapes and glyphs, overdraw counted (a fill-rate figure).
    double pixelsDrawn() const { return pixels_; }

private:
    struct Vertex {
        float x, y, u, v;
        std::uint8_t r, g, b, a;
        float lx, ly, hw, hh;  // position from the shape's centre, half size
        float radius, border;
    };
    void quad(const Rect& r, float radius, float border, const eng::Color cs[4], const Rect* part = nullptr);
    void flush();
    static std::uint8_t unit(float v);
    // Runs of vertices drawn with one program: plain colour (the insides of
    // shapes, triangles) or the full one (rims by distance, glyphs).
    void useFlat(bool flat);
    struct Segment {
        bool flat;
        std::size_t first;
    };
    std::vector<Segment> segments_;

    unsigned program_ = 0, flatProgram_ = 0, vao_ = 0, vbo_ = 0, atlas_ = 0;
    int uScreen_ = -1, uFlatScreen_ = -1;
    int width_ = 0, height_ = 0;
    std::vector<Vertex> verts_;
    int drawCalls_ = 0;
    double pixels_ = 0;
    float ascent_ = 0.76f;
    float whiteU_ = 0, whiteV_ = 0;
    std::vector<unsigned char> packed_;  // two fonts × the glyph range, as stbtt_packedchar
    float bakedPx_ = 48;
};

}  // namespace client
