// The spot-light pass of the standard lit surfaces with the ambient light, in one pass that lays the surface down.
[GLSL_VERTEX_SHADER]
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
#define WITH_AMBIENT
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
uniform sampler2D shadowMap;
uniform sampler2D spotMap;
uniform mat4 spotTransform;
uniform vec3 lightPosition;
uniform vec3 lightDirection;
uniform float lightInvRadius;
#if defined(SM_SHADOWS) || defined(SM_SHADOWS_PCF_2) || defined(SM_SHADOWS_PCF_3)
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

// Whether the shadow-map texel with centre `at` leaves the surface lit: 1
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

float litFraction(vec4 plane)
{
    vec3 fromLight = worldPos - lightPosition;
    // Half a texel's width at the surface (TEXEL_ANGLE is the texel of a
    // 90-degree view, more than a spot's): where the map's triangles meet
    // curved or bent surfaces, and the rounding of their edges.
    float tolerance = kDistanceBias + 0.5 * length(fromLight) * TEXEL_ANGLE * lightInvRadius;
    vec4 projected = spotTransform * vec4(worldPos, 1.0);
    // Position in texels; texel k spans [k, k + 1).
    float size = MAP_SIZE;
    vec2 at = projected.xy / projected.w * size;
#if defined(SM_SHADOWS_PCF_2) || defined(SM_SHADOWS_PCF_3)
    vec2 base = floor(at - 0.5);
    vec2 f = at - 0.5 - base;
    vec2 c = (base + 0.5) / size;
#ifdef SM_SHADOWS_PCF_3
    // The corners first: when they agree there is no edge to soften.
    float corner00 = litTexel(c + vec2(-1.0, -1.0) / size, plane, tolerance);
    float corner30 = litTexel(c + vec2(2.0, -1.0) / size, plane, tolerance);
    float corner03 = litTexel(c + vec2(-1.0, 2.0) / size, plane, tolerance);
    float corner33 = litTexel(c + vec2(2.0, 2.0) / size, plane, tolerance);
    float corners = corner00 + corner30 + corner03 + corner33;
    if (corners == 0.0 || corners == 4.0)
        return corners * 0.25;
    float sum = (1.0 - f.x) * ((1.0 - f.y) * corner00 + f.y * corner03) +
                f.x * ((1.0 - f.y) * corner30 + f.y * corner33);
    sum += (1.0 - f.y) * litTexel(c + vec2(0.0, -1.0) / size, plane, tolerance);
    sum += (1.0 - f.y) * litTexel(c + vec2(1.0, -1.0) / size, plane, tolerance);
    sum += (1.0 - f.x) * litTexel(c + vec2(-1.0, 0.0) / size, plane, tolerance);
    sum += litTexel(c, plane, tolerance);
    sum += litTexel(c + vec2(1.0, 0.0) / size, plane, tolerance);
    sum += f.x * litTexel(c + vec2(2.0, 0.0) / size, plane, tolerance);
    sum += (1.0 - f.x) * litTexel(c + vec2(-1.0, 1.0) / size, plane, tolerance);
    sum += litTexel(c + vec2(0.0, 1.0) / size, plane, tolerance);
    sum += litTexel(c + vec2(1.0, 1.0) / size, plane, tolerance);
    sum += f.x * litTexel(c + vec2(2.0, 1.0) / size, plane, tolerance);
    sum += f.y * litTexel(c + vec2(0.0, 2.0) / size, plane, tolerance);
    sum += f.y * litTexel(c + vec2(1.0, 2.0) / size, plane, tolerance);
    return sum / 9.0;
#else
    float l00 = litTexel(c, plane, tolerance);
    float l10 = litTexel(c + vec2(1.0, 0.0) / size, plane, tolerance);
    float l01 = litTexel(c + vec2(0.0, 1.0) / size, plane, tolerance);
    float l11 = litTexel(c + vec2(1.0, 1.0) / size, plane, tolerance);
    return mix(mix(l00, l10, f.x), mix(l01, l11, f.x), f.y);
#endif
#else
    return litTexel((floor(at) + 0.5) / size, plane, tolerance);
#endif
}
#endif

void main()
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
#ifdef WITH_AMBIENT
    color += ambient(albedo);
#endif
    gl_FragColor = vec4(color, albedo.a);
}
