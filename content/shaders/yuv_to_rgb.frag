#version 300 es
// Colour from the three planes of a 4:2:0 YUV picture (videos, raw YUV frames), limited range.
// _YuvMatrix is 0 for BT.601 (the default) and 1 for BT.709. The planes' first row is the top of
// the picture, so v runs downwards: the vertex stage passes uv with v = 1 - y.
precision mediump float;

uniform sampler2D _YTex;
uniform sampler2D _UTex;
uniform sampler2D _VTex;
uniform int _YuvMatrix;
uniform vec4 _Color;

in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;

void main() {
    float l = (texture(_YTex, v_uv).r * 255.0 - 16.0) / 219.0;
    float cb = (texture(_UTex, v_uv).r * 255.0 - 128.0) / 224.0;
    float cr = (texture(_VTex, v_uv).r * 255.0 - 128.0) / 224.0;
    vec3 rgb = _YuvMatrix == 1
        ? vec3(l + 1.5748 * cr, l - 0.1873 * cb - 0.4681 * cr, l + 1.8556 * cb)
        : vec3(l + 1.402 * cr, l - 0.344136 * cb - 0.714136 * cr, l + 1.772 * cb);
    fragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0) * v_color * _Color;
}
