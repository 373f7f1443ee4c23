// GPU particles, unlit: every vertex is placed from the simulation textures
// (particles_draw.glsl) and coloured by colour over life and the main texture
// (particles_colour.glsl). Blended by "_Src" and "_Dst", depth written by "_ZWrite".
@shader GPUParticles/GPUParticles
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
@property _Dst float 1
@property _ZWrite float 0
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

@pass Forward
@tag LightMode Forward
@blend [_Src] [_Dst]
@zwrite [_ZWrite]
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
    fragColor = ParticleColour(corner, life.x, life.y);
}
