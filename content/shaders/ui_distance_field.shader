// Kalvet/UI/DistanceField: what distance-field texts draw with. Glyphs come from the font
// asset's one-channel atlas (_MainTex: 128 on the outline, more inside, _Spread atlas pixels
// either way); the distance is measured in screen pixels through the atlas's rate of change on
// screen, so edges stay one pixel soft at any scale. Vertices whose first uv1 channel is 1 are
// pictures from _SpriteTex, so glyphs and sprites draw together; the second uv1 channel thickens
// a bold glyph by _BoldWeight atlas pixels. Clipping, stencil and the grey flag as Kalvet/UI.
@shader Kalvet/UI/DistanceField
@queue Transparent
@property _MainTex texture black
@property _SpriteTex texture white
@property _TextureSize vector 1024 1024 0 0
@property _Spread float 6
@property _BoldWeight float 2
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
out vec2 kind;
out float gray;
void main() {
    uv = in_UV0;
    color = in_Color;
    local = in_Position.xy;
    kind = in_UV1;
    gray = in_UV2.x;
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
in vec2 uv;
in vec4 color;
in vec2 local;
in vec2 kind;
in float gray;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform sampler2D _SpriteTex;
uniform vec4 _TextureSize;
uniform float _Spread;
uniform float _BoldWeight;
uniform vec4 _Color;
uniform vec4 _ClipRect;
void main() {
    // Derivatives first, outside any branch.
    vec2 texels = fwidth(uv * _TextureSize.xy);
    float perPixel = max(length(texels) * 0.70710678, 1e-4);
    float field = texture(_MainTex, uv).r;
    if (local.x < _ClipRect.x || local.y < _ClipRect.y || local.x > _ClipRect.z || local.y > _ClipRect.w)
        discard;
    float d = (field * 255.0 - 128.0) / 128.0 * _Spread + kind.y * _BoldWeight;
    float coverage = clamp(d / perPixel + 0.5, 0.0, 1.0);
    // A quad is all glyph or all picture, so the branch never splits one.
    vec4 c = kind.x > 0.5 ? textureGrad(_SpriteTex, uv, dFdx(uv), dFdy(uv)) * color
                          : vec4(color.rgb, color.a * coverage);
    c *= _Color;
    if (gray > 0.5) c.rgb = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
    fragColor = c;
}
