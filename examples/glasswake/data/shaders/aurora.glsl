// Aurora over the farewell sky: four curtains of light drifting sideways, each a soft band
// along a wandering line with fine vertical rays, added over the sky picture. Written in the
// image convention, so it also runs as it is on the usual shader sharing sites.

uniform float intensity = 1.0;
uniform vec3 tint = vec3(0.2, 1.0, 0.55);

// Without sin: cheaper on a software GL, and the same on every driver.
float hash(vec2 p)
{
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float noise(vec2 p)
{
    vec2 cell = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float bottom = mix(hash(cell), hash(cell + vec2(1.0, 0.0)), f.x);
    float top = mix(hash(cell + vec2(0.0, 1.0)), hash(cell + vec2(1.0, 1.0)), f.x);
    return mix(bottom, top, f.y);
}

void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    vec2 uv = fragCoord / iResolution.xy;
    vec3 colour = vec3(0.0);
    for (int curtain = 0; curtain < 4; ++curtain) {
        float depth = float(curtain);
        float x = uv.x * (1.5 + 0.7 * depth) + iTime * (0.04 + 0.02 * depth);
        // The curtain's lower edge wanders; light hangs above it and fades upwards.
        float edge = 0.62 + 0.09 * depth + 0.16 * (noise(vec2(x * 2.0, depth * 5.3)) - 0.5);
        float above = uv.y - edge;
        float glow = above > 0.0 ? exp(-above * (6.0 + 2.0 * depth)) : exp(above * 60.0);
        float rays = 0.35 + 0.65 * noise(vec2(x * 30.0, iTime * 0.3 + depth * 11.0));
        vec3 hue = mix(tint, vec3(0.55, 0.25, 0.9), clamp(above * 3.0 + 0.15 * depth, 0.0, 1.0));
        colour += hue * glow * rays * (0.55 - 0.1 * depth);
    }
    fragColor = vec4(colour * intensity, 1.0);
}
