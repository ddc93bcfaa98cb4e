// One frame:
//  1. Walk the active objects depth-first, composing world matrices, and
//     collect mesh renderers (frustum-culled), lights, the camera, the first
//     atmosphere, terrain and particle emitters. No allocation once the
//     scratch lists have grown.
//  2. Sort the visible instances by texture, shape and distance so that
//     each (texture, shape) run is one instanced draw, nearest first (early
//     depth rejection is what makes software GL fast).
//  3. Shadow pass: casters inside a light-space box around the near part of
//     the view frustum into one depth map (hardware comparison, 2x2 filter).
//  4. Opaque instances, the terrain, the sky over what is left, then
//     translucent instances and particle sprites, blended, back to front.
// With a resolution scale below 1 the scene goes to an offscreen buffer that
// is stretched onto the target at the end.

#include "client/render/scene_renderer.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "client/render/shaders.h"
#include "client/render/shapes.h"
#include "client/render/textures.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace client {

namespace {

constexpr int kTextureSize = 256;
constexpr float kShadowDistance = 50.0f;  // metres of view that get shadows
constexpr int kMaxParticlesPerEmitter = 600;
constexpr int kMaxWeatherParticles = 3000;
constexpr float kLargeSurface = 30.0f;  // half-extent in metres that counts as ground
constexpr int kLampMapSize = 256;  // 0.6 m texels: pools are metres wide
constexpr float kLampArea = 160.0f;      // metres of ground around the view that lamps light

// Which features a mesh program variant has.
// On software GL the terrain shows its first layer only: blending in the
// second costs two more texture reads over most of the screen.
enum Variant { kTerrain = 1, kShadows = 2, kLamps = 4, kTerrainSingle = 8, kVariants = 16 };

// Copied as it is into the instance buffer and read back by bindInstanceAttribs: the matrix at
// byte 0, color at 64, emission at 80 and uv at 96, 112 bytes in all. A change of order or size
// here must be matched there.
struct Instance {
    float m[16];
    float color[4];
    float emission[4];
    float uv[4];
};

// Sorted in place of the much larger instances. `instance` indexes the list the item was collected
// with: instances for opaque and translucent items, casters for casterItems. Once draw has
// uploaded in item order, an item's position in its own list, not `instance`, tells where its data
// lies in the buffer.
struct Item {
    std::uint64_t key;  // sort order: size class, texture, shape, distance (or distance alone)
    std::uint32_t instance;
    GLuint tex;
    int shape;
    float top = 0;  // highest point, for placing the terrain among ground layers
};

// A shape's slice of the shared index buffer. firstIndex is a byte offset, as the draw call takes
// it: a shape that starts at index 36 has 144 here.
struct ShapeRange {
    GLsizei count = 0;
    std::uintptr_t firstIndex = 0;
};

// A point or spot light whose reach touches the view. The colour already includes the intensity.
// The cosines are of angles from the axis, so the inner one is the larger; -2 lies below every
// cosine, so no direction falls outside a point light's cone.
struct LightPick {
    float score;
    glm::vec3 pos, dir;
    glm::vec3 color;
    float range;
    float cosOuter, cosInner;  // -2 for a point light
};

struct Particle {
    glm::vec3 pos, vel;
    float age, life;
};

// What one particle component keeps between frames, found by the component's address. The token
// tells whether that address still belongs to the same component, pending carries fractions of a
// particle not yet born, and seen is the last frame that updated it.
struct Emitter {
    std::weak_ptr<eng::LifeToken> token;
    std::vector<Particle> parts;
    float pending = 0;
    std::uint32_t rng = 0x9e3779b9u;
    std::uint64_t seen = 0;
};

// One per sprite, with the size in the fourth position float. init reads it as two groups of four
// floats at bytes 0 and 16.
struct ParticleVertex {
    float posSize[4];
    float color[4];
};

glm::vec3 rgb(eng::Color c) { return {c.r, c.g, c.b}; }

// Translation times rotation times scale: multiplying the rotation's columns scales along the
// node's own axes. The quaternion is normalized first because a non-unit one would add scale or
// shear, and glm's constructor takes w first.
glm::mat4 localMatrix(const eng::Node& n) {
    eng::Vec3 p = n.localPosition(), s = n.localScale();
    eng::Quat q = n.localRotation().normalized();
    glm::mat4 m = glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = glm::vec4(p.x, p.y, p.z, 1);
    return m;
}

// Planes (a, b, c, d) with the inside where a x + b y + c z + d >= 0.
void frustumPlanes(const glm::mat4& m, glm::vec4 out[6]) {
    // glm indexes by column first, so these gather the matrix's rows. A point is inside the clip
    // volume when -w <= x <= w, which gives r3 + r0 and r3 - r0 as the planes for x, and likewise
    // for y and z. The planes keep whatever length they come out with, which boxVisible allows
    // for.
    glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    out[0] = r3 + r0;
    out[1] = r3 - r0;
    out[2] = r3 + r1;
    out[3] = r3 - r1;
    out[4] = r3 + r2;
    out[5] = r3 - r2;
}

// Tests a box with centre c and half-extents e. r is how far the box reaches along the plane's
// normal, so the box is rejected only when it lies wholly outside one plane. Both sides grow with
// the plane's length, so it need not be normalized. For plane (1, 0, 0, 5) and centre x = -7 the
// left side is -2: half-width 1 is rejected, half-width 3 is kept. A box outside near a corner may
// still pass, which costs a draw but hides nothing.
bool boxVisible(const glm::vec4 planes[6], const glm::vec3& c, const glm::vec3& e) {
    for (int i = 0; i < 6; ++i) {
        const glm::vec4& p = planes[i];
        float r = e.x * std::fabs(p.x) + e.y * std::fabs(p.y) + e.z * std::fabs(p.z);
        if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -r) return false;
    }
    return true;
}

