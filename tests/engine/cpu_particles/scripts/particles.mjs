// The hub's side of the particle test: it builds effects from scratch and the test steps the
// frames and photographs them (an orthographic camera of 10 units high, the origin in the middle).
const E = Native.Engine;
const made = [];
let fountainSystem = null, red = null, blue = null, dot = null;

function system(name, x, y, color, size) {
    const o = E.SceneObject.Create(name);
    o.SetActive(false);
    o.transform.position = new E.Vector3(x, y, 0);
    const ps = o.AddComponent(E.ParticleSystem);
    ps.useAutoRandomSeed = false;
    ps.randomSeed = 5;
    ps.startColor = new E.MinMaxGradient(color);
    ps.startSize = new E.MinMaxCurve(size);
    made.push(o);
    return ps;
}

function colorKey(color, time) {
    const k = new E.GradientColorKey();
    k.color = color;
    k.time = time;
    return k;
}
function alphaKey(alpha, time) {
    const k = new E.GradientAlphaKey();
    k.alpha = alpha;
    k.time = time;
    return k;
}

globalThis.fountain = () => {
    const ps = system("Fountain", 0, -4, new E.Color(0, 1, 0, 1), 0.5);
    ps.shapeType = E.ParticleSystemShapeType.Edge;
    ps.radius = 0.3;
    ps.startSpeed = new E.MinMaxCurve(4);
    ps.startLifetime = new E.MinMaxCurve(2);
    ps.rateOverTime = new E.MinMaxCurve(60);
    ps.colorOverLifetimeEnabled = true;
    const fade = new E.Gradient();
    fade.SetKeys([colorKey(new E.Color(1, 1, 1, 1), 0)], [alphaKey(1, 0), alphaKey(0, 1)]);
    ps.colorOverLifetime = new E.MinMaxGradient(fade);
    ps.sceneObject.SetActive(true);
    fountainSystem = ps;
};
globalThis.fountainCount = () => fountainSystem.particleCount;
// Retimed: a quarter of a second a particle, so the plume stays low and thin.
globalThis.faster = () => { fountainSystem.startLifetime = new E.MinMaxCurve(0.25); };

globalThis.pair = (redOrder, blueOrder) => {
    if (!red) {
        for (const [name, color] of [["Red", new E.Color(1, 0, 0, 1)], ["Blue", new E.Color(0, 0, 1, 1)]]) {
            const ps = system(name, 0, 0, color, 3);
            ps.shapeEnabled = false;
            ps.rateOverTime = new E.MinMaxCurve(0);
            ps.startSpeed = new E.MinMaxCurve(0);
            ps.startLifetime = new E.MinMaxCurve(100);
            ps.bursts = [new E.ParticleBurst(0, 1)];
            ps.sceneObject.SetActive(true);
            if (name === "Red") red = ps; else blue = ps;
        }
    }
    red.sceneObject.GetComponent(E.ParticleSystemRenderer).sortingOrder = redOrder;
    blue.sceneObject.GetComponent(E.ParticleSystemRenderer).sortingOrder = blueOrder;
};

globalThis.trail = () => {
    dot = E.SceneObject.Create("Dot");
    dot.transform.position = new E.Vector3(-4, 0, 0);
    const t = dot.AddComponent(E.TrailRenderer);
    t.time = 10;
    t.minVertexDistance = 0.1;
    t.widthMultiplier = 1;
    const g = new E.Gradient();
    g.SetKeys([colorKey(new E.Color(1, 0.2, 0.2, 1), 0)], [alphaKey(1, 0)]);
    t.colorGradient = g;
    made.push(dot);
};
globalThis.moveDot = (x) => { dot.transform.position = new E.Vector3(x, 0, 0); };
globalThis.clearTrail = () => { dot.GetComponent(E.TrailRenderer).Clear(); };

globalThis.clearAll = () => {
    for (const o of made) E.SceneObject.Destroy(o);
    made.length = 0;
    fountainSystem = red = blue = null;
};
