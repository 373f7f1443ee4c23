// The hub's exports that effects call: "ResourceLoadAsync" answers two frames later, as a load
// from a bundle does; the clip shader's path gives the clipped sprite shader.
globalThis.later = [];
globalThis.shaderAsks = 0;
globalThis.failLoad = false;
export function jSUpdate() {
    const due = globalThis.later.filter((l) => --l.frames <= 0);
    globalThis.later = globalThis.later.filter((l) => l.frames > 0);
    for (const l of due) l.run();
}
export function jSFixedUpdate() {}
export function appDestroy() {}
export function ResourceLoadAsync(path, requester, done) {
    globalThis.shaderAsks++;
    const found = path === "Shaders/Sprites-Default.shader" && !globalThis.failLoad;
    const asset = found ? Native.Engine.Shader.Find("Kalvet/SpriteClip") : null;
    globalThis.later.push({frames: 2, run: () => done(asset)});
}
