// The water surface: the scene behind it, seen through slowly moving waves
// that bend it, tinted, with the sky's sheen at grazing angles and the
// light's glint on the wave crests.
[GLSL_VERTEX_SHADER]
uniform mat4 viewportTransform;
varying vec4 projected;
varying vec3 worldPos;
void main()
{
    gl_Position = ftransform();
    worldPos = gl_Vertex.xyz;
    projected = viewportTransform * gl_Vertex;
}
[GLSL_FRAGMENT_SHADER]
uniform sampler2D viewportMap;
uniform float time;
uniform vec3 viewPosition;
uniform vec3 lightPosition;
varying vec4 projected;
varying vec3 worldPos;

// Slope of the sum of six travelling waves (direction and wave number,
// amplitude, angular speed).
vec2 waveSlope(vec2 p, float t)
{
    vec2 slope = vec2(0.0);
    vec2 k;
    k = vec2(0.090, 0.035); slope += k * 0.60 * cos(dot(k, p) + t * 1.10);
    k = vec2(-0.050, 0.080); slope += k * 0.50 * cos(dot(k, p) + t * 0.90);
    k = vec2(0.150, -0.110); slope += k * 0.18 * cos(dot(k, p) + t * 1.70);
    k = vec2(-0.210, -0.170); slope += k * 0.10 * cos(dot(k, p) + t * 2.30);
    k = vec2(0.380, 0.270); slope += k * 0.045 * cos(dot(k, p) + t * 3.10);
    k = vec2(-0.310, 0.420); slope += k * 0.040 * cos(dot(k, p) + t * 2.70);
    return slope;
}

void main()
{
    float t = mod(time, 1000000.0) * 0.001;
    vec2 slope = waveSlope(worldPos.xz, t);
    vec3 n = normalize(vec3(-slope.x, 1.0, -slope.y));

    // A small bend: the scene texture holds what stands above the water as
    // well, and a large one would show it again beside itself.
    vec2 at = projected.xy / projected.w + slope * 0.1;
    vec3 below = texture2D(viewportMap, clamp(at, 0.002, 0.998)).rgb;
    // Wave faces tilted towards the sky catch a little more of it.
    float ripple = 1.0 + 2.0 * dot(slope, vec2(0.55, -0.83));
    vec3 water = (below * vec3(0.62, 0.80, 0.86) + vec3(0.015, 0.04, 0.05)) * ripple;

    vec3 toEye = normalize(viewPosition - worldPos);
    float grazing = pow(1.0 - max(dot(toEye, n), 0.0), 4.0);
    water = mix(water, vec3(0.45, 0.55, 0.62), grazing * 0.55);

    vec3 toLight = normalize(lightPosition - worldPos);
    float glint = pow(max(dot(n, normalize(toLight + toEye)), 0.0), 180.0);
    gl_FragColor = vec4(water + vec3(0.45) * glint, 1.0);
}
