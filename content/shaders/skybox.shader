// The sky that cameras clearing to the sky draw when RenderSettings has no skybox material: the
// ambient colours from the ground through the horizon to the zenith, and the main light's disc.
@shader Hidden/Kalvet/Skybox
@queue Background

@pass Sky
@ztest LEqual
@zwrite off
@cull off
@vertex
out vec3 direction;
uniform mat4 kalvet_MatrixInvVP;
void main() {
    vec4 p = kalvet_MatrixInvVP * vec4(in_Position.xy, 1.0, 1.0);
    direction = p.xyz / p.w;
    gl_Position = vec4(in_Position.xy, 1.0, 1.0);
}
@fragment
in vec3 direction;
out vec4 fragColor;
void main() {
    vec3 d = normalize(direction);
    vec3 c = d.y >= 0.0 ? mix(kalvet_AmbientEquator.rgb, kalvet_AmbientSky.rgb, pow(d.y, 0.5))
                        : mix(kalvet_AmbientEquator.rgb, kalvet_AmbientGround.rgb, pow(-d.y, 0.5));
    float sun = smoothstep(0.9990, 0.9996, dot(d, normalize(_MainLightPosition.xyz)));
    fragColor = vec4(c + _MainLightColor.rgb * sun, 1.0);
}
