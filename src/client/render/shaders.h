#pragma once
// GLSL 3.30 sources of the scene renderer's programs. Positions are in the
// engine's world (y up, z forward); the view matrix mirrors z for GL.

namespace client::shaders {

inline constexpr int kMaxLights = 64;  // lamps drawn into the lamp map per frame

// Software GL pays for every fragment instruction and every interpolated
// value, so what is exact per vertex is done there: the sun's and the sky's
// light on flat faces (already times the material's colour), fog by view
// depth (affine, so interpolation keeps it exact) and the shadow map
// position (orthographic). Fragments add the texture, the shadow and the
// lamps. Compiled once per combination of TERRAIN, SHADOWS and LAMPS:
// software GL runs both sides of a branch, so features are left out, not
// skipped.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
layout(location = 9) in vec4 iUv;  // tiling xy, offset zw
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec2 uTerrainTile;
uniform vec3 uCamPos;
uniform vec3 uCamFwd;
uniform vec3 uSunDir;     // towards the sun
uniform vec3 uSunColor;   // colour x intensity
uniform vec3 uAmbient;
uniform vec4 uLampArea;   // origin xz, 1 / size
out vec2 vUv;
out vec4 vBase;           // colour x (ambient, and the sun when there are no shadows); alpha
out vec3 vEmission;
out float vDepth;
#ifdef SHADOWS
out vec3 vSunLit;         // colour x sun, for the shadow to scale
out vec3 vShadow;
#endif
#ifdef LAMPS
out vec2 vLampUv;
out vec3 vLampTint;
#endif
#ifdef TERRAIN
out vec2 vBlendUv;
#endif
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 world = m * vec4(aPos, 1.0);
    mat3 r = mat3(m);
    // Inverse-transpose of rotation x scale without an inverse: divide by the squared scales.
    vec3 s2 = vec3(dot(r[0], r[0]), dot(r[1], r[1]), dot(r[2], r[2]));
    vec3 n = normalize(r * (aNormal / max(s2, vec3(1e-12))));
#ifdef TERRAIN
    vUv = world.xz / uTerrainTile;
    vBlendUv = world.xz * 0.004;
#else
    vUv = aUv * iUv.xy + iUv.zw;
#endif
    vec3 sun = iColor.rgb * uSunColor * max(dot(n, uSunDir), 0.0);
    vec3 sky = iColor.rgb * uAmbient * (0.75 + 0.25 * n.y);
#ifdef SHADOWS
    vSunLit = sun;
    vBase = vec4(sky, iColor.a);
    // A small push along the normal keeps lit faces from shadowing themselves.
    vShadow = (uLightViewProj * vec4(world.xyz + n * 0.06, 1.0)).xyz * 0.5 + 0.5 - vec3(0.0, 0.0, 0.0015);
#else
    vBase = vec4(sky + sun, iColor.a);
#endif
#ifdef LAMPS
    vLampUv = (world.xz - uLampArea.xy) * uLampArea.z;
    // Lamps as they light the ground; faces turned sideways or down get less.
    vLampTint = iColor.rgb * (2.4 + 1.6 * n.y);  // x4: the lamp map holds a quarter
#endif
    vEmission = iEmission.rgb;
    vDepth = dot(world.xyz - uCamPos, uCamFwd);
    gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kMeshFragment = R"(
in vec2 vUv;
in vec4 vBase;
in vec3 vEmission;
in float vDepth;
#ifdef SHADOWS
in vec3 vSunLit;
in vec3 vShadow;
#endif
#ifdef LAMPS
in vec2 vLampUv;
in vec3 vLampTint;
#endif
#ifdef TERRAIN
in vec2 vBlendUv;
#endif
uniform sampler2D uTex;
uniform sampler2D uTex2;
uniform sampler2DShadow uShadowMap;
uniform sampler2D uLampMap;
uniform sampler2D uBlend;
uniform vec3 uFogColor;
uniform vec2 uFog;        // start, 1 / (end - start); 0 in y: no fog
uniform float uShadowFar;
out vec4 fragColor;

void main() {
    vec3 tex = texture(uTex, vUv).rgb;
#ifdef TERRAIN_BLEND
    // The second layer in broad patches.
    float w = smoothstep(0.42, 0.6, texture(uBlend, vBlendUv).r);
    tex = mix(tex, texture(uTex2, vUv * 0.7).rgb, w);
#endif
    vec3 light = vBase.rgb;
#ifdef SHADOWS
    float lit = texture(uShadowMap, vShadow);
    // Past the shadow box (and towards its far edge) shadows fade out.
    vec2 edge = abs(vShadow.xy - 0.5);
    float outside = max(step(0.5, max(edge.x, edge.y)), clamp((vDepth - uShadowFar * 0.8) * 5.0 / uShadowFar, 0.0, 1.0));
    light += vSunLit * mix(lit, 1.0, outside);
#endif
#ifdef LAMPS
    light += texture(uLampMap, vLampUv).rgb * vLampTint;  // the map holds a quarter of the light
#endif
    vec3 c = tex * light + vEmission;
    // A soft shoulder from 0.75 to 1.25 instead of a hard clip, so sunlit paint keeps its shape.
    vec3 over = clamp(c - 0.75, 0.0, 0.5);
    c -= over * over;
    c = mix(c, uFogColor, clamp((vDepth - uFog.x) * uFog.y, 0.0, 1.0));
    fragColor = vec4(c, vBase.a);
}
)";

