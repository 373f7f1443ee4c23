// GPU particles, unlit: every vertex looks its particle up in "_Meta", "_Velocity" and
// "_Position" at its slot coordinate (in_UV0) and is placed by its corner (in_UV1, -1..1) and the
// draw type's keyword. Blended by "_Src" and "_Dst"; dead slots fall outside the view.
@shader GPUParticles/GPUParticles
@queue Transparent
@keywords _ POINT TRIANGLE BILLBOARD
@keywords _ MAINTEX
@property _MainTex texture white
@property _ColorOverLifetime texture white
@property _ColorIntensity float 1
@property _Src float 5
@property _Dst float 1
@property _ZWrite float 0
@property _AspectRatio float 1
@property _PositionOffset vector 0 0 0 0

@pass Forward
@tag LightMode Forward
@blend [_Src] [_Dst]
@zwrite off
@cull off
@vertex
@include particles.glsl
uniform sampler2D _Meta, _Velocity, _Position;
uniform float _AspectRatio;
uniform vec4 _PositionOffset;
out vec2 corner;
out vec2 life;
void main() {
    vec4 meta = textureLod(_Meta, in_UV0, 0.0);
    vec4 vel = textureLod(_Velocity, in_UV0, 0.0);
    vec4 pos = textureLod(_Position, in_UV0, 0.0);
    corner = in_UV1;
    life = vec2(ParticleLife(meta), vel.w);
    if (!ParticleAlive(meta)) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    vec3 world = (kalvet_ObjectToWorld * vec4(pos.xyz + _PositionOffset.xyz, 1.0)).xyz;
    float size = meta.z;
    float a = meta.w;
    vec2 c = vec2(in_UV1.x * cos(a) - in_UV1.y * sin(a), in_UV1.x * sin(a) + in_UV1.y * cos(a));
    c.x *= _AspectRatio;
    vec3 right = vec3(kalvet_MatrixV[0][0], kalvet_MatrixV[1][0], kalvet_MatrixV[2][0]);
    vec3 up = vec3(kalvet_MatrixV[0][1], kalvet_MatrixV[1][1], kalvet_MatrixV[2][1]);
    world += (right * c.x + up * c.y) * size * 0.5;
    gl_Position = kalvet_MatrixVP * vec4(world, 1.0);
    gl_PointSize = 1.0;
}
@fragment
in vec2 corner;
in vec2 life;
uniform sampler2D _MainTex, _ColorOverLifetime;
uniform float _ColorIntensity;
out vec4 fragColor;
void main() {
    vec4 c = texture(_ColorOverLifetime, life) * _ColorIntensity;
#ifdef MAINTEX
    c *= texture(_MainTex, corner * 0.5 + 0.5);
#endif
    fragColor = c;
}
