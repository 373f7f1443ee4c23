// Kalvet/UI-CircleWipe: a screen wipe. Draws the graphic's colour (texture times vertex colour
// times _Color) everywhere except inside one circle, which shows what lies behind. The centre
// (_CenterX, _CenterY) is a fraction of the screen from the lower left; the radius _Factor is in
// units of the screen's longer side, so 1.6 clears any screen and -0.02 covers it. _ScreenWidth
// and _ScreenHeight (pixels) keep the circle round on any screen. Masks and clipping as Kalvet/UI.
@shader Kalvet/UI-CircleWipe
@queue Transparent
@property _MainTex texture white
@property _Color color 1 1 1 1
@property _ClipRect vector -1e30 -1e30 1e30 1e30
@property _Factor float 1.6
@property _CenterX float 0.5
@property _CenterY float 0.5
@property _ScreenWidth float 1080
@property _ScreenHeight float 1920
@property _UIZTest float 4
@property _Stencil float 0
@property _StencilComp float 8
@property _StencilOp float 0
@property _StencilReadMask float 255
@property _StencilWriteMask float 255
@property _SrcBlend float 5
@property _DstBlend float 10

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
void main() {
    uv = in_UV0;
    color = in_Color;
    local = in_Position.xy;
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
in vec2 uv;
in vec4 color;
in vec2 local;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _ClipRect;
uniform float _Factor;
uniform float _CenterX;
uniform float _CenterY;
uniform float _ScreenWidth;
uniform float _ScreenHeight;
void main() {
    if (local.x < _ClipRect.x || local.y < _ClipRect.y || local.x > _ClipRect.z || local.y > _ClipRect.w)
        discard;
    // The target is the screen: its pixels are the fragment's coordinates.
    vec2 screen = vec2(max(_ScreenWidth, 1.0), max(_ScreenHeight, 1.0));
    vec2 p = gl_FragCoord.xy;
    float longer = max(screen.x, screen.y);
    float d = length(p - vec2(_CenterX, _CenterY) * screen) / longer;
    // One pixel of soft edge.
    float outside = smoothstep(_Factor - 0.5 / longer, _Factor + 0.5 / longer, d);
    if (outside <= 0.0) discard;
    vec4 c = texture(_MainTex, uv) * color * _Color;
    c.a *= outside;
    fragColor = c;
}
