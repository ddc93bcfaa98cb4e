// One dynamic vertex buffer per batch. Shapes are quads whose fragment shader
// works out coverage from a rounded-box distance, so panels, pills, discs and
// rings need no textures; text samples the red channel of the glyph atlas,
// and shapes sample its white block, so both share a draw call. The atlas has
// mipmaps: glyphs are baked at 48 px and drawn from about 10 to 100 px.

#include "client/ui_painter.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "client/gl.h"

namespace client {

namespace {

constexpr int kAtlasW = 2048, kAtlasH = 1024;
constexpr int kFirst = 32, kCount = 224;  // U+0020 .. U+00FF

// Takes positions in window pixels with y pointing down and maps them to clip space: on a 1280
// pixel wide window x = 320 becomes -0.5. aShape carries the offset from the shape's centre and
// its half size, aRound the corner radius and border width.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec2 aRound;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
out vec4 vShape;
out vec2 vRound;
void main() {
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
    vUV = aUV; vColor = aColor; vShape = aShape; vRound = aRound;
})";

// The vertex data picks the mode: a positive half width means a rounded box, otherwise a radius of
// 0 or more samples a glyph, and a negative one is plain colour. d is the distance to the outline,
// negative inside, and coverage fades over one pixel around it. A border also cuts away the
// inside: at width 2, d = -1 stays solid and d = -3 vanishes.
const char* kFragment = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
in vec4 vShape;
in vec2 vRound;
uniform sampler2D uAtlas;
out vec4 frag;
void main() {
    // Shapes never touch the atlas: trilinear sampling is what software
    // rasterisers pay most for, and panels cover most of the screen.
    float a = 1.0;
    if (vShape.z > 0.0) {
        float r = min(vRound.x, min(vShape.z, vShape.w));
        vec2 q = abs(vShape.xy) - vShape.zw + r;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        a = clamp(0.5 - d, 0.0, 1.0);
        if (vRound.y > 0.0) a *= clamp(d + vRound.y + 0.5, 0.0, 1.0);
    } else if (vRound.x >= 0.0) {
        a = texture(uAtlas, vUV).r;
    }
    frag = vec4(vColor.rgb, vColor.a * a);
})";

// Keeps attribute locations 0 and 2 of the full shader, so both programs can read the same vertex
// array.
const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
    vColor = aColor;
})";

const char* kFlatFragment = R"(#version 330 core
in vec4 vColor;
out vec4 frag;
void main() { frag = vColor; })";

// Returns the shader even when it fails to compile; the caller learns of the failure from `error`,
// which is left alone on success.
unsigned compile(unsigned kind, const char* src, std::string& error) {
    unsigned s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    int ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("UI shader: ") + log;
    }
    return s;
}

