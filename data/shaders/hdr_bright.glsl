// Bloom, step one: keeps what is brighter than a threshold, easing in over
// a soft knee so the glow does not switch on abruptly.
[GLSL_VERTEX_SHADER]
void main()
{
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
[GLSL_FRAGMENT_SHADER]
uniform sampler2D viewportMap;
uniform float threshold;
uniform float knee;
void main()
{
    vec3 c = texture2D(viewportMap, gl_TexCoord[0].xy).rgb;
    float brightness = max(c.r, max(c.g, c.b));
    float soft = clamp(brightness - threshold + knee, 0.0, 2.0 * knee);
    soft = soft * soft / (4.0 * knee + 0.0001);
    float kept = max(soft, brightness - threshold) / max(brightness, 0.0001);
    gl_FragColor = vec4(c * kept, 1.0);
}
