// The curve preview of a size or rotation ramp: over a full-screen pass, x is the particle's
// life and the ramp (LINEAR: a power curve, else a smoothed one, by "_Skew", scaled by
// "_Multiplier", run backwards with "_Invert") is drawn as a white line on transparent black.
@shader GPUParticles/Debug/DrawCurve
@keywords _ LINEAR
@property _Skew float 1
@property _Multiplier float 1
@property _Invert float 0

@pass Curve
@ztest Always
@zwrite off
@cull off
@vertex
out vec2 uv;
void main() { uv = in_UV0; gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
in vec2 uv;
uniform float _Skew, _Multiplier, _Invert;
out vec4 fragColor;
float Ramp(float x) {
    float t = _Invert > 0.5 ? 1.0 - x : x;
#ifndef LINEAR
    t = t * t * (3.0 - 2.0 * t);
#endif
    return pow(clamp(t, 0.0, 1.0), clamp(_Skew, 0.1, 15.0)) * _Multiplier;
}
void main() {
    float y = Ramp(uv.x);
    float slope = abs(Ramp(min(uv.x + 0.01, 1.0)) - Ramp(max(uv.x - 0.01, 0.0))) * 50.0;
    float on = step(abs(uv.y - y), 0.01 * (1.0 + slope));
    fragColor = vec4(vec3(on), on);
}