// An empty file counts as a failure, like one that cannot be opened.
bool readFile(const std::string& path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

// Next code point of UTF-8 text; malformed bytes read as '?'.
unsigned nextCodePoint(std::string_view s, std::size_t& i) {
    // At least one byte is consumed per call, so loops over a string end. The caller must make
    // sure that i is inside the string.
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return '?';
    // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for one, two or three further
    // bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    unsigned cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed, so it is read afresh as the start of
        // the next character.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// Anything outside the baked range becomes '?', so the result is always a valid index into one
// face's table.
int glyphIndex(unsigned cp) {
    if (cp < kFirst || cp >= static_cast<unsigned>(kFirst + kCount)) cp = '?';
    return static_cast<int>(cp) - kFirst;
}

}  // namespace

UiPainter::UiPainter() = default;

// Needs the GL context still current if init() created anything. Handles that are still zero are
// skipped.
UiPainter::~UiPainter() {
    if (atlas_) glDeleteTextures(1, &atlas_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
    if (flatProgram_) glDeleteProgram(flatProgram_);
}

// Bakes both fonts into one atlas, then builds the programs and the vertex layout. Needs a current
// GL context and an empty `error`, because a non-empty one after linking is taken as a shader
// failure.
bool UiPainter::init(std::string& error) {
    std::vector<unsigned char> regular, bold;
    const std::string dir = BUSGAME_FONT_DIR;
    if (!readFile(dir + "/DejaVuSans.ttf", regular) || !readFile(dir + "/DejaVuSans-Bold.ttf", bold)) {
        error = "the DejaVu Sans fonts are missing from " + dir + " (Debian: fonts-dejavu-core)";
        return false;
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kAtlasW) * kAtlasH, 0);
    // Raw storage for two glyph tables in a row, regular then bold; text() and textWidth() reach
    // the bold one by skipping kCount entries.
    packed_.assign(sizeof(stbtt_packedchar) * kCount * 2, 0);
    auto* chars = reinterpret_cast<stbtt_packedchar*>(packed_.data());
    stbtt_pack_context pc;
    // The bottom rows stay free for the white block that shapes sample.
    if (!stbtt_PackBegin(&pc, pixels.data(), kAtlasW, kAtlasH - 16, kAtlasW, 2, nullptr)) {
        error = "the glyph atlas could not be set up";
        return false;
    }
    bool ok = stbtt_PackFontRange(&pc, regular.data(), 0, bakedPx_, kFirst, kCount, chars) &&
              stbtt_PackFontRange(&pc, bold.data(), 0, bakedPx_, kFirst, kCount, chars + kCount);
    stbtt_PackEnd(&pc);
    if (!ok) {
        error = "the glyph atlas is too small for the fonts";
        return false;
    }
    stbtt_fontinfo info;
    if (stbtt_InitFont(&info, regular.data(), 0)) {
        int asc, desc, gap;
        stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
        // The descent is negative, so asc - desc is the full height of the font, and ascent_ is
        // the share of it above the baseline.
        ascent_ = static_cast<float>(asc) / static_cast<float>(asc - desc);
    }
    // An 8 by 8 block at columns 4..11 and rows 1012..1019, inside the 16 rows withheld from the
    // packer. The stored coordinates point at its centre, four texels from any edge, so bilinear
    // filtering reads pure white there.
    for (int y = kAtlasH - 12; y < kAtlasH - 4; ++y)
        for (int x = 4; x < 12; ++x) pixels[static_cast<std::size_t>(y) * kAtlasW + x] = 255;
    whiteU_ = 8.0f / kAtlasW;
    whiteV_ = (kAtlasH - 8.0f) / kAtlasH;

    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasW, kAtlasH, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Deleting the shaders right after linking only marks them: GL keeps them until the program
    // they are attached to goes. The program is returned even on failure, so the destructor can
    // free it.
    auto link = [&](const char* vsrc, const char* fsrc) -> unsigned {
        unsigned vs = compile(GL_VERTEX_SHADER, vsrc, error);
        unsigned fs = compile(GL_FRAGMENT_SHADER, fsrc, error);
        unsigned prog = glCreateProgram();
        glAttachShader(prog, vs);
        glAttachShader(prog, fs);
        glLinkProgram(prog);
        glDeleteShader(vs);
        glDeleteShader(fs);
        int linked = 0;
        glGetProgramiv(prog, GL_LINK_STATUS, &linked);
        if (!linked && error.empty()) error = "the UI shader does not link";
        return prog;
    };
    program_ = link(kVertex, kFragment);
    flatProgram_ = link(kFlatVertex, kFlatFragment);
    if (!error.empty()) return false;
    uScreen_ = glGetUniformLocation(program_, "uScreen");
    uFlatScreen_ = glGetUniformLocation(flatProgram_, "uScreen");
    // glUniform1i acts on the program in use, so this has to come first. Sampler value 0 matches
    // the GL_TEXTURE0 that flush() binds the atlas to.
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uAtlas"), 0);

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    // The buffer must be bound before the attribute pointers are set, since each pointer records
    // the buffer bound at that moment. flush() refills this same buffer, so the layout stays
    // valid.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    // Four colour bytes, normalised to 0..1 for the shader. The offsets and counts here must
    // follow any change to Vertex.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, lx)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, radius)));
    glBindVertexArray(0);
    return true;
}

// Written as !(v > 0) so that NaN also becomes 0. Values in between are rounded: 0.5 gives 128.
std::uint8_t UiPainter::unit(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

// Starts a frame: drops anything still queued, resets the counters and sets the GL state that the
// other methods rely on. Call it before drawing, and end() afterwards.
void UiPainter::begin(int width, int height) {
    width_ = width;
    height_ = height;
    drawCalls_ = 0;
    pixels_ = 0;
    verts_.clear();
    segments_.clear();
    // Whatever the 3D view left bound or switched on, the UI goes on the window.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: half-transparent paint on an empty
    // target leaves 0.5, where the colour factors would leave 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Flushes while the clip is still set, because the queued vertices belong to it.
void UiPainter::end() {
    flush();
    glDisable(GL_SCISSOR_TEST);
}

// Must be called before vertices are added, as a segment records the index of its first vertex. A
// last segment that has no vertices yet is relabelled instead of being followed by another.
void UiPainter::useFlat(bool flat) {
    if (segments_.empty() || segments_.back().flat != flat) {
        if (!segments_.empty() && segments_.back().first == verts_.size())
            segments_.back().flat = flat;
        else
            segments_.push_back({flat, verts_.size()});
    }
}

// Uploads the whole batch once, then draws it segment by segment in the order it was queued, so
// later shapes land on top of earlier ones.
void UiPainter::flush() {
    if (verts_.empty()) {
        segments_.clear();
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts_.size() * sizeof(Vertex)), verts_.data(),
                 GL_STREAM_DRAW);
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    // Uniforms belong to a program, so the window size has to be set on both.
    glUseProgram(flatProgram_);
    glUniform2f(uFlatScreen_, w, h);
    glUseProgram(program_);
    glUniform2f(uScreen_, w, h);
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        // A segment ends where the next begins: starts at 0, 6 and 18 with 24 vertices give draws
        // of 6, 12 and 6.
        const std::size_t end = i + 1 < segments_.size() ? segments_[i + 1].first : verts_.size();
        if (end <= segments_[i].first) continue;
        glUseProgram(segments_[i].flat ? flatProgram_ : program_);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(segments_[i].first),
                     static_cast<GLsizei>(end - segments_[i].first));
        ++drawCalls_;
    }
    glBindVertexArray(0);
    verts_.clear();
    segments_.clear();
}