// Returns 0 and fills `error` with the driver's log on failure; otherwise the caller owns the
// shader. `error` is left as it was on success.
GLuint compile(GLenum type, const std::string& src, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* t = src.c_str();
    glShaderSource(s, 1, &t, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint program(const std::string& vs, const std::string& fs, std::string& error) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Shaders attached to a program live on until the program goes, so deleting them here only
    // gives up this function's hold on them, whether or not the link worked.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader program does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// The weights add up to 1, so white gives 1. Light colours multiplied by an intensity can give
// more.
float luminance(glm::vec3 c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

}  // namespace

// The renderer's whole state: GL objects made by init, the shadow map and offscreen target made
// when first needed, scratch lists, and what the walk found. Within a frame the camera must be
// settled before the walk, because culling, light scores and sort distances use it. Sorting must
// come before the upload, and the upload before any mesh pass.
struct SceneRenderer::Impl {
    bool ready = false;
    bool softwareGl = false;
    RenderStats stats;

    // GL objects
    GLuint depthProg = 0, skyProg = 0, particleProg = 0;
    GLuint meshVao = 0, vbo = 0, ibo = 0, instanceVbo = 0;
    GLuint emptyVao = 0, particleVao = 0, particleVbo = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    int sceneW = 0, sceneH = 0;
    // Counted in elements, not bytes. The buffers grow when a frame needs more and are not shrunk.
    std::size_t instanceCapacity = 0, particleCapacity = 0;
    ShapeRange shapes[static_cast<int>(Shape::Count)];

    // textures: one per pattern, plus white for untextured materials
    std::vector<GLuint> patternTex;  // by Pattern
    GLuint whiteTex = 0;
    // The name is kept beside the GL texture so that textureFor notices when the same address now
    // holds a differently named texture. The handle is borrowed from patternTex; the cache owns
    // nothing.
    struct TexEntry {
        std::string name;
        GLuint tex;
    };
    std::unordered_map<const eng::Texture*, TexEntry> texCache;

    // uniforms
    struct MeshProgram {
        // Uniform locations belong to one linked program, so each variant keeps its own set. An id
        // of 0 marks a combination that init does not build.
        GLuint id = 0;
        GLint viewProj, lightViewProj, terrainTile, camPos, camFwd, sunDir, sunColor, ambient, fogColor, fog,
            shadowFar, lampArea;
    } variants[kVariants];
    GLuint lampProg = 0, lampVao = 0, lampVbo = 0, lampFbo = 0, lampTex = 0, blendTex = 0;
    GLint ulArea = -1, ulGroundY = -1;
    std::size_t lampCapacity = 0;
    std::vector<float> lampData;
    GLint udLightViewProj = -1;
    struct {
        GLint camRot, tanHalf, top, horizon, ground, sunDir, sunGlow;
    } us{};
    GLint upViewProj = -1, upRight = -1, upUp = -1;

    // per-frame scratch (kept to avoid allocation)
    std::vector<Instance> instances, casters;
    std::vector<Item> opaque, translucent, casterItems;
    std::vector<LightPick> lights;
    std::vector<ParticleVertex> particleVerts;
    struct Source {
        const eng::Particles* p;
        glm::vec3 pos;
    };
    bool inCanvas = false;  // the walk is inside a UI canvas
    std::vector<Source> particleSources;
    std::unordered_map<const eng::Particles*, Emitter> emitters;
    std::uint64_t frameNo = 0;
    // Negative until the first frame has been drawn, which makes that frame's time step zero.
    double lastRealTime = -1;
    double realTime = 0;  // the engine's real time of the frame being drawn

    // what the walk finds
    const eng::Camera* camFirst = nullptr;
    const eng::Camera* camTagged = nullptr;
    glm::mat4 camWorldFirst{1}, camWorldTagged{1};
    const eng::Atmosphere* atmosphere = nullptr;
    const eng::Terrain* terrain = nullptr;
    glm::vec3 terrainCorner{};
    // The brightest directional light. The score starts at -1 so that even a black light, scoring
    // 0, counts as found and keeps the default sun away.
    struct Sun {
        bool found = false;
        float score = -1;
        glm::vec3 dir{0, -1, 0};  // direction the light travels
        glm::vec3 color{1};
    } sun;
    glm::vec4 planes[6];
    glm::vec3 camPos{}, viewFwd{0, 0, 1};
    float groundY = 0;  // height of the ground the lamp map lights

    ~Impl();
    bool init(std::string& error);
    GLuint textureFor(const eng::Texture* t);
    void walk(const eng::Node* n, const glm::mat4& parent);
    void collectMesh(const eng::MeshRenderer& mr, const glm::mat4& world);
    void collectLight(const eng::Light& l, const glm::mat4& world);
    void ensureSceneTarget(int w, int h);
    void ensureShadowMap(int size);
    void bindInstanceAttribs(std::size_t firstInstance);
    // Draws items [first, last) whose instances start at `base` in the buffer.
    void drawRuns(const std::vector<Item>& items, std::size_t first, std::size_t last, std::size_t base,
                  bool bindTextures);
    // Draws the lamps' light on the ground into the lamp map; false when there is none.
    bool drawLampMap(glm::vec4& area);
    void updateParticles(eng::Engine& e);
    void draw(eng::Engine& e, int width, int height, const RenderSettings& s);
};

// The GL context must still be current here. The GL delete calls ignore the name 0.
SceneRenderer::Impl::~Impl() {
    if (!ready) return;
    GLuint progs[] = {depthProg, skyProg, particleProg, lampProg};
    for (GLuint p : progs) glDeleteProgram(p);
    for (const MeshProgram& v : variants)
        if (v.id) glDeleteProgram(v.id);
    GLuint bufs[] = {vbo, ibo, instanceVbo, particleVbo, lampVbo};
    glDeleteBuffers(5, bufs);
    GLuint vaos[] = {meshVao, emptyVao, particleVao, lampVao};
    glDeleteVertexArrays(4, vaos);
    glDeleteTextures(1, &lampTex);
    glDeleteTextures(1, &blendTex);
    glDeleteFramebuffers(1, &lampFbo);
    // These are the textures that texCache's entries point to, so the cache needs no deletion of
    // its own.
    glDeleteTextures(static_cast<GLsizei>(patternTex.size()), patternTex.data());
    glDeleteTextures(1, &whiteTex);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (sceneColor) glDeleteRenderbuffers(1, &sceneColor);
    if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
}

// Makes the programs, the shared geometry, the streaming buffers and the textures. On failure
// `error` says what went wrong and ready stays false, so draw returns at once.
bool SceneRenderer::Impl::init(std::string& error) {
    auto loc = [&](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    for (int v = 0; v < kVariants; ++v) {
        std::string head = "#version 330 core\n";
        // Two-layer and single-layer terrain exclude each other. Of the 16 bit combinations four
        // have both bits, which leaves 12 programs.
        if ((v & kTerrain) && (v & kTerrainSingle)) continue;
        if (v & kTerrain) head += "#define TERRAIN\n#define TERRAIN_BLEND\n";
        if (v & kTerrainSingle) head += "#define TERRAIN\n";
        if (v & kShadows) head += "#define SHADOWS\n";
        if (v & kLamps) head += "#define LAMPS\n";
        // GLSL wants #version ahead of everything else, so the head with its defines is put before
        // the shader text.
        GLuint id = program(head + shaders::kMeshVertex, head + shaders::kMeshFragment, error);
        if (!id) return false;
        MeshProgram& m = variants[v];
        // Filled by position: this list must keep the order of MeshProgram's members. A uniform
        // the linker dropped gets -1, which the glUniform calls ignore.
        m = {id,
             loc(id, "uViewProj"),
             loc(id, "uLightViewProj"),
             loc(id, "uTerrainTile"),
             loc(id, "uCamPos"),
             loc(id, "uCamFwd"),
             loc(id, "uSunDir"),
             loc(id, "uSunColor"),
             loc(id, "uAmbient"),
             loc(id, "uFogColor"),
             loc(id, "uFog"),
             loc(id, "uShadowFar"),
             loc(id, "uLampArea")};
        glUseProgram(id);
        // Sampler units are stored in the program, so setting them once is enough. draw binds to
        // the same numbers: 0 the surface texture, 1 the second terrain layer, 2 the shadow map, 3
        // the lamp map, 4 the blend noise.
        glUniform1i(loc(id, "uTex"), 0);
        glUniform1i(loc(id, "uTex2"), 1);
        glUniform1i(loc(id, "uShadowMap"), 2);
        glUniform1i(loc(id, "uLampMap"), 3);
        glUniform1i(loc(id, "uBlend"), 4);
    }
    lampProg = program(shaders::kLampVertex, shaders::kLampFragment, error);
    if (!lampProg) return false;
    ulArea = loc(lampProg, "uLampArea");
    ulGroundY = loc(lampProg, "uGroundY");
    depthProg = program(shaders::kDepthVertex, shaders::kDepthFragment, error);
    if (!depthProg) return false;
    skyProg = program(shaders::kSkyVertex, shaders::kSkyFragment, error);
    if (!skyProg) return false;
    particleProg = program(shaders::kParticleVertex, shaders::kParticleFragment, error);
    if (!particleProg) return false;

    udLightViewProj = loc(depthProg, "uLightViewProj");
    // Filled by position too, in the order of the members of `us`.
    us = {loc(skyProg, "uCamRot"),  loc(skyProg, "uTanHalf"), loc(skyProg, "uTop"),    loc(skyProg, "uHorizon"),
          loc(skyProg, "uGround"),  loc(skyProg, "uSunDir"),  loc(skyProg, "uSunGlow")};
    upViewProj = loc(particleProg, "uViewProj");
    upRight = loc(particleProg, "uRight");
    upUp = loc(particleProg, "uUp");
    // All shapes share one vertex and one index buffer.
    std::vector<ShapeVertex> verts;
    std::vector<std::uint32_t> idx;
    for (int i = 0; i < static_cast<int>(Shape::Count); ++i) {
        ShapeMesh m = buildShape(static_cast<Shape>(i));
        // Each shape numbers its vertices from 0, and the draw call has no base vertex, so the
        // indices are shifted here. If 24 vertices are already stored, the next shape's index 0
        // becomes 24.
        auto base = static_cast<std::uint32_t>(verts.size());
        shapes[i].firstIndex = idx.size() * sizeof(std::uint32_t);
        shapes[i].count = static_cast<GLsizei>(m.indices.size());
        verts.insert(verts.end(), m.vertices.begin(), m.vertices.end());
        for (std::uint32_t k : m.indices) idx.push_back(k + base);
    }
    glGenVertexArrays(1, &meshVao);
    glBindVertexArray(meshVao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(ShapeVertex)), verts.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &ibo);
    // The index buffer binding is part of the vertex array, so it must be made while meshVao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    // The vertex is read as three, three and two floats at bytes 0, 12 and 24; ShapeVertex must
    // keep that layout.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ShapeVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(ShapeVertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ShapeVertex), reinterpret_cast<void*>(24));
    glGenBuffers(1, &instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // A divisor of 1 moves these attributes on once per instance instead of once per vertex. 3 to
    // 6 are the matrix columns, 7 the colour, 8 the emission and 9 the texture tiling and offset.
    for (GLuint a = 3; a <= 9; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    bindInstanceAttribs(0);
    glBindVertexArray(0);

    // The core profile refuses to draw without a vertex array bound, even when no attribute is
    // read, as in the sky pass.
    glGenVertexArrays(1, &emptyVao);
    glGenVertexArrays(1, &particleVao);
    glBindVertexArray(particleVao);
    glGenBuffers(1, &particleVbo);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    for (GLuint a = 0; a <= 1; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(a * 16)));
    }
    glBindVertexArray(0);

    glGenVertexArrays(1, &lampVao);
    glBindVertexArray(lampVao);
    glGenBuffers(1, &lampVbo);
    glBindBuffer(GL_ARRAY_BUFFER, lampVbo);
    for (GLuint a = 0; a <= 2; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
        // 48 bytes are the twelve floats drawLampMap packs for each lamp, read as three groups of
        // four.
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 48, reinterpret_cast<void*>(static_cast<std::uintptr_t>(a * 16)));
    }
    glBindVertexArray(0);
    glGenTextures(1, &lampTex);
    glBindTexture(GL_TEXTURE_2D, lampTex);
    // Eight bits a channel holding a quarter of the light: cheaper to blend and
    // sample than floats on software GL, and room for four lamps' full light.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kLampMapSize, kLampMapSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // With a zero border, ground beyond the map's edge reads as unlit instead of repeating the
    // outermost texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float black[4] = {0, 0, 0, 0};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, black);
    glGenFramebuffers(1, &lampFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, lampFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, lampTex, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        error = "the lamp map cannot be drawn into";
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // Textures, all made now so that no frame waits on one. On software GL a
    // texel from the nearest mip level costs about a sixth of the frame less
    // than blending texels; hardware blends for free.
    const char* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString may return null; the empty name then counts as hardware.
    const std::string rendererName = glRenderer ? glRenderer : "";
    softwareGl = rendererName.find("llvmpipe") != std::string::npos ||
                 rendererName.find("softpipe") != std::string::npos ||
                 rendererName.find("Software") != std::string::npos;
    const GLint minFilter = softwareGl ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    auto upload = [minFilter](const std::uint8_t* px, int size) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // Both possible minification filters read mip levels, so a texture without the full chain
        // would be incomplete and sample as black. The 1x1 white texture goes through the same
        // path.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
        return t;
    };
    for (int p = 0; p < static_cast<int>(Pattern::Count); ++p) {
        std::vector<std::uint8_t> px = buildPattern(static_cast<Pattern>(p), kTextureSize);
        patternTex.push_back(upload(px.data(), kTextureSize));
    }
    const std::uint8_t white[4] = {255, 255, 255, 255};
    whiteTex = upload(white, 1);
    std::vector<std::uint8_t> blend = buildBlendNoise(128);
    blendTex = upload(blend.data(), 128);

    // GL holds an error until it is asked for, so one query at the end covers all the calls above.
    if (glGetError() != GL_NO_ERROR) {
        error = "OpenGL error while making the renderer's buffers and textures";
        return false;
    }
    ready = true;
    return true;
}

// GL 3.3 cannot start a draw at a given instance, so the pointers are moved instead: first = 10
// begins at byte 1120. The pointers go into the bound vertex array and refer to the buffer bound
// to GL_ARRAY_BUFFER, so meshVao and instanceVbo must both be bound.
void SceneRenderer::Impl::bindInstanceAttribs(std::size_t first) {
    std::uintptr_t base = first * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + c * 16));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + 64));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + 80));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + 96));
}

