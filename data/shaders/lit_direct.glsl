// Directional-light pass of the standard lit surfaces: no reach, no shadows.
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
uniform vec3 lightDirection;

void main()
{
    vec4 albedo = texture2D(diffuseMap, uv);
    vec3 color = shade(normalize(-lightDirection), albedo) * albedo.a;
#ifdef WITH_AMBIENT
    color += ambient(albedo);
#endif
    gl_FragColor = vec4(color, albedo.a);
}
