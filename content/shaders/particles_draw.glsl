// Where a GPU particle's vertex goes, shared by the three draw shaders and their shadow pass
// (include after particles.glsl, in the vertex stage). The vertex reads its particle at its slot
// coordinate (in_UV0) and is placed by its corner (in_UV1) and the draw type's keyword:
//   POINT          one point, gl_PointSize from the size
//   TRIANGLE, BILLBOARD   facing the camera        H_BILLBORD  lying flat (x, z)
//   V_BILLBOARD    facing the camera round the world's y     S_BILLBOARD  stretched along its velocity
//   TS_BILLBOARD   a quad with a tail behind it (the vertex whose position x is 1 is the tail's tip)
//   MESH           the holder's mesh copy, scaled by the size and turned by the rotation
//   TRAILS         a ribbon through the segments of a row; the head's meta gives life and colour
// Size over life, rotation over life (with ROTATION), "_AspectRatio", "_PositionOffset",
// "_VelocityScale" and "_MinMaxStretch" shape it. A dead particle goes outside the view.
uniform sampler2D _Meta, _Velocity, _Position;
uniform float _AspectRatio, _VelocityScale;
uniform vec4 _PositionOffset, _MinMaxStretch;
uniform float _SizeMultiplier, _SizeOverLifetimeSkew, _Invert;
uniform vec4 _SizeOverLifetimeBezierC1[10], _SizeOverLifetimeBezierC2[10];
uniform int _SOLNumSegments;
uniform float _RotationMultiplier, _RotationOverLifetimeSkew;
uniform vec4 _RotationOverLifetimeBezierC1[10], _RotationOverLifetimeBezierC2[10];
uniform int _ROLNumSegments;

struct Particle {
    vec3 world;   // the vertex in world space
    vec3 normal;  // facing the viewer for the flat types, the mesh's for MESH
    vec3 tangent; // along the particle's x
    vec2 corner;  // 0..1 on the particle: its texture coordinate
    float life;   // age over lifetime
    float pick;   // the particle's own random pick
    bool alive;
};

/// A curve of Bezier segments (start vector, end vector each); under one segment: no curve (1).
/// The x of the control points are evenly spaced, so the parameter is linear in time.
float ParticleBezier(vec4 c[10], int segments, float t) {
    if (segments < 1) return 1.0;
    int n = min(segments, 5);
    for (int i = 0; i < 5; ++i) {
        if (i >= n) break;
        vec4 s = c[2 * i], e = c[2 * i + 1];
        if (t <= e.x || i == n - 1) {
            float u = clamp((t - s.x) / max(e.x - s.x, 1e-6), 0.0, 1.0), v = 1.0 - u;
            return v * v * v * s.y + 3.0 * v * v * u * s.w + 3.0 * v * u * u * e.w + u * u * u * e.y;
        }
    }
    return 1.0;
}

float ParticleRamp(float t, float skew, bool smoothRamp) {
    t = clamp(t, 0.0, 1.0);
    if (smoothRamp) t = t * t * (3.0 - 2.0 * t);
    return pow(t, skew);
}

float SizeOverLife(float life, float pick) {
#if defined(LINEAR_SIZE) || defined(SMOOTH_SIZE)
    float t = _Invert > 0.5 ? 1.0 - life : life;
#ifdef SMOOTH_SIZE
    return ParticleRamp(t, _SizeOverLifetimeSkew, true) * _SizeMultiplier;
#else
    return ParticleRamp(t, _SizeOverLifetimeSkew, false) * _SizeMultiplier;
#endif
#elif defined(CURVE_SIZE)
    return ParticleBezier(_SizeOverLifetimeBezierC1, _SOLNumSegments, life);
#elif defined(RANDOM2CURVES_SIZE)
    return mix(ParticleBezier(_SizeOverLifetimeBezierC1, _SOLNumSegments, life),
               ParticleBezier(_SizeOverLifetimeBezierC2, _SOLNumSegments, life), pick);
#else
    return 1.0;
#endif
}

/// Degrees added over life.
float RotationOverLife(float life, float pick) {
#if defined(LINEAR_ROTATION)
    return ParticleRamp(life, _RotationOverLifetimeSkew, false) * _RotationMultiplier;
#elif defined(SMOOTH_ROTATION)
    return ParticleRamp(life, _RotationOverLifetimeSkew, true) * _RotationMultiplier;
#elif defined(CURVE_ROTATION)
    return ParticleBezier(_RotationOverLifetimeBezierC1, _ROLNumSegments, life);
#elif defined(RANDOM2CURVES_ROTATION)
    return mix(ParticleBezier(_RotationOverLifetimeBezierC1, _ROLNumSegments, life),
               ParticleBezier(_RotationOverLifetimeBezierC2, _ROLNumSegments, life), pick);
#else
    return 0.0;
#endif
}

vec3 ParticleWorld(vec3 p) { return (kalvet_ObjectToWorld * vec4(p + _PositionOffset.xyz, 1.0)).xyz; }

