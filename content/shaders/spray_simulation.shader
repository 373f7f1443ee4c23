// Kalvet/SpraySimulation: the simulation of KalvetParticle. One texel a particle of textures
// 2048 wide; a particle's number is its column plus 2048 times its row.
//   position  xyz position in the object's space   w life left, seconds (0 or less: waiting)
//   velocity  xyz velocity                          w 0
//   rotation  a unit quaternion
// Passes 0-2 start the three states (every particle waiting), 3-5 advance them, each reading
// only the last state. A waiting particle whose number is below the launched count
// (_LifeParams.y) starts again inside the emitter box (_EmitterSize around the object) with
// _Direction and a life of _LifeParams.x; a living one is pulled by _Acceleration and a drifting
// noise field (_NoiseParams: frequency, amplitude; _NoiseOffset), slowed by _Acceleration.w, and
// comes to rest on the stop plane y = _LifeParams.z. It spins at _SpinParams.x plus
// _SpinParams.y times its speed (half-angle radians a second), varied by _SpinParams.z.
@shader Kalvet/SpraySimulation

@common
uniform sampler2D _PositionBuffer, _VelocityBuffer, _RotationBuffer;
uniform vec4 _EmitterSize, _Direction, _NoiseOffset, _Acceleration, _NoiseParams, _SpinParams, _Config,
    _LifeParams;

float Hash(vec2 uv, float k) {
    vec3 p = fract(vec3(uv * vec2(443.897, 441.423), k * 0.7137 + 0.1031));
    p += dot(p, p.yzx + 19.19);
    return fract((p.x + p.y) * p.z);
}
#ifdef FRAGMENT
float Number() { return floor(gl_FragCoord.x) + floor(gl_FragCoord.y) * _Config.x; }
bool Relaunch(vec4 p) { return p.w <= 0.0 && Number() < _LifeParams.y; }
#endif
vec3 Noise(vec3 p) {
    p = p * _NoiseParams.x + _NoiseOffset.xyz;
    return vec3(sin(p.y * 1.7 + p.z * 0.9), sin(p.z * 1.3 + p.x * 1.1), sin(p.x * 1.9 + p.y * 0.7)) * _NoiseParams.y;
}
vec3 EmitPosition(vec2 uv) {
    float t = _Config.w;
    return (vec3(Hash(uv, t + 1.0), Hash(uv, t + 2.0), Hash(uv, t + 3.0)) - 0.5) * _EmitterSize.xyz;
}
vec4 RandomRotation(vec2 uv) {
    vec3 axis = normalize(vec3(Hash(uv, 11.0), Hash(uv, 12.0), Hash(uv, 13.0)) - 0.5 + 1e-4);
    float a = Hash(uv, 14.0) * 3.14159265;
    return vec4(axis * sin(a), cos(a));
}

@pass StartPosition
@ztest Always
@zwrite off
@cull off
@vertex
out vec2 uv;
void main() { uv = in_UV0; gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = vec4(EmitPosition(uv), 0.0); }

@pass StartVelocity
@ztest Always
@zwrite off
@cull off
@vertex
out vec2 uv;
void main() { uv = in_UV0; gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = vec4(0.0); }

@pass StartRotation
@ztest Always
@zwrite off
@cull off
@vertex
out vec2 uv;
void main() { uv = in_UV0; gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = RandomRotation(uv); }

@pass AdvancePosition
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
    ivec2 c = ivec2(gl_FragCoord.xy);
    vec4 p = texelFetch(_PositionBuffer, c, 0);
    if (Relaunch(p)) {
        fragColor = vec4(EmitPosition(uv), _LifeParams.x * (0.75 + 0.25 * Hash(uv, _Config.w + 4.0)));
        return;
    }
    if (p.w <= 0.0) {
        fragColor = p;
        return;
    }
    vec3 v = texelFetch(_VelocityBuffer, c, 0).xyz;
    vec3 q = p.xyz + v * _Config.z;
    q.y = max(q.y, _LifeParams.z);
    fragColor = vec4(q, p.w - _Config.z);
}

@pass AdvanceVelocity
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
    ivec2 c = ivec2(gl_FragCoord.xy);
    vec4 p = texelFetch(_PositionBuffer, c, 0);
    if (Relaunch(p)) {
        fragColor = vec4(_Direction.xyz * (0.8 + 0.4 * Hash(uv, _Config.w + 5.0)), 0.0);
        return;
    }
    vec3 v = texelFetch(_VelocityBuffer, c, 0).xyz;
    if (p.w <= 0.0 || p.y <= _LifeParams.z) {
        fragColor = vec4(0.0);
        return;
    }
    v = v * _Acceleration.w + (_Acceleration.xyz + Noise(p.xyz)) * _Config.z;
    fragColor = vec4(v, 0.0);
}

@pass AdvanceRotation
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
    ivec2 c = ivec2(gl_FragCoord.xy);
    vec4 r = texelFetch(_RotationBuffer, c, 0);
    vec3 v = texelFetch(_VelocityBuffer, c, 0).xyz;
    float speed = (_SpinParams.x + _SpinParams.y * length(v)) * (1.0 - _SpinParams.z * Hash(uv, 21.0));
    float a = speed * _Config.z;
    vec3 axis = normalize(vec3(Hash(uv, 22.0), Hash(uv, 23.0), Hash(uv, 24.0)) - 0.5 + 1e-4);
    vec4 d = vec4(axis * sin(a), cos(a));
    vec4 q = vec4(d.w * r.xyz + r.w * d.xyz + cross(d.xyz, r.xyz), d.w * r.w - dot(d.xyz, r.xyz));
    fragColor = normalize(q);
}
