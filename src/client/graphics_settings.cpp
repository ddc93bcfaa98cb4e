/*
 * Finds, reads and writes the player's graphics settings as a small JSON file. load builds a
 * complete new set of values and assigns it only at the end, so a rejected file changes nothing.
 * save goes through a temporary file beside the target.
 */
#include "client/graphics_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace client {

std::string GraphicsSettings::defaultPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A variable that is set but empty counts as unset.
    if (xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = ".";
    return base + "/busgame/graphics.json";
}

bool GraphicsSettings::load(const std::string& path, std::string& problem) {
    std::ifstream in(path);
    // Returns before any assignment, so a freshly constructed object keeps its defaults.
    if (!in) return true;
    // With exceptions turned off, a syntax error yields a discarded value.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        problem = path + " is not a settings file; using the default graphics settings and leaving it untouched";
        return false;
    }
    GraphicsSettings d;
    // Each key stands alone: a missing or wrongly typed one keeps its default.
    if (auto it = j.find("shadows"); it != j.end() && it->is_boolean()) d.shadows = it->get<bool>();
    if (auto it = j.find("vsync"); it != j.end() && it->is_boolean()) d.vsync = it->get<bool>();
    if (auto it = j.find("resolutionScale"); it != j.end() && it->is_number()) {
        double v = it->get<double>();
        // Out-of-range numbers are pulled in, so 0.1 loads as 0.25.
        if (std::isfinite(v)) d.resolutionScale = static_cast<float>(std::clamp(v, 0.25, 1.0));
    }
    *this = d;
    return true;
}

bool GraphicsSettings::save(const std::string& path, std::string& problem) const {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::string tmp = path + ".new";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) {
            problem = "cannot write " + tmp;
            return false;
        }
        nlohmann::json j{{"shadows", shadows}, {"resolutionScale", resolutionScale}, {"vsync", vsync}};
        out << j.dump(2) << "\n";
        // Flushing exposes write errors before the rename replaces the old file.
        if (!out.flush()) {
            problem = "cannot write " + tmp;
            return false;
        }
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        problem = "cannot replace " + path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace client
