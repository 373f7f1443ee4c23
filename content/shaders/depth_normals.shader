// Drawn over every opaque object to make "_CameraDepthNormalsTexture": the view-space normal in
// xy (0..1), and the view depth over the far plane in zw (two 8-bit halves).
@shader Hidden/Kalvet/DepthNormals
@skinning

@pass DepthNormals
@vertex
out vec3 viewNormal;
out float depth;
void main() {
    vec4 v = kalvet_MatrixV * (kalvet_ObjectToWorld * vec4(in_Position, 1.0));
    viewNormal = mat3(kalvet_MatrixV) * ObjectToWorldNormal(in_Normal);
    depth = -v.z * _ProjectionParams.w;
    gl_Position = kalvet_MatrixP * v;
}
@fragment
in vec3 viewNormal;
in float depth;
out vec4 fragColor;
void main() {
    vec3 n = normalize(viewNormal);
    float d = clamp(depth, 0.0, 1.0);
    vec2 enc = vec2(1.0, 255.0) * d;
    enc = fract(enc);
    enc.x -= enc.y / 255.0;
    fragColor = vec4(n.xy * 0.5 + 0.5, enc);
}
