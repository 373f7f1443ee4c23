// Kalvet/Copy: draws _MainTex over the whole target; what Graphics::Blit uses without a
// material. Blit materials follow the same pattern: in_Position is already in clip space.
@shader Kalvet/Copy
@property _MainTex texture white

@pass Copy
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
void main() {
    fragColor = texture(_MainTex, uv);
}
