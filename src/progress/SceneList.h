#pragma once
// The game's scenes in build order. A scene's build position is its index
// here: some callers load by position (0 the splash, 1 the start loading
// scene, both of which lead to the main menu; 2 and 3 driving scenes for the
// older test menus), the rest by name.

#include <array>
#include <string>

namespace eng {
class Engine;
}

namespace game {

struct SceneEntry {
    const char* name;  // the scene's name as callers request it
    const char* file;  // scene file under the content directory, without ".json"
};

inline constexpr std::array<SceneEntry, 12> kGameScenes{{
    {"Splash", "splash"},
    {"Main Menu", "start_loading"},
    {"Night Parking Lot", "night_parking_lot"},
    {"Game_Play 2", "game_play_2"},
    {"MainMenu", "main_menu"},
    {"Day Parking Lot", "day_parking_lot"},
    {"BeachParking", "beach_parking"},
    {"Street Parking", "street_parking"},
    {"CareerMode", "career_mode"},
    {"ParkingMode", "parking_mode"},
    {"OldMenu", "old_menu"},
    {"TestMenus", "test_menus"},
}};

// The main menu: where a scene that cannot be loaded sends the player back.
inline constexpr const char* kMainMenuScene = "MainMenu";

// Appends every scene of kGameScenes to `eng`'s scene list as
// contentDir + "/<file>.json". Call it on an engine whose list is empty, so
// that build positions match the table; returns false (and logs) otherwise.
// It also makes the main menu the engine's fallback scene.
bool addGameScenes(eng::Engine& eng, const std::string& contentDir);

}  // namespace game
