// Kalvet/UI Tile: the UI shader for nine-sliced images whose slices repeat in the shader (the
// "UI_Default_Tile" material). Each slice's vertices carry its uv span (tangent: the lower-right
// uv, then the upper-left one), which axes repeat (normal: 1 repeats, -1 stretches) and how often
// (fourth texture channel). Otherwise as Kalvet/UI: clipped to _ClipRect, grey by the third
// texture channel, stencilled by masks.
@shader Kalvet/UI Tile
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

@pass Unlit
@tag LightMode Unlit
@blend [_SrcBlend] [_DstBlend]
@zwrite off
@ztest [_UIZTest]
@cull off
@stencil ref [_Stencil] comp [_StencilComp] pass [_StencilOp] readmask [_StencilReadMask] writemask [_StencilWriteMask]
@vertex
out vec2 tiled;
flat out vec4 span;
flat out vec2 repeats;
out vec4 color;
out vec2 local;
out float gray;
void main() {
    span = in_Tangent;
    vec2 size = in_Tangent.xy - in_Tangent.zw;
    vec2 t = vec2(size.x != 0.0 ? (in_UV0.x - in_Tangent.z) / size.x : 0.0,
                  size.y != 0.0 ? (in_UV0.y - in_Tangent.w) / size.y : 0.0);
    repeats = vec2(in_Normal.x > 0.0 ? 1.0 : 0.0, in_Normal.y > 0.0 ? 1.0 : 0.0);
    tiled = mix(t, t * in_UV3, repeats);
    color = in_Color;
    local = in_Position.xy;
    gray = in_UV2.x;
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
in vec2 tiled;
flat in vec4 span;
flat in vec2 repeats;
in vec4 color;
in vec2 local;
in float gray;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _ClipRect;
void main() {
    if (local.x < _ClipRect.x || local.y < _ClipRect.y || local.x > _ClipRect.z || local.y > _ClipRect.w)
        discard;
    vec2 t = mix(tiled, fract(tiled), repeats);
    vec2 uv = span.zw + t * (span.xy - span.zw);
    vec4 c = textureGrad(_MainTex, uv, dFdx(tiled * (span.xy - span.zw)), dFdy(tiled * (span.xy - span.zw)));
    c *= color * _Color;
    if (gray > 0.5) c.rgb = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
    fragColor = c;
}
