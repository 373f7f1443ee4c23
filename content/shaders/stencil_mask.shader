// Kalvet/StencilMask: a full-screen pass that paints _MaskColor only where the target's stencil
// equals _Stencil, and leaves every other pixel alone. A camera's mask step draws its picture
// through it, so the quarter-size copy it takes next ("_PPSMask") shows the stencilled objects
// as the mask colour over the scene.
@shader Kalvet/StencilMask
@property _MainTex texture white
@property _MaskColor color 1 1 1 1
@property _Stencil float 1

@pass Mask
@ztest Always
@zwrite off
@cull off
@stencil ref [_Stencil] comp Equal pass Keep readmask 255 writemask 0
@vertex
void main() { gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
out vec4 fragColor;
uniform vec4 _MaskColor;
void main() { fragColor = _MaskColor; }
