/*
 * Draws a Dear ImGui window over the game and lets the player change graphics settings from it. A
 * successful init makes the ImGui context and both backends usable, and until then the other
 * methods do nothing. While the overlay is visible, handleEvent feeds SDL events to ImGui and
 * tells the caller which ones the overlay keeps. Each draw then builds and renders one complete
 * ImGui frame, reading the engine's scene tree, progress store and log directly. Settings are
 * edited in place, and the return value says that one changed. shutdown must run while the GL
 * context still exists.
 */
#include "client/debug_overlay.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <functional>
#include <variant>

#include "client/window_client.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/progress.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace client {

bool DebugOverlay::init(SDL_Window* window, SDL_GLContext context) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini in the player's folder
    ImGui::StyleColorsDark();
    // The platform backend comes first and the renderer backend only if that succeeded. ready_
    // records that both are up, and every other method checks it.
    ready_ = ImGui_ImplSDL2_InitForOpenGL(window, context) && ImGui_ImplOpenGL3_Init("#version 330");
    return ready_;
}

void DebugOverlay::shutdown() {
    // Both backends hold state inside the ImGui context, so they go before it. Clearing ready_
    // makes a second call harmless.
    if (!ready_) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    ready_ = false;
}

bool DebugOverlay::handleEvent(const SDL_Event& ev) {
    if (!ready_ || !visible) return false;
    // ImGui sees every event while the overlay is open, including window events the switch then
    // reports as not taken. The capture flags decide for mouse and keyboard events, so a click
    // beside the overlay's windows still reaches the game.
    ImGui_ImplSDL2_ProcessEvent(&ev);
    const ImGuiIO& io = ImGui::GetIO();
    switch (ev.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            return io.WantCaptureKeyboard;
        default:
            return false;
    }
}

namespace {

void nodeTree(eng::Node& n) {
    // The address is the ImGui id, so siblings that share a name open and close separately. The
    // visible label can change without folding the branch.
    ImGui::PushID(&n);
    const bool open = ImGui::TreeNodeEx("node", n.activeInTree() ? 0 : 0, "%s%s", n.name().c_str(),
                                        n.activeInTree() ? "" : "  (hidden)");
    if (open) {
        eng::Vec3 p = n.localPosition();
        ImGui::TextDisabled("tag %s, position %.2f %.2f %.2f", n.tag().c_str(), p.x, p.y, p.z);
        for (eng::Component* c : n.components()) {
            ImGui::PushID(c);
            if (ImGui::TreeNode("comp", "%s%s", c->typeName().c_str(), c->enabled() ? "" : "  (off)")) {
                if (const eng::TypeInfo* ti = eng::Registry::get().byName(c->typeName())) {
                    for (const auto& f : ti->fields) ImGui::BulletText("%s", f.name.c_str());
                    for (const auto& o : ti->ops) ImGui::BulletText("op %s/%d", o.name.c_str(), o.arity);
                }
                if (auto* t = dynamic_cast<eng::UiText*>(c)) ImGui::Text("text \"%s\"", t->text().c_str());
                ImGui::TreePop();
            }
            ImGui::PopID();
        }
        for (eng::Node* ch : n.children()) nodeTree(*ch);
        ImGui::TreePop();
    }
    ImGui::PopID();
}

}  // namespace

bool DebugOverlay::draw(eng::Engine& e, const FrameTimes& t, GraphicsSettings& settings, const std::string& note,
                        int drawCalls) {
    // Leaving before NewFrame keeps NewFrame and Render paired, which ImGui requires.
    if (!ready_ || !visible) return false;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    bool changed = false;
    // A ring of the last 120 frame times. After the step historyAt_ names the oldest entry, so the
    // plot below starts there and runs from old to new: after writing slot 5 it reads 6 to 119,
    // then 0 to 5.
    history_[historyAt_] = t.total;
    historyAt_ = (historyAt_ + 1) % 120;

    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(440, 560), ImGuiCond_FirstUseEver);
    ImGui::Begin("Debug (F1)");
    ImGui::Text("scene \"%s\", frame %llu", e.sceneName().c_str(), static_cast<unsigned long long>(e.time().frame));
    ImGui::Text("frame %.2f ms: game %.2f, 3D %.2f, UI %.2f", t.total, t.game, t.scene, t.ui);
    ImGui::Text("%.0f fps, %d draw calls", t.total > 0 ? 1000.0 / t.total : 0.0, drawCalls);
    float plot[120];
    for (int i = 0; i < 120; ++i) plot[i] = static_cast<float>(history_[(historyAt_ + i) % 120]);
    ImGui::PlotLines("ms", plot, 120, 0, nullptr, 0, 50, ImVec2(0, 40));

    if (ImGui::CollapsingHeader("Graphics", ImGuiTreeNodeFlags_DefaultOpen)) {
        changed |= ImGui::Checkbox("shadows", &settings.shadows);
        changed |= ImGui::Checkbox("vsync", &settings.vsync);
        changed |= ImGui::SliderFloat("resolution scale", &settings.resolutionScale, 0.25f, 1.0f, "%.2f");
        if (!note.empty()) ImGui::TextWrapped("%s", note.c_str());
    }
    if (ImGui::CollapsingHeader("Scene tree")) {
        for (eng::Node* r : e.roots()) nodeTree(*r);
    }
    if (ImGui::CollapsingHeader("Progress store")) {
        for (const auto& [key, value] : e.store().all()) {
            // A value that is not an int32 is taken to be a string; another alternative in the
            // variant would make std::get throw.
            if (const auto* i = std::get_if<std::int32_t>(&value))
                ImGui::Text("%s = %d", key.c_str(), *i);
            else
                ImGui::Text("%s = \"%s\"", key.c_str(), std::get<std::string>(value).c_str());
        }
    }
    if (ImGui::CollapsingHeader("Log", ImGuiTreeNodeFlags_DefaultOpen)) {
        const auto& lines = eng::Log::lines();
        ImGui::BeginChild("log", ImVec2(0, 160), true);
        // The size check comes first because the subtraction is unsigned: 200 lines start at 140,
        // 12 lines at 0.
        std::size_t from = lines.size() > 60 ? lines.size() - 60 : 0;
        for (std::size_t i = from; i < lines.size(); ++i) {
            const auto& l = lines[i];
            ImVec4 c = l.level == eng::LogLevel::Error     ? ImVec4(1, 0.45f, 0.4f, 1)
                       : l.level == eng::LogLevel::Warning ? ImVec4(1, 0.85f, 0.4f, 1)
                                                           : ImVec4(0.85f, 0.85f, 0.85f, 1);
            ImGui::TextColored(c, "%s", l.text.c_str());
        }
        ImGui::SetScrollHereY(1.0f);
        ImGui::EndChild();
    }
    ImGui::End();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // ImGui sliders also accept a typed number, which can lie outside the slider's range.
    settings.resolutionScale = std::clamp(settings.resolutionScale, 0.25f, 1.0f);
    return changed;
}

}  // namespace client
