/*
 * Clears the viewport to the sky colour of the scene's atmosphere, or to a fixed blue when there
 * is none, and leaves the time that took in the statistics.
 */
#include <chrono>

#include "client/gl.h"
#include "client/render/scene_renderer.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/render.h"

namespace client {

SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::init(std::string&) { return true; }

void SceneRenderer::draw(eng::Engine& e, int width, int height, const RenderSettings&) {
    auto t0 = std::chrono::steady_clock::now();
    eng::Color sky{0.45f, 0.65f, 0.9f, 1};
    // A linked sky object takes precedence over the atmosphere's own skyColor.
    if (auto* a = e.findComponent<eng::Atmosphere>()) sky = a->sky ? a->sky->color : a->skyColor;
    glViewport(0, 0, width, height);
    glClearColor(sky.r, sky.g, sky.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    stats_ = RenderStats{};
    stats_.drawCalls = 0;
    stats_.cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace client
