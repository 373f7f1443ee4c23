// Kalvet/Particles: particles and trails made on the processor (cpu_particles.glsl places them),
// their vertex colour times the main texture and _TintColor. Blended by "_SrcBlend" and
// "_DstBlend": by alpha unless a material says otherwise (1 and 1 add).
@shader Kalvet/Particles
@queue Transparent
@property _MainTex texture white
@property _MainTex_ST vector 1 1 0 0
@property _TintColor color 1 1 1 1
@property _SrcBlend float 5
@property _DstBlend float 10

@pass Unlit
@tag LightMode Unlit
@blend [_SrcBlend] [_DstBlend]
@zwrite off
@cull off
@vertex
@include cpu_particles.glsl
out vec2 uv;
out vec4 color;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_UV0 * _MainTex_ST.xy + _MainTex_ST.zw;
    color = in_Color;
    gl_Position = ParticleClipPosition(ParticleWorldPosition());
}
@fragment
in vec2 uv;
in vec4 color;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _TintColor;
void main() {
    fragColor = texture(_MainTex, uv) * color * _TintColor;
}
