// Makes the lit surfaces' light-pass shaders, which share most of their
// text: the vertex shader and the shading for every light, the shadow-map
// comparison for the point and spot lights, and the filter over the map.
// The shader file format has no include, so the shared parts are put
// together here, once.
//
//   make_shaders [output directory]      (default data/shaders)
//
// Each light also gets a shader that adds the ambient term, for the pass
// that lays a surface down with the ambient light and that light at once.
// lit_ambient.glsl and the renderer's other shaders are written by hand.
#include "content/text_file.h"

#include <filesystem>
#include <string>

namespace {

// The vertex shader and the surface's shading, the same for every light.
const char* const kSurface = R"glsl([GLSL_VERTEX_SHADER]
// World-space position and tangent frame; ftransform keeps the depth of
// every pass identical, so the light passes meet the Ambient pass's depth
// exactly under GL_LEQUAL.
uniform mat4 world;
varying vec2 uv;
varying vec3 worldPos;
varying vec3 tangent;
varying vec3 binormal;
varying vec3 normal;
void main()
{
    gl_Position = ftransform();
    uv = gl_MultiTexCoord0.xy;
    worldPos = (world * gl_Vertex).xyz;
    normal = (world * vec4(gl_Normal, 0.0)).xyz;
    tangent = (world * vec4(gl_MultiTexCoord1.xyz, 0.0)).xyz;
    binormal = (world * vec4(gl_MultiTexCoord2.xyz, 0.0)).xyz;
}
[GLSL_FRAGMENT_SHADER]
uniform sampler2D diffuseMap;
uniform sampler2D normalMap;
uniform vec3 lightColor;
uniform vec3 viewPosition;
uniform vec3 specularColor;
uniform float specularPower;
varying vec2 uv;
varying vec3 worldPos;
varying vec3 tangent;
varying vec3 binormal;
varying vec3 normal;

// The normal map holds (y, -x, z) of the tangent-space normal, each as
// 127 * c + 128: x runs along the texture's u, y along its v.
vec3 surfaceNormal(vec3 n)
{
    vec3 t = tangent - n * dot(n, tangent);
    vec3 b = binormal - n * dot(n, binormal);
    vec3 c = (texture2D(normalMap, uv).rgb * 255.0 - 128.0) / 127.0;
    return normalize(t * -c.g + b * c.r + n * c.b);
}

// Diffuse and (with SPECULAR) Blinn-Phong light arriving along `toLight`
// (unit length). The geometric normal fades the light out smoothly at the
// terminator, where a bumpy normal would otherwise light the unlit side.
vec3 shade(vec3 toLight, vec4 albedo)
{
    vec3 n = normalize(normal);
    vec3 bumped = surfaceNormal(n);
    float facing = clamp(dot(n, toLight) * 4.0, 0.0, 1.0);
    vec3 light = albedo.rgb * max(dot(bumped, toLight), 0.0);
#ifdef SPECULAR
    vec3 h = normalize(toLight + normalize(viewPosition - worldPos));
    light += specularColor * pow(max(dot(bumped, h), 0.0), specularPower);
#endif
    return light * lightColor * facing;
}

// Reaches zero at the light's radius.
float attenuation(float distanceOverRadius)
{
    float x = clamp(1.0 - distanceOverRadius * distanceOverRadius, 0.0, 1.0);
    return x * x;
}

#ifdef WITH_AMBIENT
// The Ambient pass's colour, for the pass that lays a surface down with the
// ambient light and this light together: the same as lit_ambient.glsl, a
// little brighter on faces that look up at the open sky.
uniform vec3 ambientColor;

vec3 ambient(vec4 albedo)
{
    return albedo.rgb * ambientColor * (0.8 + 0.2 * normalize(normal).y);
}
#endif
)glsl";

// The end of every light's main: its colour, with the ambient term where
// the pass lays the surface down too.
const char* const kOutput = R"glsl(#ifdef WITH_AMBIENT
    color += ambient(albedo);
#endif
    gl_FragColor = vec4(color, albedo.a);
}
)glsl";

// Reading a shadow map, for the lights that have one: the stored distance,
// the map's size, and the comparison of a texel with the lit surface.
const char* const kShadowMap = R"glsl(#if defined(SM_SHADOWS) || defined(SM_SHADOWS_PCF_2) || defined(SM_SHADOWS_PCF_3)
#define SHADOWS
#endif

