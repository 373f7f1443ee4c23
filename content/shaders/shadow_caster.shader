// Kalvet/ShadowCaster: depth only. Renderers whose material has no ShadowCaster pass cast their
// shadow with this one.
@shader Kalvet/ShadowCaster
@skinning
@queue Geometry

@pass ShadowCaster
@tag LightMode ShadowCaster
@colormask 0
@vertex
void main() {
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
out vec4 fragColor;
void main() {
    fragColor = vec4(0.0);
}
