// The text gallery of the hub: magic texts in their stages, layouts and effects; a notice; emoji
// with a table that arrives late; an underlined link; spacing; a typewriter; shadow, outlines
// and gradients. 1080 x 1920 screen pixels; the test steps the frames and reads pixels back.
const E = Native.Engine, Y = Native.Yarlo;
const M = Y.ZWMagicText;

const root = E.SceneObject.Find("Canvas").transform;

// The hub's default font, where the hub scene keeps it.
const gameRoot = E.SceneObject.Create("ZWGameRoot");
E.UI.CreateObject("defaultFont", gameRoot.transform).sceneObject.AddComponent(E.Text);

function place(name, x, y, w, h) {
    const rt = E.UI.CreateObject(name, root);
    rt.anchorMin = new E.Vector2(0, 0);
    rt.anchorMax = new E.Vector2(0, 0);
    rt.pivot = new E.Vector2(0, 0.5);
    rt.sizeDelta = new E.Vector2(w, h);
    rt.anchoredPosition = new E.Vector2(x, y);
    return rt;
}
function label(name, y, text, {type = E.Text, size = 56, color = new E.Color(1, 1, 1, 1), x = 40, w = 1000, h = 100,
    active = true, align = E.TextAnchor.MiddleLeft} = {}) {
    const rt = place(name, x, y, w, h);
    if (!active) rt.sceneObject.SetActive(false);
    const t = rt.sceneObject.AddComponent(type);
    t.fontSize = size;
    t.color = color;
    t.alignment = align;
    t.text = text;
    return t;
}
function curve(...points) {
    const c = E.AnimationCurve.Linear(0, 0, 1, 1);
    c.keys = points.map(([t, v]) => new E.Keyframe(t, v));
    return c;
}

const paper = place("Paper", 0, 960, 1080, 1920).sceneObject.AddComponent(E.Image);
paper.color = new E.Color(0.16, 0.18, 0.26, 1);

// ---- magic texts: stages, layouts, effect types ----

const hump = curve([0, 0], [0.5, 1], [1, 0]);
const rise = curve([0, 0], [1, 1]);
function magic(name, y, text, setUp, align = E.TextAnchor.MiddleLeft) {
    const t = label(name, y, text, {active: false, align});
    const m = t.sceneObject.AddComponent(M);
    m.playOnAwake = false;
    m.enableAnim = true;
    m.perTextSpeed_1 = 2;
    m.perTextInterval_1 = 0.08;
    setUp(m);
    t.sceneObject.SetActive(true);
    return m;
}
globalThis.magics = {
    fadein: magic("MagicFadein", 1860, "Fade in letter by letter", (m) => { m.fadein_1 = true; }),
    jump: magic("MagicJump", 1760, "Jumping letters", (m) => {
        m.fadein_1 = true; m.type_1 = M.Type.Jump; m.animCurve_1 = hump; m.animFactor_1 = 30;
        m.loop_1 = true; m.loopInterval_1 = 0.2;
    }),
    circle: magic("MagicCircle", 1620, "On a circle", (m) => {
        m.layout = M.Layout.Circle; m.radius = 500; m.angle = 5;
        m.stage_2 = true; m.type_2 = M.Type.Jump; m.animCurve_2 = hump; m.animFactor_2 = 20; m.loop_2 = true;
        m.loopInterval_2 = 0.1; m.perTextInterval_2 = 0.08;
    }, E.TextAnchor.MiddleCenter),
    italic: magic("MagicItalic", 1520, "Italic and turning", (m) => {
        m.layout = M.Layout.Italic; m.italicFactor = 14;
        m.stage_2 = true; m.type_2 = M.Type.Rotate; m.animCurve_2 = rise; m.perTextInterval_2 = 0.05;
    }),
    perspective: magic("MagicPerspective", 1420, "Perspective scale", (m) => {
        m.layout = M.Layout.Perspective; m.perspectiveFactor = new E.Vector2(4, 3); m.strethFactor = 6;
        m.stage_2 = true; m.type_2 = M.Type.Scale; m.animCurve_2 = curve([0, 0.4], [1, 1]); m.animFactor_2 = 1;
    }),
    color: magic("MagicColor", 1320, "Colour sweep", (m) => {
        m.stage_2 = true; m.type_2 = M.Type.Color; m.animCurve_2 = rise; m.textColor_2 = new E.Color(1, 0.8, 0.1, 1);
        m.perTextInterval_2 = 0.1;
    }),
    stretch: magic("MagicStretch", 1220, "Stretch then fade out", (m) => {
        m.stage_2 = true; m.type_2 = M.Type.Stretch; m.animCurve_2 = hump; m.animFactor_2 = 25;
        m.perTextInterval_2 = 0.02; m.perTextSpeed_2 = 4;
        m.stage_3 = true; m.order_3 = M.OrderType.Back; m.perTextSpeed_3 = 3; m.perTextInterval_3 = 0.05;
        m.waitForStageSwitch_3 = 0.3;
    }),
};
globalThis.finished = {};
for (const [name, m] of Object.entries(magics)) {
    m.OnFinished(() => { finished[name] = (finished[name] || 0) + 1; });
    m.Play();
}