// The scissor applies when drawing, not when queuing, so what is queued must go out under the old
// clip first. Null removes the clip.
void UiPainter::setClip(const Rect* r) {
    flush();
    if (!r) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    int x = static_cast<int>(std::floor(r->x)), y = static_cast<int>(std::floor(r->y));
    // Sizes are held at zero or more because glScissor rejects negative ones.
    int w = std::max(0, static_cast<int>(std::ceil(r->w))), h = std::max(0, static_cast<int>(std::ceil(r->h)));
    // GL counts scissor rows from the bottom: in a 720 pixel high window, y = 100 and h = 50 give
    // 570.
    glScissor(x, height_ - (y + h), w, h);
}

// Queues a shape whose colours run top left, top right, bottom right, bottom left. `part` limits
// the area covered, while distances and gradient still refer to the whole of r. Large shapes are
// split by calling this again with a part, which skips the splitting, so the recursion is one
// level deep. A negative radius means a plain fill without edge smoothing.
void UiPainter::quad(const Rect& r, float radius, float border, const eng::Color cs[4], const Rect* part) {
    if (r.w <= 0 || r.h <= 0) return;
    // A ring covers only its edges: four strips instead of the whole box.
    if (border > 0 && !part) {
        // Strips must be thick enough for the curved corners as well as the border: radius 8 and
        // border 2 give 9. Where opposite strips would meet, the box is drawn whole.
        const float t = std::max(border, std::min(radius, std::min(r.w, r.h) * 0.5f)) + 1;
        if (2 * t < r.w && 2 * t < r.h) {
            const Rect strips[4] = {{r.x, r.y, r.w, t},
                                    {r.x, r.y + r.h - t, r.w, t},
                                    {r.x, r.y + t, t, r.h - 2 * t},
                                    {r.x + r.w - t, r.y + t, t, r.h - 2 * t}};
            for (const Rect& st : strips) quad(r, radius, border, cs, &st);
            return;
        }
    }
    // A filled shape: its inside needs no distance per pixel (the costliest
    // part of the UI on a software rasteriser), only its rim does.
    if (border <= 0 && !part) {
        const float t = std::min(radius, std::min(r.w, r.h) * 0.5f) + 2;
        // Splitting pays only for a large inside. A 200 x 100 panel with radius 8 has t = 10 and
        // an inside of 180 x 80, so it splits; a 30 x 30 one with radius 3 leaves exactly 400
        // pixels and stays whole.
        if (2 * t < r.w && 2 * t < r.h && (r.w - 2 * t) * (r.h - 2 * t) > 400) {
            const Rect inner{r.x + t, r.y + t, r.w - 2 * t, r.h - 2 * t};
            // The strips reach one pixel outwards for the smoothed edge and touch the inner box
            // without overlapping it or each other; an overlap would blend translucent colours
            // twice and show as a seam.
            const Rect strips[4] = {{r.x - 1, r.y - 1, r.w + 2, t + 1},
                                    {r.x - 1, r.y + r.h - t, r.w + 2, t + 1},
                                    {r.x - 1, r.y + t, t + 1, r.h - 2 * t},
                                    {r.x + r.w - t, r.y + t, t + 1, r.h - 2 * t}};
            for (const Rect& st : strips) quad(r, radius, border, cs, &st);
            quad(r, -1, 0, cs, &inner);
            return;
        }
    }
    const float hw = radius < 0 ? 0 : r.w * 0.5f, hh = r.h * 0.5f;
    // A pixel of margin so the shader can smooth the edge.
    const float m = 1.0f;
    float xs[2] = {r.x - m, r.x + r.w + m}, ys[2] = {r.y - m, r.y + r.h + m};
    if (part) {
        xs[0] = std::max(xs[0], part->x);
        xs[1] = std::min(xs[1], part->x + part->w);
        ys[0] = std::max(ys[0], part->y);
        ys[1] = std::min(ys[1], part->y + part->h);
        if (xs[1] <= xs[0] || ys[1] <= ys[0]) return;
    }
    // Counts the area queued, margin included, without regard to the clip.
    pixels_ += static_cast<double>(xs[1] - xs[0]) * (ys[1] - ys[0]);
    // Corner colours follow the whole shape, so a part keeps its share of a gradient.
    auto colourAt = [&](float x, float y) {
        // Clamped so that the margin outside the shape takes the colour of its edge.
        float u = std::clamp((x - r.x) / r.w, 0.0f, 1.0f), v = std::clamp((y - r.y) / r.h, 0.0f, 1.0f);
        eng::Color top = eng::Color::lerp(cs[0], cs[1], u), bottom = eng::Color::lerp(cs[3], cs[2], u);
        return eng::Color::lerp(top, bottom, v);
    };
    auto v = [&](int ix, int iy) {
        eng::Color c = colourAt(xs[ix], ys[iy]);
        Vertex o{xs[ix],    ys[iy],          whiteU_,         whiteV_, unit(c.r), unit(c.g), unit(c.b),
                 unit(c.a), xs[ix] - r.cx(), ys[iy] - r.cy(), hw,      hh,        radius,    border};
        verts_.push_back(o);
    };
    useFlat(radius < 0);
    v(0, 0);
    v(1, 0);
    v(1, 1);
    v(1, 1);
    v(0, 1);
    v(0, 0);
}

