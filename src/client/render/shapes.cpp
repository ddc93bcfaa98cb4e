// Shapes are built from quads and fans; every triangle is wound from its
// vertices' normals, so no shape has to get its winding right by hand.
#include "client/render/shapes.h"

#include <cmath>

namespace client {

namespace {

// Generates vertex and index lists for a few solids centred on the origin. buildShape picks the
// recipe for a Shape and runs it on a local Builder, where flat faces, swept surfaces and end
// discs append their vertices first and then triangles that refer to them by index. The triangles
// all pass through one function that settles the winding, so a wrong normal turns a face inside
// out as well as shading it wrongly. No state is kept between calls.
constexpr float kPi = 3.14159265358979323846f;

struct Builder {
    ShapeMesh m;
    // Returns an index rather than a reference, because later push_backs may reallocate the array.
    std::uint32_t vertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
        m.vertices.push_back({x, y, z, nx, ny, nz, u, v});
        return static_cast<std::uint32_t>(m.vertices.size() - 1);
    }
    // The three vertices must already exist, and their normals must not cancel out, since their
    // sum decides which side is the front.
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const ShapeVertex &A = m.vertices[a], &B = m.vertices[b], &C = m.vertices[c];
        float ex = B.px - A.px, ey = B.py - A.py, ez = B.pz - A.pz;
        float fx = C.px - A.px, fy = C.py - A.py, fz = C.pz - A.pz;
        float cx = ey * fz - ez * fy, cy = ez * fx - ex * fz, cz = ex * fy - ey * fx;
        float nx = A.nx + B.nx + C.nx, ny = A.ny + B.ny + C.ny, nz = A.nz + B.nz + C.nz;
        // Compares the squared cross product, so slivers are dropped before their unreliable
        // direction is used. Their vertices stay in the mesh, just unindexed.
        if (cx * cx + cy * cy + cz * cz < 1e-14f) return;  // degenerate (a pole)
        if (cx * nx + cy * ny + cz * nz < 0) std::swap(b, c);
        m.indices.insert(m.indices.end(), {a, b, c});
    }
    // Corners must run around the perimeter, because the split is along the a-c diagonal.
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    // A flat quad from corner `o` along edges `e1` and `e2`, facing `n`.
    void flat(const float o[3], const float e1[3], const float e2[3], const float n[3], float su = 1, float sv = 1) {
        std::uint32_t base = 0;
        for (int i = 0; i < 4; ++i) {
            // Visits (s, t) as (0,0), (1,0), (1,1), (0,1), the perimeter order quad needs.
            float s = (i == 1 || i == 2) ? 1.0f : 0.0f, t = (i >= 2) ? 1.0f : 0.0f;
            std::uint32_t k = vertex(o[0] + e1[0] * s + e2[0] * t, o[1] + e1[1] * s + e2[1] * t,
                                     o[2] + e1[2] * s + e2[2] * t, n[0], n[1], n[2], s * su, t * sv);
            if (i == 0) base = k;
        }
        quad(base, base + 1, base + 2, base + 3);
    }
};

void box(Builder& b) {
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        for (int sgn = -1; sgn <= 1; sgn += 2) {
            float n[3] = {0, 0, 0}, o[3], e1[3] = {0, 0, 0}, e2[3] = {0, 0, 0};
            n[axis] = static_cast<float>(sgn);
            int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
            if (axis == 1) std::swap(a1, a2);  // top and bottom: u along x, v along z
            // For axis 0 and sgn 1 the corner is (0.5, -0.5, -0.5), and the unit edges along y and
            // z span the +x face.
            o[axis] = h * sgn;
            o[a1] = -h;
            o[a2] = -h;
            e1[a1] = 1;
            e2[a2] = 1;
            b.flat(o, e1, e2, n);
        }
}

// A surface of revolution about y: `profile` gives (radius, y, normal radial, normal y) per ring.
struct Ring {
    float r, y, nr, ny, v;
};
void lathe(Builder& b, const std::vector<Ring>& rings, int segments) {
    // Indices are offset by what the builder already holds, so a surface can be added after other
    // parts.
    std::uint32_t first = static_cast<std::uint32_t>(b.m.vertices.size());
    for (const Ring& ring : rings)
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * kPi * s / segments;
            float c = std::cos(a), sn = std::sin(a);
            b.vertex(ring.r * c, ring.y, ring.r * sn, ring.nr * c, ring.ny, ring.nr * sn,
                     static_cast<float>(s) / segments, ring.v);
        }
    const std::uint32_t row = static_cast<std::uint32_t>(segments + 1);
    for (std::size_t i = 0; i + 1 < rings.size(); ++i)
        for (int s = 0; s < segments; ++s) {
            std::uint32_t a = first + static_cast<std::uint32_t>(i) * row + s;
            // Where one ring has shrunk to a point, one triangle of this quad is degenerate and
            // gets dropped; the other closes the tip.
            b.quad(a, a + 1, a + 1 + row, a + row);
        }
}
// The rim gets its own vertices, since the side's normals point outwards and would round off the
// edge.
void cap(Builder& b, float y, float ny, float r, int segments) {
    std::uint32_t centre = b.vertex(0, y, 0, 0, ny, 0, 0.5f, 0.5f);
    for (int s = 0; s <= segments; ++s) {
        float a = 2 * kPi * s / segments;
        b.vertex(r * std::cos(a), y, r * std::sin(a), 0, ny, 0, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
    }
    for (int s = 0; s < segments; ++s) b.triangle(centre, centre + 1 + s, centre + 2 + s);
}

}  // namespace

