-- Renderers and particle systems inside the UI, as a game's screens hold them: sorted against
-- their canvas, clipped to a scrolling mask, faded, pinned and drawn inside a canvas. Back and
-- Front are camera canvases of orders 10 and 20 over the whole 200 x 200 screen (one canvas unit a
-- pixel); Back holds a blue ground, Front a green strip over the left half. Pixels are read back
-- from the screen (lower left is 0, 0).
local E = Native.Engine
local U = Native.Util
local function check(ok, why) if not ok then error(why, 2) end end

local blue, green, white = E.Color(0, 0, 1, 1), E.Color(0, 1, 0, 1), E.Color(1, 1, 1, 1)
local function near(c, want, what, tol)
  tol = tol or 0.06
  check(math.abs(c.r - want.r) <= tol and math.abs(c.g - want.g) <= tol and math.abs(c.b - want.b) <= tol,
        string.format("%s: got (%.3f %.3f %.3f), want (%.3f %.3f %.3f)", what, c.r, c.g, c.b, want.r, want.g, want.b))
end
local shot
local function photograph(name)
  shot = E.ScreenCapture.CaptureScreenshotAsTexture()
  if name then Save(name) end
end
local function at(x, y) return shot:GetPixel(x, y) end

-- A UI object of size w x h centred at (x, y) of its parent's rectangle, from its lower left.
local function place(name, parent, x, y, w, h)
  local rt = E.UI.CreateObject(name, parent.transform)
  rt.anchorMin = E.Vector2(0, 0)
  rt.anchorMax = E.Vector2(0, 0)
  rt.sizeDelta = E.Vector2(w, h)
  rt.anchoredPosition = E.Vector2(x, y)
  return rt.sceneObject
end
local function image(name, parent, x, y, w, h, colour)
  local o = place(name, parent, x, y, w, h)
  o:AddComponent(E.Image).color = colour
  return o
end
image("Blue", Back, 100, 100, 200, 200, blue)
image("Green", Front, 50, 100, 100, 200, green)
local backCanvas = Back:GetComponent(E.Canvas)

-- A square mesh of side s (canvas units) around its object, under parent, with the clipped shader.
local clipped = E.Material(E.Shader.Find("Kalvet/Unlit ClipRect"))
local function square(name, parent, s, colour, order)
  local o = E.SceneObject.Create(name)
  o.transform:SetParent(parent.transform, false)
  local h = s / 2
  local mesh = E.Mesh()
  mesh.vertices = { E.Vector3(-h, -h, 0), E.Vector3(-h, h, 0), E.Vector3(h, h, 0), E.Vector3(h, -h, 0) }
  mesh.colors = { colour, colour, colour, colour }
  mesh.uv = { E.Vector2(0, 0), E.Vector2(0, 1), E.Vector2(1, 1), E.Vector2(1, 0) }
  mesh.triangles = { 0, 1, 2, 2, 3, 0 }
  o:AddComponent(E.MeshFilter).sharedMesh = mesh
  local r = o:AddComponent(E.MeshRenderer)
  r.sharedMaterial = clipped
  r.sortingOrder = order
  return r
end

