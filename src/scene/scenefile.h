#pragma once
// Scene files: a scene as JSON data — objects with an id, a name, a tag, a
// parent, a local pose and components; components with a registered type and
// field values; references to other objects ("id") and components
// ("id:Type"). The registry turns the data into objects and components.
//
//   { "scene": "Night Parking Lot",
//     "objects": [
//       { "id": "hud", "name": "HUD", "tag": "Untagged", "parent": "canvas",
//         "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//         "shown": true, "keep": false,
//         "components": [ { "type": "UiButton", "enabled": true,
//                           "fields": { "onClick": [ { "target": "ctl:Foo", "call": "Pause" } ] } } ] } ] }
//
// An optional "materials" object sets the look of materials by name:
//   "materials": { "Asphalt": { "color": [0.2, 0.2, 0.22], "emission": [0, 0, 0],
//                               "texture": "asphalt", "tiling": [8, 8] } }
// Textures are named procedural patterns that the window client draws.
//
// Poses are local to the parent; rotations are Euler degrees. A parent may
// appear before or after its children in the file; siblings keep file order.
// Keys that start with "_" are comments and are ignored anywhere an object's
// or a component's keys are read; // and /* */ comments may stand in blank
// space. A key may be given once per object, values nest at most 256 levels
// deep, and a number must fit its field's range. A broken file creates nothing.

#include <string>

namespace eng {

class Engine;

// Where and why a scene file is broken.
struct SceneFileError {
    std::string file;     // the path as given
    std::string pointer;  // JSON pointer to the offending value ("" for the whole file)
    int line = 0;         // 1-based line of that value; 0 when unknown
    std::string reason;
    // "file:line: /objects/3/components/1/fields/Levels: reason"
    std::string text() const;
};

// Replaces the current scene, now, with the scene in file `path` (named by its
// "scene" key, else by the file's stem). The file is read and built while the
// old scene still runs; if anything in it is wrong, nothing is created, the
// old scene stays, `error` says where and why (also logged) and the result is
// false. Call it outside Engine::step (from game code, use loadScene).
bool loadSceneFile(Engine& e, const std::string& path, std::string& error);
// The same for scene data held in memory; `fileName` is used in errors.
bool loadSceneText(Engine& e, const std::string& text, const std::string& fileName, std::string& error);

// Builds the objects of a scene file into the scene being built (the engine
// is in building mode: no callbacks run). On failure it returns false with
// `error` filled; the objects it made are left for the engine to discard.
// This is what Engine::addSceneFile scenes are loaded with.
bool buildSceneFile(Engine& e, const std::string& path, SceneFileError& error);
bool buildSceneText(Engine& e, const std::string& text, const std::string& fileName, SceneFileError& error);

// Scene files that were read once are kept parsed and checked, and rebuilt
// from memory while the file is unchanged (same size and modification time).
// Forgets them all.
void clearSceneFileCache();

// Installs the scene file loader with Engine::setFileLoader. It is installed
// at start-up already; calling this again is harmless.
void registerSceneFileLoader();

}  // namespace eng
