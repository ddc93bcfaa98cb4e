#pragma once
// Recolours a UI text's vertices with a two-colour ramp across the text's
// extent, bottom to top or left to right; the text's own colour is replaced.

#include "engine/math.h"
#include "engine/ui.h"

namespace game {

class GradientText : public eng::MeshEffect {
public:
    enum class Type { Vertical = 0, Horizontal = 1 };

    Type GradientType = Type::Vertical;
    float Offset = 0;
    eng::Color32 StartColor{255, 255, 255, 255};
    eng::Color32 EndColor{0, 0, 0, 255};

    void ModifyMesh(eng::MeshBuilder& mesh) override;
};

}  // namespace game
