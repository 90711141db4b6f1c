// Ambient pass of the standard lit surfaces.
[GLSL_VERTEX_SHADER]
uniform mat4 world;
varying vec2 uv;
varying vec3 normal;
void main()
{
    gl_Position = ftransform();
    uv = gl_MultiTexCoord0.xy;
    normal = (world * vec4(gl_Normal, 0.0)).xyz;
}
[GLSL_FRAGMENT_SHADER]
// Fills the depth buffer and lays the surface down in the ambient colour,
// a little brighter on faces that look up at the open sky.
uniform sampler2D diffuseMap;
uniform vec3 ambientColor;
varying vec2 uv;
varying vec3 normal;
void main()
{
    vec4 albedo = texture2D(diffuseMap, uv);
    float sky = 0.8 + 0.2 * normalize(normal).y;
    gl_FragColor = vec4(albedo.rgb * ambientColor * sky, albedo.a);
}