// Negative radii are raised to 0 here and in the next two methods, because quad() reads a negative
// one as a plain fill.
void UiPainter::roundRect(const Rect& r, float radius, eng::Color c, float border) {
    const eng::Color cs[4] = {c, c, c, c};
    quad(r, std::max(0.0f, radius), border, cs);
}

void UiPainter::roundRectPart(const Rect& shape, const Rect& part, float radius, eng::Color c) {
    const eng::Color cs[4] = {c, c, c, c};
    quad(shape, std::max(0.0f, radius), 0, cs, &part);
}

void UiPainter::roundRectGradient(const Rect& r, float radius, eng::Color top, eng::Color bottom) {
    const eng::Color cs[4] = {top, top, bottom, bottom};
    quad(r, std::max(0.0f, radius), 0, cs);
}

// A radius of half the box's side leaves no straight edges, so the rounded box becomes a disc, or
// a ring with a border.
void UiPainter::circle(float cx, float cy, float radius, eng::Color c, float border) {
    roundRect(Rect{cx - radius, cy - radius, radius * 2, radius * 2}, radius, c, border);
}

// Goes through the flat program, so its edges are not smoothed. Either winding works, as begin()
// turns culling off.
void UiPainter::triangle(eng::Vec2 a, eng::Vec2 b, eng::Vec2 c, eng::Color col) {
    useFlat(true);
    auto v = [&](eng::Vec2 p) {
        verts_.push_back(
            Vertex{p.x, p.y, whiteU_, whiteV_, unit(col.r), unit(col.g), unit(col.b), unit(col.a), 0, 0, 0, 0, -1, 0});
    };
    v(a);
    v(b);
    v(c);
}

