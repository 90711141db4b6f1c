// Point-light pass of the standard lit surfaces: normal-mapped Blinn-Phong, reach falling to zero at the radius, cube-map shadows.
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
uniform samplerCube shadowMap;
uniform vec3 lightPosition;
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

// Angle of one shadow-map texel seen from the light, for the 512-texel maps
// the engine uses by default (bias and filter width scale with it).
const float kTexelAngle = 2.0 / 512.0;
// Distance tolerance, as a share of the light's radius.
const float kDistanceBias = 0.002;

#ifdef SHADOWS
// Whether the shadow-map texel at face coordinates (sc, tc) of the face
// (n, u, v) lies farther than `reference`: 1 lit, 0 in shadow.
float litTexel(vec3 n, vec3 u, vec3 v, float sc, float tc, float reference)
{
    return unpackDistance(textureCube(shadowMap, n + u * sc + v * tc)) < reference ? 0.0 : 1.0;
}

float litFraction(vec3 normalDir)
{
    vec3 fromLight = worldPos - lightPosition;
    float d = length(fromLight);
    // Look up from a point lifted off the surface by about a texel's
    // footprint: no acne on surfaces that face the light at a slant, and
    // too little to let light leak where objects touch.
    vec3 p = fromLight + normalDir * (d * kTexelAngle * 1.5);
    float reference = length(p) * lightInvRadius - kDistanceBias;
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
    vec2 at = (vec2(dot(p, u), dot(p, v)) / major * 0.5 + 0.5) / kTexelAngle * 2.0;
#if defined(SM_SHADOWS_PCF_2) || defined(SM_SHADOWS_PCF_3)
    // Comparisons filtered between texel centres: a soft edge one texel wide
    // (2 x 2), or three texels wide with a tent filter over 4 x 4 (3 x 3).
    vec2 base = floor(at - 0.5);
    vec2 f = at - 0.5 - base;
    vec2 c = (base + 0.5) * kTexelAngle - 1.0;
#ifdef SM_SHADOWS_PCF_3
    float sum = 0.0;
    for (int j = -1; j <= 2; ++j) {
        float wy = j == -1 ? 1.0 - f.y : (j == 2 ? f.y : 1.0);
        for (int i = -1; i <= 2; ++i) {
            float wx = i == -1 ? 1.0 - f.x : (i == 2 ? f.x : 1.0);
            sum += wx * wy * litTexel(n, u, v, c.x + float(i) * kTexelAngle, c.y + float(j) * kTexelAngle, reference);
        }
    }
    return sum / 9.0;
#else
    float l00 = litTexel(n, u, v, c.x, c.y, reference);
    float l10 = litTexel(n, u, v, c.x + kTexelAngle, c.y, reference);
    float l01 = litTexel(n, u, v, c.x, c.y + kTexelAngle, reference);
    float l11 = litTexel(n, u, v, c.x + kTexelAngle, c.y + kTexelAngle, reference);
    return mix(mix(l00, l10, f.x), mix(l01, l11, f.x), f.y);
#endif
#else
    vec2 c = (floor(at) + 0.5) * kTexelAngle - 1.0;
    return litTexel(n, u, v, c.x, c.y, reference);
#endif
}
#endif

void main()
{
    vec4 albedo = texture2D(diffuseMap, uv);
    vec3 toLight = lightPosition - worldPos;
    float d = length(toLight);
    float reach = attenuation(d * lightInvRadius);
#ifdef SHADOWS
    if (reach > 0.0)
        reach *= litFraction(normalize(normal));
#endif
    gl_FragColor = vec4(shade(toLight / d, albedo) * reach * albedo.a, albedo.a);
}
