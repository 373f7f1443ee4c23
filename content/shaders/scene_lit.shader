// Kalvet/SceneLit: a sample of the scene shaders that the scene's global values drive.
// - Bending (keyword ENABLE_BENDING, "_BendingAmount"): the world curves away from the camera;
//   a point sinks by the amount times the square of its distance from the camera along x-z.
// - Day and night (keyword FIGHTSCENE_MAPPINGSHADOW_ENABLE): "_MappingTextureDay" and
//   "_MappingTextureNight", laid over the world's x-z plane at "_MappingSize".xy units a tile,
//   mixed by "_Transition" (0 day, 1 night), darken the colour by "_MappingSize".z.
// - Planar shadow: a second pass flattens the object onto the ground at height
//   "_PlanarShadowDir".w along the light direction "_PlanarShadowDir".xyz, in
//   "_PlanarShadowColor", fading with distance from the object by "_planarShadowFalloff"; each
//   pixel is shaded once (stencil bit 64). Draw it after the ground it falls on (queue Geometry+50).
// Lit by the main light and the ambient colours; "_DarkAreasColor" tints the side turned away
// from the light, by its alpha.
@shader Kalvet/SceneLit
@queue Geometry+50
@property _MainTex texture white
@property _MainTex_ST vector 1 1 0 0
@property _Color color 1 1 1 1
@keywords _ ENABLE_BENDING
@keywords _ FIGHTSCENE_MAPPINGSHADOW_ENABLE

@common
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;
uniform float _BendingAmount;
uniform vec4 _PlanarShadowDir;
uniform vec4 _PlanarShadowColor;
uniform float _planarShadowFalloff;
uniform vec4 _DarkAreasColor;

vec3 Bend(vec3 world) {
#ifdef ENABLE_BENDING
    vec2 d = world.xz - _WorldSpaceCameraPos.xz;
    world.y -= _BendingAmount * dot(d, d);
#endif
    return world;
}

@pass Forward
@tag LightMode Forward
@vertex
out vec2 uv;
out vec3 worldPos;
out vec3 worldNormal;
void main() {
    uv = in_UV0 * _MainTex_ST.xy + _MainTex_ST.zw;
    worldPos = ObjectToWorldPos(in_Position);
    worldNormal = ObjectToWorldNormal(in_Normal);
    gl_Position = kalvet_MatrixVP * vec4(Bend(worldPos), 1.0);
}
@fragment
in vec2 uv;
in vec3 worldPos;
in vec3 worldNormal;
out vec4 fragColor;
#ifdef FIGHTSCENE_MAPPINGSHADOW_ENABLE
uniform sampler2D _MappingTextureDay, _MappingTextureNight;
uniform float _Transition;
uniform vec4 _MappingSize;
#endif
void main() {
    vec4 albedo = texture(_MainTex, uv) * _Color;
    vec3 n = normalize(worldNormal);
    float ndotl = max(dot(n, normalize(_MainLightPosition.xyz)), 0.0);
    vec3 ambient = mix(kalvet_AmbientEquator.rgb, kalvet_AmbientSky.rgb, clamp(n.y, 0.0, 1.0));
    ambient = mix(ambient, kalvet_AmbientGround.rgb, clamp(-n.y, 0.0, 1.0));
    vec3 c = albedo.rgb * (ambient + _MainLightColor.rgb * ndotl);
    c = mix(c, c * _DarkAreasColor.rgb, _DarkAreasColor.a * (1.0 - ndotl));
#ifdef FIGHTSCENE_MAPPINGSHADOW_ENABLE
    vec2 at = worldPos.xz / max(abs(_MappingSize.xy), vec2(1e-4));
    vec3 mapping = mix(texture(_MappingTextureDay, at).rgb, texture(_MappingTextureNight, at).rgb,
                       clamp(_Transition, 0.0, 1.0));
    c *= mix(vec3(1.0), mapping, clamp(_MappingSize.z, 0.0, 1.0));
#endif
    fragColor = vec4(c, albedo.a);
}

@pass PlanarShadow
@tag LightMode Forward
@blend SrcAlpha OneMinusSrcAlpha
@zwrite off
@offset -1 -1
@stencil ref 64 comp NotEqual pass Replace readmask 64 writemask 64
@vertex
out float fade;
void main() {
    vec3 world = ObjectToWorldPos(in_Position);
    vec3 l = normalize(_PlanarShadowDir.xyz);
    float ground = _PlanarShadowDir.w;
    vec3 p = world;
    float above = max(world.y - ground, 0.0);
    p.xz -= l.xz * above / max(l.y, 0.05);
    p.y = ground;
    vec3 center = vec3(kalvet_ObjectToWorld[3].x, ground, kalvet_ObjectToWorld[3].z);
    fade = clamp(1.0 - distance(p, center) * _planarShadowFalloff, 0.0, 1.0);
    gl_Position = kalvet_MatrixVP * vec4(Bend(p), 1.0);
}
@fragment
in float fade;
out vec4 fragColor;
void main() { fragColor = vec4(_PlanarShadowColor.rgb, _PlanarShadowColor.a * fade); }