// Shadow maps store the distance from the light over its radius in four
// 8-bit digits; cleared texels are white, which reads beyond any distance.
float unpackDistance(vec4 digits)
{
    return dot(digits, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}

// Edge length of the shadow map in texels, set with the map.
uniform float shadowMapSize;
#define MAP_SIZE max(shadowMapSize, 1.0)
// Angle of one texel at the centre of the map, seen from the light: the
// filters' reach and the tolerance scale with it.
#define TEXEL_ANGLE (2.0 / MAP_SIZE)
// Distance tolerance for the packed digits, as a share of the light's radius.
const float kDistanceBias = 0.0002;

#ifdef SHADOWS
// Every texel a filter reads is compared with where its own ray from the
// light meets the plane of the surface being lit, not with the distance of
// the lit point itself: across a slope the texels around the point hold
// nearer and farther parts of the same surface, which would shadow it with
// itself (acne) by as much as the filter is wide, at any map size. Lifting
// the point off the surface instead would shrink the shadows by as much.
// The plane is the triangle's own (the map holds triangles, not the smooth
// normals), turned to face the light: `plane` holds its unit normal and the
// offset along it of the lit point, both from the light.
vec4 surfacePlane(vec3 fromLight, vec3 smoothNormal)
{
    vec3 n = cross(dFdx(worldPos), dFdy(worldPos));
    n = dot(n, n) > 1e-12 ? normalize(n) : smoothNormal;
    if (dot(n, fromLight) > 0.0)
        n = -n;
    return vec4(n, dot(n, fromLight));
}

// 1 where the stored distance along `ray` (from the light, any length) is
// not nearer than the plane by more than `tolerance` (a share of the
// radius), 0 in shadow. A ray along or away from the plane never meets it:
// nothing on it can shadow the surface there.
float compareAlong(vec3 ray, float stored, vec4 plane, float tolerance)
{
    // The plane lies plane.w / toward * length(ray) along the ray; both
    // sides multiplied by the negative `toward`, so no division.
    float toward = dot(plane.xyz, ray);
    return toward < 0.0 && (stored + tolerance) * toward > plane.w * lightInvRadius * length(ray) ? 0.0 : 1.0;
}

)glsl";

// What a light with a shadow map adds to the shared text.
struct ShadowedLight {
    const char* uniforms;
    // litTexel: one texel of the map, compared with the surface.
    const char* texel;
    // The start of litFraction: `tolerance`, and `at`, the position on the
    // map in texels.
    const char* position;
    // Texel coordinates of the filters' first texel from `base`, and the
    // comment the filters start with.
    const char* filterComment;
    const char* firstTexel;
    // The unfiltered lookup.
    const char* nearest;
    // litTexel of the texel `di`, `dj` texels from the first.
    std::string (*tap)(int di, int dj);
    const char* main;
};

// The weight of texel k (-1 to 2) of the 3 x 3 tent along one axis, where
// `f` is the position between the middle texels: as a factor, "" for 1.
std::string tentWeight(int k, const char* f)
{
    if (k == -1)
        return std::string("(1.0 - ") + f + ") * ";
    if (k == 2)
        return std::string(f) + " * ";
    return "";
}

