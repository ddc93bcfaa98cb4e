/*
 * Replaces the colour of each vertex in a UI mesh with a blend of two colours, picked by where the
 * vertex lies along one axis. ModifyMesh walks the vertices twice: the first pass finds the
 * extent, which the second needs to turn a coordinate into a blend factor. Alpha is blended like
 * the other channels.
 */
#include "frontend/GradientText.h"

#include <cstdint>

#include "engine/registry.h"

namespace game {

namespace {
// 8-bit interpolation from `from` (t = 0) to `to` (t = 1), truncated per channel.
// A NaN t (a text with no extent) counts as 0 rather than reaching the cast.
eng::Color32 lerp32(eng::Color32 from, eng::Color32 to, float t) {
    t = t > 0 ? (t < 1 ? t : 1) : 0;
    auto ch = [t](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(static_cast<float>(a) + static_cast<float>(b - a) * t);
    };
    return {ch(from.r, to.r), ch(from.g, to.g), ch(from.b, to.b), ch(from.a, to.a)};
}
}  // namespace

void GradientText::ModifyMesh(eng::MeshBuilder& mesh) {
    if (!activeAndEnabled() || mesh.vertexCount() == 0) return;
    const auto& stream = mesh.stream();
    float (*along)(const eng::UiVertex&) = nullptr;
    switch (GradientType) {
        case Type::Horizontal:
            along = [](const eng::UiVertex& v) { return v.position.x; };
            break;
        case Type::Vertical:
            along = [](const eng::UiVertex& v) { return v.position.y; };
            break;
        default:
            return;
    }

    float min = along(stream[0]);
    float max = min;
    // Counting down to 1 keeps the unsigned index from wrapping below 0; a single vertex skips the
    // loop.
    for (std::size_t i = stream.size() - 1; i >= 1; --i) {
        const float p = along(stream[i]);
        if (p > max)
            max = p;
        else if (p < min)
            min = p;
    }
    // A zero extent gives an infinite k, and 0 times that is the NaN which lerp32 turns into 0.
    const float k = 1.0f / (max - min);

    for (int i = 0; i < mesh.vertexCount(); ++i) {
        eng::UiVertex v = mesh.vertex(i);
        const float t = (along(v) - min) * k - Offset;
        // The low end takes EndColor. With an extent of 100 to 300 and Offset 0.25, a vertex at
        // 250 gets 0.75 - 0.25 = 0.5.
        v.color = lerp32(EndColor, StartColor, t);
        mesh.setVertex(i, v);
    }
}

REGISTER_COMPONENT(GradientText) {
    t.field("GradientType", &GradientText::GradientType);
    t.field("Offset", &GradientText::Offset);
    t.field("StartColor", &GradientText::StartColor);
    t.field("EndColor", &GradientText::EndColor);
}

}  // namespace game
