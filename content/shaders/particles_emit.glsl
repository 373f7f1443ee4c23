// Where a new particle starts and which way it leaves, by the emitter shape's keyword: the same
// in the velocity and the position pass, drawn from the particle's own hash. Local to the emitter
// (z forward), then placed by "_EmitterMatrix" (rotation and scale) and "_EmitterPosition".
// "_EmitterParam": x radius (or size), y cone angle (degrees), z length, w radius at the cone's top.
uniform vec4 _EmitterParam;
uniform vec4 _EmitterPosition;
uniform mat4 _EmitterMatrix;
uniform sampler2D _MeshEmitterPositions;
// Baked surface normals (alpha 1); a skinned capture has none, and leaves from its centre.
uniform sampler2D _MeshEmitterNormals;

// False when the emitter had no point for this particle (a texel of the skinned capture that no
// triangle covers): the position pass then leaves the slot unborn.
bool emitValid = true;

vec3 EmitUnitVector(float a, float b) {
    float z = a * 2.0 - 1.0, t = b * 6.2831853;
    float r = sqrt(max(0.0, 1.0 - z * z));
    return vec3(r * cos(t), r * sin(t), z);
}

void ParticleEmit(vec2 uv, float born, out vec3 pos, out vec3 dir) {
    float h1 = ParticleHash(uv, born, 11.0), h2 = ParticleHash(uv, born, 12.0), h3 = ParticleHash(uv, born, 13.0);
    pos = vec3(0.0);
    dir = vec3(0.0, 0.0, 1.0);
#if defined(SPHERE) || defined(HEMISPHERE)
    dir = EmitUnitVector(h1, h2);
#ifdef HEMISPHERE
    dir.z = abs(dir.z);
#endif
#ifdef EMITFROMSHELL
    pos = dir * _EmitterParam.x;
#else
    pos = dir * _EmitterParam.x * pow(h3, 0.3333333);
#endif
#elif defined(CONE)
    float t = h1 * 6.2831853, r = sqrt(h2);
#ifdef EMITFROMSHELL
    r = 1.0;
#endif
    vec2 disk = vec2(cos(t), sin(t)) * r;
    float spread = tan(radians(_EmitterParam.y));
    dir = normalize(vec3(disk * spread, 1.0));
#ifdef EMITFROMBASE
    pos = vec3(disk * _EmitterParam.x, 0.0);
#else
    float along = h3 * _EmitterParam.z;
    pos = vec3(disk * (_EmitterParam.x + spread * along), along);
#endif
#elif defined(BOX)
    pos = (vec3(h1, h2, h3) - 0.5) * vec3(_EmitterParam.x, _EmitterParam.y, _EmitterParam.z);
#elif defined(CIRCLE)
    float t = h1 * 6.2831853;
    dir = vec3(cos(t), sin(t), 0.0);
    pos = dir * _EmitterParam.x;
#elif defined(EDGE)
    pos = vec3((h1 - 0.5) * _EmitterParam.x, 0.0, 0.0);
#elif defined(MESH)
    // A baked or captured surface point; alpha 0 marks a texel without one (the skinned capture).
    ivec2 size = textureSize(_MeshEmitterPositions, 0);
    ivec2 c = ivec2(vec2(h1, h2) * vec2(size));
    vec4 p = texelFetch(_MeshEmitterPositions, min(c, size - 1), 0);
    pos = p.xyz;
    emitValid = p.a > 0.5;
    vec4 n = texelFetch(_MeshEmitterNormals, min(c, size - 1), 0);
    if (n.a > 0.5 && length(n.xyz) > 1e-6)
        dir = normalize(n.xyz);
    else
        dir = length(p.xyz) > 1e-6 ? normalize(p.xyz) : vec3(0.0, 1.0, 0.0);
#elif defined(POINT)
    dir = EmitUnitVector(h1, h2);
#else
    dir = EmitUnitVector(h1, h2);
#endif
    pos = _EmitterPosition.xyz + (_EmitterMatrix * vec4(pos, 0.0)).xyz;
    dir = normalize((_EmitterMatrix * vec4(dir, 0.0)).xyz);
}
