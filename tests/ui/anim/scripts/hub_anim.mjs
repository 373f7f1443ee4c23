// The hub's side of the animation test: a screen of 23 elements, one for each ZWUIAnimation kind,
// two ZWTransitionAnim runs (a wipe between two buttons, five circles on moving dots) and the
// four looping effects, and a flow layout with a relation. The test steps the frames and calls
// the functions below.
const E = Native.Engine, Y = Native.Yarlo;
const K = Y.ZWUIAnimation.AnimationTypeWithCode;

const root = E.SceneObject.Create("Hub");
root.AddComponent(E.Canvas);
const canvas = root.transform;

function box(name, parent, x, y, w, h, color) {
    const rt = E.UI.CreateObject(name, parent);
    rt.anchorMin = new E.Vector2(0, 0);
    rt.anchorMax = new E.Vector2(0, 0);
    rt.sizeDelta = new E.Vector2(w, h);
    rt.anchoredPosition = new E.Vector2(x, y);
    rt.sceneObject.AddComponent(E.Image).color = color;
    return rt;
}

// A teal backdrop, so that holes in the black wipe show.
const backdrop = box("Backdrop", canvas, 0, 0, 0, 0, new E.Color(0.1, 0.55, 0.6, 1));
backdrop.anchorMax = new E.Vector2(1, 1);
backdrop.sizeDelta = new E.Vector2(0, 0);

// ---- the 23 kinds ----

const names = ["PopIn", "FadeIn", "LeftIn", "RightIn", "TopIn", "DownIn", "PopOut", "FadeOut", "LeftOut",
    "RightOut", "TopOut", "DownOut", "Shake", "Jump", "BreathScale", "Floating", "FloatingLeftRight",
    "FloatingRightLeft", "Move", "Rotate", "Flash", "Idle", "Idle2"];
const holder = E.SceneObject.Create("Effects");
holder.SetActive(false);
const glow = box("Glow", holder.transform, 0, 0, 96, 66, new E.Color(1, 0.85, 0.2, 1));

const elements = [];
const done = {};
function state(rt) {
    const group = rt.sceneObject.GetComponent(E.CanvasGroup);
    return {x: rt.localPosition.x, y: rt.localPosition.y, sx: rt.localScale.x, sy: rt.localScale.y,
        z: rt.localEulerAngles.z, h: rt.sizeDelta.y, alpha: group ? group.alpha : 1};
}

globalThis.playAll = function () {
    names.forEach((name, i) => {
        const rt = box(name, canvas, 60 + (i % 5) * 105, 860 - Math.floor(i / 5) * 130, 80, 50,
            new E.Color(0.95, 0.95, 0.95, 1));
        const anim = rt.sceneObject.AddComponent(Y.ZWUIAnimation);
        anim.Effect = glow.sceneObject;
        if (name === "Move") anim.TargetValue = new E.Vector3(60, 0, 0);
        if (name === "Rotate") anim.TargetValue = new E.Vector3(0, 0, 90);
        if (name === "Idle") anim.TargetValue = new E.Vector3(1.3, 15, 0);
        if (name === "Idle2") anim.TargetValue = new E.Vector3(0, 90, 0);
        elements.push({name, rt, anim, before: state(rt)});
        anim.Play(K[name], () => { done[name] = (done[name] || 0) + 1; });
    });
};

// Each kind shows its own change a quarter of a second in; the names that show none.
globalThis.unchanged = function () {
    const moved = {
        PopIn: (b, n) => n.sx > 0 && n.sx < 1, FadeIn: (b, n) => n.alpha > 0 && n.alpha < 1,
        LeftIn: (b, n) => n.x < b.x, RightIn: (b, n) => n.x > b.x, TopIn: (b, n) => n.y > b.y,
        DownIn: (b, n) => n.y < b.y, PopOut: (b, n) => n.sx < 1, FadeOut: (b, n) => n.alpha < 1,
        LeftOut: (b, n) => n.x < b.x, RightOut: (b, n) => n.x > b.x, TopOut: (b, n) => n.y > b.y,
        DownOut: (b, n) => n.y < b.y, Shake: (b, n) => n.z !== 0, Jump: (b, n) => n.y > b.y,
        BreathScale: (b, n) => n.sx < 1, Floating: (b, n) => n.y !== b.y,
        FloatingLeftRight: (b, n) => n.x !== b.x, FloatingRightLeft: (b, n) => n.x !== b.x,
        Move: (b, n) => n.x > b.x, Rotate: (b, n) => n.z > 0, Flash: (b, n) => n.alpha > 0 && n.alpha < 1,
        Idle: (b, n) => n.y < b.y && n.sy > 1, Idle2: (b, n) => n.h > b.h,
    };
    return elements.filter(e => !moved[e.name](e.before, state(e.rt))).map(e => e.name).join(",");
};

// The kinds whose callback has run, with how often.
globalThis.finished = function () {
    return names.filter(n => done[n]).map(n => `${n}:${done[n]}`).join(",");
};

// Disables every element; the names left out of place, and the tweens still alive.
globalThis.disableAll = function () {
    elements.forEach(e => e.rt.sceneObject.SetActive(false));
    const off = elements.filter(e => {
        const n = state(e.rt), b = e.before;
        return n.x !== b.x || n.y !== b.y || n.sx !== b.sx || n.sy !== b.sy || n.z !== b.z || n.h !== b.h;
    }).map(e => e.name);
    return `${off.join(",")}|${E.DOTween.TotalActiveTweens()}`;
};

// ---- the transitions ----

