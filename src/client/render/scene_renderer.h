#pragma once
// Draws the engine's current scene in 3D with OpenGL 3.3 core: built-in
// shapes with their materials (procedural textures, emission), the sun or
// moon with one shadow map fitted to the view, the nearest point and spot
// lights, ambient light, fog, the sky gradient, the terrain and particles.
// It reads the scene each frame and caches only what it can rebuild (meshes,
// textures, particle sprites); it never changes the scene.

#include <cstdint>
#include <memory>
#include <string>

namespace eng {
class Engine;
}

namespace client {

struct RenderSettings {
    bool shadows = true;
    float resolutionScale = 1.0f;  // of the 3D view, 0.25..1; the result is stretched to the target
    int shadowMapSize = 1024;
};

struct RenderStats {
    int drawCalls = 0;
    int objects = 0;  // mesh instances drawn (after culling)
    double cpuMs = 0;
    int lights = 0;     // point and spot lights used this frame
    int particles = 0;  // particle sprites drawn
};

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;
    // Needs a current OpenGL 3.3+ core context. False with `error` set when a
    // shader or buffer cannot be made. Call once; the GL objects live until
    // the renderer is destroyed, which needs the same context current.
    bool init(std::string& error);
    // Draws the engine's current scene from its main camera (eng::Camera::main())
    // into the bound framebuffer of width x height pixels, clearing it with the
    // sky. With no camera it shows the sky alone. Reads the engine's data only;
    // keeps no game state. Leaves blending, depth test, culling and scissor off,
    // the target framebuffer bound with a full viewport, and no program or
    // vertex array bound, ready for a UI pass.
    void draw(eng::Engine& e, int width, int height, const RenderSettings& s);
    const RenderStats& stats() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace client