Particle ParticleVertex() {
    Particle o;
    vec2 slot = in_UV0;
#ifdef TRAILS
    vec2 head = vec2(0.5 / float(textureSize(_Meta, 0).x), slot.y);
#else
    vec2 head = slot;
#endif
    vec4 meta = textureLod(_Meta, head, 0.0);
    vec4 vel = textureLod(_Velocity, head, 0.0);
    vec4 pos = textureLod(_Position, slot, 0.0);
    o.life = ParticleLife(meta);
    o.pick = vel.w;
    o.alive = ParticleAlive(meta) && pos.w > 0.5;
    o.corner = in_UV1;
    vec3 centre = ParticleWorld(pos.xyz);
    vec3 right = vec3(kalvet_MatrixV[0][0], kalvet_MatrixV[1][0], kalvet_MatrixV[2][0]);
    vec3 up = vec3(kalvet_MatrixV[0][1], kalvet_MatrixV[1][1], kalvet_MatrixV[2][1]);
    vec3 toViewer = vec3(kalvet_MatrixV[0][2], kalvet_MatrixV[1][2], kalvet_MatrixV[2][2]);
    float size = meta.z * SizeOverLife(o.life, o.pick);
    float angle = 0.0;
#ifdef ROTATION
    angle = meta.w + radians(RotationOverLife(o.life, o.pick));
#endif
    vec2 c = in_UV1 - 0.5;
    vec2 shaped = vec2(c.x * _AspectRatio, c.y); // the particle's own shape, then its turn
    vec2 turned = vec2(shaped.x * cos(angle) - shaped.y * sin(angle), shaped.x * sin(angle) + shaped.y * cos(angle));
    vec3 v = mat3(kalvet_ObjectToWorld) * vel.xyz;
    vec3 flatV = v - dot(v, toViewer) * toViewer;
    vec3 along = length(flatV) > 1e-5 ? normalize(flatV) : up;
    vec3 across = normalize(cross(toViewer, along));
    float stretch = clamp(length(v) * _VelocityScale, _MinMaxStretch.x, _MinMaxStretch.y);
    o.normal = toViewer;
    o.tangent = right;
#if defined(POINT)
    o.world = centre;
#elif defined(H_BILLBORD)
    o.world = centre + (vec3(1.0, 0.0, 0.0) * turned.x + vec3(0.0, 0.0, 1.0) * turned.y) * size;
    o.normal = vec3(0.0, 1.0, 0.0);
    o.tangent = vec3(1.0, 0.0, 0.0);
#elif defined(V_BILLBOARD)
    vec3 flatView = vec3(toViewer.x, 0.0, toViewer.z);
    vec3 side = length(flatView) > 1e-5 ? normalize(cross(vec3(0.0, 1.0, 0.0), flatView)) : right;
    o.world = centre + (side * turned.x + vec3(0.0, 1.0, 0.0) * turned.y) * size;
    o.normal = length(flatView) > 1e-5 ? normalize(flatView) : toViewer;
    o.tangent = side;
#elif defined(S_BILLBOARD)
    o.world = centre + along * (c.x * size * (1.0 + stretch / max(size, 1e-5))) + across * (c.y * size);
    o.tangent = along;
#elif defined(TS_BILLBOARD)
    if (in_Position.x > 0.5)
        o.world = centre - along * (size * 0.5 + stretch);
    else
        o.world = centre + along * ((in_UV1.x - 0.75) * size * 2.0) + across * (c.y * size);
    o.tangent = along;
#elif defined(MESH)
    vec3 m = in_Position * size;
    float ca = cos(angle), sa = sin(angle);
    m = vec3(m.x * ca - m.y * sa, m.x * sa + m.y * ca, m.z);
    vec3 n = in_Normal;
    n = vec3(n.x * ca - n.y * sa, n.x * sa + n.y * ca, n.z);
    o.world = centre + mat3(kalvet_ObjectToWorld) * m;
    o.normal = normalize(mat3(kalvet_ObjectToWorld) * n);
    o.tangent = normalize(mat3(kalvet_ObjectToWorld) * vec3(1.0, 0.0, 0.0));
#elif defined(TRAILS)
    // Towards the segment nearer the head; the head itself looks to the one behind it.
    float texel = 1.0 / float(textureSize(_Position, 0).x);
    vec3 nearer = slot.x > texel ? ParticleWorld(textureLod(_Position, slot - vec2(texel, 0.0), 0.0).xyz)
                                 : 2.0 * centre - ParticleWorld(textureLod(_Position, slot + vec2(texel, 0.0), 0.0).xyz);
    vec3 d = nearer - centre;
    d -= dot(d, toViewer) * toViewer;
    vec3 width = length(d) > 1e-6 ? normalize(cross(toViewer, normalize(d))) : right;
    o.world = centre + width * ((in_UV1.y - 0.5) * size);
    o.tangent = width;
#else
    o.world = centre + (right * turned.x + up * turned.y) * size;
#endif
    gl_PointSize = 1.0;
#ifdef POINT
    vec4 clip = kalvet_MatrixVP * vec4(o.world, 1.0);
    gl_PointSize = clamp(size * kalvet_MatrixP[1][1] * _ScreenParams.y * 0.5 / max(clip.w, 1e-4), 1.0, 64.0);
#endif
    return o;
}

/// The particle's clip position, outside the view when it is dead.
vec4 ParticleClip(Particle p) {
    return p.alive ? kalvet_MatrixVP * vec4(p.world, 1.0) : vec4(2.0, 2.0, 2.0, 1.0);
}
