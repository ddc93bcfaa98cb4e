#pragma once
// What the game sets on the rendering side: assets (textures, sprites,
// materials, audio clips) shared by name for the engine's life, and the
// components that show things (renderers, lights, cameras, terrain,
// particles). Headless, these are plain data that tests and the window
// client read.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace eng {

class Texture {
public:
    std::string name;
};

class Sprite {
public:
    std::string name;
    Vec2 size{100, 100};  // natural size in UI units
};

class AudioClip {
public:
    std::string name;
    float length = 1;
};

class Material {
public:
    std::string name;
    Texture* mainTexture = nullptr;
    Vec2 mainTextureOffset{};
    Color color = Color::white();
    Vec2 tiling{1, 1};  // repeats of the main texture across the surface
    std::map<std::string, Texture*> textures;  // named texture properties ("_EmissionMap")
    std::map<std::string, Color> colors;       // named colour properties ("_EmissionColor")
    void setTexture(const std::string& prop, Texture* t);
    Texture* texture(const std::string& prop) const;
    void setColor(const std::string& prop, Color c);
    Color getColor(const std::string& prop) const;
};

// Assets by name; created on first use and kept while the engine lives.
class Assets {
public:
    Texture* texture(const std::string& name);
    Sprite* sprite(const std::string& name);
    Material* material(const std::string& name);
    AudioClip* clip(const std::string& name);

private:
    std::map<std::string, std::unique_ptr<Texture>> textures_;
    std::map<std::string, std::unique_ptr<Sprite>> sprites_;
    std::map<std::string, std::unique_ptr<Material>> materials_;
    std::map<std::string, std::unique_ptr<AudioClip>> clips_;
};

// Draws a mesh with a material; switching it off hides the mesh. The mesh is
// a built-in shape of `size` (metres, before the object's scale), centred on
// the object: "box", "cylinder" and "cone" (upright, `size.y` high),
// "sphere", "capsule" (upright), "plane" (flat, facing up, `size.x` by
// `size.z`) and "ramp" (a wedge rising towards +z). An unknown name draws a box.
class MeshRenderer : public Component {
public:
    Material* material = nullptr;
    std::string mesh = "box";
    Vec3 size{1, 1, 1};
    bool castShadows = true;
    float blinkHz = 0;  // above 0: drawn only in the first half of each period of real time (indicators)
};

class SpriteRenderer : public Component {
public:
    Sprite* sprite = nullptr;
    Material* material = nullptr;
};

// A light. A directional light shines along the object's forward axis (+z)
// and the brightest one is the sun or moon that casts shadows; point and spot
// lights reach `range` metres, a spot light within `spotAngle` degrees.
class Light : public Component {
public:
    enum Kind { Directional = 0, Point = 1, Spot = 2 };
    int kind = Directional;
    Color color = Color::white();
    float intensity = 1;
    float range = 10;
    float spotAngle = 60;
    float blinkHz = 0;  // above 0: shines only in the first half of each period of real time
};

// The look of the scene's surroundings: the sky (the `sky` material's colour
// at the top, `horizon` towards the ground), the ambient light, and fog that
// thickens from `fogStart` to `fogEnd` metres. The first active one counts.
class Atmosphere : public Component {
public:
    Material* sky = nullptr;
    Color skyColor{0.45f, 0.65f, 0.9f, 1};  // used while `sky` is unset
    Color horizon{0.8f, 0.85f, 0.9f, 1};
    Color ambient{0.35f, 0.35f, 0.4f, 1};
    bool fog = true;
    Color fogColor{0.75f, 0.8f, 0.85f, 1};
    float fogStart = 60;
    float fogEnd = 300;
};

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    // The enabled camera tagged "MainCamera" on an active object, else the
    // first enabled camera.
    static Camera* main();
};

struct TerrainLayer {
    Texture* texture = nullptr;
    Vec2 tileSize{15, 15};  // a new layer's default
};

class Terrain : public Component {
public:
    std::vector<TerrainLayer> layers;
};

// A particle effect (the win burst, the boost) drawn as simple sprites:
// `rate` per second rise at `speed` m/s and fade over `lifetime` seconds.
class Particles : public Component {
public:
    bool playOnShow = true;
    bool playing = false;
    Color color{1, 0.85f, 0.3f, 1};
    float size = 0.3f;
    float rate = 30;
    float speed = 3;
    float lifetime = 1.2f;
    // Above 0: particles start anywhere within this many metres sideways of the
    // emitter, or of the camera when `aroundCamera` is set (weather that falls
    // wherever the player looks), instead of at the emitter's point.
    float areaRadius = 0;
    bool aroundCamera = false;
    void onShow() override {
        if (playOnShow) playing = true;
    }
    void play() { playing = true; }
    void stop() { playing = false; }
};

}  // namespace eng