GLuint SceneRenderer::Impl::textureFor(const eng::Texture* t) {
    // White stands in for a missing or unnamed texture, so every item has something to bind.
    if (!t || t->name.empty()) return whiteTex;
    auto it = texCache.find(t);
    if (it != texCache.end() && it->second.name == t->name) return it->second.tex;
    GLuint tex = patternTex[static_cast<int>(patternByName(t->name))];
    texCache[t] = TexEntry{t->name, tex};
    return tex;
}

// Blinking lamps show in the first half of each period of real time.
static bool blinkOn(float hz, double realTime) {
    // Zero or less means steady light. At 2 Hz, time 10.2 gives phase 20.4 and is on, while time
    // 10.3 gives 20.6 and is off.
    if (hz <= 0) return true;
    double phase = realTime * hz;
    return phase - std::floor(phase) < 0.5;
}

// Turns one mesh into up to two instances. One goes to the opaque or translucent list when the
// view frustum holds it, the other to the casters. A caster is kept even when out of view, since
// its shadow may fall into view; draw later tests it against the light's box. Planes do not cast.
void SceneRenderer::Impl::collectMesh(const eng::MeshRenderer& mr, const glm::mat4& world) {
    if (!blinkOn(mr.blinkHz, realTime)) return;
    Shape shape = shapeByName(mr.mesh);
    // A flat size (a plane of height 0) would leave no normal to light.
    auto side = [](float v) { return std::fabs(v) < 1e-3f ? (v < 0 ? -1e-3f : 1e-3f) : v; };
    glm::mat4 m = world;
    m[0] *= side(mr.size.x);
    m[1] *= shape == Shape::Plane ? 1.0f : side(mr.size.y);
    m[2] *= side(mr.size.z);
    glm::vec3 c(m[3]);
    // Half-extents of the world-aligned box around the turned mesh, for shapes that span -0.5 to
    // 0.5 about their origin. Size 2, 1, 4 gives 1, 0.5, 2, and after a quarter turn about y it
    // gives 2, 0.5, 1.
    glm::vec3 ext = 0.5f * (glm::abs(glm::vec3(m[0])) + glm::abs(glm::vec3(m[1])) + glm::abs(glm::vec3(m[2])));
    const eng::Material* mat = mr.material;
    bool visible = boxVisible(planes, c, ext);
    bool caster = mr.castShadows && shape != Shape::Plane;
    if (!visible && !caster) return;

    Instance in;
    std::copy(glm::value_ptr(m), glm::value_ptr(m) + 16, in.m);
    eng::Color col = mat ? mat->color : eng::Color::white();
    in.color[0] = col.r;
    in.color[1] = col.g;
    in.color[2] = col.b;
    in.color[3] = col.a;
    eng::Color em{0, 0, 0, 0};
    if (mat) {
        auto it = mat->colors.find("_EmissionColor");
        if (it != mat->colors.end()) em = it->second;
    }
    in.emission[0] = em.r;
    in.emission[1] = em.g;
    in.emission[2] = em.b;
    in.emission[3] = 0;
    eng::Vec2 tiling = mat ? mat->tiling : eng::Vec2{1, 1};
    eng::Vec2 off = mat ? mat->mainTextureOffset : eng::Vec2{};
    in.uv[0] = tiling.x;
    in.uv[1] = tiling.y;
    in.uv[2] = off.x;
    in.uv[3] = off.y;

    const eng::Texture* tex = mat ? mat->mainTexture : nullptr;
    GLuint texId = textureFor(tex);
    float dist = glm::length(c - camPos);
    // Distance in sixteenths of a metre, so 10 m is 160. The cap makes it fit the key's 20 bits:
    // 65000 * 16 = 1040000, below 1048576.
    auto depthBits = static_cast<std::uint64_t>(std::min(dist, 65000.0f) * 16.0f) & 0xfffffu;
    if (visible) {
        auto idx = static_cast<std::uint32_t>(instances.size());
        instances.push_back(in);
        // Ground-sized surfaces go last, the highest first (layers of ground
        // are seen from above): what stands on them, and the layer on top,
        // hide most of their pixels before they are shaded.
        std::uint64_t key;
        // Bit 60 puts ground after everything else: in the other form a 32-bit texture id shifted
        // by 28 ends at bit 59. Height is turned round so that higher sorts first: top 2 gives
        // 63872, top 0 gives 64000. The clamp keeps it to 17 bits, below the marker.
        if (std::max(ext.x, ext.z) > kLargeSurface) {
            float top = c.y + ext.y;
            auto below = static_cast<std::uint64_t>(std::clamp((1000.0f - top) * 64.0f, 0.0f, 131071.0f));
            key = (1ull << 60) | (below << 40) | (static_cast<std::uint64_t>(texId & 0xfffff) << 20);
        } else {
            // Texture outranks shape, and shape outranks distance, so equal pairs end up side by
            // side for drawRuns and run from near to far within the pair.
            key = (static_cast<std::uint64_t>(texId) << 28) | (static_cast<std::uint64_t>(shape) << 20) | depthBits;
        }
        if (col.a < 0.99f)
            translucent.push_back({(~depthBits & 0xfffffu), idx, texId, static_cast<int>(shape)});  // far first
        else
            opaque.push_back({key, idx, texId, static_cast<int>(shape), c.y + ext.y});
    }
    // Meshes less than half opaque throw no shadow. The depth pass binds no textures, so the key
    // holds the shape alone and all casters of one shape make a single run.
    if (caster && col.a >= 0.5f) {
        auto idx = static_cast<std::uint32_t>(casters.size());
        casters.push_back(in);
        casterItems.push_back({(static_cast<std::uint64_t>(shape) << 20), idx, 0, static_cast<int>(shape)});
    }
}

