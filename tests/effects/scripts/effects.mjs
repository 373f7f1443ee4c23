// The hub's side of the effects test: an effect template in a world canvas, sorted, timed and
// clipped; a volley of missiles; motion shadows; a line that draws itself. The test steps the
// frames and photographs them (an orthographic camera 10 units high, the origin in the middle).
const E = Native.Engine;
const Y = Native.Yarlo;
const R = Native.Yarlo.Game.Render;

const white = new E.Texture2D(4, 4, E.TextureFormat.RGBA32, false);
for (let x = 0; x < 4; x++) for (let y = 0; y < 4; y++) white.SetPixel(x, y, new E.Color(1, 1, 1, 1));
white.Apply();
// Four pixels at half a pixel a unit: eight units a side.
const square = (units) => E.Sprite.Create(white, new E.Rect(0, 0, 4, 4), new E.Vector2(0.5, 0.5), 4 / units);
// The world canvas that the test made in front of its camera.
const canvasObject = E.SceneObject.Find("UI");

const kEffect = JSON.stringify({name: "Fx", roots: [{name: "Fx",
    components: [{"$type": "Yarlo.ZWUnityEffectController", "_timeEndType": "Particle"}],
    children: [
        {name: "Card", components: [{"$type": "Engine.SpriteRenderer", sortingOrder: 205}]},
        {name: "Sparks", components: [{"$type": "Engine.ParticleSystem", duration: 1, looping: false,
                                        emissionEnabled: false}]}]}]});

globalThis.fx = null;
globalThis.finishedAfter = -1;
globalThis.effect = () => {
    const o = E.Template.Parse(kEffect, "fx.json").Instantiate(canvasObject.transform);
    const card = o.transform.Find("Card").sceneObject.GetComponent(E.SpriteRenderer);
    card.sprite = square(8);
    card.color = new E.Color(1, 0, 0, 1);
    const wall = E.SceneObject.Create("Wall").AddComponent(E.SpriteRenderer);
    wall.sprite = square(4);
    wall.color = new E.Color(0, 1, 0, 1);
    wall.transform.position = new E.Vector3(2.5, 0, 0);
    wall.sortingOrder = 1003;
    globalThis.fx = o.GetComponent(Y.ZWUnityEffectController);
};
globalThis.sortAt = (base) => fx.SetSortingOrder(base, "Default");
globalThis.sparksOrder = () => fx.transform.Find("Sparks").sceneObject.GetComponent(E.Canvas).sortingOrder;
globalThis.play = (speed, extra) => {
    const t0 = E.Time.time;
    globalThis.finishedAfter = -1;
    fx.Play("", (c) => { globalThis.finishedAfter = E.Time.time - t0; }, 0, speed);
    if (extra) fx.OnFinishPlayEvent.Add(onExtraFinish);
};
globalThis.clip = (radius) => {
    const window = E.UI.CreateObject("Window", canvasObject.transform);
    window.sizeDelta = new E.Vector2(4, 4);
    fx.SetClip2(window, radius);
};
globalThis.lateClip = () => {
    const window = E.UI.CreateObject("Gone", canvasObject.transform);
    fx.SetClip2(window, 0);
    E.SceneObject.DestroyImmediate(window.sceneObject);
};
globalThis.cardShader = () => {
    const m = fx.transform.Find("Card").sceneObject.GetComponent(E.SpriteRenderer).material;
    return m.shader.name + " " + m.GetFloat("_MinX");
};
globalThis.removeEffect = () => E.SceneObject.DestroyImmediate(fx.sceneObject);

