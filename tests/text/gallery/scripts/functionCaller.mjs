// The hub's exports that the gallery's texts call. Answers wait globalThis.delay frames, as loads
// from bundles do.
globalThis.later = [];
globalThis.delay = 3;
globalThis.emojiAsks = 0;
export function jSUpdate() {
    const due = globalThis.later.filter((l) => --l.frames <= 0);
    globalThis.later = globalThis.later.filter((l) => l.frames > 0);
    for (const l of due) l.run();
}
export function jSFixedUpdate() {}
export function appDestroy() {}
export function CSharpZWEmoji(what, text, done) {
    if (done) {
        // The link's underline template: the gallery made it already.
        globalThis.later.push({frames: 1, run: () => done(text.sceneObject)});
        return;
    }
    globalThis.emojiAsks++;
    globalThis.later.push({frames: globalThis.delay, run: () => {
        if (!text) return; // the text went while the table loaded
        text.ZWEmojiTsCallBack(Native.Engine.PackagedResources.LoadText("emoji/table"), what);
    }});
}