// Matching is exact and case-sensitive, so "Sphere" gives a box.
Shape shapeByName(std::string_view n) {
    if (n == "cylinder") return Shape::Cylinder;
    if (n == "cone") return Shape::Cone;
    if (n == "sphere") return Shape::Sphere;
    if (n == "capsule") return Shape::Capsule;
    if (n == "plane") return Shape::Plane;
    if (n == "ramp") return Shape::Ramp;
    return Shape::Box;
}

ShapeMesh buildShape(Shape s) {
    Builder b;
    const int seg = 16;
    switch (s) {
    case Shape::Box:
    case Shape::Count:
        box(b);
        break;
    case Shape::Cylinder:
        lathe(b, {{0.5f, -0.5f, 1, 0, 0}, {0.5f, 0.5f, 1, 0, 1}}, seg);
        cap(b, 0.5f, 1, 0.5f, seg);
        cap(b, -0.5f, -1, 0.5f, seg);
        break;
    case Shape::Cone: {
        // Slant normals: the side rises 1 over a radius of 0.5.
        float nr = 1 / std::sqrt(1.25f), ny = 0.5f / std::sqrt(1.25f);
        // The tip is a full ring of radius 0, so each segment keeps its own slant normal there.
        lathe(b, {{0.5f, -0.5f, nr, ny, 0}, {0.0f, 0.5f, nr, ny, 1}}, seg);
        cap(b, -0.5f, -1, 0.5f, seg);
        break;
    }
    case Shape::Sphere: {
        std::vector<Ring> rings;
        const int stacks = 10;
        for (int i = 0; i <= stacks; ++i) {
            float phi = -kPi / 2 + kPi * i / stacks;
            rings.push_back({0.5f * std::cos(phi), 0.5f * std::sin(phi), std::cos(phi), std::sin(phi),
                             static_cast<float>(i) / stacks});
        }
        lathe(b, rings, seg);
        break;
    }
    case Shape::Capsule: {
        // Half-spheres of half the height's quarter at each end of a tube.
        std::vector<Ring> rings;
        const int half = 5;
        for (int i = 0; i <= half; ++i) {
            float phi = -kPi / 2 + (kPi / 2) * i / half;
            // The ends are squashed to radius 0.5 and height 0.25, so the normal's y is doubled
            // relative to its radial part, then normalised below.
            rings.push_back({0.5f * std::cos(phi), -0.25f + 0.25f * std::sin(phi), std::cos(phi), std::sin(phi) * 2,
                             0.25f * i / half});
        }
        // Repeats the equator at y 0.25; the quads between it and the previous ring at y -0.25
        // form the tube.
        for (int i = 0; i <= half; ++i) {
            float phi = (kPi / 2) * i / half;
            rings.push_back({0.5f * std::cos(phi), 0.25f + 0.25f * std::sin(phi), std::cos(phi), std::sin(phi) * 2,
                             0.75f + 0.25f * i / half});
        }
        for (Ring& r : rings) {
            float l = std::sqrt(r.nr * r.nr + r.ny * r.ny);
            r.nr /= l;
            r.ny /= l;
        }
        lathe(b, rings, seg);
        break;
    }
    case Shape::Plane: {
        float o[3] = {-0.5f, 0, -0.5f}, e1[3] = {1, 0, 0}, e2[3] = {0, 0, 1}, n[3] = {0, 1, 0};
        b.flat(o, e1, e2, n);
        break;
    }
    case Shape::Ramp: {
        // Floor, the high back wall at +z, the slope, and the two triangular sides.
        float fo[3] = {-0.5f, -0.5f, -0.5f}, ex[3] = {1, 0, 0}, ez[3] = {0, 0, 1}, ey[3] = {0, 1, 0};
        float down[3] = {0, -1, 0}, back[3] = {0, 0, 1};
        b.flat(fo, ex, ez, down);
        float bo[3] = {-0.5f, -0.5f, 0.5f};
        b.flat(bo, ex, ey, back);
        float sl = 1 / std::sqrt(2.0f);
        // The edge (0, 1, 1) climbs from the low front to the top of the back wall, perpendicular
        // to the normal.
        float slope[3] = {0, sl, -sl}, so[3] = {-0.5f, -0.5f, -0.5f}, up[3] = {0, 1, 1};
        b.flat(so, ex, up, slope);
        for (int side = -1; side <= 1; side += 2) {
            float x = 0.5f * side;
            std::uint32_t a = b.vertex(x, -0.5f, -0.5f, static_cast<float>(side), 0, 0, 0, 0);
            std::uint32_t c = b.vertex(x, -0.5f, 0.5f, static_cast<float>(side), 0, 0, 1, 0);
            std::uint32_t d = b.vertex(x, 0.5f, 0.5f, static_cast<float>(side), 0, 0, 1, 1);
            b.triangle(a, c, d);
        }
        break;
    }
    }
    // b.m is a member, not a local variable, so without the move it would be copied.
    return std::move(b.m);
}

}  // namespace client
