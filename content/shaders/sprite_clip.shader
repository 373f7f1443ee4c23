// Kalvet/Sprite Clip: Kalvet/Sprite cut to a world rectangle ("_MinX", "_MinY", "_MaxX",
// "_MaxY"); with the keyword CIRCLE also to a circle of radius "_R" about ("_CenterX",
// "_CenterY"). Effects clipped to a part of the UI use it.
@shader Kalvet/Sprite Clip
@queue Transparent
@keywords _ CIRCLE
@property _MainTex texture white
@property _MainTex_ST vector 1 1 0 0
@property _Color color 1 1 1 1
@property _MinX float -1e30
@property _MinY float -1e30
@property _MaxX float 1e30
@property _MaxY float 1e30
@property _R float 1e30
@property _CenterX float 0
@property _CenterY float 0

@pass Unlit
@tag LightMode Unlit
@blend SrcAlpha OneMinusSrcAlpha One OneMinusSrcAlpha
@zwrite off
@cull off
@vertex
out vec2 uv;
out vec4 color;
out vec2 worldXY;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_UV0 * _MainTex_ST.xy + _MainTex_ST.zw;
    color = in_Color;
    worldXY = ObjectToWorldPos(in_Position).xy;
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
in vec2 uv;
in vec4 color;
in vec2 worldXY;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _MinX, _MinY, _MaxX, _MaxY, _R, _CenterX, _CenterY;
void main() {
    if (worldXY.x < _MinX || worldXY.y < _MinY || worldXY.x > _MaxX || worldXY.y > _MaxY) discard;
#ifdef CIRCLE
    if (distance(worldXY, vec2(_CenterX, _CenterY)) > _R) discard;
#endif
    fragColor = texture(_MainTex, uv) * color * _Color;
}
