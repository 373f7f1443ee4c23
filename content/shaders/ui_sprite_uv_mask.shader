// Kalvet/UI SpriteUVMask: Kalvet/UI whose alpha is masked by _MaskTex laid over the sprite
// alone, even when the sprite sits in an atlas: _uvRange (minimum u, maximum u, minimum v,
// maximum v, sent by ZWSetSpriteUV) maps the atlas UVs back to 0..1 over the sprite. _Strength
// 0 leaves the image as it is, 1 applies the mask's alpha fully.
@shader Kalvet/UI SpriteUVMask
@queue Transparent
@property _MainTex texture white
@property _Color color 1 1 1 1
@property _ClipRect vector -1e30 -1e30 1e30 1e30
@property _MaskTex texture white
@property _uvRange vector 0 1 0 1
@property _Strength float 0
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
uniform sampler2D _MainTex, _MaskTex;
uniform vec4 _Color, _ClipRect, _uvRange;
uniform float _Strength;
void main() {
    if (local.x < _ClipRect.x || local.y < _ClipRect.y || local.x > _ClipRect.z || local.y > _ClipRect.w)
        discard;
    vec2 span = max(vec2(_uvRange.y - _uvRange.x, _uvRange.w - _uvRange.z), vec2(1e-6));
    vec2 inSprite = (uv - _uvRange.xz) / span;
    float mask = texture(_MaskTex, inSprite).a;
    vec4 c = texture(_MainTex, uv) * color * _Color;
    fragColor = vec4(c.rgb, c.a * mix(1.0, mask, clamp(_Strength, 0.0, 1.0)));
}