void SceneRenderer::Impl::collectLight(const eng::Light& l, const glm::mat4& world) {
    if (!blinkOn(l.blinkHz, realTime)) return;
    glm::vec3 color = rgb(l.color) * l.intensity;
    // A light shines along its node's own +z axis.
    glm::vec3 fwd = glm::normalize(glm::vec3(world[2]));
    if (l.kind == eng::Light::Directional) {
        float score = luminance(color);
        // Only the brightest directional light is kept; on a tie the first one found stays.
        if (score > sun.score) sun = {true, score, fwd, color};
        return;
    }
    glm::vec3 pos(world[3]);
    // The lower bound keeps 1 / range² finite in drawLampMap.
    float range = std::max(l.range, 0.01f);
    if (luminance(color) <= 0.001f) return;
    glm::vec3 ext(range);
    if (!boxVisible(planes, pos, ext)) return;
    float d = glm::length(pos - camPos);
    LightPick p;
    // Brightness weakened by distance, measured against the light's own range: the factor is 1 at
    // the camera, a half at one range away and a quarter at three. draw keeps the highest scores.
    p.score = luminance(color) * range / (d + range);
    p.pos = pos;
    p.dir = fwd;
    p.color = color;
    p.range = range;
    if (l.kind == eng::Light::Spot) {
        // spotAngle is the whole cone, so half of it is measured from the axis. 60 degrees gives
        // an outer edge at 30 (cosine 0.866) and an inner one at 22.5 (cosine 0.924).
        float half = glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f);
        p.cosOuter = std::cos(half);
        p.cosInner = std::cos(half * 0.75f);
    } else {
        p.cosOuter = p.cosInner = -2;
    }
    lights.push_back(p);
}

// Visits the node before its children and passes its world matrix down. An inactive node ends the
// walk for its whole subtree. The camera position, view direction, frustum planes and realTime
// must be set beforehand, because the collect methods read them.
void SceneRenderer::Impl::walk(const eng::Node* n, const glm::mat4& parent) {
    if (!n->activeInTree()) return;
    glm::mat4 world = parent * localMatrix(*n);
    bool wasInCanvas = inCanvas;
    if (!inCanvas && n->get<eng::Canvas>()) inCanvas = true;
    n->eachComponent([&](eng::Component* c) {
        if (!c->activeAndEnabled()) return;
        if (auto* mr = dynamic_cast<const eng::MeshRenderer*>(c)) {
            collectMesh(*mr, world);
        } else if (auto* l = dynamic_cast<const eng::Light*>(c)) {
            collectLight(*l, world);
        } else if (auto* p = dynamic_cast<const eng::Particles*>(c)) {
            // An effect on the UI (the win burst) bursts in the middle of the view.
            glm::vec3 at = inCanvas ? camPos + viewFwd * 8.0f : glm::vec3(world[3]);
            particleSources.push_back({p, at});
        } else if (auto* a = dynamic_cast<const eng::Atmosphere*>(c)) {
            // The first atmosphere in walk order wins, and likewise the first terrain below.
            if (!atmosphere) atmosphere = a;
        } else if (auto* t = dynamic_cast<const eng::Terrain*>(c)) {
            if (!terrain) {
                terrain = t;
                terrainCorner = glm::vec3(world[3]);
            }
        }
    });
    for (const eng::Node* ch : n->children()) walk(ch, world);
    // Put back so that the node's later siblings are not taken for canvas content.
    inCanvas = wasInCanvas;
}

