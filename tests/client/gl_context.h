#pragma once
// An offscreen OpenGL 3.3 core context for the rendering tests and tools:
// a hidden SDL window on the offscreen video driver (no X server), its back
// buffer read back with glReadPixels. One per process, made on first use.

#include <cstdint>
#include <string>
#include <vector>

namespace testgl {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Pixels of the back buffer, top row first, RGBA.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> px;
    Rgb at(int x, int y) const;
    // Mean colour of the rectangle [x0, x1) x [y0, y1), in fractions of the picture.
    Rgb mean(float x0, float y0, float x1, float y1) const;
    bool writePng(const std::string& path) const;
};

// Makes the context current (creating it the first time); false with the
// reason in `error` where there is no GL.
bool ready(std::string& error);
// The back buffer as it is now; call before swapping.
Picture read(int width, int height);

}  // namespace testgl
