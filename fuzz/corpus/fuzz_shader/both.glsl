[GLSL_VERTEX_SHADER]
void main()
{
    gl_Position = ftransform();
}
[GLSL_FRAGMENT_SHADER]
void main()
{
    gl_FragColor = vec4(1.0);
}
