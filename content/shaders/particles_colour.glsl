// A GPU particle's colour, shared by the draw shaders' fragment stages: colour over life
// ("_ColorOverLifetime": column the age, row the particle's pick) times "_ColorIntensity", times
// "_MainTex" (with MAINTEX), read through the flip-book ("_Rows" x "_Columns" frames from the top
// left; RANDOMINDEX picks one frame a particle; TEXTURESHEET_BLENDED fades into the next frame;
// TEXTURESHEET_MOTIONVECTORS also moves both frames along "_MotionVectors").
uniform sampler2D _MainTex, _ColorOverLifetime, _MotionVectors;
uniform float _ColorIntensity, _MotionVectorStrength;
uniform int _Rows, _Columns;

vec2 SheetFrame(vec2 uv, float frame) {
    float cols = float(max(_Columns, 1)), rows = float(max(_Rows, 1));
    float col = mod(frame, cols), row = rows - 1.0 - floor(frame / cols);
    return (vec2(col, row) + clamp(uv, 0.0, 1.0)) / vec2(cols, rows);
}

vec4 ParticleTexture(vec2 uv, float life, float pick) {
#if defined(TEXTURESHEET) || defined(TEXTURESHEET_BLENDED) || defined(TEXTURESHEET_MOTIONVECTORS)
    float frames = float(max(_Columns, 1) * max(_Rows, 1));
#ifdef RANDOMINDEX
    float f = floor(min(pick, 0.9999) * frames);
#else
    float f = min(life, 0.9999) * frames;
#endif
    float frame = floor(f), blend = fract(f), next = mod(frame + 1.0, frames);
#if defined(TEXTURESHEET_MOTIONVECTORS)
    vec2 a = SheetFrame(uv, frame), b = SheetFrame(uv, next);
    vec2 ma = (texture(_MotionVectors, a).rg * 2.0 - 1.0) * _MotionVectorStrength;
    vec2 mb = (texture(_MotionVectors, b).rg * 2.0 - 1.0) * _MotionVectorStrength;
    return mix(texture(_MainTex, a - ma * blend), texture(_MainTex, b + mb * (1.0 - blend)), blend);
#elif defined(TEXTURESHEET_BLENDED)
    return mix(texture(_MainTex, SheetFrame(uv, frame)), texture(_MainTex, SheetFrame(uv, next)), blend);
#else
    return texture(_MainTex, SheetFrame(uv, frame));
#endif
#else
    return texture(_MainTex, uv);
#endif
}

vec4 ParticleColour(vec2 uv, float life, float pick) {
    vec4 c = texture(_ColorOverLifetime, vec2(life, pick));
    c.rgb *= _ColorIntensity;
#ifdef MAINTEX
    c *= ParticleTexture(uv, life, pick);
#endif
    return c;
}