// The filters over a light's texels: 2 x 2 between texel centres, or the
// tent of 3 x 3 over 4 x 4 texels. The tent reads its four corner texels
// first and stops there when they agree: the texels between them are then
// taken to agree too, fully lit or fully shadowed, which is what the sum
// would give. Only near an edge, where the corners differ, are all sixteen
// read: on a GPU. A software rasterizer runs both sides of the branch for
// every block of pixels and reads all sixteen everywhere, so each tap must
// stay cheap. (A caster thinner than two texels that passes between the
// corners without touching them is lost to the filter there.)
std::string filters(const ShadowedLight& light)
{
    std::string text = "#if defined(SM_SHADOWS_PCF_2) || defined(SM_SHADOWS_PCF_3)\n";
    text += light.filterComment;
    text += "    vec2 base = floor(at - 0.5);\n"
            "    vec2 f = at - 0.5 - base;\n";
    text += std::string("    vec2 c = ") + light.firstTexel + ";\n";
    text += "#ifdef SM_SHADOWS_PCF_3\n"
            "    // The corners first: when they agree there is no edge to soften.\n";
    const int corners[4][2] = {{-1, -1}, {2, -1}, {-1, 2}, {2, 2}};
    const char* const names[4] = {"corner00", "corner30", "corner03", "corner33"};
    for (int k = 0; k < 4; ++k)
        text += std::string("    float ") + names[k] + " = " + light.tap(corners[k][0], corners[k][1]) + ";\n";
    text += "    float corners = corner00 + corner30 + corner03 + corner33;\n"
            "    if (corners == 0.0 || corners == 4.0)\n"
            "        return corners * 0.25;\n";
    text += "    float sum = (1.0 - f.x) * ((1.0 - f.y) * corner00 + f.y * corner03) +\n"
            "                f.x * ((1.0 - f.y) * corner30 + f.y * corner33);\n";
    for (int j = -1; j <= 2; ++j) {
        for (int i = -1; i <= 2; ++i) {
            const bool corner = (i == -1 || i == 2) && (j == -1 || j == 2);
            if (!corner)
                text += "    sum += " + tentWeight(i, "f.x") + tentWeight(j, "f.y") + light.tap(i, j) + ";\n";
        }
    }
    text += "    return sum / 9.0;\n"
            "#else\n";
    text += "    float l00 = " + light.tap(0, 0) + ";\n";
    text += "    float l10 = " + light.tap(1, 0) + ";\n";
    text += "    float l01 = " + light.tap(0, 1) + ";\n";
    text += "    float l11 = " + light.tap(1, 1) + ";\n";
    text += "    return mix(mix(l00, l10, f.x), mix(l01, l11, f.x), f.y);\n"
            "#endif\n"
            "#else\n";
    text += light.nearest;
    text += "#endif\n";
    return text;
}

std::string shadowedShader(const char* title, const ShadowedLight& light)
{
    return std::string(title) + "\n" + kSurface + light.uniforms + kShadowMap + light.texel + "\n" +
           "float litFraction(vec4 plane)\n{\n" + light.position + filters(light) + "}\n#endif\n\n" + light.main +
           kOutput;
}

// The same shader as the pass that lays the surface down in the ambient
// light and this light at once: its fragment section starts by asking for
// the ambient term.
std::string withAmbient(const std::string& shader, const std::string& title)
{
    const std::string header = "[GLSL_FRAGMENT_SHADER]\n";
    const std::size_t at = shader.find(header);
    const std::size_t firstLineEnd = shader.find('\n');
    return title + "\n" + shader.substr(firstLineEnd + 1, at + header.size() - firstLineEnd - 1) +
           "#define WITH_AMBIENT\n" + shader.substr(at + header.size());
}

// Face coordinates on the cube run from -1 to 1, a texel TEXEL_ANGLE wide.
std::string omniTap(int di, int dj)
{
    auto along = [](const std::string& from, int d) {
        if (d == 0)
            return from;
        const std::string sign = d < 0 ? " - " : " + ";
        const int size = d < 0 ? -d : d;
        return from + sign + (size == 1 ? "" : std::to_string(size) + ".0 * ") + "TEXEL_ANGLE";
    };
    return "litTexel(n, u, v, " + along("c.x", di) + ", " + along("c.y", dj) + ", plane, tolerance)";
}

const ShadowedLight kOmni = {
    R"glsl(uniform samplerCube shadowMap;
uniform vec3 lightPosition;
uniform float lightInvRadius;
)glsl",
    R"glsl(// Whether the shadow-map texel at face coordinates (sc, tc) of the face
