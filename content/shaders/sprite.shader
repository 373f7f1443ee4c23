// Kalvet/Sprite: a sprite's texture times its colour and the material's, blended by alpha.
@shader Kalvet/Sprite
@queue Transparent
@property _MainTex texture white
@property _MainTex_ST vector 1 1 0 0
@property _Color color 1 1 1 1

@pass Unlit
@tag LightMode Unlit
@blend SrcAlpha OneMinusSrcAlpha One OneMinusSrcAlpha
@zwrite off
@cull off
@vertex
out vec2 uv;
out vec4 color;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_UV0 * _MainTex_ST.xy + _MainTex_ST.zw;
    color = in_Color;
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
in vec2 uv;
in vec4 color;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _Color;
void main() {
    fragColor = texture(_MainTex, uv) * color * _Color;
}