function makeWipe() {
    const rt = E.UI.CreateObject("Wipe", canvas);
    rt.anchorMin = new E.Vector2(0, 0);
    rt.anchorMax = new E.Vector2(1, 1);
    rt.sizeDelta = new E.Vector2(0, 0);
    const wipe = rt.sceneObject.AddComponent(Y.ZWTransitionAnim);
    for (const which of ["bg", "bg2"]) {
        const bg = E.UI.CreateObject(which, rt);
        bg.anchorMin = new E.Vector2(0, 0);
        bg.anchorMax = new E.Vector2(1, 1);
        bg.sizeDelta = new E.Vector2(0, 0);
        wipe[which] = bg.sceneObject.AddComponent(E.RawImage);
    }
    return wipe;
}

function button(label, x, y) {
    const b = E.DefaultControls.CreateButton(label, canvas);
    const rt = b.transform;
    rt.anchorMin = new E.Vector2(0, 0);
    rt.anchorMax = new E.Vector2(0, 0);
    rt.sizeDelta = new E.Vector2(160, 60);
    rt.anchoredPosition = new E.Vector2(x, y);
    return b;
}

globalThis.wipeLog = [];
globalThis.wipe = null;
globalThis.startWipe = function () {
    elements.forEach(e => E.SceneObject.Destroy(e.rt.sceneObject));
    globalThis.from = button("From", 135, 200);
    globalThis.to = button("To", 405, 760);
    wipe = makeWipe();
    wipe.TransitionIn(from, to, 0.5, () => wipeLog.push("closed"), () => wipeLog.push("open"), 0.5, -0.02, 1, 2.0);
};

globalThis.dots = [];
globalThis.circleLog = {closed: [], gone: []};
globalThis.startCircles = function () {
    E.SceneObject.Destroy(from);
    E.SceneObject.Destroy(to);
    for (let i = 0; i < 5; ++i) {
        const d = box("Dot" + i, canvas, 50 + i * 100, 300 + i * 90, 30, 30, new E.Color(1, 1, 1, 1));
        E.ShortcutExtensions.DOAnchorPosX(d, 90 + i * 100, 1).SetEase(E.Ease.Linear).SetLoops(-1, E.LoopType.Yoyo);
        dots.push(d.sceneObject);
    }
    wipe = makeWipe();
    wipe.TransitionInAndMove_Array(dots, 0.4, 0.04, 0.9, g => circleLog.closed.push(g.name),
        i => circleLog.gone.push(i));
};
// Where the dot stands on the screen, in pixels.
globalThis.dotAt = function (i) {
    const p = dots[i].transform.position;
    return `${Math.round(p.x)},${Math.round(p.y)}`;
};
globalThis.dropDot = function (i) { E.SceneObject.Destroy(dots[i]); };

// ---- the looping effects ----

globalThis.fx = {};
globalThis.startEffects = function () {
    const make = (name, x, type, setup) => {
        const rt = box(name, canvas, x, 480, 70, 70, new E.Color(1, 0.5, 0.2, 1));
        rt.sceneObject.SetActive(false);       // created, with the settings, when activated
        const c = rt.sceneObject.AddComponent(type);
        setup(c);
        rt.sceneObject.SetActive(true);
        fx[name] = rt;
    };
    make("Bob", 80, Y.ZWETFXMoveY, c => { c.randomAnim = false; c.diffY = 40; c.durTime = 1; });
    make("Pulse", 200, Y.ZWETFXPingPong, c => {});
    make("Swing", 320, Y.ZWETFXPeriodRotationZ, c => { c.diffAngle = 30; c.rotateTime = 0.5; });
    make("Spin", 440, Y.ZWETFXRotation, c => { c.rotateVector = new E.Vector3(0, 0, 180); });
    fx.start = effectState();
};
globalThis.effectState = function () {
    const z = a => Math.round(a > 180 ? a - 360 : a);
    return `${Math.round(fx.Bob.anchoredPosition.y)} ${fx.Pulse.localScale.x.toFixed(2)} ` +
        `${z(fx.Swing.localEulerAngles.z)} ${z(fx.Spin.localEulerAngles.z)}`;
};

// ---- the hub's layouts ----

// A flow of five cards in a 330-wide panel, and a badge that follows its label's width.
globalThis.layouts = function () {
    const panel = E.UI.CreateObject("Flow", canvas);
    panel.sizeDelta = new E.Vector2(330, 400);
    const flow = panel.sceneObject.AddComponent(Y.ZWLayoutController);
    flow.spacing = new E.Vector2(10, 20);
    const cards = [];
    for (let i = 0; i < 5; ++i) {
        const c = E.UI.CreateObject("Card" + i, panel);
        c.sizeDelta = new E.Vector2(100, 60);
        cards.push(c);
    }
    flow.BuildLayout();
    const placed = cards.map(c => `${c.anchoredPosition.x},${c.anchoredPosition.y}`).join(" ");

    const label = E.UI.CreateObject("Label", canvas);
    label.sizeDelta = new E.Vector2(200, 40);
    const badge = E.UI.CreateObject("Badge", canvas);
    badge.sizeDelta = new E.Vector2(50, 50);
    label.sceneObject.SetActive(false);     // the relation reads its lists when created
    const relation = label.sceneObject.AddComponent(Y.ZWRelation);
    relation.relatedRectTransforms = [badge, badge]; // parallel to the types: both follow
    relation.relationTypes = [Y.ZWRelation.RelationType.WIDTH, Y.ZWRelation.RelationType.HEIGHT];
    label.sceneObject.SetActive(true);
    label.sizeDelta = new E.Vector2(260, 50);
    return `${placed} | ${badge.sizeDelta.x},${badge.sizeDelta.y}`;
};
