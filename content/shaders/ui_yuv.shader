// Kalvet/UI-YUV: a UI graphic that shows a 4:2:0 YUV picture from its three planes (_YTex,
// _UTex, _VTex, one channel each, first row at the top, as videos and raw frames arrive), with
// the sums of yuv_to_rgb.frag (limited range; _YuvMatrix 0 BT.601, 1 BT.709), times the vertex
// colour and _Color, clipped to _ClipRect like Kalvet/UI. Video players' images draw with it.
@shader Kalvet/UI-YUV
@queue Transparent
@property _MainTex texture white
@property _YTex texture black
@property _UTex texture grey
@property _VTex texture grey
@property _YuvMatrix float 0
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
void main() {
    uv = vec2(in_UV0.x, 1.0 - in_UV0.y);
    color = in_Color;
    local = in_Position.xy;
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
in vec2 uv;
in vec4 color;
in vec2 local;
out vec4 fragColor;
uniform sampler2D _YTex;
uniform sampler2D _UTex;
uniform sampler2D _VTex;
uniform float _YuvMatrix;
uniform vec4 _Color;
uniform vec4 _ClipRect;
void main() {
    if (local.x < _ClipRect.x || local.y < _ClipRect.y || local.x > _ClipRect.z || local.y > _ClipRect.w)
        discard;
    float l = (texture(_YTex, uv).r * 255.0 - 16.0) / 219.0;
    float cb = (texture(_UTex, uv).r * 255.0 - 128.0) / 224.0;
    float cr = (texture(_VTex, uv).r * 255.0 - 128.0) / 224.0;
    vec3 rgb = _YuvMatrix > 0.5
        ? vec3(l + 1.5748 * cr, l - 0.1873 * cb - 0.4681 * cr, l + 1.8556 * cb)
        : vec3(l + 1.402 * cr, l - 0.344136 * cb - 0.714136 * cr, l + 1.772 * cb);
    fragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0) * color * _Color;
}
