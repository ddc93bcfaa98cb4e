#pragma once
// The built-in shapes that mesh renderers name, as triangle lists in a unit
// box ([-0.5, 0.5] on each axis, or the unit square for the plane): the
// renderer scales them by the renderer's size. Faces wind so that their front
// is the outside.

#include <cstdint>
#include <string_view>
#include <vector>

namespace client {

struct ShapeVertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
};

struct ShapeMesh {
    std::vector<ShapeVertex> vertices;
    std::vector<std::uint32_t> indices;
};

enum class Shape : int { Box = 0, Cylinder, Cone, Sphere, Capsule, Plane, Ramp, Count };

// The shape a mesh name stands for; an unknown name is a box.
Shape shapeByName(std::string_view name);
ShapeMesh buildShape(Shape s);

}  // namespace client
