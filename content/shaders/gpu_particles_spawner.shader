// GPU particles: marks in the birth mask the slots floor(_StartID) <= s < floor(_EndID) (rows
// of trails under TRAILS), so that consecutive frames' ranges meet without overlap.
@shader GPUParticles/Internal/Spawner
@keywords _ TRAILS
@property _StartID float 0
@property _EndID float 0
@property _MapWidth int 256
@property _MapHeight int 256

@pass Spawn
@ztest Always
@zwrite off
@cull off
@vertex
void main() { gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
uniform float _StartID, _EndID;
uniform int _MapWidth;
out vec4 fragColor;
void main() {
    ivec2 c = ivec2(gl_FragCoord.xy);
#ifdef TRAILS
    float s = float(c.y);
#else
    float s = float(c.y) * float(_MapWidth) + float(c.x);
#endif
    fragColor = vec4(s >= floor(_StartID) && s < floor(_EndID) ? 1.0 : 0.0, 0.0, 0.0, 1.0);
}
