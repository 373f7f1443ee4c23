// The camera's post-processing: bloom (prefilter, down and up the chain), the uber pass (bloom
// and colour adjustment) and the fast approximate anti-aliasing.
@shader Hidden/Kalvet/PostProcess
@property _MainTex texture white
@property _BloomTex texture black
@property _BloomHigh texture black
@keywords _ _BLOOM
@keywords _ _COLOR_ADJUST

@common
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform vec4 _BloomParams; // intensity, threshold, scatter

@pass BloomPrefilter
@ztest Always
@zwrite off
@cull off
@vertex
out vec2 uv;
void main() { uv = in_UV0; gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
in vec2 uv;
out vec4 fragColor;
void main() {
    vec2 o = _MainTex_TexelSize.xy * 0.5;
    vec3 c = (texture(_MainTex, uv + vec2(-o.x, -o.y)).rgb + texture(_MainTex, uv + vec2(o.x, -o.y)).rgb +
              texture(_MainTex, uv + vec2(-o.x, o.y)).rgb + texture(_MainTex, uv + vec2(o.x, o.y)).rgb) * 0.25;
    float bright = max(c.r, max(c.g, c.b));
    float knee = max(_BloomParams.y * 0.5, 1e-4);
    float soft = clamp(bright - _BloomParams.y + knee, 0.0, 2.0 * knee);
    soft = soft * soft / (4.0 * knee + 1e-5);
    float w = max(soft, bright - _BloomParams.y) / max(bright, 1e-5);
    fragColor = vec4(c * w, 1.0);
}

@pass BloomDown
@ztest Always
@zwrite off
@cull off
@vertex
out vec2 uv;
void main() { uv = in_UV0; gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
in vec2 uv;
out vec4 fragColor;
void main() {
    vec2 o = _MainTex_TexelSize.xy;
    vec3 c = texture(_MainTex, uv).rgb * 0.25;
    c += (texture(_MainTex, uv + vec2(-o.x, -o.y)).rgb + texture(_MainTex, uv + vec2(o.x, -o.y)).rgb +
          texture(_MainTex, uv + vec2(-o.x, o.y)).rgb + texture(_MainTex, uv + vec2(o.x, o.y)).rgb) * 0.1875;
    fragColor = vec4(c, 1.0);
}

@pass BloomUp
@ztest Always
@zwrite off
@cull off
@vertex
out vec2 uv;
void main() { uv = in_UV0; gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
in vec2 uv;
out vec4 fragColor;
uniform sampler2D _BloomHigh;
void main() {
    vec3 low = texture(_MainTex, uv).rgb;
    vec3 high = texture(_BloomHigh, uv).rgb;
    fragColor = vec4(mix(high, low, clamp(_BloomParams.z, 0.0, 1.0)), 1.0);
}

@pass Uber
@ztest Always
@zwrite off
@cull off
@vertex
out vec2 uv;
void main() { uv = in_UV0; gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
in vec2 uv;
out vec4 fragColor;
uniform sampler2D _BloomTex;
uniform vec4 _BloomTint;
uniform vec4 _ColorAdjust; // exposure factor, contrast, hue shift (turns), saturation
uniform vec4 _ColorFilter;

vec3 HueShift(vec3 c, float turns) {
    // Rodrigues' rotation about the grey axis.
    float a = turns * 6.2831853;
    vec3 k = vec3(0.57735);
    float ca = cos(a);
    return c * ca + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - ca);
}

void main() {
    vec4 src = texture(_MainTex, uv);
    vec3 c = src.rgb;
#ifdef _BLOOM
    c += texture(_BloomTex, uv).rgb * _BloomTint.rgb * _BloomParams.x;
#endif
#ifdef _COLOR_ADJUST
    c *= _ColorAdjust.x;
    c = (c - 0.5) * _ColorAdjust.y + 0.5;
    c *= _ColorFilter.rgb;
    c = HueShift(c, _ColorAdjust.z);
    float grey = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(grey), c, _ColorAdjust.w);
    c = max(c, vec3(0.0));
#endif
    fragColor = vec4(c, src.a);
}

@pass FXAA
@ztest Always
@zwrite off
@cull off
@vertex
out vec2 uv;
void main() { uv = in_UV0; gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
in vec2 uv;
out vec4 fragColor;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec2 t = _MainTex_TexelSize.xy;
    vec3 rgbM = texture(_MainTex, uv).rgb;
    vec3 rgbNW = texture(_MainTex, uv + vec2(-t.x, t.y)).rgb;
    vec3 rgbNE = texture(_MainTex, uv + vec2(t.x, t.y)).rgb;
    vec3 rgbSW = texture(_MainTex, uv + vec2(-t.x, -t.y)).rgb;
    vec3 rgbSE = texture(_MainTex, uv + vec2(t.x, -t.y)).rgb;
    float lNW = Luma(rgbNW), lNE = Luma(rgbNE), lSW = Luma(rgbSW), lSE = Luma(rgbSE), lM = Luma(rgbM);
    float lMin = min(lM, min(min(lNW, lNE), min(lSW, lSE)));
    float lMax = max(lM, max(max(lNW, lNE), max(lSW, lSE)));
    if (lMax - lMin < max(0.0312, lMax * 0.125)) {
        fragColor = vec4(rgbM, 1.0);
        return;
    }
    vec2 dir = vec2(-((lNW + lNE) - (lSW + lSE)), (lNW + lSW) - (lNE + lSE));
    float reduce = max((lNW + lNE + lSW + lSE) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * t;
    vec3 a = 0.5 * (texture(_MainTex, uv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(_MainTex, uv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(_MainTex, uv - dir * 0.5).rgb + texture(_MainTex, uv + dir * 0.5).rgb);
    float lB = Luma(b);
    fragColor = vec4((lB < lMin || lB > lMax) ? a : b, 1.0);
}
