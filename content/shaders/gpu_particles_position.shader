// GPU particles: the position pass. A new particle starts on its emitter shape; every living one
// moves by this frame's velocity.
@shader GPUParticles/Internal/Position
@keywords _ POINT EDGE CIRCLE BOX HEMISPHERE SPHERE CONE MESH TEXTUREEMITTER
@keywords _ LOCALSIM
@keywords _ EMITFROMSHELL
@keywords _ EMITFROMBASE
@keywords _ TRAILS
@property _MeshEmitterPositions texture black
@property _MeshEmitterNormals texture clear

@pass Position
@ztest Always
@zwrite off
@cull off
@vertex
out vec2 uv;
void main() { uv = in_UV0; gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
@include particles.glsl
@include particles_emit.glsl
in vec2 uv;
uniform sampler2D _NewParticle, _Meta, _Velocity, _Position;
uniform float _CustomDeltaTime;
out vec4 fragColor;
void main() {
    ivec2 c = ivec2(gl_FragCoord.xy);
    vec4 meta = texelFetch(_Meta, c, 0);
    vec4 pos = texelFetch(_Position, c, 0);
    if (texelFetch(_NewParticle, c, 0).r > 0.5) {
        vec3 p, dir;
        ParticleEmit(uv, meta.x, p, dir);
        fragColor = vec4(p, 1.0);
        return;
    }
    if (!ParticleAlive(meta)) {
        fragColor = pos;
        return;
    }
    fragColor = vec4(pos.xyz + texelFetch(_Velocity, c, 0).xyz * _CustomDeltaTime, pos.w);
}
