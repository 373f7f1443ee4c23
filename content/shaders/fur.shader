// Kalvet/Fur: fur drawn as shells by KalvetFurRenderFeature. Each shell is the mesh pushed out
// along its normals by _FUR_OFFSET (0 skin to 1 tip, a global the feature sets) times
// _FurLength. The base shell is the whole skin; outer shells keep only the strands, cells of
// _FurDensity per UV unit whose own random height reaches the shell, so strands thin towards
// their tips. Roots are darkened by _FurOcclusion. The shells mark the pixels they cover in
// stencil bit 128; the shadow pass, drawn once after the shells at the highest quality, darkens
// those pixels by the main light's shadow at the outer shell (by _FurShadowStrength), once each,
// and clears the bit again.
@shader Kalvet/Fur
@queue Geometry
@property _MainTex texture white
@property _MainTex_ST vector 1 1 0 0
@property _Color color 1 1 1 1
@property _FurLength float 0.2
@property _FurDensity float 24
@property _FurOcclusion float 0.45
@property _FurShadowStrength float 0.7

@common
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;
uniform float _FurLength;
uniform float _FurDensity;
uniform float _FurOcclusion;
uniform float _FurShadowStrength;
uniform float _FUR_OFFSET;

// The strand of a cell reaches this share of the fur's length.
float StrandHeight(vec2 uv) {
    vec2 cell = floor(uv * _FurDensity);
    return fract(sin(dot(cell, vec2(12.9898, 78.233))) * 43758.5453);
}

vec3 FurColor(vec2 uv, vec3 n) {
    vec3 albedo = (texture(_MainTex, uv) * _Color).rgb * mix(_FurOcclusion, 1.0, _FUR_OFFSET);
    vec3 l = normalize(_MainLightPosition.xyz);
    float up = n.y;
    vec3 ambient = mix(kalvet_AmbientEquator.rgb, kalvet_AmbientSky.rgb, clamp(up, 0.0, 1.0));
    ambient = mix(ambient, kalvet_AmbientGround.rgb, clamp(-up, 0.0, 1.0));
    return albedo * (ambient + _MainLightColor.rgb * max(dot(n, l), 0.0));
}

@pass FurRendererBase
@tag LightMode FurRendererBase
@stencil ref 128 comp Always pass Replace readmask 128 writemask 128
@vertex
out vec2 uv;
out vec3 worldNormal;
void main() {
    uv = in_UV0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldNormal = ObjectToWorldNormal(in_Normal);
    gl_Position = ObjectToClipPos(in_Position + normalize(in_Normal) * _FurLength * _FUR_OFFSET);
}
@fragment
in vec2 uv;
in vec3 worldNormal;
out vec4 fragColor;
void main() { fragColor = vec4(FurColor(uv, normalize(worldNormal)), 1.0); }

@pass FurRendererLayer
@tag LightMode FurRendererLayer
@stencil ref 128 comp Always pass Replace readmask 128 writemask 128
@vertex
out vec2 uv;
out vec3 worldNormal;
void main() {
    uv = in_UV0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldNormal = ObjectToWorldNormal(in_Normal);
    gl_Position = ObjectToClipPos(in_Position + normalize(in_Normal) * _FurLength * _FUR_OFFSET);
}
@fragment
in vec2 uv;
in vec3 worldNormal;
out vec4 fragColor;
void main() {
    if (StrandHeight(uv) < _FUR_OFFSET) discard;
    fragColor = vec4(FurColor(uv, normalize(worldNormal)), 1.0);
}

@pass FurReceiveShadow
@tag LightMode FurReceiveShadow
@keywords _ _MAIN_LIGHT_SHADOWS
@blend DstColor Zero
@zwrite off
@ztest Always
@stencil ref 128 comp Equal pass Zero readmask 128 writemask 128
@vertex
out vec2 uv;
out vec3 worldPos;
void main() {
    uv = in_UV0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = ObjectToWorldPos(in_Position + normalize(in_Normal) * _FurLength * _FUR_OFFSET);
    gl_Position = kalvet_MatrixVP * vec4(worldPos, 1.0);
}
@fragment
in vec2 uv;
in vec3 worldPos;
out vec4 fragColor;
#ifdef _MAIN_LIGHT_SHADOWS
uniform sampler2DShadow _MainLightShadowmapTexture;
uniform mat4 _MainLightWorldToShadow;
uniform vec4 _MainLightShadowParams; // strength, 1 / size, bias, soft
#endif
void main() {
    float lit = 1.0;
#ifdef _MAIN_LIGHT_SHADOWS
    vec4 c = _MainLightWorldToShadow * vec4(worldPos, 1.0);
    vec3 s = c.xyz / c.w;
    if (s.x > 0.0 && s.x < 1.0 && s.y > 0.0 && s.y < 1.0 && s.z < 1.0) {
        s.z -= _MainLightShadowParams.z * 2.0;
        lit = mix(1.0, texture(_MainLightShadowmapTexture, s), _MainLightShadowParams.x);
    }
#endif
    fragColor = vec4(vec3(mix(1.0, lit, _FurShadowStrength)), 1.0);
}
