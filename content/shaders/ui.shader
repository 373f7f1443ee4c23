// Kalvet/UI: what canvases draw. Texture times vertex colour times _Color, clipped to _ClipRect
// (canvas space: xMin, yMin, xMax, yMax), drawn in grey where the vertex's third texture channel
// says so. Masks set the stencil values, overlays set _UIZTest to Always.
@shader Kalvet/UI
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
void main() {
    if (local.x < _ClipRect.x || local.y < _ClipRect.y || local.x > _ClipRect.z || local.y > _ClipRect.w)
        discard;
    vec4 c = texture(_MainTex, uv) * color * _Color;
    if (gray > 0.5) c.rgb = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
    fragColor = c;
}
