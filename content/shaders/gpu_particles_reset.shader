// GPU particles: clears meta or velocity state (every slot dead and still).
@shader GPUParticles/Internal/ResetMetaBuffer

@pass Reset
@ztest Always
@zwrite off
@cull off
@vertex
void main() { gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
out vec4 fragColor;
void main() { fragColor = vec4(0.0); }
