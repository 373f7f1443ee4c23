// The skinned emitter's capture: drawn by its hidden camera, every vertex of the converted mesh
// goes to its second texture coordinate in the square (its triangle's share of the surface) and
// writes its skinned position there, in the renderer's space, with alpha 1. Texels that no
// triangle covers keep the camera's clear, alpha 0: they give no particle.
@shader Hidden/SkinnedMeshPosition
@skinning
@queue Geometry

@pass Capture
@tag LightMode Unlit
@ztest Always
@zwrite off
@cull off
@blend off
@vertex
out vec3 skinned;
void main() {
    skinned = in_Position;
    gl_Position = vec4(in_UV1 * 2.0 - 1.0, 0.0, 1.0);
}
@fragment
in vec3 skinned;
out vec4 fragColor;
void main() {
    fragColor = vec4(skinned, 1.0);
}
