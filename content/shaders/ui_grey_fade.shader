// Kalvet/UI Grey Fade: a UI image that turns from grey to its colours as _Lerp rises from 0 to 1
// (UIRefreshHelper.GrayToColor drives it). Otherwise as Kalvet/UI: clipped to _ClipRect,
// stencilled by masks; the third texture channel's grey flag keeps it grey.
@shader Kalvet/UI Grey Fade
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
@property _Lerp float 0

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
uniform float _Lerp;
void main() {
    if (local.x < _ClipRect.x || local.y < _ClipRect.y || local.x > _ClipRect.z || local.y > _ClipRect.w)
        discard;
    vec4 c = texture(_MainTex, uv) * color * _Color;
    vec3 grey = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
    float t = gray > 0.5 ? 0.0 : clamp(_Lerp, 0.0, 1.0);
    c.rgb = mix(grey, c.rgb, t);
    fragColor = c;
}
