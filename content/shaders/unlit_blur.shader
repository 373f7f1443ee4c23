// Kalvet/Unlit/UnlitBlur: one blur step for blits (ShotCameraBlur draws it back and forth between
// two textures). Each pixel averages nine bilinear taps spread 1.5 texels apart, so each step
// widens the blur by about three texels. _Color mixes the result towards its colour by its alpha
// (a clear colour changes nothing).
@shader Kalvet/Unlit/UnlitBlur
@property _MainTex texture white
@property _Color color 0 0 0 0

@pass Blur
@ztest Always
@zwrite off
@cull off
@vertex
out vec2 uv;
void main() {
    uv = in_UV0;
    gl_Position = vec4(in_Position.xy, 0.0, 1.0);
}
@fragment
in vec2 uv;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform vec4 _Color;
void main() {
    vec2 d = _MainTex_TexelSize.xy * 1.5;
    vec4 c = texture(_MainTex, uv) * 4.0;
    c += (texture(_MainTex, uv + vec2(d.x, 0.0)) + texture(_MainTex, uv - vec2(d.x, 0.0)) +
          texture(_MainTex, uv + vec2(0.0, d.y)) + texture(_MainTex, uv - vec2(0.0, d.y))) * 2.0;
    c += texture(_MainTex, uv + d) + texture(_MainTex, uv - d) + texture(_MainTex, uv + vec2(d.x, -d.y)) +
         texture(_MainTex, uv + vec2(-d.x, d.y));
    c /= 16.0;
    fragColor = vec4(mix(c.rgb, _Color.rgb, clamp(_Color.a, 0.0, 1.0)), c.a);
}
