// Shadow-map pass: the distance from the light to the surface over the
// light's radius, packed into the four 8-bit channels (about 24 bits of it
// survive a float): more than a depth buffer's precision at any distance,
// in a colour target that any driver renders to.
[GLSL_VERTEX_SHADER]
uniform mat4 world;
varying vec3 worldPos;
void main()
{
    gl_Position = ftransform();
    worldPos = (world * gl_Vertex).xyz;
}
[GLSL_FRAGMENT_SHADER]
uniform vec3 lightPosition;
uniform float lightInvRadius;
varying vec3 worldPos;
void main()
{
    // Below 1, so that cleared (white) texels stay farther than anything drawn.
    float v = clamp(length(worldPos - lightPosition) * lightInvRadius, 0.0, 0.9999) * 255.0;
    vec4 digits;
    digits.r = floor(v);
    v = (v - digits.r) * 255.0;
    digits.g = floor(v);
    v = (v - digits.g) * 255.0;
    digits.b = floor(v);
    v = (v - digits.b) * 255.0;
    digits.a = floor(v);
    gl_FragColor = digits / 255.0;
}