// ---- a volley: from the lower left to three targets along the top ----
globalThis.director = null;
globalThis.volley = (seed) => {
    const gun = E.SceneObject.Create("Gun");
    gun.transform.position = new E.Vector3(-4, -4, 0);
    const targets = E.SceneObject.Create("Targets");
    for (const x of [-3, 0, 3]) {
        const t = E.SceneObject.Create("T" + x);
        t.transform.SetParent(targets.transform, false);
        t.transform.position = new E.Vector3(x, 4, 0);
    }
    const asset = new R.Object.ZWMultiMisslesAsset();
    const start = new E.ExposedReference(); start.exposedName = "Gun";
    const end = new E.ExposedReference(); end.exposedName = "Targets";
    asset.startTransform = start;
    asset.endTransform = end;
    asset.misslePrefab = E.Template.Parse(JSON.stringify({name: "Rocket", roots: [{name: "Rocket",
        children: [{name: "Body", components: [{"$type": "Engine.SpriteRenderer"}]}]}]}), "rocket.json");
    asset.missleCount = 3;
    asset.interval = 0.2;
    asset.seed = seed;
    // Control points in the picture's plane: spread sideways and up, not towards the camera.
    asset.offsetSize = new E.Vector2(2, 1);
    const clip = new E.TimelineClip();
    clip.duration = 2;
    clip.asset = asset;
    const track = new R.Object.ZWMultiMisslesTrack();
    track.clips = [clip];
    const timeline = new E.TimelineAsset();
    timeline.tracks = [track];
    const d = E.SceneObject.Create("Volley").AddComponent(E.PlayableDirector);
    d.SetReferenceValue("Gun", gun);
    d.SetReferenceValue("Targets", targets);
    d.playableAsset = timeline;
    globalThis.director = d;
    globalThis.volleyClip = clip;
    d.Play();
};
globalThis.dressMissiles = () => {
    for (const m of director.GetClipPlayable(volleyClip).behaviour.missles) {
        const body = m.transform.GetChild(0).sceneObject.GetComponent(E.SpriteRenderer);
        body.sprite = square(0.6);
        body.color = new E.Color(1, 1, 0, 1);
    }
};
globalThis.missiles = () => director.GetClipPlayable(volleyClip).behaviour.missles.map((m) => {
    const p = m.transform.position;
    return {x: p.x, y: p.y, shown: m.transform.GetChild(0).sceneObject.activeSelf, progress: m.progress};
});
globalThis.replay = () => { director.Stop(); director.Play(); };

// ---- motion shadows of a red square crossing the picture ----
globalThis.hero = null;
globalThis.shadows = () => {
    const o = E.SceneObject.Create("Hero");
    o.transform.position = new E.Vector3(-3, 0, 0);
    const mesh = new E.Mesh();
    mesh.vertices = [new E.Vector3(-1, -1, 0), new E.Vector3(1, -1, 0), new E.Vector3(-1, 1, 0), new E.Vector3(1, 1, 0)];
    mesh.triangles = [0, 2, 1, 1, 2, 3];
    o.AddComponent(E.MeshFilter).sharedMesh = mesh;
    const material = new E.Material(E.Shader.Find("Kalvet/Unlit"));
    material.SetColor("_Color", new E.Color(1, 0, 0, 1));
    material.SetFloat("_SrcBlend", 5);
    material.SetFloat("_DstBlend", 10);
    material.SetFloat("_ZWrite", 0);
    material.SetFloat("_Cull", 0);
    material.renderQueue = 3000;
    o.AddComponent(E.MeshRenderer).sharedMaterial = material;
    const asset = new R.Timeline.ZWMotionShadowAsset();
    asset.shadowCount = 3;
    asset.shadowDuration = 0.8;
    const clip = new E.TimelineClip();
    clip.duration = 1;
    clip.asset = asset;
    const track = new R.Timeline.ZWMotionShadowTrack();
    track.clips = [clip];
    const timeline = new E.TimelineAsset();
    timeline.tracks = [track];
    const d = E.SceneObject.Create("Shadows").AddComponent(E.PlayableDirector);
    d.playableAsset = timeline;
    d.SetGenericBinding(track, o);
    globalThis.shadowClip = clip;
    globalThis.shadowDirector = d;
    globalThis.hero = o;
    d.Play();
};
globalThis.moveHero = (x) => { hero.transform.position = new E.Vector3(x, 0, 0); };
globalThis.shadowNames = () => shadowDirector.GetClipPlayable(shadowClip).behaviour.shadows.map((s) => s.name + "@" + s.transform.position.x.toFixed(2));

// ---- a line that draws itself along our default spline (200 units wide, shown 8 wide) ----
globalThis.lineDone = 0;
globalThis.uiLine = null;
globalThis.line = () => {
    const l = Y.ZWUILine.CreateAnimLine(canvasObject.transform, () => { globalThis.lineDone++; }, 0.5);
    l.transform.localScale = new E.Vector3(0.04, 0.04, 0.04);
    l.thickness = 12;
    l.color = new E.Color(0, 1, 1, 1);
    globalThis.uiLine = l;
};
// The line's spline, rewritten by the script: a straight line along y = 3 (in the line's units).
globalThis.straighten = () => {
    uiLine.line.points = [new E.Vector2(-100, 75), new E.Vector2(100, 75)];
    uiLine.SetVerticesDirty();
};
// The finish event from the script's side: a handler added beside the one Play gave.
globalThis.extraFinishes = 0;
globalThis.onExtraFinish = (c) => { globalThis.extraFinishes++; };
