// Kalvet/UI Round Corner: the hub's rounded images (ZWImageRoundCorner). The image's place in its
// rectangle (0 to 1 on both axes) comes from its uv inside _SpriteUV (uMin, uMax, vMin, vMax),
// or, when that is empty, from the quad coordinates of the second texture channel. Corners of
// radius _R (a share of the shorter side; _Aspect is width over height) are cut away, with an
// edge _Fade wide. Otherwise as Kalvet/UI: clipped to _ClipRect, grey by the third texture
// channel, stencilled by masks.
@shader Kalvet/UI Round Corner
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
@property _R float 0.1
@property _Fade float 0.01
@property _Aspect float 1
@property _SpriteUV vector 1 0 1 0

@pass Unlit
@tag LightMode Unlit
@blend [_SrcBlend] [_DstBlend]
@zwrite off
@ztest [_UIZTest]
@cull off
@stencil ref [_Stencil] comp [_StencilComp] pass [_StencilOp] readmask [_StencilReadMask] writemask [_StencilWriteMask]
@vertex
out vec2 uv;
out vec2 quad;
out vec4 color;
out vec2 local;
out float gray;
void main() {
    uv = in_UV0;
    quad = in_UV1;
    color = in_Color;
    local = in_Position.xy;
    gray = in_UV2.x;
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
in vec2 uv;
in vec2 quad;
in vec4 color;
in vec2 local;
in float gray;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _ClipRect;
uniform float _R;
uniform float _Fade;
uniform float _Aspect;
uniform vec4 _SpriteUV;
void main() {
    if (local.x < _ClipRect.x || local.y < _ClipRect.y || local.x > _ClipRect.z || local.y > _ClipRect.w)
        discard;
    vec2 p = quad;
    if (_SpriteUV.y > _SpriteUV.x && _SpriteUV.w > _SpriteUV.z)
        p = (uv - _SpriteUV.xz) / vec2(_SpriteUV.y - _SpriteUV.x, _SpriteUV.w - _SpriteUV.z);
    // In height units: the rectangle is _Aspect wide and 1 high.
    float aspect = max(_Aspect, 1e-4);
    vec2 q = vec2(p.x * aspect, p.y);
    vec2 half_ = vec2(aspect, 1.0) * 0.5;
    float r = clamp(_R * min(aspect, 1.0), 0.0, min(half_.x, half_.y)); // a share of the shorter side
    vec2 d = abs(q - half_) - (half_ - vec2(r));
    float outside = length(max(d, vec2(0.0))) - r;
    float fade = max(_Fade, 1e-5);
    float keep = 1.0 - smoothstep(-fade, 0.0, outside);
    vec4 c = texture(_MainTex, uv) * color * _Color;
    if (gray > 0.5) c.rgb = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
    c.a *= keep;
    fragColor = c;
}
