// GPU particles, lit by the main light: diffuse and a highlight shaped by "_Metallic" and
// "_Smoothness" (or the map "_MetallicSmoothness": metallic in r, smoothness in a), the normal
// map "_BumpMap", the emission map "_Emission", ambient light and the main light's shadow. Its
// shadow-caster pass places each particle as the forward pass does, so particles cast shadows.
@shader GPUParticles/ParticleStandard
@queue Transparent
@keywords _ POINT TRIANGLE BILLBOARD H_BILLBORD V_BILLBOARD TS_BILLBOARD S_BILLBOARD MESH ANIMATED_MESH
@keywords _ TRAILS
@keywords _ MAINTEX
@keywords _ TEXTURESHEET TEXTURESHEET_BLENDED TEXTURESHEET_MOTIONVECTORS
@keywords _ RANDOMINDEX
@keywords _ ROTATION
@keywords _ LINEAR_SIZE SMOOTH_SIZE CURVE_SIZE RANDOM2CURVES_SIZE
@keywords _ LINEAR_ROTATION SMOOTH_ROTATION CURVE_ROTATION RANDOM2CURVES_ROTATION
@property _MainTex texture white
@property _MotionVectors texture grey
@property _ColorOverLifetime texture white
@property _ColorIntensity float 1
@property _Src float 1
@property _Dst float 0
@property _ZWrite float 1
@property _AspectRatio float 1
@property _Rows int 6
@property _Columns int 6
@property _MotionVectorStrength float 0.05
@property _VelocityScale float 0.1
@property _MinMaxStretch vector 0.1 1 0 0
@property _PositionOffset vector 0 0 0 0
@property _SizeMultiplier float 1
@property _SizeOverLifetimeSkew float 1
@property _RotationMultiplier float 1
@property _RotationOverLifetimeSkew float 1
@property _Metallic float 1
@property _Smoothness float 0
@property _MetallicSmoothness texture white
@property _BumpMap texture bump
@property _Emission texture black

@pass Forward
@tag LightMode Forward
@keywords _ METALLIC_SMOOTHNESS
@keywords _ NORMAL_MAP
@keywords _ EMISSION_MAP
@keywords _ _MAIN_LIGHT_SHADOWS
@keywords _ _SHADOWS_SOFT
@blend [_Src] [_Dst]
@zwrite [_ZWrite]
@cull off
@vertex
@include particles.glsl
@include particles_draw.glsl
out vec2 corner;
out vec2 life;
out vec3 worldPos;
out vec3 worldNormal;
out vec3 worldTangent;
void main() {
    Particle p = ParticleVertex();
    corner = p.corner;
    life = vec2(p.life, p.pick);
    worldPos = p.world;
    worldNormal = p.normal;
    worldTangent = p.tangent;
    gl_Position = ParticleClip(p);
}
@fragment
@include particles_colour.glsl
in vec2 corner;
in vec2 life;
in vec3 worldPos;
in vec3 worldNormal;
in vec3 worldTangent;
uniform float _Metallic, _Smoothness;
uniform sampler2D _MetallicSmoothness, _BumpMap, _Emission;
out vec4 fragColor;
#ifdef _MAIN_LIGHT_SHADOWS
uniform sampler2DShadow _MainLightShadowmapTexture;
uniform mat4 _MainLightWorldToShadow;
uniform vec4 _MainLightShadowParams; // strength, 1 / size, bias, soft

float MainLightShadow(vec3 p, float ndotl) {
    vec4 c = _MainLightWorldToShadow * vec4(p, 1.0);
    vec3 s = c.xyz / c.w;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    s.z -= _MainLightShadowParams.z * (1.0 + 4.0 * (1.0 - ndotl));
    float lit = 0.0;
#ifdef _SHADOWS_SOFT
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
    vec3 a = mix(kalvet_AmbientEquator.rgb, kalvet_AmbientSky.rgb, clamp(n.y, 0.0, 1.0));
    return mix(a, kalvet_AmbientGround.rgb, clamp(-n.y, 0.0, 1.0));
}

void main() {
    vec4 albedo = ParticleColour(corner, life.x, life.y);
    vec3 n = normalize(worldNormal);
    if (!gl_FrontFacing) n = -n;
#ifdef NORMAL_MAP
    vec3 t = normalize(worldTangent - n * dot(worldTangent, n));
    vec3 b = cross(n, t);
    vec3 tn = texture(_BumpMap, corner).xyz * 2.0 - 1.0;
    n = normalize(t * tn.x + b * tn.y + n * tn.z);
#endif
    float metallic = _Metallic, smoothness = _Smoothness;
#ifdef METALLIC_SMOOTHNESS
    vec4 ms = texture(_MetallicSmoothness, corner);
    metallic *= ms.r;
    smoothness *= ms.a;
#endif
    vec3 l = normalize(_MainLightPosition.xyz);
    float ndotl = max(dot(n, l), 0.0);
    float shadow = 1.0;
#ifdef _MAIN_LIGHT_SHADOWS
    shadow = MainLightShadow(worldPos, ndotl);
#endif
    vec3 v = normalize(_WorldSpaceCameraPos - worldPos);
    vec3 h = normalize(l + v);
    vec3 specColour = mix(vec3(0.04), albedo.rgb, metallic);
    float specular = pow(max(dot(n, h), 0.0), exp2(1.0 + smoothness * 10.0)) * smoothness;
    vec3 diffuse = albedo.rgb * (1.0 - metallic * 0.5);
    vec3 c = diffuse * Ambient(n) + _MainLightColor.rgb * shadow * ndotl * (diffuse + specColour * specular);
#ifdef EMISSION_MAP
    c += texture(_Emission, corner).rgb;
#endif
    fragColor = vec4(c, albedo.a);
}

@pass ShadowCaster
@tag LightMode ShadowCaster
@colormask 0
@cull off
@vertex
@include particles.glsl
@include particles_draw.glsl
out vec2 corner;
out vec2 life;
void main() {
    Particle p = ParticleVertex();
    corner = p.corner;
    life = vec2(p.life, p.pick);
    gl_Position = ParticleClip(p);
}
@fragment
@include particles_colour.glsl
in vec2 corner;
in vec2 life;
out vec4 fragColor;
void main() {
    if (ParticleColour(corner, life.x, life.y).a < 0.5) discard;
    fragColor = vec4(0.0);
}
