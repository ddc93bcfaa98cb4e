#pragma once
// The values a build configures rather than a scene: links to the store page,
// the developer page and the privacy policy, and whatever else a build needs
// to set. Defaults live in one table in GameSettings.cpp; a JSON file and the
// environment override them. Each engine holds its own copy (a service), so
// tests start from the defaults.
//
// Adding a setting: add one line { key, default } to kDefaults in the .cpp and
// a key constant below; read it with game::settings().text(key).
// Overrides: a flat JSON object {"key": "value", ...} (numbers and true/false
// are accepted and kept as text), then BUSGAME_<KEY IN UPPER CASE> variables.

#include <map>
#include <string>
#include <string_view>

namespace game {

namespace setting {
inline constexpr const char* StorePageLink = "store_page_link";
inline constexpr const char* DeveloperPageLink = "developer_page_link";
inline constexpr const char* PrivacyPolicyLink = "privacy_policy_link";
// "true": the ad networks report that they cannot load (as with --offline).
inline constexpr const char* Offline = "offline";
}  // namespace setting

class GameSettings {
public:
    GameSettings();  // the defaults

    // The value of `key`; empty, with an error logged, for a key that is not a setting.
    const std::string& text(std::string_view key) const;
    // The value read as a whole number; `fallback` when it is not one.
    int number(std::string_view key, int fallback = 0) const;
    // "1", "true", "yes" and "on" read as true.
    bool flag(std::string_view key) const;
    bool has(std::string_view key) const;
    // Changes a known setting; an unknown key is refused with an error.
    bool set(std::string_view key, std::string value);

    // Applies a settings file. A file that cannot be read or parsed changes
    // nothing and returns false; unknown keys are skipped with a warning.
    bool loadFile(const std::string& path);
    // Applies BUSGAME_<KEY> environment variables that are set and not empty.
    void loadEnvironment();
    // What the game program does at start: `file` (or $BUSGAME_SETTINGS when
    // empty) if there is one, then the environment.
    void configure(const std::string& file = "");

    // Name of the environment variable that overrides `key`.
    static std::string environmentName(std::string_view key);

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// The settings of the current engine.
GameSettings& settings();

}  // namespace game
