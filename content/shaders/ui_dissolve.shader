// Kalvet/UI Dissolve: Kalvet/UI that burns away. A pixel whose _DissolveTex value (red, tiled by
// _DissolveTex_ST) lies below _DissolveValue is gone; within _EdgeWidth above it, it glows in
// _EdgeColor; the rest keeps its colour, times _Dissolve_Alpha. EffectTransitionAnimationSet
// feeds the three values every frame.
@shader Kalvet/UI Dissolve
@queue Transparent
@property _MainTex texture white
@property _Color color 1 1 1 1
@property _ClipRect vector -1e30 -1e30 1e30 1e30
@property _DissolveTex texture grey
@property _DissolveTex_ST vector 1 1 0 0
@property _DissolveValue float 0
@property _Dissolve_Alpha float 1
@property _EdgeWidth float 0.05
@property _EdgeColor color 1 0.5 0 1
@property _Stencil float 0
@property _StencilComp float 8
@property _StencilOp float 0
@property _StencilReadMask float 255
@property _StencilWriteMask float 255

@pass Unlit
@tag LightMode Unlit
@blend SrcAlpha OneMinusSrcAlpha
@zwrite off
@ztest LEqual
@cull off
@stencil ref [_Stencil] comp [_StencilComp] pass [_StencilOp] readmask [_StencilReadMask] writemask [_StencilWriteMask]
@vertex
out vec2 uv;
out vec2 noiseUV;
out vec4 color;
out vec2 local;
uniform vec4 _DissolveTex_ST;
void main() {
    uv = in_UV0;
    noiseUV = in_UV0 * _DissolveTex_ST.xy + _DissolveTex_ST.zw;
    color = in_Color;
    local = in_Position.xy;
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
in vec2 uv;
in vec2 noiseUV;
in vec4 color;
in vec2 local;
out vec4 fragColor;
uniform sampler2D _MainTex, _DissolveTex;
uniform vec4 _Color, _ClipRect, _EdgeColor;
uniform float _DissolveValue, _Dissolve_Alpha, _EdgeWidth;
void main() {
    if (local.x < _ClipRect.x || local.y < _ClipRect.y || local.x > _ClipRect.z || local.y > _ClipRect.w)
        discard;
    float n = texture(_DissolveTex, noiseUV).r;
    if (n < _DissolveValue) discard;
    vec4 c = texture(_MainTex, uv) * color * _Color;
    if (_DissolveValue > 0.0 && n < _DissolveValue + _EdgeWidth) c.rgb = _EdgeColor.rgb;
    fragColor = vec4(c.rgb, c.a * _Dissolve_Alpha);
}
