// Bloom, steps two and three: a wide, round, 13-tap blur of a 512 x 512
// texture (two rings of six taps around the centre, each tap filtered
// bilinearly), scaled by `strength`.
[GLSL_VERTEX_SHADER]
void main()
{
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
[GLSL_FRAGMENT_SHADER]
uniform sampler2D viewportMap;
uniform float radius;
uniform float strength;
void main()
{
    vec2 at = gl_TexCoord[0].xy;
    float texel = 1.0 / 512.0;
    vec3 sum = texture2D(viewportMap, at).rgb * 0.16;
    for (int i = 0; i < 6; ++i) {
        float a = float(i) * 1.0471976;
        vec2 inner = vec2(cos(a), sin(a)) * radius * 0.5 * texel;
        vec2 outer = vec2(cos(a + 0.5235988), sin(a + 0.5235988)) * radius * texel;
        sum += texture2D(viewportMap, at + inner).rgb * 0.09;
        sum += texture2D(viewportMap, at + outer).rgb * 0.05;
    }
    gl_FragColor = vec4(sum * strength, 1.0);
}
