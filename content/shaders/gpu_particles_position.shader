// GPU particles: the position pass. A new particle starts on its emitter shape; every living one
// moves by this frame's velocity. Under TRAILS a row is one trail: its first column (the head)
// moves as a particle, every other segment follows the one before it by "_FollowSpeed", and the
// whole row lives by the head's meta.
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
uniform float _CustomDeltaTime, _FollowSpeed, _FollowSegment;
out vec4 fragColor;
void main() {
    ivec2 c = ivec2(gl_FragCoord.xy);
#ifdef TRAILS
    ivec2 head = ivec2(0, c.y);
    vec2 key = vec2(0.5 / float(textureSize(_Meta, 0).x), uv.y);
#else
    ivec2 head = c;
    vec2 key = uv;
#endif
    vec4 meta = texelFetch(_Meta, head, 0);
    vec4 pos = texelFetch(_Position, c, 0);
    if (texelFetch(_NewParticle, c, 0).r > 0.5) {
        vec3 p, dir;
        ParticleEmit(key, meta.x, p, dir);
        fragColor = vec4(p, emitValid ? 1.0 : 0.0);
        return;
    }
    if (!ParticleAlive(meta)) {
        fragColor = pos;
        return;
    }
#ifdef TRAILS
    if (c.x > 0) {
        vec3 ahead = texture(_Position, uv - vec2(_FollowSegment, 0.0)).xyz;
        fragColor = vec4(mix(pos.xyz, ahead, clamp(_FollowSpeed * _CustomDeltaTime, 0.0, 1.0)), pos.w);
        return;
    }
#endif
    fragColor = vec4(pos.xyz + texelFetch(_Velocity, c, 0).xyz * _CustomDeltaTime, pos.w);
}
