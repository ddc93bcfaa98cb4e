/*
 * Keeps the build's settings as text in one map, filled from a table of defaults that also fixes
 * which keys exist. A JSON file, the environment and set() can then replace values but not add
 * keys. configure() applies the file before the environment, so a variable wins over the file.
 * Values are converted on each read by number() and flag(), and a text that does not convert is
 * noticed only there.
 */
#include "progress/GameSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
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
    {setting::Offline, "false"},
};
}  // namespace

// A key listed twice in the table would keep its first value, since emplace does not overwrite.
GameSettings::GameSettings() {
    for (const auto& d : kDefaults) values_.emplace(d.key, d.value);
}

// Returns a reference into the map, so a later set() or load changes the text seen through it. An
// unknown key gets a static empty string, which keeps that reference valid too.
const std::string& GameSettings::text(std::string_view key) const {
    static const std::string empty;
    auto it = values_.find(key);
    if (it == values_.end()) {
        eng::Log::error("Unknown setting \"" + std::string(key) + "\"");
        return empty;
    }
    return it->second;
}

// The whole text must be a number that fits an int: "12" gives 12, while "12px", " 12", "+5",
// "3000000000" and an empty text give `fallback`.
int GameSettings::number(std::string_view key, int fallback) const {
    const std::string& v = text(key);
    int out = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && end == v.data() + v.size() && !v.empty() ? out : fallback;
}

// The match is exact and case-sensitive, so "TRUE" reads as false, as does an unknown key.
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
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& x) {
        // The library's message leads with its tag and place; the reason follows them.
        std::string why = x.what();
        if (auto col = why.find("column"); col != std::string::npos)
            if (auto at = why.find(": ", col); at != std::string::npos) why = why.substr(at + 2);
        const std::size_t upTo = std::min<std::size_t>(x.byte > 0 ? x.byte - 1 : 0, text.size());
        const long line = 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(upTo), '\n'));
        eng::Log::error("Settings file \"" + path + "\":" + std::to_string(line) + ": not valid JSON: " + why);
        return false;
    }
    if (!doc.is_object()) {
        eng::Log::error("Settings file \"" + path + "\" is not a JSON object {\"setting\": value, ...}");
        return false;
    }
    // Check everything first so that a bad file changes nothing.
    std::map<std::string, std::string> accepted;
    for (auto& [key, value] : doc.items()) {
        // Tested before the value's type, so an unknown key holding a list or null is only a
        // warning.
        if (!has(key)) {
            eng::Log::warning("Settings file \"" + path + "\": unknown setting \"" + key + "\" skipped");
            continue;
        }
        // Fractions such as 1.5, null, lists and objects match none of the accepted types and
        // refuse the whole file. Unsigned numbers are compared as unsigned because a huge one
        // could turn negative when read as signed; 2147483647 passes and 2147483648 does not.
        if (value.is_string())
            accepted[key] = value.get<std::string>();
        else if (value.is_number_integer()) {
            // Settings are read as 32-bit numbers; a larger one would wrap.
            const bool fits = value.is_number_unsigned() ? value.get<std::uint64_t>() <= INT32_MAX
                                                         : value.get<std::int64_t>() >= INT32_MIN && value.get<std::int64_t>() <= INT32_MAX;
            if (!fits) {
                eng::Log::error("Settings file \"" + path + "\": \"" + key + "\" is " + value.dump() +
                                ", outside the whole numbers a setting can hold (" + std::to_string(INT32_MIN) + " to " +
                                std::to_string(INT32_MAX) + ")");
                return false;
            }
            accepted[key] = std::to_string(value.get<long long>());
        }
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

// "store_page_link" becomes BUSGAME_STORE_PAGE_LINK. Keys that differ only in case or punctuation
// would share a variable. The casts matter because isalnum and toupper are undefined for negative
// char values.
std::string GameSettings::environmentName(std::string_view key) {
    std::string name = "BUSGAME_";
    for (char c : key) name += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : '_';
    return name;
}

// Looks up known keys only, so a misspelled variable goes unnoticed. The text is taken as it is,
// without loadFile()'s range check.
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
    // A file that fails to load does not stop the start: the error is logged and the environment
    // still applies on top of the defaults.
    if (!path.empty()) loadFile(path);
    loadEnvironment();
}

GameSettings& settings() { return eng::engine().service<GameSettings>(); }

}  // namespace game
