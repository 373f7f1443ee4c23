// Kalvet/Particles ClipRect: Kalvet/Particles cut to "_ClipRect" (the world x and y minimum,
// then maximum), for particles inside scrolled or masked UI.
@shader Kalvet/Particles ClipRect
@queue Transparent
@property _MainTex texture white
@property _MainTex_ST vector 1 1 0 0
@property _TintColor color 1 1 1 1
@property _SrcBlend float 5
@property _DstBlend float 10
@property _ClipRect vector -1e30 -1e30 1e30 1e30

@pass Unlit
@tag LightMode Unlit
@blend [_SrcBlend] [_DstBlend]
@zwrite off
@cull off
@vertex
@include cpu_particles.glsl
out vec2 uv;
out vec4 color;
out vec2 worldXY;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_UV0 * _MainTex_ST.xy + _MainTex_ST.zw;
    color = in_Color;
    vec3 world = ParticleWorldPosition();
    worldXY = world.xy;
    gl_Position = ParticleClipPosition(world);
}
@fragment
in vec2 uv;
in vec4 color;
in vec2 worldXY;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _TintColor;
uniform vec4 _ClipRect;
void main() {
    if (worldXY.x < _ClipRect.x || worldXY.y < _ClipRect.y || worldXY.x > _ClipRect.z || worldXY.y > _ClipRect.w)
        discard;
    fragColor = texture(_MainTex, uv) * color * _TintColor;
}