// Makes the offscreen target on first use and gives it new storage when the size changes.
// Renderbuffers are enough because the picture is only copied from, not sampled. An early return
// binds nothing, so the caller binds the framebuffer itself.
void SceneRenderer::Impl::ensureSceneTarget(int w, int h) {
    if (sceneFbo && w == sceneW && h == sceneH) return;
    if (!sceneFbo) {
        glGenFramebuffers(1, &sceneFbo);
        glGenRenderbuffers(1, &sceneColor);
        glGenRenderbuffers(1, &sceneDepth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    sceneW = w;
    sceneH = h;
}

void SceneRenderer::Impl::ensureShadowMap(int size) {
    if (shadowTex && size == shadowSize) return;
    if (!shadowTex) {
        glGenTextures(1, &shadowTex);
        glGenFramebuffers(1, &shadowFbo);
    }
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling now returns the outcome of comparing a reference depth with the stored one, and the
    // linear filter blends the outcomes of neighbouring texels. Without the compare mode it would
    // blend raw depths, which means nothing at an edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    // The framebuffer has only depth; with a colour buffer still selected GL 3.3 would call it
    // incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    shadowSize = size;
}

// Draws each run of equal items as one instanced call. The caller must have a mesh or depth
// program in use, with meshVao and instanceVbo bound. Without textures only the shape splits runs.
// For shapes A A B and base 10 the first call draws instances 10 and 11, the second draws 12.
void SceneRenderer::Impl::drawRuns(const std::vector<Item>& items, std::size_t first, std::size_t last,
                                   std::size_t base, bool bindTextures) {
    // Items are sorted so that equal (texture, shape) keys are adjacent and
    // their instances are consecutive in the buffer from `base`.
    std::size_t i = first;
    // GL does not hand out the name 0, so the first run binds its texture whatever an earlier pass
    // left bound.
    GLuint boundTex = 0;
    while (i < last) {
        std::size_t j = i + 1;
        while (j < last && items[j].shape == items[i].shape && (!bindTextures || items[j].tex == items[i].tex))
            ++j;
        int shape = items[i].shape;
        if (bindTextures) {
            GLuint tex = items[i].tex;
            if (tex != boundTex) {
                glBindTexture(GL_TEXTURE_2D, tex);
                boundTex = tex;
            }
        }
        bindInstanceAttribs(base + i);
        glDrawElementsInstanced(GL_TRIANGLES, shapes[shape].count, GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(shapes[shape].firstIndex), static_cast<GLsizei>(j - i));
        ++stats.drawCalls;
        i = j;
    }
}

// Expects lights to be already trimmed by draw. Returning false happens before any GL call;
// returning true leaves the lamp framebuffer, its vertex array and a disabled depth test behind,
// which the main pass sets anew.
bool SceneRenderer::Impl::drawLampMap(glm::vec4& area) {
    if (lights.empty()) return false;
    // The map covers the ground ahead of the camera, snapped to whole texels
    // so that pools hold still while the camera moves.
    glm::vec3 ahead = glm::vec3(viewFwd.x, 0, viewFwd.z);
    // Looking straight up or down leaves no horizontal direction to normalize, so the map is then
    // centred on the camera.
    ahead = glm::dot(ahead, ahead) > 1e-6f ? glm::normalize(ahead) : glm::vec3(0);
    // The centre lies 56 m ahead, so along the view's direction on the ground the map runs from
    // about 24 m behind the camera to 136 m in front.
    glm::vec2 centre = glm::vec2(camPos.x, camPos.z) + glm::vec2(ahead.x, ahead.z) * (kLampArea * 0.35f);
    float texel = kLampArea / kLampMapSize;
    // A texel is 160 / 256 = 0.625 m. A centre at x = 100.3 puts the corner at 20.3, which snaps
    // down to 20.0.
    glm::vec2 origin = glm::floor((centre - kLampArea * 0.5f) / texel) * texel;
    // The corner and the inverse size are what it takes to turn a world x and z into a map
    // coordinate from 0 to 1.
    area = glm::vec4(origin, 1.0f / kLampArea, 0);

    lampData.clear();
    for (const LightPick& l : lights) {
        // Lamps whose reach misses the map light none of it.
        if (l.pos.x + l.range < origin.x || l.pos.x - l.range > origin.x + kLampArea || l.pos.z + l.range < origin.y ||
            l.pos.z - l.range > origin.y + kLampArea)
            continue;
        // The order is that of the lamp shader's three attributes: position with inverse squared
        // range, colour with outer cosine, direction with inner cosine.
        float v[12] = {l.pos.x,   l.pos.y,   l.pos.z,   1 / (l.range * l.range), l.color.r, l.color.g,
                       l.color.b, l.cosOuter, l.dir.x, l.dir.y,                  l.dir.z,   l.cosInner};
        lampData.insert(lampData.end(), v, v + 12);
    }
    if (lampData.empty()) return false;
    const std::size_t count = lampData.size() / 12;
    glBindVertexArray(lampVao);
    glBindBuffer(GL_ARRAY_BUFFER, lampVbo);
    if (count > lampCapacity) {
        // Doubling leaves room for more lamps before the next reallocation: 20 lamps reserve 40
        // places, 5 lamps the minimum of 16.
        lampCapacity = std::max<std::size_t>(count * 2, 16);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lampCapacity * 48), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(lampData.size() * sizeof(float)), lampData.data());
    glBindFramebuffer(GL_FRAMEBUFFER, lampFbo);
    glViewport(0, 0, kLampMapSize, kLampMapSize);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Plain addition, so overlapping pools sum and the order of the lamps does not matter.
    glBlendFunc(GL_ONE, GL_ONE);
    glUseProgram(lampProg);
    glUniform4fv(ulArea, 1, glm::value_ptr(area));
    glUniform1f(ulGroundY, groundY);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
    ++stats.drawCalls;
    glDisable(GL_BLEND);
    stats.lights = static_cast<int>(count);
    return true;
}

// Ages, removes and spawns the particles of the emitters the walk found, then writes one sprite
// for each living particle. It must run after the walk, which fills particleSources, and before
// the sprites are uploaded.
void SceneRenderer::Impl::updateParticles(eng::Engine& e) {
    double now = e.time().realTime;
    // The step is held to a tenth of a second, so after a five-second stall particles move on by
    // 0.1 s instead of jumping.
    float dt = lastRealTime < 0 ? 0.0f : static_cast<float>(std::clamp(now - lastRealTime, 0.0, 0.1));
    lastRealTime = now;
    ++frameNo;
    for (const Source& s : particleSources) {
        Emitter& em = emitters[s.p];
        if (em.token.lock() != s.p->lifeToken()) {  // a new component at a reused address
            em = Emitter{};
            em.token = s.p->lifeToken();
            // Mixing in the address gives emitters different random sequences, so that equal
            // effects do not move in step.
            em.rng ^= static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(s.p));
        }
        em.seen = frameNo;
        auto rnd = [&em] {
            em.rng = em.rng * 1664525u + 1013904223u;
            // Drops the low bits, which repeat quickly in this kind of generator. The result runs
            // from 0 to 1, both included.
            return ((em.rng >> 8) & 0xffff) / 65535.0f;
        };
        const eng::Particles& p = *s.p;
        for (Particle& q : em.parts) {
            q.age += dt;
            q.pos += q.vel * dt;
        }
        em.parts.erase(std::remove_if(em.parts.begin(), em.parts.end(), [](const Particle& q) { return q.age >= q.life; }),
                       em.parts.end());
        // Weather (snow) starts anywhere over an area round the emitter or the
        // camera, at the emitter's height.
        const bool weather = p.areaRadius > 0;
        const int cap = weather ? kMaxWeatherParticles : kMaxParticlesPerEmitter;
        if (p.playing && p.rate > 0) {
            // Fractions carry over between frames: 50 a second at 0.016 s adds 0.8, so the first
            // frame spawns none and the second reaches 1.6, spawns one and keeps 0.6.
            em.pending += p.rate * dt;
            while (em.pending >= 1 && static_cast<int>(em.parts.size()) < cap) {
                em.pending -= 1;
                float a = rnd() * 6.2831853f, spread = weather ? 0.3f : 0.6f * std::fabs(p.speed) + 0.3f;
                glm::vec3 v(std::cos(a) * spread * rnd(), p.speed * (0.7f + 0.6f * rnd()), std::sin(a) * spread * rnd());
                float life = std::max(0.05f, p.lifetime) * (0.7f + 0.6f * rnd());
                glm::vec3 from = s.pos;
                if (weather) {
                    glm::vec3 c = p.aroundCamera ? camPos : s.pos;
                    // The square root spreads starting points evenly over the disc; a plain random
                    // radius would crowd them round the centre.
                    float r = p.areaRadius * std::sqrt(rnd()), t = rnd() * 6.2831853f;
                    from = glm::vec3(c.x + r * std::cos(t), s.pos.y, c.z + r * std::sin(t));
                }
                // A random part of the step as starting age keeps particles born in the same frame
                // from all expiring together.
                em.parts.push_back({from, v, rnd() * dt, life});
            }
            // While the emitter is at its cap, unborn particles would pile up here and burst out
            // once there is room.
            em.pending = std::min(em.pending, 1.0f);
        } else {
            em.pending = 0;
        }
        for (const Particle& q : em.parts) {
            // Over its life a sprite shrinks to half its size and fades to nothing. The division
            // holds because spawning gives every particle a life of at least 0.035 s.
            float t = q.age / q.life;
            float sz = std::max(p.size, 0.01f) * (1.0f - 0.5f * t);
            particleVerts.push_back(
                {{q.pos.x, q.pos.y, q.pos.z, sz}, {p.color.r, p.color.g, p.color.b, p.color.a * (1.0f - t)}});
        }
    }
    // Emitters whose objects went away or stopped showing lose their sprites.
    for (auto it = emitters.begin(); it != emitters.end();)
        it = (it->second.seen != frameNo) ? emitters.erase(it) : std::next(it);
}

