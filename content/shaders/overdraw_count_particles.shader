// Kalvet/Overdraw Count Particles: Kalvet/Overdraw Count for the meshes of processor-made
// particles, whose corners are placed in the vertex shader.
@shader Kalvet/Overdraw Count Particles
@queue Transparent

@pass Count
@tag LightMode Unlit
@blend One One
@zwrite off
@ztest Always
@cull off
@vertex
@include cpu_particles.glsl
void main() {
    gl_Position = ParticleClipPosition(ParticleWorldPosition());
}
@fragment
out vec4 fragColor;
void main() {
    fragColor = vec4(1.0 / 255.0, 0.0, 0.0, 0.0);
}
