// Kalvet/Overdraw Count: adds one step (1/255) of red for every fragment a mesh covers, so that an
// 8-bit target counts how often each pixel is drawn (overdraw measurement).
@shader Kalvet/Overdraw Count
@queue Transparent

@pass Count
@tag LightMode Unlit
@blend One One
@zwrite off
@ztest Always
@cull off
@vertex
void main() {
    gl_Position = ObjectToClipPos(in_Position);
}
@fragment
out vec4 fragColor;
void main() {
    fragColor = vec4(1.0 / 255.0, 0.0, 0.0, 0.0);
}
