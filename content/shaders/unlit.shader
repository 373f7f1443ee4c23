// Kalvet/Unlit: a texture times a colour, without lighting. Opaque by default; set _SrcBlend,
// _DstBlend (blend modes), _ZWrite and the queue to draw it transparent, and _Cull (0 off,
// 1 front, 2 back) to change which faces draw. _ALPHATEST_ON drops pixels below _Cutoff.
@shader Kalvet/Unlit
@skinning
@queue Geometry
@property _MainTex texture white
@property _MainTex_ST vector 1 1 0 0
@property _Color color 1 1 1 1
@property _Cutoff float 0.5
@property _SrcBlend float 1
@property _DstBlend float 0
@property _ZWrite float 1
@property _Cull float 2
@keywords _ _ALPHATEST_ON

@common
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;
uniform float _Cutoff;

@pass Unlit
@tag LightMode Unlit
@blend [_SrcBlend] [_DstBlend]
@zwrite [_ZWrite]
@cull [_Cull]
@vertex
out vec2 uv;
out vec4 color;
void main() {
    uv = in_UV0 * _MainTex_ST.xy + _MainTex_ST.zw;
    color = in_Color;
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
in vec2 uv;
in vec4 color;
out vec4 fragColor;
void main() {
    vec4 c = texture(_MainTex, uv) * _Color * color;
#ifdef _ALPHATEST_ON
    if (c.a < _Cutoff) discard;
#endif
    fragColor = c;
}

@pass ShadowCaster
@tag LightMode ShadowCaster
@colormask 0
@cull [_Cull]
@vertex
out vec2 uv;
uniform vec4 _ShadowBias;
void main() {
    uv = in_UV0 * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
in vec2 uv;
out vec4 fragColor;
void main() {
#ifdef _ALPHATEST_ON
    if ((texture(_MainTex, uv) * _Color).a < _Cutoff) discard;
#endif
    fragColor = vec4(0.0);
}
