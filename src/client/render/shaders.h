#pragma once
// GLSL 3.30 sources of the scene renderer's programs. Positions are in the
// engine's world (y up, z forward); the view matrix mirrors z for GL.

namespace client::shaders {

inline constexpr int kMaxLights = 8;

inline constexpr const char* kMeshVertex = R"(#version 330 core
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
uniform int uTerrain;
uniform vec2 uTerrainTile;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vEmission;
out vec4 vShadow;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 world = m * vec4(aPos, 1.0);
    mat3 r = mat3(m);
    // Inverse-transpose of rotation x scale without an inverse: divide by the squared scales.
    vec3 s2 = vec3(dot(r[0], r[0]), dot(r[1], r[1]), dot(r[2], r[2]));
    vNormal = normalize(r * (aNormal / max(s2, vec3(1e-8))));
    vWorld = world.xyz;
    vUv = uTerrain == 1 ? world.xz / uTerrainTile : aUv * iUv.xy + iUv.zw;
    vColor = iColor;
    vEmission = iEmission.rgb;
    // A small push along the normal keeps lit faces from shadowing themselves.
    vShadow = uLightViewProj * vec4(world.xyz + vNormal * 0.06, 1.0);
    gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kMeshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vEmission;
in vec4 vShadow;
uniform sampler2D uTex;
uniform sampler2D uTex2;
uniform sampler2DShadow uShadowMap;
uniform int uTerrain;
uniform int uShadows;
uniform vec3 uCamPos;
uniform vec3 uSunDir;     // towards the sun
uniform vec3 uSunColor;   // colour x intensity
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec2 uFog;        // start, 1 / (end - start); 0 in y: no fog
uniform float uShadowFar;
uniform int uLightCount;
uniform vec4 uLightPos[8];    // xyz, 1 / range
uniform vec4 uLightColor[8];  // rgb x intensity, cos of the outer cone (-2: point light)
uniform vec4 uLightDir[8];    // spot direction, cos of the inner cone
out vec4 fragColor;

float noiseHash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float valueNoise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(noiseHash(i), noiseHash(i + vec2(1, 0)), f.x),
               mix(noiseHash(i + vec2(0, 1)), noiseHash(i + vec2(1, 1)), f.x), f.y);
}

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec4 tex = texture(uTex, vUv);
    if (uTerrain == 1) {
        // Blend the second layer in broad patches.
        float w = smoothstep(0.55, 0.8, valueNoise(vWorld.xz * 0.02));
        tex = mix(tex, texture(uTex2, vUv * 0.7), w);
    }
    vec3 albedo = vColor.rgb * tex.rgb;
    float sun = max(dot(n, uSunDir), 0.0);
    if (uShadows == 1 && sun > 0.0) {
        vec3 sc = vShadow.xyz / vShadow.w * 0.5 + 0.5;
        float dist = distance(vWorld, uCamPos);
        if (sc.x > 0.0 && sc.x < 1.0 && sc.y > 0.0 && sc.y < 1.0 && sc.z < 1.0) {
            float lit = texture(uShadowMap, vec3(sc.xy, sc.z - 0.0015));
            float fade = smoothstep(uShadowFar * 0.8, uShadowFar, dist);
            sun *= mix(lit, 1.0, fade);
        }
    }
    float hemi = 0.75 + 0.25 * n.y;
    vec3 light = uAmbient * hemi + uSunColor * sun;
    for (int i = 0; i < uLightCount; ++i) {
        vec3 d = uLightPos[i].xyz - vWorld;
        float dist = length(d);
        float q = dist * uLightPos[i].w;
        float x = clamp(1.0 - q * q, 0.0, 1.0);
        if (x <= 0.0) continue;
        vec3 l = d / max(dist, 1e-4);
        float att = x * x;
        if (uLightColor[i].w > -1.5) {
            float c = dot(-l, uLightDir[i].xyz);
            att *= smoothstep(uLightColor[i].w, uLightDir[i].w, c);
        }
        // Half-wrapped so that pools on the ground read from any angle.
        light += uLightColor[i].rgb * att * max(dot(n, l) * 0.8 + 0.2, 0.0);
    }
    vec3 c = albedo * light + vEmission;
    if (uFog.y > 0.0) {
        float f = clamp((distance(vWorld, uCamPos) - uFog.x) * uFog.y, 0.0, 1.0);
        c = mix(c, uFogColor, f);
    }
    fragColor = vec4(c, vColor.a);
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

// One triangle over the screen at the far plane; drawn after the scene, so
// only the pixels nothing covered are shaded.
inline constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat3 uCamRot;     // camera axes in the world: right, up, forward
uniform vec2 uTanHalf;    // tan of half the field of view, x and y
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunGlow;
out vec4 fragColor;
void main() {
    vec3 d = normalize(uCamRot * vec3(vNdc * uTanHalf, 1.0));
    float e = d.y;
    vec3 c = e >= 0.0 ? mix(uHorizon, uTop, pow(e, 0.6)) : mix(uHorizon, uGround, clamp(-e * 4.0, 0.0, 1.0));
    float s = max(dot(d, uSunDir), 0.0);
    c += uSunGlow * (pow(s, 600.0) * 2.0 + pow(s, 12.0) * 0.25);
    fragColor = vec4(c, 1.0);
}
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
