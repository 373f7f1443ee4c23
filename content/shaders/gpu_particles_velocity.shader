// GPU particles: the velocity pass. A new particle leaves along its emitter direction at its
// start speed (plus the emitter's inherited velocity); every living one is pushed by gravity
// along -y, the force over life, the circular force, turbulence (a noise texture or a vector
// field), up to four attractors and the mesh target, slowed by drag and the speed limit, and
// bounced by planes or by the depth and normals of a camera.
@shader GPUParticles/Internal/Velocity
@keywords _ POINT EDGE CIRCLE BOX HEMISPHERE SPHERE CONE MESH TEXTUREEMITTER
@keywords _ LOCALSIM
@keywords _ TEXTURE VECTORFIELDS
@keywords _ PLANES DEPTH
@keywords _ ATTRACTORS
@keywords _ MESHTARGET
@keywords _ LIMITVELOCITY
@keywords _ CIRCULAR_FORCE
@keywords _ EMITFROMSHELL
@keywords _ EMITFROMBASE
@keywords _ TRAILS
@property _StartLifeTimeSpeed vector 5 5 5 5
@property _Turbulence texture grey
@property _TurbulenceDDD texture3d white
@property _MeshTarget texture black
@property _MeshEmitterPositions texture black
@property _MeshEmitterNormals texture clear
@property _CameraDepthNormalsTexture texture black
@property _Tightness float 1
@property _PositionDamping float 1
@property _DampingRandomness float 1
@property _CollisionDistance float 0.1
@property _MaxVelocity float 25

