// Kalvet/UI Guide Hole: the tutorial guide's dark screen. As Kalvet/UI, but transparent inside a
// hole at (_PosX, _PosY) in screen pixels: a circle of radius _Range when _Type is 1, a rectangle
// of half size _Width x _Height when _Type is -1, no hole otherwise.
@shader Kalvet/UI Guide Hole
@queue Transparent
@property _MainTex texture white
@property _Color color 1 1 1 1
@property _ClipRect vector -1e30 -1e30 1e30 1e30
@property _UIZTest float 4
@property _Stencil float 0
@property _StencilComp float 8
@property _StencilOp float 0
@property _StencilReadMask float 255
@property _StencilWriteMask float 255
@property _SrcBlend float 5
@property _DstBlend float 10
@property _PosX float 0
@property _PosY float 0
@property _Width float 0
@property _Height float 0
@property _Range float 0
@property _Type float 0

@pass Unlit
@tag LightMode Unlit
@blend [_SrcBlend] [_DstBlend]
@zwrite off
@ztest [_UIZTest]
@cull off
@stencil ref [_Stencil] comp [_StencilComp] pass [_StencilOp] readmask [_StencilReadMask] writemask [_StencilWriteMask]
@vertex
out vec2 uv;
out vec4 color;
out vec2 local;
out float gray;
void main() {
    uv = in_UV0;
    color = in_Color;
    local = in_Position.xy;
    gray = in_UV2.x;
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
in vec2 uv;
in vec4 color;
in vec2 local;
in float gray;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _ClipRect;
uniform float _PosX;
uniform float _PosY;
uniform float _Width;
uniform float _Height;
uniform float _Range;
uniform float _Type;
void main() {
    vec2 d = gl_FragCoord.xy - vec2(_PosX, _PosY);
    if (_Type > 0.5 && dot(d, d) < _Range * _Range) discard;
    if (_Type < -0.5 && abs(d.x) < _Width && abs(d.y) < _Height) discard;
    if (local.x < _ClipRect.x || local.y < _ClipRect.y || local.x > _ClipRect.z || local.y > _ClipRect.w)
        discard;
    vec4 c = texture(_MainTex, uv) * color * _Color;
    if (gray > 0.5) c.rgb = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
    fragColor = c;
}
