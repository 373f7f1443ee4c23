// GPU particles: a newly born particle takes its birth time, lifetime, size and rotation (each
// drawn between the bounds sent); every other texel keeps its meta.
@shader GPUParticles/Internal/Meta
@property _StartLifeTimeSpeed vector 5 5 5 5
@property _StartSizeRot vector 0.1 0.22 0 0

@pass Meta
@ztest Always
@zwrite off
@cull off
@vertex
out vec2 uv;
void main() { uv = in_UV0; gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
@include particles.glsl
in vec2 uv;
uniform sampler2D _NewParticle, _Meta;
uniform vec4 _StartLifeTimeSpeed, _StartSizeRot;
out vec4 fragColor;
void main() {
    ivec2 c = ivec2(gl_FragCoord.xy);
    vec4 meta = texelFetch(_Meta, c, 0);
    if (texelFetch(_NewParticle, c, 0).r < 0.5) {
        fragColor = meta;
        return;
    }
    float born = _CustomTime;
    fragColor = vec4(born, mix(_StartLifeTimeSpeed.x, _StartLifeTimeSpeed.y, ParticleHash(uv, born, 1.0)),
                     mix(_StartSizeRot.x, _StartSizeRot.y, ParticleHash(uv, born, 2.0)),
                     mix(_StartSizeRot.z, _StartSizeRot.w, ParticleHash(uv, born, 3.0)));
}
