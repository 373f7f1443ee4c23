// Kalvet/SpriteClip: Kalvet/Sprite cut to a rectangle of the world's x-y plane (_MinX, _MinY,
// _MaxX, _MaxY: a UI region's corners), and under CIRCLE also to the disc of radius _R around
// (_CenterX, _CenterY). Effect templates shown inside the UI clip their sprites and particles
// with it.
@shader Kalvet/SpriteClip
@queue Transparent
@property _MainTex texture white
@property _MainTex_ST vector 1 1 0 0
@property _Color color 1 1 1 1
@property _MinX float -1e30
@property _MinY float -1e30
@property _MaxX float 1e30
@property _MaxY float 1e30
@property _R float 0
@property _CenterX float 0
@property _CenterY float 0
@keywords _ CIRCLE

@pass Unlit
@tag LightMode Unlit
@blend SrcAlpha OneMinusSrcAlpha One OneMinusSrcAlpha
@zwrite off
@cull off
@vertex
out vec2 uv;
out vec4 color;
out vec2 world;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_UV0 * _MainTex_ST.xy + _MainTex_ST.zw;
    color = in_Color;
    world = ObjectToWorldPos(in_Position).xy;
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
in vec2 uv;
in vec4 color;
in vec2 world;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _MinX, _MinY, _MaxX, _MaxY, _R, _CenterX, _CenterY;
void main() {
    if (world.x < _MinX || world.y < _MinY || world.x > _MaxX || world.y > _MaxY) discard;
#ifdef CIRCLE
    if (distance(world, vec2(_CenterX, _CenterY)) > _R) discard;
#endif
    fragColor = texture(_MainTex, uv) * color * _Color;
}