// Renders into whichever framebuffer is bound on entry and binds it again at the end of the frame.
// An empty size or an unfinished init gives zeroed stats and no drawing.
void SceneRenderer::Impl::draw(eng::Engine& e, int width, int height, const RenderSettings& s) {
    auto t0 = std::chrono::steady_clock::now();
    stats = {};
    if (!ready || width <= 0 || height <= 0) return;

    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    float scale = std::clamp(s.resolutionScale, 0.25f, 1.0f);
    // Half scale turns 1280x720 into 640x360. The lower bound of 1 keeps very small windows from
    // asking for an empty target.
    int w = std::max(1, static_cast<int>(std::lround(width * scale)));
    int h = std::max(1, static_cast<int>(std::lround(height * scale)));
    bool offscreen = w != width || h != height;

    // ---- find the camera first: culling needs it ----
    camFirst = camTagged = nullptr;
    {
        struct Finder {
            Impl& r;
            // Depth first, with the same matrices as walk. Returns true as soon as a tagged node
            // has an enabled camera, which ends the search; otherwise camFirst remembers the first
            // enabled camera met on the way.
            bool visit(const eng::Node* n, const glm::mat4& parent) {
                if (!n->activeInTree()) return false;
                glm::mat4 world = parent * localMatrix(*n);
                bool tagged = n->tag() == "MainCamera", done = false;
                n->eachComponent([&](eng::Component* c) {
                    if (done) return;
                    auto* cam = dynamic_cast<const eng::Camera*>(c);
                    if (!cam || !cam->activeAndEnabled()) return;
                    if (tagged) {
                        r.camTagged = cam;
                        r.camWorldTagged = world;
                        done = true;
                    } else if (!r.camFirst) {
                        r.camFirst = cam;
                        r.camWorldFirst = world;
                    }
                });
                if (done) return true;
                for (const eng::Node* ch : n->children())
                    if (visit(ch, world)) return true;
                return false;
            }
        } finder{*this};
        bool found = false;
        for (const auto* roots : {&e.roots(), &e.keptRoots()})
            for (const eng::Node* r : *roots)
                if (!found && finder.visit(r, glm::mat4(1))) found = true;
    }
    const eng::Camera* cam = camTagged ? camTagged : camFirst;
    glm::mat4 camWorld = camTagged ? camWorldTagged : camWorldFirst;

    float aspect = static_cast<float>(width) / static_cast<float>(height);
    // Without a camera these defaults and an identity pose still give the sky valid matrices. With
    // one, the limits keep near above zero and far beyond near, which the projection needs.
    float fov = cam ? std::clamp(cam->fieldOfView, 1.0f, 170.0f) : 60.0f;
    float nearClip = cam ? std::max(cam->nearClip, 0.01f) : 0.3f;
    float farClip = cam ? std::max(cam->farClip, nearClip + 1.0f) : 1000.0f;
    // Camera axes without scale.
    glm::vec3 camRight = glm::normalize(glm::vec3(camWorld[0]));
    glm::vec3 camUp = glm::normalize(glm::vec3(camWorld[1]));
    glm::vec3 camFwd = glm::normalize(glm::vec3(camWorld[2]));
    viewFwd = camFwd;
    camPos = glm::vec3(camWorld[3]);
    glm::mat4 rigid(glm::vec4(camRight, 0), glm::vec4(camUp, 0), glm::vec4(camFwd, 0), glm::vec4(camPos, 1));
    // The engine looks along +z; GL along -z: mirror z after the inverse pose.
    glm::mat4 view = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * glm::inverse(rigid);
    glm::mat4 proj = glm::perspective(glm::radians(fov), aspect, nearClip, farClip);
    glm::mat4 viewProj = proj * view;
    // collectMesh and collectLight cull against these planes, so they must be ready before the
    // walk.
    frustumPlanes(viewProj, planes);

    // ---- collect ----
    realTime = e.time().realTime;
    instances.clear();
    casters.clear();
    opaque.clear();
    translucent.clear();
    casterItems.clear();
    lights.clear();
    particleSources.clear();
    particleVerts.clear();
    atmosphere = nullptr;
    terrain = nullptr;
    sun = Sun{};
    if (cam) {
        for (const auto* roots : {&e.roots(), &e.keptRoots()})
            for (const eng::Node* r : *roots) walk(r, glm::mat4(1));
    } else {
        // Without a camera nothing is walked, so no meshes, lights, terrain or particles are
        // drawn; the atmosphere is looked up just for its colours.
        atmosphere = e.findComponent<eng::Atmosphere>();
    }
    updateParticles(e);

    static const eng::Atmosphere kDefaultAtmosphere;
    const eng::Atmosphere& atm = atmosphere ? *atmosphere : kDefaultAtmosphere;
    if (!sun.found && !atmosphere) sun = {true, 1, glm::normalize(glm::vec3(0.4f, -0.8f, 0.45f)), glm::vec3(1.0f)};
    // The atmosphere's own sky material comes first. After it comes the engine's sky, but only
    // when the scene has no atmosphere; in the remaining cases skyColor is used.
    glm::vec3 skyTop = rgb(atm.sky ? atm.sky->color : (atmosphere || !e.sky ? atm.skyColor : e.sky->color));
    glm::vec3 horizon = rgb(atm.horizon);

    // ---- shadow box: a sphere around the near part of the view frustum ----
    bool shadows = s.shadows && sun.found && !casterItems.empty();
    glm::mat4 lightViewProj(1);
    float shadowFar = std::min(kShadowDistance, farClip);
    int shadowMapSize = std::clamp(s.shadowMapSize, 256, 4096);
    if (shadows) {
        float tanY = std::tan(glm::radians(fov) * 0.5f), tanX = tanY * aspect;
        float diag2 = 1 + tanX * tanX + tanY * tanY;
        // The centre on the view axis that balances the near and far corners.
        float cz = std::clamp((shadowFar * shadowFar - nearClip * nearClip) * diag2 / (2 * (shadowFar - nearClip)),
                              nearClip, shadowFar);
        glm::vec3 centre = camPos + camFwd * cz;
        glm::vec3 farCorner = camPos + shadowFar * (camFwd + camRight * tanX + camUp * tanY);
        glm::vec3 nearCorner = camPos + nearClip * (camFwd + camRight * tanX + camUp * tanY);
        // Rounding up hides tiny float differences between frames, so the texel size below stays
        // put while the camera turns.
        float radius = std::ceil(std::max(glm::length(farCorner - centre), glm::length(nearCorner - centre)));
        glm::vec3 ld = glm::normalize(sun.dir);
        // lookAt breaks down when its up vector is parallel to the view direction, as with a sun
        // straight overhead.
        glm::vec3 upRef = std::fabs(ld.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        // The eye is at the origin, so this matrix only rotates and the texel grid stays fixed in
        // the world for a given sun direction.
        glm::mat4 lightView = glm::lookAt(glm::vec3(0), ld, upRef);
        glm::vec4 lc = lightView * glm::vec4(centre, 1);
        // Whole texels, so that shadow edges hold still while the camera moves.
        float texel = 2 * radius / static_cast<float>(shadowMapSize);
        lc.x = std::floor(lc.x / texel) * texel;
        lc.y = std::floor(lc.y / texel) * texel;
        const float behind = 150.0f;  // casters this far towards the light still count
        // The light looks along -z, so depth along its direction is -lc.z. The near plane is moved
        // back by `behind`, so tall things outside the sphere still cast into it.
        glm::mat4 lightProj = glm::ortho(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius,
                                         -lc.z - radius - behind, -lc.z + radius);
        lightViewProj = lightProj * lightView;
        glm::vec4 lightPlanes[6];
        frustumPlanes(lightViewProj, lightPlanes);
        std::size_t kept = 0;
        for (const Item& it : casterItems) {
            const float* m = casters[it.instance].m;
            glm::vec3 c(m[12], m[13], m[14]);
            glm::vec3 ext = 0.5f * (glm::abs(glm::vec3(m[0], m[1], m[2])) + glm::abs(glm::vec3(m[4], m[5], m[6])) +
                                    glm::abs(glm::vec3(m[8], m[9], m[10])));
            // Packs the kept casters to the front of the same list. kept cannot overtake the item
            // being read, so nothing unread is overwritten.
            if (boxVisible(lightPlanes, c, ext)) casterItems[kept++] = it;
        }
        casterItems.resize(kept);
        // With no caster left the depth pass, the upload of casters and the shadow variant of the
        // shaders are all skipped.
        shadows = kept > 0;
    }

    auto byKey = [](const Item& a, const Item& b) { return a.key < b.key; };
    std::sort(opaque.begin(), opaque.end(), byKey);
    std::sort(translucent.begin(), translucent.end(), byKey);
    std::sort(casterItems.begin(), casterItems.end(), byKey);
    {
        // In daylight small lamps (indicators, signals) light nothing a player
        // would notice; they still glow through their materials' emission.
        float daylight = (sun.found ? luminance(sun.color) : 0.0f) + luminance(rgb(atm.ambient));
        // A sun of brightness 1 with ambient 0.4 drops lamps below 0.7; at night with ambient 0.1
        // alone the limit is 0.05.
        float floor = 0.5f * daylight;
        lights.erase(std::remove_if(lights.begin(), lights.end(),
                                    [&](const LightPick& l) { return luminance(l.color) < floor; }),
                     lights.end());
        auto stronger = [](const LightPick& a, const LightPick& b) { return a.score > b.score; };
        if (static_cast<int>(lights.size()) > shaders::kMaxLights) {
            // Only the strongest kMaxLights are needed in order, so the rest is left unsorted and
            // cut off.
            std::partial_sort(lights.begin(), lights.begin() + shaders::kMaxLights, lights.end(), stronger);
            lights.resize(shaders::kMaxLights);
        } else {
            std::sort(lights.begin(), lights.end(), stronger);
        }
    }
    stats.objects = static_cast<int>(opaque.size() + translucent.size());
    stats.particles = static_cast<int>(particleVerts.size());

    // ---- upload instances in draw order: opaque, translucent, casters, terrain ----
    const std::size_t translucentBase = opaque.size();
    const std::size_t casterBase = translucentBase + translucent.size();
    const std::size_t terrainIndex = casterBase + (shadows ? casterItems.size() : 0);
    const std::size_t total = terrainIndex + 1;
    glBindVertexArray(meshVao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    if (total > instanceCapacity) {
        instanceCapacity = std::max<std::size_t>(total + total / 2, 256);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity * sizeof(Instance)), nullptr,
                     GL_STREAM_DRAW);
    }
    // Invalidating lets the driver hand out fresh memory instead of waiting until the last frame's
    // draws have finished reading the old contents.
    auto* mapped = static_cast<Instance*>(glMapBufferRange(GL_ARRAY_BUFFER, 0,
                                                           static_cast<GLsizeiptr>(total * sizeof(Instance)),
                                                           GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    if (!mapped) {
        glBindVertexArray(0);
        return;
    }
    // The copying order must match the bases above, since drawRuns finds an item's instance by its
    // place in the list alone.
    std::size_t k = 0;
    for (const Item& it : opaque) mapped[k++] = instances[it.instance];
    for (const Item& it : translucent) mapped[k++] = instances[it.instance];
    if (shadows)
        for (const Item& it : casterItems) mapped[k++] = casters[it.instance];
    const float terrainSize = 600.0f;  // the terrain's corner is its object's position
    glm::vec2 terrainTile(15, 15);
    GLuint terrainTex[2] = {whiteTex, whiteTex};
    {
        Instance in{};
        glm::mat4 m(1);
        if (terrain) {
            // The plane is centred on its origin, so it is moved by half the size: a corner at
            // -300, 0, -300 puts the centre at the world's origin. Only the object's position
            // counts here, not its rotation or scale.
            m = glm::translate(glm::mat4(1), terrainCorner + glm::vec3(terrainSize * 0.5f, 0, terrainSize * 0.5f));
            m = glm::scale(m, glm::vec3(terrainSize, 1, terrainSize));
            if (!terrain->layers.empty()) {
                const eng::TerrainLayer& l0 = terrain->layers[0];
                terrainTile = {std::max(l0.tileSize.x, 0.1f), std::max(l0.tileSize.y, 0.1f)};
                // With a single layer both slots show the same texture, so blending between them
                // changes nothing.
                terrainTex[0] = terrainTex[1] = textureFor(l0.texture);
                if (terrain->layers.size() > 1 && terrain->layers[1].texture)
                    terrainTex[1] = textureFor(terrain->layers[1].texture);
            }
        }
        std::copy(glm::value_ptr(m), glm::value_ptr(m) + 16, in.m);
        in.color[0] = in.color[1] = in.color[2] = in.color[3] = 1;
        in.uv[0] = in.uv[1] = 1;
        mapped[k++] = in;
    }
    glUnmapBuffer(GL_ARRAY_BUFFER);

    // ---- shadow pass ----
    if (shadows) {
        ensureShadowMap(shadowMapSize);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, shadowMapSize, shadowMapSize);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_CULL_FACE);  // thin shapes cast from both sides
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes stored depths slightly away from the light, so that lit surfaces do not speckle
        // with their own shadow.
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(depthProg);
        glUniformMatrix4fv(udLightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
        drawRuns(casterItems, 0, casterItems.size(), casterBase, false);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // ---- lamps on the ground ----
    glm::vec4 lampArea(0, 0, 1, 0);
    // Must follow the trimming of the lights and precede the main pass, which samples the result.
    // lampArea keeps its neutral value when there are no lamps.
    bool lamps = drawLampMap(lampArea);

    // ---- main pass ----
    if (offscreen) {
        ensureSceneTarget(w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    }
    glViewport(0, 0, w, h);
    // glClear leaves depth alone while depth writes are off, so the mask comes before it.
    glDepthMask(GL_TRUE);
    glClearColor(horizon.r, horizon.g, horizon.b, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the view matrix mirrors z
    glDisable(GL_BLEND);

    glm::vec3 toSun = -glm::normalize(sun.dir);
    glm::vec3 sunColor = sun.found ? sun.color : glm::vec3(0);
    glm::vec3 ambient = rgb(atm.ambient);
    glm::vec3 fogColor = rgb(atm.fogColor);
    float fogRange = atm.fogEnd - atm.fogStart;
    // Zero switches the fog off, also when the range is empty or reversed and the division would
    // misbehave. A start of 20 and an end of 120 give 0.01 per metre.
    float fogScale = (atm.fog && fogRange > 0.01f) ? 1.0f / fogRange : 0.0f;
    const int base = (shadows ? kShadows : 0) | (lamps ? kLamps : 0);
    // Uniforms belong to a program, so the full set is sent again on every switch.
    auto useVariant = [&](int v) {
        const MeshProgram& m = variants[v];
        glUseProgram(m.id);
        // Instance attribute pointers are set per run and read this binding.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glUniformMatrix4fv(m.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniformMatrix4fv(m.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
        glUniform3fv(m.camPos, 1, glm::value_ptr(camPos));
        glUniform3fv(m.camFwd, 1, glm::value_ptr(camFwd));
        glUniform3fv(m.sunDir, 1, glm::value_ptr(toSun));
        glUniform3fv(m.sunColor, 1, glm::value_ptr(sunColor));
        glUniform3fv(m.ambient, 1, glm::value_ptr(ambient));
        glUniform3fv(m.fogColor, 1, glm::value_ptr(fogColor));
        glUniform2f(m.fog, atm.fogStart, fogScale);
        glUniform1f(m.shadowFar, shadowFar);
        glUniform4fv(m.lampArea, 1, glm::value_ptr(lampArea));
        glUniform2f(m.terrainTile, terrainTile.x, terrainTile.y);
    };
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex : 0);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, lamps ? lampTex : 0);
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, blendTex);
    // Unit 0 must be left active, because drawRuns binds its textures to the active unit.
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(meshVao);
    // The terrain goes among the ground layers by height: after those above
    // it, before those below.
    std::size_t split = opaque.size();
    if (terrain)
        for (std::size_t i = 0; i < opaque.size(); ++i)
            if ((opaque[i].key >> 60) && opaque[i].top < terrainCorner.y) {
                split = i;
                break;
            }
    useVariant(base);
    drawRuns(opaque, 0, split, 0, true);

    if (terrain) {
        useVariant(base | (softwareGl ? kTerrainSingle : kTerrain));
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, terrainTex[1]);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, terrainTex[0]);
        // Points at the terrain's reserved instance, the last one in the buffer; the next drawRuns
        // call sets the pointers again.
        bindInstanceAttribs(terrainIndex);
        const ShapeRange& pr = shapes[static_cast<int>(Shape::Plane)];
        glDrawElementsInstanced(GL_TRIANGLES, pr.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(pr.firstIndex), 1);
        ++stats.drawCalls;
        useVariant(base);
    }
    drawRuns(opaque, split, opaque.size(), 0, true);

    // ---- the sky, over what nothing covered ----
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProg);
    glm::mat3 camRot(camRight, camUp, camFwd);
    glUniformMatrix3fv(us.camRot, 1, GL_FALSE, glm::value_ptr(camRot));
    float tanHalfY = std::tan(glm::radians(fov) * 0.5f);
    glUniform2f(us.tanHalf, tanHalfY * aspect, tanHalfY);
    glUniform3fv(us.top, 1, glm::value_ptr(skyTop));
    glUniform3fv(us.horizon, 1, glm::value_ptr(horizon));
    glm::vec3 ground = horizon * 0.55f;
    glUniform3fv(us.ground, 1, glm::value_ptr(ground));
    glUniform3fv(us.sunDir, 1, glm::value_ptr(toSun));
    glm::vec3 glow = sun.found ? glm::min(sun.color, glm::vec3(1.5f)) : glm::vec3(0);
    glUniform3fv(us.sunGlow, 1, glm::value_ptr(glow));
    glBindVertexArray(emptyVao);
    // Six vertices, two triangles, for each cell of a square grid. No buffer feeds them.
    glDrawArrays(GL_TRIANGLES, 0, shaders::kSkyCells * shaders::kSkyCells * 6);
    ++stats.drawCalls;

    // ---- translucent meshes, far to near ----
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!translucent.empty()) {
        glEnable(GL_CULL_FACE);
        // useVariant binds instanceVbo and the next line restores meshVao after the sky's empty
        // one; drawRuns needs both.
        useVariant(base);
        glBindVertexArray(meshVao);
        drawRuns(translucent, 0, translucent.size(), translucentBase, true);
    }

    // ---- particles ----
    if (!particleVerts.empty()) {
        glDisable(GL_CULL_FACE);
        glBindVertexArray(particleVao);
        glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
        if (particleVerts.size() > particleCapacity) {
            particleCapacity = std::max<std::size_t>(particleVerts.size() * 2, 256);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity * sizeof(ParticleVertex)), nullptr,
                         GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(particleVerts.size() * sizeof(ParticleVertex)),
                        particleVerts.data());
        glUseProgram(particleProg);
        glUniformMatrix4fv(upViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(upRight, 1, glm::value_ptr(camRight));
        glUniform3fv(upUp, 1, glm::value_ptr(camUp));
        // Each sprite is one instance of a four-corner strip, with a single ParticleVertex for all
        // its corners. The camera's right and up vectors are passed in so that sprites can face
        // the viewer.
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(particleVerts.size()));
        ++stats.drawCalls;
    }

    // ---- leave the state as a UI pass expects it ----
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
    glUseProgram(0);
    if (offscreen) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
        // Only colour is copied: GL does not allow linear filtering when depth is part of the
        // blit.
        glBlitFramebuffer(0, 0, w, h, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, width, height);
    // Time spent on the CPU issuing the frame; the GL may still be working on it.
    stats.cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// No GL call happens here, so the object may be made before there is a context; init needs one.
SceneRenderer::SceneRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
SceneRenderer::~SceneRenderer() = default;
bool SceneRenderer::init(std::string& error) {
    // Calling again after a success does nothing.
    if (impl_->ready) return true;
    return impl_->init(error);
}
void SceneRenderer::draw(eng::Engine& e, int width, int height, const RenderSettings& s) {
    impl_->draw(e, width, height, s);
}
// Refers to the live counters, which the next draw resets and fills again.
const RenderStats& SceneRenderer::stats() const { return impl_->stats; }

}  // namespace client
