#pragma once
// Stand-in for the 3D view until the scene renderer is in the tree: the same
// interface, drawing only the sky colour of the scene's atmosphere. CMake
// picks src/client/render/ instead as soon as its scene_renderer.h exists.

#include <string>

namespace eng {
class Engine;
}

namespace client {

struct RenderSettings {
    bool shadows = true;
    float resolutionScale = 1.0f;
    int shadowMapSize = 1024;
};

struct RenderStats {
    int drawCalls = 0;
    int objects = 0;
    double cpuMs = 0;
};

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    bool init(std::string& error);  // needs a current OpenGL 3.3+ core context
    void draw(eng::Engine& e, int width, int height, const RenderSettings& s);  // clears and draws the 3D scene
    const RenderStats& stats() const { return stats_; }

private:
    RenderStats stats_;
};

}  // namespace client