@pass Velocity
@ztest Always
@zwrite off
@cull off
@vertex
out vec2 uv;
void main() { uv = in_UV0; gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
@include particles.glsl
@include particles_emit.glsl
in vec2 uv;
uniform sampler2D _NewParticle, _Meta, _Velocity, _Position;
uniform vec4 _StartLifeTimeSpeed;
uniform float _CustomDeltaTime, _Gravity, _AirResistance, _MaxVelocity, _FollowSpeed, _FollowSegment;
uniform vec4 _ForceOverLifetime, _CircularForceOverLifetime, _CircularForceCenter, _EmitterVelocity;
uniform sampler2D _Turbulence;
uniform highp sampler3D _TurbulenceDDD;
uniform vec4 _Amplitude, _Frequency, _Offset;
uniform float _Tightness;
uniform mat4 _TurbulenceMatrix;
uniform vec4 _Attractor[4];
uniform float _Strength[4];
uniform sampler2D _MeshTarget;
uniform mat4 _TargetMatrix;
uniform float _MeshTargetStrength, _OnTarget;
uniform vec4 _PlanePosition[6], _PlaneNormal[6];
uniform float _CollisionDistance, _PositionDamping, _DampingRandomness;
uniform mat4 _MVP, _WorldToLocalMatrix, _CameraToWorldMatrix;
uniform vec4 _CameraPosition, _FarClippingPlane;
uniform sampler2D _CameraDepthNormalsTexture;
out vec4 fragColor;

vec3 Bounce(vec3 v, vec3 n, float damping) {
    return reflect(v, n) * (1.0 - damping);
}

void main() {
    ivec2 c = ivec2(gl_FragCoord.xy);
#ifdef TRAILS
    // A trail lives, and leaves, as its head (the row's first column) does.
    ivec2 head = ivec2(0, c.y);
    vec2 key = vec2(0.5 / float(textureSize(_Meta, 0).x), uv.y);
#else
    ivec2 head = c;
    vec2 key = uv;
#endif
    vec4 meta = texelFetch(_Meta, head, 0);
    vec4 vel = texelFetch(_Velocity, c, 0);
    if (texelFetch(_NewParticle, c, 0).r > 0.5) {
        vec3 pos, dir;
        ParticleEmit(key, meta.x, pos, dir);
        float speed = mix(_StartLifeTimeSpeed.z, _StartLifeTimeSpeed.w, ParticleHash(key, meta.x, 4.0));
        fragColor = vec4(dir * speed + _EmitterVelocity.xyz, ParticleHash(key, meta.x, 5.0));
        return;
    }
    if (!ParticleAlive(meta)) {
        fragColor = vel;
        return;
    }
    float dt = _CustomDeltaTime;
    vec3 p = texelFetch(_Position, c, 0).xyz;
    vec3 v = vel.xyz;
    v.y -= _Gravity * dt;
    v += _ForceOverLifetime.xyz * dt;
#ifdef CIRCULAR_FORCE
    v += cross(_CircularForceOverLifetime.xyz, p - _CircularForceCenter.xyz) * dt;
#endif
#ifdef TEXTURE
    vec2 n = texture(_Turbulence, p.xy * _Frequency.xy + _Offset.xy).rg * 2.0 - 1.0;
    v += vec3(n, 0.0) * _Amplitude.xyz * _Tightness * dt;
#endif
#ifdef VECTORFIELDS
    // The field fills the unit cube around the placement object's origin, repeated.
    vec3 fieldPos = (_TurbulenceMatrix * vec4(p, 1.0)).xyz + 0.5 + _Offset.xyz;
    vec3 field = texture(_TurbulenceDDD, fieldPos).xyz;
    v = mix(v, field * _Amplitude.xyz, clamp(_Tightness * dt, 0.0, 1.0));
#endif
#ifdef ATTRACTORS
    for (int i = 0; i < 4; ++i) {
        vec3 d = _Attractor[i].xyz - p;
        float dist = length(d);
        if (dist > 1e-4) v += d / dist * _Strength[i] / (1.0 + _Attractor[i].w * dist * dist) * dt;
    }
#endif
#ifdef MESHTARGET
    ivec2 ts = textureSize(_MeshTarget, 0);
    vec4 t = texelFetch(_MeshTarget, ivec2(vec2(c) / vec2(textureSize(_Meta, 0)) * vec2(ts)), 0);
    vec3 target = (_TargetMatrix * vec4(t.xyz, 1.0)).xyz;
    v = mix(v, (target - p) * _MeshTargetStrength, clamp(_MeshTargetStrength * dt, 0.0, 1.0));
#endif
    v *= max(0.0, 1.0 - _AirResistance * dt);
#ifdef LIMITVELOCITY
    float speed = length(v);
    if (speed > _MaxVelocity) v *= _MaxVelocity / speed;
#endif
#ifdef PLANES
    for (int i = 0; i < 6; ++i) {
        vec3 pn = _PlaneNormal[i].xyz;
        if (_PlaneNormal[i].w == 0.0) continue;
        vec3 next = p + v * dt;
        if (dot(next - _PlanePosition[i].xyz, pn) < 0.0 && dot(v, pn) < 0.0) v = Bounce(v, pn, _PlanePosition[i].w);
    }
#endif
#ifdef DEPTH
    // The camera's depth and normals of its last frame: a particle about to pass behind the
    // surface it sees bounces off it.
    vec3 next = p + v * dt;
    vec4 clip = _MVP * vec4((_WorldToLocalMatrix * vec4(next, 1.0)).xyz, 1.0);
    if (clip.w > 0.0) {
        vec2 suv = clip.xy / clip.w * 0.5 + 0.5;
        if (all(greaterThanEqual(suv, vec2(0.0))) && all(lessThanEqual(suv, vec2(1.0)))) {
            vec4 dn = texture(_CameraDepthNormalsTexture, suv);
            float surface = dot(dn.zw, vec2(1.0, 1.0 / 255.0)) * _FarClippingPlane.y;
            float depth = (_WorldToLocalMatrix * vec4(next, 1.0)).z;
            if (surface < _FarClippingPlane.y * 0.999 && depth > surface - _CollisionDistance &&
                depth < surface + _CollisionDistance * 4.0 + length(v) * dt) {
                vec2 nxy = dn.xy * 2.0 - 1.0;
                vec3 viewN = vec3(nxy, sqrt(max(0.0, 1.0 - dot(nxy, nxy))));
                vec3 worldN = normalize(mat3(_CameraToWorldMatrix) * viewN);
                if (dot(v, worldN) < 0.0) {
                    float damping = _PositionDamping * mix(1.0, ParticleHash(uv, meta.x, 6.0), _DampingRandomness);
                    v = reflect(v, worldN) * clamp(damping, 0.0, 1.0);
                }
            }
        }
    }
#endif
    fragColor = vec4(v, vel.w);
}