-- Mesh renderers under a UIParticle inside a scroll view of Back: sorted at 10 + 1 + their own
-- order (between Back and Front), clipped to the view's rectangle.
do
  local view = place("View", Back, 100, 100, 160, 120) -- x 20 to 180, y 40 to 160
  view:AddComponent(E.RectMask2D)
  local content = place("Content", view, 80, 60, 160, 120)
  local effect = place("Effect", content, 80, 60, 10, 10)
  effect:SetActive(false)
  local big = square("Big", effect, 180, white, 3)
  local small = square("Small", effect, 10, E.Color(1, 0, 0, 1), 0)
  local ui = effect:AddComponent(U.UIParticle)
  local saved = Native.SaveRenderOrder()
  saved.render = small
  saved.sortingOrder = 5
  ui._savedRenderers = { saved }
  effect:SetActive(true)
  check(big.sortingOrder == 14, "canvas 10 + depth 1 + own 3, got " .. big.sortingOrder)
  check(small.sortingOrder == 16, "the authored 5 wins over its own 0, got " .. small.sortingOrder)
  check(ui.Depth == 11 and ui.Canvas == backCanvas, "the depth counts from the canvas above")
  Frames(2)
  photograph("sorted_clipped")
  near(at(150, 100), white, "over Back")
  near(at(50, 100), green, "under Front")
  near(at(100, 100), E.Color(1, 0, 0, 1), "the smaller square over the bigger one")
  near(at(150, 170), blue, "cut above the view")
  near(at(190, 100), blue, "cut right of the view")
  near(at(150, 45), white, "inside the view's lower edge")
  local corners = view:GetComponent(E.RectTransform):GetWorldCorners()
  local clip = clipped:GetVector("_ClipRect")
  check(math.abs(clip.x - corners[1].x) < 1e-3 and math.abs(clip.w - corners[3].y) < 1e-3,
        "the shared material holds the view's world rectangle")
  check(ui.maskRect == view:GetComponent(E.RectTransform), "the view is the mask")

  -- Raising Back to 17 puts the renderers at 21, over Front, from the next frame on; base orders
  -- are recorded once, so they never add up.
  backCanvas.sortingOrder = 17
  Frames(1)
  check(big.sortingOrder == 21, "17 + 1 + 3, got " .. big.sortingOrder)
  photograph("raised")
  near(at(50, 100), white, "over Front now")
  backCanvas.sortingOrder = 10
  Frames(1)
  check(big.sortingOrder == 14 and small.sortingOrder == 16, "back to 14 and 16")

  -- Scrolling the content up by 50 moves the square; the view still cuts it.
  content:GetComponent(E.RectTransform).anchoredPosition = E.Vector2(80, 110)
  Frames(1)
  photograph("scrolled")
  near(at(150, 50), blue, "below the moved square")
  near(at(150, 150), white, "the square, still inside")
  near(at(150, 170), blue, "still cut at the view's top")
  -- Moving the view itself: the clipping pass follows it in the same frame.
  view:GetComponent(E.RectTransform).anchoredPosition = E.Vector2(80, 100) -- x 0 to 160
  Frames(1)
  photograph("view_moved")
  near(at(170, 120), blue, "cut at the view's new right edge")
  near(at(150, 120), white, "inside it")

  -- A sprite that joins the effect later is sorted at once (the effect hears its children
  -- change) and cut by the view like the rest: 150 units wide around (80, 150), base order 6.
  local spriteObject = E.SceneObject.Create("Sprite")
  local sr = spriteObject:AddComponent(E.SpriteRenderer)
  sr.sprite = E.Sprite.Create(E.Texture.white, E.Rect(0, 0, 1, 1), E.Vector2(0.5, 0.5), 1 / 150)
  sr.color = E.Color(1, 1, 0, 1)
  sr.sharedMaterial = clipped
  sr.sortingOrder = 6
  spriteObject.transform:SetParent(effect.transform, false)
  check(sr.sortingOrder == 17, "10 + 1 + 6 as it joins, got " .. sr.sortingOrder)
  Frames(1)
  photograph("sprite_joined")
  near(at(120, 120), E.Color(1, 1, 0, 1), "the sprite over the squares")
  near(at(120, 165), blue, "the sprite cut at the view's top")
  near(at(50, 120), green, "under Front")

  -- A renderer destroyed under the effect leaves its list; the rest still follow the canvas.
  E.SceneObject.DestroyImmediate(small.sceneObject)
  backCanvas.sortingOrder = 12
  Frames(1)
  check(big.sortingOrder == 16 and sr.sortingOrder == 19 and #ui.renderers == 2, "the destroyed one dropped")
  backCanvas.sortingOrder = 10
  Frames(1)
  E.SceneObject.DestroyImmediate(view)
end

-- UIParticleAlpha over a particle system with a RecordParticleAlpha: 0.5 halves the authored 0.8,
-- shown at once and not undone; 1 restores it exactly.
do
  local effect = place("Fading", Back, 150, 100, 10, 10)
  effect:SetActive(false)
  local system = E.SceneObject.Create("Spark")
  system.transform:SetParent(effect.transform, false)
  -- Added here, not left to the system: what an inactive object requires comes when it wakes,
  -- after the UIParticle above has looked for renderers.
  system:AddComponent(E.ParticleSystemRenderer)
  local ps = system:AddComponent(E.ParticleSystem)
  ps.shapeEnabled = false
  ps.rateOverTime = E.MinMaxCurve(0)
  ps.startSpeed = E.MinMaxCurve(0)
  ps.startLifetime = E.MinMaxCurve(100)
  ps.startSize = E.MinMaxCurve(2) -- world units: about 35 pixels at the canvases' distance
  ps.mainStartColor = E.Color(1, 0, 0, 0.8)
  ps.bursts = { E.ParticleBurst(0, 1) }
  system:AddComponent(Native.RecordParticleAlpha)
  effect:AddComponent(U.UIParticle)
  local fade = effect:AddComponent(U.UIParticleAlpha)
  effect:SetActive(true)
  Frames(1)
  photograph()
  near(at(150, 100), E.Color(0.8, 0, 0.2, 1), "the authored alpha over blue")
  fade._alpha = 0.5
  Frames(1)
  check(math.abs(ps.mainStartColor.a - 0.4) < 1e-6, "0.8 x 0.5, got " .. ps.mainStartColor.a)
  check(ps.particleCount == 1, "restarted with its burst")
  Frames(3)
  photograph("faded")
  check(math.abs(ps.mainStartColor.a - 0.4) < 1e-6, "the fade stays")
  near(at(150, 100), E.Color(0.4, 0, 0.6, 1), "half the authored alpha over blue")
  fade._alpha = 1
  Frames(1)
  check(ps.mainStartColor.a == 0.8 or math.abs(ps.mainStartColor.a - 0.8) < 1e-7, "restored")
  local recorded = fade.originAlphaDic[ps:GetInstanceID()]
  check(recorded and math.abs(recorded - 0.8) < 1e-6, "the recorded alpha comes from the record")
  -- A script fades the colour; switching the record off puts the authored alpha back, keeps the
  -- colour.
  ps.mainStartColor = E.Color(0, 1, 0, 0.1)
  system:GetComponent(Native.RecordParticleAlpha).enabled = false
  local c = ps.mainStartColor
  check(c.g == 1 and c.r == 0 and math.abs(c.a - 0.8) < 1e-6, "authored alpha, faded colour kept")
  E.SceneObject.DestroyImmediate(effect)
end

-- UIDepth: a sub-canvas 5 above Back; SortingCtrl pins orders on a canvas it adds and on renderers.
do
  local panel = place("Panel", Back, 150, 150, 20, 20)
  local depth = panel:AddComponent(U.UIDepth)
  depth.LocalDepth = 5
  image("Magenta", panel, 10, 10, 20, 20, E.Color(1, 0, 1, 1))
  local own = panel:GetComponent(E.Canvas)
  check(own.overrideSorting and own.sortingOrder == 15, "10 + 5, got " .. own.sortingOrder)
  check(depth.Depth == 20 and depth.ParentCanvas == backCanvas, "own order + local depth")
  -- Orders wrap as 32-bit integers do, whatever a script sets.
  depth.LocalDepth = 2147483647
  check(own.sortingOrder == -2147483648 + 9, "10 + (2^31 - 1) wraps, got " .. own.sortingOrder)
  depth.LocalDepth = 5
  backCanvas.sortingOrder = 12
  Frames(1)
  check(own.sortingOrder == 17, "follows its parent's order")
  backCanvas.sortingOrder = 10
  Frames(1)
  photograph()
  near(at(150, 150), E.Color(1, 0, 1, 1), "the sub-canvas draws")

  local pinned = place("Pinned", Back, 20, 20, 10, 10)
  local sc = pinned:AddComponent(Native.SortingCtrl)
  sc.order = 33
  sc:ChangeSortOrder()
  check(pinned:GetComponent(E.Canvas).sortingOrder == 33 and pinned:GetComponent(E.GraphicRaycaster),
        "a canvas and a raycaster added")
  local holder = E.SceneObject.Create("Holder")
  local r = square("Pin", holder, 10, white, 0)
  local sc2 = holder:AddComponent(Native.SortingCtrl)
  sc2.isUI = false
  sc2.order = 7
  sc2:ChangeSortOrder()
  check(r.sortingOrder == 7 and sc2.noRender, "renderers under it pinned; none of its own")
  E.SceneObject.DestroyImmediate(holder)
  E.SceneObject.DestroyImmediate(pinned)
  E.SceneObject.DestroyImmediate(panel)
end

-- UIParticleSystem: one still yellow particle of 120 canvas units drawn by its own canvas of order
-- 15 (between Back and Front), its renderer off; switched off, the renderer draws again, in world
-- units.
do
  local yellow = E.Color(1, 1, 0, 1)
  local o = place("Sparks", Back, 100, 100, 10, 10)
  o:SetActive(false)
  local renderer = o:AddComponent(E.ParticleSystemRenderer)
  renderer.sortingOrder = 30
  local ps = o:AddComponent(E.ParticleSystem)
  ps.shapeEnabled = false
  ps.rateOverTime = E.MinMaxCurve(0)
  ps.startSpeed = E.MinMaxCurve(0)
  ps.startLifetime = E.MinMaxCurve(100)
  ps.startSize = E.MinMaxCurve(120)
  ps.mainStartColor = yellow
  ps.bursts = { E.ParticleBurst(0, 1) }
  o:SetActive(true)
  local ui = o:AddComponent(Native.UIParticleSystem)
  local canvas = o:GetComponent(E.Canvas)
  check(canvas, "it brings its canvas")
  canvas.overrideSorting = true
  canvas.sortingOrder = 15
  Frames(2)
  check(not renderer.enabled and ui.quadCount == 1, "drawn by the canvas, not its renderer")
  photograph("ui_system")
  near(at(130, 45), yellow, "inside the particle, over Back")
  near(at(130, 35), blue, "120 units wide: beyond it")
  near(at(50, 100), green, "under Front")
  canvas.sortingOrder = 25
  Frames(1)
  photograph()
  near(at(50, 100), yellow, "over Front at 25")
  ui.enabled = false
  Frames(1)
  photograph("own_renderer")
  check(renderer.enabled, "its renderer is back")
  near(at(5, 5), yellow, "120 world units cover the screen")
  E.SceneObject.DestroyImmediate(o)
end
print("ui particles ok")
