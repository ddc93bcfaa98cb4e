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

// Draws a mesh with a material; switching it off hides the mesh.
class MeshRenderer : public Component {
public:
    Material* material = nullptr;
};

class SpriteRenderer : public Component {
public:
    Sprite* sprite = nullptr;
    Material* material = nullptr;
};

class Light : public Component {
public:
    Color color = Color::white();
    float intensity = 1;
};

class Camera : public Component {
public:
    float fieldOfView = 60;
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

class Particles : public Component {
public:
    bool playOnShow = true;
    bool playing = false;
    void onShow() override {
        if (playOnShow) playing = true;
    }
    void play() { playing = true; }
    void stop() { playing = false; }
};

}  // namespace eng
