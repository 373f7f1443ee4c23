// The demo's hub: one screen drawn by its own scripts, which the hub server hands out as the
// script bundle. It opens the hub's channel, sends a greeting, shows the server's answer, and
// offers the way back to the game.
const E = Native.Engine;
const Y = Native.Yarlo;

function rgb(hex, a = 1) {
    const n = parseInt(hex.slice(1), 16);
    return new E.Color(((n >> 16) & 255) / 255, ((n >> 8) & 255) / 255, (n & 255) / 255, a);
}
const C = {
    night: rgb("#141B2D"), card: rgb("#26345A"), teal: rgb("#2EC4B6"), amber: rgb("#FF9F1C"),
    coral: rgb("#E74C3C"), text: rgb("#F4F1DE"), muted: rgb("#9AA5C0"), ink: rgb("#141B2D"),
};

function place(o, ax, ay, x, y, w, h) {
    const rt = o.transform;
    rt.anchorMin = new E.Vector2(ax, ay);
    rt.anchorMax = new E.Vector2(ax, ay);
    rt.pivot = new E.Vector2(ax, ay);
    rt.anchoredPosition = new E.Vector2(x, y);
    rt.sizeDelta = new E.Vector2(w, h);
}
function fill(o, inset) {
    const rt = o.transform;
    rt.anchorMin = new E.Vector2(0, 0);
    rt.anchorMax = new E.Vector2(1, 1);
    rt.offsetMin = new E.Vector2(inset, inset);
    rt.offsetMax = new E.Vector2(-inset, -inset);
}
function text(parent, s, size, color) {
    const o = E.DefaultControls.CreateText(s, parent.transform);
    const t = o.GetComponent(E.Text);
    t.fontSize = size;
    t.color = color;
    t.alignment = E.TextAnchor.MiddleCenter;
    t.raycastTarget = false;
    return t;
}
function card(parent, color) {
    const o = E.DefaultControls.CreatePanel(parent.transform);
    const img = o.GetComponent(E.Image);
    img.sprite = E.DefaultControls.roundedSprite;
    img.type = E.Image.Type.Sliced;
    img.color = color;
    return o;
}
function bytesOf(s) {
    const b = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) b[i] = s.charCodeAt(i) & 127;
    return b;
}
function textOf(b) {
    let s = "";
    for (const c of b) s += String.fromCharCode(c);
    return s;
}

let screen = null, status = null, answer = null, back = null, channel = null;

exports.start = function () {
    // The loading screen has done its part once the scripts run: this screen takes over.
    const loading = Y.ZWStartLoading.inst;
    if (loading) loading.SetActive(false);
    const root = E.SceneObject.Create("DemoHubScreen");
    const canvas = root.AddComponent(E.Canvas);
    canvas.sortingOrder = 100;
    const scaler = root.AddComponent(E.CanvasScaler);
    scaler.uiScaleMode = E.CanvasScaler.ScaleMode.ScaleWithScreenSize;
    scaler.referenceResolution = new E.Vector2(1080, 1920);
    scaler.matchWidthOrHeight = 0.5;
    root.AddComponent(E.GraphicRaycaster);
    screen = root;

    const bg = E.DefaultControls.CreateImage(root.transform);
    fill(bg, 0);
    bg.GetComponent(E.Image).color = C.night;

    const title = text(root, "<b>The Hub</b>", 84, C.text);
    place(title.sceneObject, 0.5, 1, 0, -220, 1000, 120);
    const sub = text(root, "Drawn by the hub's own JavaScript,\ndownloaded from the hub server", 38, C.muted);
    place(sub.sceneObject, 0.5, 1, 0, -360, 1000, 120);

    const box = card(root, C.card);
    place(box, 0.5, 0.5, 0, 80, 900, 520);
    const head = text(box, "Channel", 52, C.teal);
    place(head.sceneObject, 0.5, 1, 0, -40, 800, 80);
    status = text(box, "connecting", 38, C.text);
    place(status.sceneObject, 0.5, 1, 0, -150, 800, 70);
    answer = text(box, "", 38, C.muted);
    place(answer.sceneObject, 0.5, 1, 0, -260, 800, 200);
    console.log("demo: stage hub-screen");

    const S = Y.ZWStartup.inst;
    const host = S ? S.GetHttpConfig("aaa_ip") : "";
    const port = S ? parseInt(S.GetHttpConfig("aaa_port"), 10) : 0;
    if (!host || !port) {
        status.text = "the hub server gave no channel address";
        status.color = C.coral;
        showBack();
        return;
    }
    Y.ZWNetChannel.Init();
    channel = Y.ZWNetChannel.inst;
    status.text = "connecting to " + host + ":" + port;
    channel.Connect(host, port);
};

function showBack() {
    if (back) return;
    back = E.DefaultControls.CreateButton("Back to the game", screen.transform);
    const img = back.GetComponent(E.Image);
    img.sprite = E.DefaultControls.roundedSprite;
    img.type = E.Image.Type.Sliced;
    img.color = C.amber;
    const label = back.GetComponentInChildren(E.Text, true);
    label.fontSize = 52;
    label.color = C.ink;
    place(back, 0.5, 0, 0, 130, 760, 140);
    back.GetComponent(E.Button).onClick.Add(() => Y.ApiV1.Unload());
}

exports.onChannel = function (event, reason) {
    if (!status) return;
    if (event === 40) {
        status.text = "connected; saying hello";
        // Scrambled, as the hub's server sends everything: the echo hands the bytes back as they are.
        channel.SendMsg(bytesOf("hello from the hub"), true);
    } else if (event === 41) {
        status.text = "the link was lost";
        status.color = C.coral;
        showBack();
    } else if (event === 43) {
        status.text = "the hub server does not answer";
        status.color = C.coral;
        showBack();
    }
};

exports.onMessage = function (body) {
    if (!answer) return;
    status.text = "the server answered";
    status.color = C.teal;
    answer.text = "Back over the channel: '" + textOf(body) + "' (" + body.length + " bytes)";
    console.log("demo: stage hub-channel");
    showBack();
};

exports.stop = function () {
    if (channel) channel.Close("the hub is left");
    channel = null;
    status = answer = back = null;
    screen = null;
};
