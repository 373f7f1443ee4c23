// What each texel of a GPU particle system's state holds, shared by its simulation passes and
// its draw shaders. One particle a texel; slot s lives in texel (s mod width, s / width).
//
//   meta      x birth time (the system's clock)   y lifetime (s)   z start size   w start rotation (rad)
//   velocity  xyz velocity (units a second)        w the particle's own random pick, 0..1
//   position  xyz position                         w 1 once a particle was born in the slot
//
// A slot that never held a particle is all zeros (render textures start cleared): lifetime 0,
// so it is dead. A particle lives while 0 <= clock - birth < lifetime.
uniform float _CustomTime;

float ParticleAge(vec4 meta) { return _CustomTime - meta.x; }
bool ParticleAlive(vec4 meta) {
    float age = _CustomTime - meta.x;
    return meta.y > 0.0 && age >= 0.0 && age < meta.y;
}
/// Age over lifetime, 0..1.
float ParticleLife(vec4 meta) { return clamp((_CustomTime - meta.x) / max(meta.y, 1e-6), 0.0, 1.0); }

/// A hash of a texel and a number to [0, 1): the same in every pass for one particle.
float ParticleHash(vec2 uv, float seed, float k) {
    vec3 p = fract(vec3(uv * vec2(443.897, 441.423), seed * 0.1031 + k * 0.7137));
    p += dot(p, p.yzx + 19.19);
    return fract((p.x + p.y) * p.z);
}