// (n, u, v) leaves the surface lit: 1 lit, 0 in shadow. Near a face's edge
// the filter reaches onto the next face, whose texels lie elsewhere: the
// ray goes through the centre of the texel that the direction falls on,
// on whichever face that is (the faces share one grid on the cube).
float litTexel(vec3 n, vec3 u, vec3 v, float sc, float tc, vec4 plane, float tolerance)
{
    vec3 ray = n + u * sc + v * tc;
    vec3 a = abs(ray);
    vec3 q = ray * (1.0 / max(a.x, max(a.y, a.z)));
    vec3 centre = floor((q + 1.0) * (0.5 * MAP_SIZE)) * TEXEL_ANGLE + (0.5 * TEXEL_ANGLE - 1.0);
    if (a.x >= a.y && a.x >= a.z)
        ray = vec3(sign(q.x), centre.y, centre.z);
    else if (a.y >= a.z)
        ray = vec3(centre.x, sign(q.y), centre.z);
    else
        ray = vec3(centre.x, centre.y, sign(q.z));
    return compareAlong(ray, unpackDistance(textureCube(shadowMap, ray)), plane, tolerance);
}
)glsl",
    R"glsl(    vec3 p = worldPos - lightPosition;
    // Half a texel's width at the surface: where the map's triangles meet
    // curved or bent surfaces, and the rounding of their edges.
    float tolerance = kDistanceBias + 0.5 * length(p) * TEXEL_ANGLE * lightInvRadius;
    // The cube face the direction falls on, with the axes along which its
    // s and t coordinates grow.
    vec3 a = abs(p);
    vec3 n, u, v;
    float major;
    if (a.x >= a.y && a.x >= a.z) {
        major = a.x;
        n = vec3(sign(p.x), 0.0, 0.0);
        u = vec3(0.0, 0.0, -sign(p.x));
        v = vec3(0.0, -1.0, 0.0);
    } else if (a.y >= a.z) {
        major = a.y;
        n = vec3(0.0, sign(p.y), 0.0);
        u = vec3(1.0, 0.0, 0.0);
        v = vec3(0.0, 0.0, sign(p.y));
    } else {
        major = a.z;
        n = vec3(0.0, 0.0, sign(p.z));
        u = vec3(sign(p.z), 0.0, 0.0);
        v = vec3(0.0, -1.0, 0.0);
    }
    // Position in texels on the face; texel k spans [k, k + 1).
    vec2 at = (vec2(dot(p, u), dot(p, v)) / major * 0.5 + 0.5) / TEXEL_ANGLE * 2.0;
)glsl",
    "    // Comparisons filtered between texel centres: a soft edge one texel wide\n"
    "    // (2 x 2), or three texels wide with a tent filter over 4 x 4 (3 x 3).\n",
    "(base + 0.5) * TEXEL_ANGLE - 1.0",
    "    vec2 c = (floor(at) + 0.5) * TEXEL_ANGLE - 1.0;\n"
    "    return litTexel(n, u, v, c.x, c.y, plane, tolerance);\n",
    omniTap,
    R"glsl(void main()
{
    vec4 albedo = texture2D(diffuseMap, uv);
    vec3 toLight = lightPosition - worldPos;
    float d = length(toLight);
    float reach = attenuation(d * lightInvRadius);
#ifdef SHADOWS
    // Derivatives only outside branches.
    vec4 plane = surfacePlane(-toLight, normalize(normal));
    if (reach > 0.0)
        reach *= litFraction(plane);
#endif
    vec3 color = shade(toLight / d, albedo) * reach * albedo.a;
)glsl",
};

// Map coordinates run from 0 to 1, a texel 1 / size wide.
std::string spotTap(int di, int dj)
{
    if (di == 0 && dj == 0)
        return "litTexel(c, plane, tolerance)";
    return "litTexel(c + vec2(" + std::to_string(di) + ".0, " + std::to_string(dj) + ".0) / size, plane, tolerance)";
}

const ShadowedLight kSpot = {
    R"glsl(uniform sampler2D shadowMap;
uniform sampler2D spotMap;
uniform mat4 spotTransform;
uniform vec3 lightPosition;
uniform vec3 lightDirection;
uniform float lightInvRadius;
)glsl",
    R"glsl(// Whether the shadow-map texel with centre `at` leaves the surface lit: 1
