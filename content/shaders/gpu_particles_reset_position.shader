// GPU particles: scatters the positions of empty slots by "_RandomValues" inside the unit cube
// around the origin (w 0: nothing was born there). Under TRAILS every segment of a row shares
// its row's value.
@shader GPUParticles/Internal/ResetPositionBuffer
@keywords _ TRAILS
@property _RandomValues texture black
@property _Position texture black

@pass Reset
@ztest Always
@zwrite off
@cull off
@vertex
out vec2 uv;
void main() { uv = in_UV0; gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
@include particles.glsl
in vec2 uv;
uniform sampler2D _RandomValues;
out vec4 fragColor;
void main() {
    ivec2 size = textureSize(_RandomValues, 0);
    ivec2 c = ivec2(gl_FragCoord.xy);
#ifdef TRAILS
    c.x = 0;
#endif
    float r = texelFetch(_RandomValues, c, 0).r;
    fragColor = vec4(r - 0.5, ParticleHash(vec2(c) / vec2(size), r, 1.0) - 0.5,
                     ParticleHash(vec2(c) / vec2(size), r, 2.0) - 0.5, 0.0);
}
