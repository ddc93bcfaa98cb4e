#pragma once
// The player's graphics settings (shadows, resolution scale of the 3D view,
// vsync), kept as JSON in $XDG_CONFIG_HOME/busgame/graphics.json. A file that
// cannot be read as settings is left alone: the defaults apply and nothing is
// written over it.

#include <string>

namespace client {

struct GraphicsSettings {
    bool shadows = true;
    float resolutionScale = 1.0f;  // 0.25 .. 1
    bool vsync = true;

    // The default file: $XDG_CONFIG_HOME/busgame/graphics.json, else ~/.config/busgame/.
    static std::string defaultPath();
    // Reads `path`; a missing file gives the defaults. Returns false (and says
    // why in `problem`) when the file is there but is not settings.
    bool load(const std::string& path, std::string& problem);
    bool save(const std::string& path, std::string& problem) const;
};

}  // namespace client