// lit, 0 in shadow. Its ray comes from the spot transform, which takes the
// light itself to x = y = w = 0: along the ray from the light through the
// texel, x - at.x * w and y - at.y * w vanish, so the ray runs along the
// cross product of those two rows, turned to where w grows (in front).
float litTexel(vec2 at, vec4 plane, float tolerance)
{
    // Beyond the map's edge the edge texel answers, for its own ray.
    at = clamp(at, 0.5 / MAP_SIZE, 1.0 - 0.5 / MAP_SIZE);
    vec3 rx = vec3(spotTransform[0][0], spotTransform[1][0], spotTransform[2][0]);
    vec3 ry = vec3(spotTransform[0][1], spotTransform[1][1], spotTransform[2][1]);
    vec3 rw = vec3(spotTransform[0][3], spotTransform[1][3], spotTransform[2][3]);
    vec3 ray = cross(rx - at.x * rw, ry - at.y * rw);
    if (dot(ray, rw) < 0.0)
        ray = -ray;
    return compareAlong(ray, unpackDistance(texture2D(shadowMap, at)), plane, tolerance);
}
)glsl",
    R"glsl(    vec3 fromLight = worldPos - lightPosition;
    // Half a texel's width at the surface (TEXEL_ANGLE is the texel of a
    // 90-degree view, more than a spot's): where the map's triangles meet
    // curved or bent surfaces, and the rounding of their edges.
    float tolerance = kDistanceBias + 0.5 * length(fromLight) * TEXEL_ANGLE * lightInvRadius;
    vec4 projected = spotTransform * vec4(worldPos, 1.0);
    // Position in texels; texel k spans [k, k + 1).
    float size = MAP_SIZE;
    vec2 at = projected.xy / projected.w * size;
)glsl",
    "",
    "(base + 0.5) / size",
    "    return litTexel((floor(at) + 0.5) / size, plane, tolerance);\n",
    spotTap,
    R"glsl(void main()
{
    vec4 albedo = texture2D(diffuseMap, uv);
    vec3 toLight = lightPosition - worldPos;
    float d = length(toLight);
    vec4 projected = spotTransform * vec4(worldPos, 1.0);
    // Only in front of the light, through its projected image: outside the
    // image (and near the light's own plane, where the projection runs off
    // to infinity) there is no light at all.
    vec2 at = projected.xy / max(projected.w, 0.0001);
    bool inside = projected.w > 0.0 && at.x >= 0.0 && at.x <= 1.0 && at.y >= 0.0 && at.y <= 1.0;
    vec3 cone = inside ? texture2D(spotMap, at).rgb : vec3(0.0);
    float reach = attenuation(d * lightInvRadius);
#ifdef SHADOWS
    // Derivatives only outside branches.
    vec4 plane = surfacePlane(-toLight, normalize(normal));
    if (reach > 0.0 && inside)
        reach *= litFraction(plane);
#endif
    vec3 color = shade(toLight / d, albedo) * cone * reach * albedo.a;
)glsl",
};

const char* const kDirectMain = R"glsl(uniform vec3 lightDirection;

void main()
{
    vec4 albedo = texture2D(diffuseMap, uv);
    vec3 color = shade(normalize(-lightDirection), albedo) * albedo.a;
)glsl";

} // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "data/shaders";
    std::filesystem::create_directories(dir);
    const std::string omni = shadowedShader("// Point-light pass of the standard lit surfaces: normal-mapped "
                                            "Blinn-Phong, reach falling to zero at the radius, cube-map shadows.",
                                            kOmni);
    const std::string spot = shadowedShader("// Spot-light pass of the standard lit surfaces: as the point light, "
                                            "through the spot's projected image, with a 2D shadow map.",
                                            kSpot);
    const std::string direct =
        std::string("// Directional-light pass of the standard lit surfaces: no reach, no shadows.\n") + kSurface +
        kDirectMain + kOutput;
    const std::string both = " with the ambient light, in one pass that lays the surface down.";
    const bool ok =
        content::writeTextFile(dir + "/lit_omni.glsl", omni) && content::writeTextFile(dir + "/lit_spot.glsl", spot) &&
        content::writeTextFile(dir + "/lit_direct.glsl", direct) &&
        content::writeTextFile(dir + "/lit_ambient_omni.glsl",
                               withAmbient(omni, "// The point-light pass of the standard lit surfaces" + both)) &&
        content::writeTextFile(dir + "/lit_ambient_spot.glsl",
                               withAmbient(spot, "// The spot-light pass of the standard lit surfaces" + both)) &&
        content::writeTextFile(dir + "/lit_ambient_direct.glsl",
                               withAmbient(direct, "// The directional-light pass of the standard lit surfaces" + both));
    return ok ? 0 : 1;
}
