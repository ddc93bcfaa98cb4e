#include "progress/GameSettings.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/log.h"

namespace game {

namespace {
struct Default {
    const char* key;
    const char* value;
};
// Placeholders until the release build fills them in.
const Default kDefaults[] = {
    {setting::StorePageLink, "https://example.com/busgame/store"},
    {setting::DeveloperPageLink, "https://example.com/busgame/developer"},
    {setting::PrivacyPolicyLink, "https://example.com/busgame/privacy"},
};
}  // namespace

GameSettings::GameSettings() {
    for (const auto& d : kDefaults) values_.emplace(d.key, d.value);
}

const std::string& GameSettings::text(std::string_view key) const {
    static const std::string empty;
    auto it = values_.find(key);
    if (it == values_.end()) {
        eng::Log::error("Unknown setting \"" + std::string(key) + "\"");
        return empty;
    }
    return it->second;
}

int GameSettings::number(std::string_view key, int fallback) const {
    const std::string& v = text(key);
    int out = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && end == v.data() + v.size() && !v.empty() ? out : fallback;
}

bool GameSettings::flag(std::string_view key) const {
    const std::string& v = text(key);
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

bool GameSettings::has(std::string_view key) const { return values_.find(key) != values_.end(); }

bool GameSettings::set(std::string_view key, std::string value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        eng::Log::error("Unknown setting \"" + std::string(key) + "\"");
        return false;
    }
    it->second = std::move(value);
    return true;
}

bool GameSettings::loadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        eng::Log::error("Settings file \"" + path + "\" could not be opened");
        return false;
    }
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        eng::Log::error("Settings file \"" + path + "\" is not a JSON object");
        return false;
    }
    // Check everything first so that a bad file changes nothing.
    std::map<std::string, std::string> accepted;
    for (auto& [key, value] : doc.items()) {
        if (!has(key)) {
            eng::Log::warning("Settings file \"" + path + "\": unknown setting \"" + key + "\" skipped");
            continue;
        }
        if (value.is_string())
            accepted[key] = value.get<std::string>();
        else if (value.is_number_integer())
            accepted[key] = std::to_string(value.get<long long>());
        else if (value.is_boolean())
            accepted[key] = value.get<bool>() ? "true" : "false";
        else {
            eng::Log::error("Settings file \"" + path + "\": \"" + key + "\" must be a string, a whole number or true/false");
            return false;
        }
    }
    for (auto& [key, value] : accepted) values_[key] = value;
    return true;
}

std::string GameSettings::environmentName(std::string_view key) {
    std::string name = "BUSGAME_";
    for (char c : key) name += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : '_';
    return name;
}

void GameSettings::loadEnvironment() {
    for (auto& [key, value] : values_) {
        const char* v = std::getenv(environmentName(key).c_str());
        if (v && *v) value = v;
    }
}

void GameSettings::configure(const std::string& file) {
    std::string path = file;
    if (path.empty())
        if (const char* v = std::getenv("BUSGAME_SETTINGS")) path = v;
    if (!path.empty()) loadFile(path);
    loadEnvironment();
}

GameSettings& settings() { return eng::engine().service<GameSettings>(); }

}  // namespace game
