// The materials example's own light pass: a bumpy, glazed surface with a
// band of glow that climbs it over time. The engine puts its prelude of
// "#define" lines (SPECULAR, and one of SM_SHADOWS...) in front of both
// sections; edit this file while the example runs and press R to see it
// rebuilt. For shadows on the surface, see the engine's lit_omni.glsl.
[GLSL_VERTEX_SHADER]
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
    // The models carry a tangent frame in texture units 1 and 2.
    tangent = (world * vec4(gl_MultiTexCoord1.xyz, 0.0)).xyz;
    binormal = (world * vec4(gl_MultiTexCoord2.xyz, 0.0)).xyz;
}
[GLSL_FRAGMENT_SHADER]
// Textures and constants from the material file...
uniform sampler2D diffuseMap;
uniform sampler2D normalMap;
uniform vec3 glazeColor;
uniform float glazePower;
uniform vec3 glowColor;
uniform float glowSpacing;
// ...and scene:: values that the renderer fills in for each pass.
uniform float time;
uniform vec3 lightPosition;
uniform float lightInvRadius;
uniform vec3 lightColor;
uniform vec3 viewPosition;
varying vec2 uv;
varying vec3 worldPos;
varying vec3 tangent;
varying vec3 binormal;
varying vec3 normal;

void main()
{
    vec3 n = normalize(normal);
    // normal_map() stores (y, -x, z) of the tangent-space normal as
    // 127 * c + 128.
    vec3 c = (texture2D(normalMap, uv).rgb * 255.0 - 128.0) / 127.0;
    vec3 bumped = normalize(normalize(tangent) * -c.g + normalize(binormal) * c.r + n * c.b);

    vec3 toLight = lightPosition - worldPos;
    float d = length(toLight);
    toLight /= d;
    float reach = clamp(1.0 - d * lightInvRadius, 0.0, 1.0);
    vec3 albedo = texture2D(diffuseMap, uv).rgb;
    vec3 colour = albedo * max(dot(bumped, toLight), 0.0);
#ifdef SPECULAR
    vec3 h = normalize(toLight + normalize(viewPosition - worldPos));
    colour += glazeColor * pow(max(dot(bumped, h), 0.0), glazePower);
#endif
    colour *= lightColor * reach * clamp(dot(n, toLight) * 4.0, 0.0, 1.0);

    // scene::time is in milliseconds: a band every glowSpacing units of
    // height, rising two units a second.
    float band = fract((worldPos.y - time * 0.002) / glowSpacing);
    colour += glowColor * smoothstep(0.8, 1.0, band) * (1.0 - smoothstep(0.97, 1.0, band));
    gl_FragColor = vec4(colour, 1.0);
}
