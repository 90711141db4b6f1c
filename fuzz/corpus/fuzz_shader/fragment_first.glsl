// ignored
[GLSL_FRAGMENT_SHADER]
void main() { gl_FragColor = vec4(1.0); }
[GLSL_VERTEX_SHADER]
skipped
