/*
 * Keeps one hidden window with an OpenGL context for the whole process and turns its back buffer
 * into pictures that tests can sample or save. ready() has to succeed first: its first call runs
 * open(), and later calls repeat the outcome, either making the context current again or returning
 * the stored reason. read() then copies pixels from the current context, and the Picture methods
 * work on that copy without touching GL.
 */
#include "client/gl_context.h"

#include <SDL.h>
#include <GL/glcorearb.h>

#include <cstdlib>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

// Mesa keeps allocations until the process ends; LeakSanitizer would report
// them as leaks of every rendering test.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace testgl {

namespace {
SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;
std::string failure;

void open() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        failure = std::string("SDL_Init: ") + SDL_GetError();
        return;
    }
    // Attributes apply to windows and contexts made afterwards, so they must come before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow("tests", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        failure = std::string("SDL_CreateWindow: ") + SDL_GetError();
        return;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        failure = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
        return;
    }
    SDL_GL_SetSwapInterval(0);
}
}  // namespace

bool ready(std::string& error) {
    // The static initialiser runs open() exactly once, so a failed start is not tried again.
    static bool once = (open(), true);
    (void)once;
    if (!context) {
        error = failure;
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    return true;
}

Picture read(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.px.resize(static_cast<std::size_t>(width) * height * 4);
    // Rows come without padding, matching the stride of width * 4 below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> raw(p.px.size());
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // GL returns the bottom row first: at height 720, row 0 of the picture is row 719 of raw.
    for (int y = 0; y < height; ++y)
        std::copy(raw.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row),
                  raw.begin() + static_cast<std::ptrdiff_t>((height - y) * row),
                  p.px.begin() + static_cast<std::ptrdiff_t>(y * row));
    // Alpha is forced opaque, so what drawing left there does not show in a saved PNG.
    for (std::size_t i = 3; i < p.px.size(); i += 4) p.px[i] = 255;
    return p;
}

Rgb Picture::at(int x, int y) const {
    const std::uint8_t* q = &px[(static_cast<std::size_t>(y) * width + x) * 4];
    return {q[0], q[1], q[2]};
}

Rgb Picture::mean(float x0, float y0, float x1, float y1) const {
    // The far edges are excluded, so rectangles sharing an edge never count a pixel twice.
    int ax = static_cast<int>(x0 * width), bx = static_cast<int>(x1 * width);
    int ay = static_cast<int>(y0 * height), by = static_cast<int>(y1 * height);
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = ay; y < by; ++y)
        for (int x = ax; x < bx; ++x) {
            Rgb c = at(x, y);
            r += c.r, g += c.g, b += c.b, ++n;
        }
    // An empty rectangle gives black instead of a division by zero.
    if (!n) return {};
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

bool Picture::writePng(const std::string& path) const {
    return stbi_write_png(path.c_str(), width, height, 4, px.data(), width * 4) != 0;
}

}  // namespace testgl
