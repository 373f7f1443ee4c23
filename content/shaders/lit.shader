// Kalvet/Lit: lit by the main light (diffuse and a soft highlight), with its shadow, and by the
// ambient colours (sky above, equator at the horizon, ground below). _EMISSION adds
// _EmissionColor; _ALPHATEST_ON drops pixels below _Cutoff.
@shader Kalvet/Lit
@skinning
@queue Geometry
@property _MainTex texture white
@property _MainTex_ST vector 1 1 0 0
@property _Color color 1 1 1 1
@property _Glossiness float 0.5
@property _SpecColor color 0.2 0.2 0.2 1
@property _EmissionColor color 0 0 0 1
@property _Cutoff float 0.5
@property _SrcBlend float 1
@property _DstBlend float 0
@property _ZWrite float 1
@property _Cull float 2
@property kalvet_Lightmap texture white
@property kalvet_LightmapST vector 1 1 0 0
@property kalvet_LightmapOn float 0
@keywords _ _ALPHATEST_ON
@keywords _ _EMISSION

@common
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;
uniform float _Cutoff;
uniform sampler2D kalvet_Lightmap;
uniform vec4 kalvet_LightmapST;
uniform float kalvet_LightmapOn;

@pass Forward
@tag LightMode Forward
@keywords _ _MAIN_LIGHT_SHADOWS
@keywords _ _SHADOWS_SOFT
@blend [_SrcBlend] [_DstBlend]
@zwrite [_ZWrite]
@cull [_Cull]
@vertex
out vec2 uv;
out vec3 worldPos;
out vec3 worldNormal;
out vec4 color;
out vec2 lightmapUV;
void main() {
    uv = in_UV0 * _MainTex_ST.xy + _MainTex_ST.zw;
    lightmapUV = in_UV1 * kalvet_LightmapST.xy + kalvet_LightmapST.zw;
    worldPos = ObjectToWorldPos(in_Position);
    worldNormal = ObjectToWorldNormal(in_Normal);
    color = in_Color;
    gl_Position = kalvet_MatrixVP * vec4(worldPos, 1.0);
}
@fragment
in vec2 uv;
in vec3 worldPos;
in vec3 worldNormal;
in vec4 color;
in vec2 lightmapUV;
out vec4 fragColor;
uniform float _Glossiness;
uniform vec4 _SpecColor;
uniform vec4 _EmissionColor;
#ifdef _MAIN_LIGHT_SHADOWS
uniform sampler2DShadow _MainLightShadowmapTexture;
uniform mat4 _MainLightWorldToShadow;
uniform vec4 _MainLightShadowParams; // strength, 1 / size, bias, soft

float MainLightShadow(vec3 p, float ndotl) {
    vec4 c = _MainLightWorldToShadow * vec4(p, 1.0);
    vec3 s = c.xyz / c.w;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    s.z -= _MainLightShadowParams.z * (1.0 + 4.0 * (1.0 - ndotl));
    float lit;
#ifdef _SHADOWS_SOFT
    lit = 0.0;
    float d = _MainLightShadowParams.y;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) lit += texture(_MainLightShadowmapTexture, s + vec3(float(x) * d, float(y) * d, 0.0));
    lit /= 9.0;
#else
    lit = texture(_MainLightShadowmapTexture, s);
#endif
    return mix(1.0, lit, _MainLightShadowParams.x);
}
#endif

vec3 Ambient(vec3 n) {
    float up = n.y;
    vec3 a = mix(kalvet_AmbientEquator.rgb, kalvet_AmbientSky.rgb, clamp(up, 0.0, 1.0));
    return mix(a, kalvet_AmbientGround.rgb, clamp(-up, 0.0, 1.0));
}

void main() {
    vec4 albedo = texture(_MainTex, uv) * _Color * color;
#ifdef _ALPHATEST_ON
    if (albedo.a < _Cutoff) discard;
#endif
    if (kalvet_LightmapOn > 0.5) {
        vec3 baked = albedo.rgb * texture(kalvet_Lightmap, lightmapUV).rgb;
#ifdef _EMISSION
        baked += _EmissionColor.rgb;
#endif
        fragColor = vec4(baked, albedo.a);
        return;
    }
    vec3 n = normalize(worldNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 l = normalize(_MainLightPosition.xyz);
    float ndotl = max(dot(n, l), 0.0);
    float shadow = 1.0;
#ifdef _MAIN_LIGHT_SHADOWS
    shadow = MainLightShadow(worldPos, ndotl);
#endif
    vec3 v = normalize(_WorldSpaceCameraPos - worldPos);
    vec3 h = normalize(l + v);
    float specular = pow(max(dot(n, h), 0.0), exp2(1.0 + _Glossiness * 10.0)) * step(0.0, ndotl);
    vec3 direct = _MainLightColor.rgb * shadow * (albedo.rgb * ndotl + _SpecColor.rgb * specular * ndotl);
    vec3 c = albedo.rgb * Ambient(n) + direct;
#ifdef _EMISSION
    c += _EmissionColor.rgb;
#endif
    fragColor = vec4(c, albedo.a);
}

@pass ShadowCaster
@tag LightMode ShadowCaster
@colormask 0
@cull [_Cull]
@vertex
out vec2 uv;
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