// ---- a notice ----

const notice = place("Notice", 40, 1100, 1000, 100).sceneObject.AddComponent(Y.ZWRichText);
notice.fontSize = 44;
notice.color = new E.Color(1, 1, 1, 1);
notice.richText = '<p>Notice: <strong>double</strong> rewards, <span style="color: rgb(255, 120, 120);">today</span></p>';

// ---- emoji with a late table ----

const atlas = new E.Texture2D(64, 64, E.TextureFormat.RGBA32, false);
const cells = [new E.Color(1, 0.2, 0.2, 1), new E.Color(0.2, 0.9, 0.3, 1), new E.Color(0.25, 0.45, 1, 1),
    new E.Color(1, 0.9, 0.2, 1)];
for (let y = 0; y < 64; ++y)
    for (let x = 0; x < 64; ++x) atlas.SetPixel(x, y, cells[(y >= 32 ? 2 : 0) + (x >= 32 ? 1 : 0)]);
atlas.Apply();
const emojiMaterial = new E.Material(Y.ZWEmojiText.EmojiShader());
emojiMaterial.SetTexture("_EmojiTex", atlas);
globalThis.emoji = label("Emoji", 1000, "Emoji [1] and [2], not [9]", {type: Y.ZWEmojiText, size: 52});
emoji.material = emojiMaterial;

// ---- an underlined link ----

globalThis.link = label("Link", 900, "Open <a href=https://example.com/shop>the shop</a> now", {type: Y.ZWHyperlinkText,
    size: 52});
const underline = place("Underline", 0, 0, 10, 10);
const bar = E.UI.CreateObject("Line", underline);
bar.sceneObject.AddComponent(E.Image).color = new E.Color(0.38, 0.71, 0.87, 1);
underline.sceneObject.SetActive(false);
link.linkLine = underline.sceneObject;
globalThis.linkClicks = [];
link.onHrefClick.Add(() => linkClicks.push(link.linkUrl));

// ---- spacing ----

const spaced = label("Spacing", 800, "Wide spacing", {size: 52});
spaced.sceneObject.AddComponent(Y.ZWTextSpacing).Spacing = 14;
const worded = label("WordSpace", 720, "Word <b>space</b> by size", {size: 52});
worded.sceneObject.AddComponent(Y.ZWMagicText_WordSpace).offset = 20;

// ---- a typewriter ----

const typed = label("Typewriter", 640, "", {size: 52, active: false});
globalThis.typer = typed.sceneObject.AddComponent(Y.ZWTypewriterEffect);
typed.sceneObject.SetActive(true);
globalThis.typedDone = false;
typer.charsPerSecond = 20;
typer.OnBegin("Typed one letter at a time", false, () => { typedDone = true; });

// ---- shadow, outlines, gradients ----

// A light strip, so that the dark shadow shows.
place("ShadowStrip", 0, 540, 1080, 100).sceneObject.AddComponent(E.Image).color = new E.Color(0.86, 0.88, 0.93, 1);
const shadowed = label("Shadow", 540, "Slanted shadow", {size: 64, color: new E.Color(0.15, 0.25, 0.6, 1)});
const sh = shadowed.sceneObject.AddComponent(Y.ZWUITextShadow);
sh.offset = new E.Vector2(0.5, 0);
sh.color = new E.Color(0, 0, 0, 1);

const outlined = label("Outline", 440, "Better outline", {size: 64});
const ol = outlined.sceneObject.AddComponent(Y.ZWBetterOutline);
ol.effectColor = new E.Color(0.9, 0.1, 0.1, 1);
ol.effectDistance = new E.Vector2(3, 3);

const magicOutlined = magic("MagicOutline", 340, "Magic outline", (m) => {
    m.fadein_1 = true; m.loop_1 = true; m.loopInterval_1 = 0.3;
});
const mo = magicOutlined.sceneObject.AddComponent(Native.ZWMagicText_Outline);
mo.effectColor = new E.Color(0.1, 0.3, 0.9, 1);
mo.effectDistance = new E.Vector2(3, 3);
magicOutlined.Play();

const graded = label("Gradient", 240, "Two colour gradient", {size: 64});
const gr = graded.sceneObject.AddComponent(Y.ZWGradientText);
gr.TopColor = new E.Color(1, 1, 0.3, 1);
gr.BottomColor = new E.Color(1, 0.3, 0.1, 1);

const swept = label("UiGradient", 140, "Gradient along x", {size: 64});
const ug = swept.sceneObject.AddComponent(Native.UiGradient);
ug._dir = Native.UiGradient.DirType.Horizontal;
ug._blend = Native.UiGradient.BlendType.Override;
function key(color, time) {
    const k = new E.GradientColorKey();
    k.color = color;
    k.time = time;
    return k;
}
const sweep = ug._gradient;
sweep.colorKeys = [key(new E.Color(1, 0.35, 0.35, 1), 0), key(new E.Color(0.3, 0.9, 1, 1), 1)];
ug._gradient = sweep;
