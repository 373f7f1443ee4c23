// Kalvet/SprayParticle: draws KalvetParticle's combined mesh. Each copy finds its particle's
// texel at (second UV x, _BufferOffset.y), is turned by the particle's rotation, scaled by
// _Scale and placed at its position; a waiting particle draws nothing. Lit by the main light and
// the ambient colours; particles shrink away over the last _ShrinkTime seconds of their life.
@shader Kalvet/SprayParticle
@queue Geometry
@property _Color color 1 1 1 1
@property _Scale float 0.1
@property _ShrinkTime float 0.5

@pass Forward
@tag LightMode Forward
@cull off
@vertex
uniform sampler2D _PositionBuffer, _RotationBuffer;
uniform vec4 _BufferOffset;
uniform float _Scale;
uniform float _ShrinkTime;
out vec3 worldNormal;
vec3 Turn(vec4 q, vec3 v) { return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v); }
void main() {
    vec2 texel = vec2(in_UV1.x, _BufferOffset.y);
    vec4 p = textureLod(_PositionBuffer, texel, 0.0);
    vec4 q = textureLod(_RotationBuffer, texel, 0.0);
    if (p.w <= 0.0) {
        worldNormal = vec3(0.0, 1.0, 0.0);
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    float size = _Scale * clamp(p.w / max(_ShrinkTime, 1e-3), 0.0, 1.0);
    vec3 local = p.xyz + Turn(q, in_Position * size);
    worldNormal = ObjectToWorldNormal(Turn(q, in_Normal));
    gl_Position = ObjectToClipPos(local);
}
@fragment
uniform vec4 _Color;
in vec3 worldNormal;
out vec4 fragColor;
void main() {
    vec3 n = normalize(worldNormal);
    if (!gl_FrontFacing) n = -n;
    float ndotl = max(dot(n, normalize(_MainLightPosition.xyz)), 0.0);
    vec3 ambient = mix(kalvet_AmbientEquator.rgb, kalvet_AmbientSky.rgb, clamp(n.y, 0.0, 1.0));
    fragColor = vec4(_Color.rgb * (ambient + _MainLightColor.rgb * ndotl), _Color.a);
}
