// GPU particles that bend what lies behind them: each reads the camera's picture after opaque
// objects and sky ("_CameraOpaqueTexture": the camera asks for it with requiresOpaqueTexture),
// shifted by "_RefractionNormals" (xy, or a lens over the particle without the map) and
// "_IndexOfRefraction", tinted by colour over life and the main texture.
@shader GPUParticles/GPUParticlesRefraction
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
@property _Src float 5
@property _Dst float 10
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
@property _IndexOfRefraction float 1
@property _RefractionNormals texture bump
@property _CameraOpaqueTexture texture grey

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
uniform float _IndexOfRefraction;
uniform sampler2D _RefractionNormals, _CameraOpaqueTexture;
out vec4 fragColor;
void main() {
    vec4 tint = ParticleColour(corner, life.x, life.y);
    vec2 bend = texture(_RefractionNormals, corner).xy * 2.0 - 1.0;
    // The flat default normal map bends nothing: then the particle is a lens, thickest inside.
    if (dot(bend, bend) < 1e-4) bend = (corner - 0.5) * 2.0;
    vec2 screen = gl_FragCoord.xy / vec2(textureSize(_CameraOpaqueTexture, 0));
    vec2 uv = clamp(screen - bend * (_IndexOfRefraction - 1.0) * 0.25, 0.0, 1.0);
    vec3 behind = texture(_CameraOpaqueTexture, uv).rgb;
    fragColor = vec4(behind * tint.rgb, tint.a);
}
