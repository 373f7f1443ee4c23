// Kalvet/Unlit ClipRect: a texture times a colour, blended by alpha and cut to "_ClipRect" (the
// world x and y minimum, then maximum), for meshes and sprites inside scrolled or masked UI.
@shader Kalvet/Unlit ClipRect
@queue Transparent
@property _MainTex texture white
@property _MainTex_ST vector 1 1 0 0
@property _Color color 1 1 1 1
@property _ClipRect vector -1e30 -1e30 1e30 1e30

@pass Unlit
@tag LightMode Unlit
@blend SrcAlpha OneMinusSrcAlpha
@zwrite off
@cull off
@vertex
out vec2 uv;
out vec4 color;
out vec2 worldXY;
uniform vec4 _MainTex_ST;
void main() {
    uv = in_UV0 * _MainTex_ST.xy + _MainTex_ST.zw;
    color = in_Color;
    vec3 world = ObjectToWorldPos(in_Position);
    worldXY = world.xy;
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
in vec2 uv;
in vec4 color;
in vec2 worldXY;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _ClipRect;
void main() {
    if (worldXY.x < _ClipRect.x || worldXY.y < _ClipRect.y || worldXY.x > _ClipRect.z || worldXY.y > _ClipRect.w)
        discard;
    fragColor = texture(_MainTex, uv) * _Color * color;
}