// The lamps' light on the ground around the view, drawn from above into a
// small map that every surface samples once (a loop over lamps per pixel
// costs a frame's worth of fill per lamp on software GL).
inline constexpr const char* kLampVertex = R"(#version 330 core
layout(location = 0) in vec4 iPos;    // xyz, 1 / range^2
layout(location = 1) in vec4 iColor;  // rgb x intensity, cos of the outer cone (-2: point light)
layout(location = 2) in vec4 iDir;    // spot direction, cos of the inner cone
uniform vec4 uLampArea;  // origin xz, 1 / size
out vec2 vXz;
flat out vec4 vPos;
flat out vec4 vColor;
flat out vec4 vDir;
void main() {
    vec2 c = vec2((gl_VertexID & 1) == 1 ? 1.0 : -1.0, (gl_VertexID & 2) == 2 ? 1.0 : -1.0);
    float range = inversesqrt(iPos.w);
    vXz = iPos.xz + c * range;
    vPos = iPos;
    vColor = iColor;
    vDir = iDir;
    gl_Position = vec4((vXz - uLampArea.xy) * uLampArea.z * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kLampFragment = R"(#version 330 core
in vec2 vXz;
flat in vec4 vPos;
flat in vec4 vColor;
flat in vec4 vDir;
uniform float uGroundY;
out vec4 fragColor;
void main() {
    vec3 d = vPos.xyz - vec3(vXz.x, uGroundY, vXz.y);
    float dd = dot(d, d);
    float x = max(1.0 - dd * vPos.w, 0.0);
    float inv = inversesqrt(max(dd, 1e-8));
    float att = x * x;
    if (vColor.w > -1.5) att *= smoothstep(vColor.w, vDir.w, -dot(d, vDir.xyz) * inv);
    // Half-wrapped so that a pool reads from any angle.
    fragColor = vec4(vColor.rgb * (0.25 * att * max(d.y * inv * 0.8 + 0.2, 0.0)), 1.0);
}
)";

inline constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

inline constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// A grid over the screen at the far plane, coloured per vertex (a gradient
// needs no more, and per-pixel powers cost a whole frame's fill on software
// GL). Drawn after the scene, so only the pixels nothing covered are shaded.
inline constexpr int kSkyCells = 12;
inline constexpr const char* kSkyVertex = R"(#version 330 core
uniform mat3 uCamRot;     // camera axes in the world: right, up, forward
uniform vec2 uTanHalf;    // tan of half the field of view, x and y
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunGlow;
out vec3 vColor;
const int kCells = 12;
void main() {
    int cell = gl_VertexID / 6, corner = gl_VertexID % 6;
    int cx = cell % kCells, cy = cell / kCells;
    // Two triangles per cell: corners (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1).
    int ox = (corner == 1 || corner == 2 || corner == 4) ? 1 : 0;
    int oy = (corner == 2 || corner == 4 || corner == 5) ? 1 : 0;
    vec2 p = vec2(float(cx + ox), float(cy + oy)) / float(kCells) * 2.0 - 1.0;
    vec3 d = normalize(uCamRot * vec3(p * uTanHalf, 1.0));
    float e = d.y;
    vec3 c = e >= 0.0 ? mix(uHorizon, uTop, pow(e, 0.6)) : mix(uHorizon, uGround, clamp(-e * 4.0, 0.0, 1.0));
    float s = max(dot(d, uSunDir), 0.0);
    c += uSunGlow * (pow(s, 24.0) * 0.35 + pow(s, 4.0) * 0.08);
    vColor = c;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

inline constexpr const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec4 iPosSize;
layout(location = 1) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec2 c = vec2((gl_VertexID & 1) == 1 ? 1.0 : -1.0, (gl_VertexID & 2) == 2 ? 1.0 : -1.0);
    vCorner = c;
    vColor = iColor;
    vec3 p = iPosSize.xyz + (uRight * c.x + uUp * c.y) * iPosSize.w;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    float a = vColor.a * (1.0 - smoothstep(0.5, 1.0, r));
    if (a <= 0.004) discard;
    fragColor = vec4(vColor.rgb, a);
}
)";

}  // namespace client::shaders