void UiPainter::line(eng::Vec2 a, eng::Vec2 b, float width, eng::Color c) {
    eng::Vec2 d{b.x - a.x, b.y - a.y};
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len <= 0) return;
    // The normal, scaled to half the width: for a horizontal line of width 4 it is (0, 2), so the
    // corners lie 2 pixels either side. The ends are cut square at a and b.
    eng::Vec2 n{-d.y / len * width * 0.5f, d.x / len * width * 0.5f};
    eng::Vec2 p0{a.x + n.x, a.y + n.y}, p1{b.x + n.x, b.y + n.y}, p2{b.x - n.x, b.y - n.y}, p3{a.x - n.x, a.y - n.y};
    triangle(p0, p1, p2, c);
    triangle(p2, p3, p0, c);
}

// Adds up the same advances that text() moves its pen by, so the two agree. Needs the glyph tables
// from init() for any text that is not empty.
float UiPainter::textWidth(std::string_view s, float px, bool bold) const {
    const auto* chars = reinterpret_cast<const stbtt_packedchar*>(packed_.data()) + (bold ? kCount : 0);
    float w = 0;
    for (std::size_t i = 0; i < s.size();) w += chars[glyphIndex(nextCodePoint(s, i))].xadvance;
    return w * px / bakedPx_;
}

void UiPainter::text(std::string_view s, float x, float baseline, float px, bool bold, eng::Color c,
                     const std::vector<eng::Color>* corners, std::size_t firstGlyph) {
    if (packed_.empty() || px <= 0) return;
    const auto* chars = reinterpret_cast<const stbtt_packedchar*>(packed_.data()) + (bold ? kCount : 0);
    const float k = px / bakedPx_;
    useFlat(false);
    float pen = x;
    std::size_t glyph = firstGlyph;
    for (std::size_t i = 0; i < s.size();) {
        unsigned cp = nextCodePoint(s, i);
        const stbtt_packedchar& g = chars[glyphIndex(cp)];
        // A space only moves the pen. It takes no quad and no entry in `corners`: in "a b", a uses
        // colours 0..3 and b uses 4..7.
        if (cp != ' ') {
            eng::Color cs[4] = {c, c, c, c};
            // A glyph without a full set of four colours falls back to c. Otherwise c still
            // contributes its alpha, so coloured text can fade as a whole.
            if (corners && corners->size() >= (glyph + 1) * 4)
                for (int q = 0; q < 4; ++q) {
                    cs[q] = (*corners)[glyph * 4 + static_cast<std::size_t>(q)];
                    cs[q].a *= c.a;
                }
            const float x0 = pen + g.xoff * k, y0 = baseline + g.yoff * k;
            const float x1 = pen + g.xoff2 * k, y1 = baseline + g.yoff2 * k;
            const float u0 = g.x0 / static_cast<float>(kAtlasW), v0 = g.y0 / static_cast<float>(kAtlasH);
            const float u1 = g.x1 / static_cast<float>(kAtlasW), v1 = g.y1 / static_cast<float>(kAtlasH);
            auto v = [&](float vx, float vy, float u, float vv, const eng::Color& col) {
                // The zero half width and zero radius are what send these vertices to the shader's
                // glyph branch.
                verts_.push_back(
                    Vertex{vx, vy, u, vv, unit(col.r), unit(col.g), unit(col.b), unit(col.a), 0, 0, 0, 0, 0, 0});
            };
            v(x0, y0, u0, v0, cs[0]);
            v(x1, y0, u1, v0, cs[1]);
            v(x1, y1, u1, v1, cs[2]);
            v(x1, y1, u1, v1, cs[2]);
            v(x0, y1, u0, v1, cs[3]);
            v(x0, y0, u0, v0, cs[0]);
            ++glyph;
        }
        pen += g.xadvance * k;
    }
}

}  // namespace client
