-- GPU particle effects as a game uses them: packed templates instantiated from Lua, set up, played
-- and photographed. Every picture is checked at chosen pixels (lower left is 0, 0).
local E = Native.Engine
local PS = E.GPUParticleSystem
local size = 128
local background = E.Color(0.2, 0.6, 1, 1)

local function near(a, b, tol, what)
  tol = tol or 0.03
  assert(math.abs(a.r - b.r) <= tol and math.abs(a.g - b.g) <= tol and math.abs(a.b - b.b) <= tol,
         string.format("%s: got (%.3f %.3f %.3f), want (%.3f %.3f %.3f)", what, a.r, a.g, a.b, b.r, b.g, b.b))
end
local function differs(a, b, what)
  assert(math.abs(a.r - b.r) + math.abs(a.g - b.g) + math.abs(a.b - b.b) > 0.1,
         string.format("%s: (%.3f %.3f %.3f) is still the background", what, a.r, a.g, a.b))
end

-- One camera into a texture; ortho: 12.8 pixels a unit, the origin in the middle.
local camObject = E.SceneObject.Create("Camera")
local cam = camObject:AddComponent(E.Camera)
cam.targetTexture = E.RenderTexture(size, size, 24)
cam.clearFlags = E.CameraClearFlags.SolidColor
cam.backgroundColor = background
local function ortho()
  cam.orthographic = true
  cam.orthographicSize = 5
  camObject.transform.position = E.Vector3(0, 0, -10)
  camObject.transform.rotation = E.Quaternion.identity
end
local function pixelOf(x, y) return math.floor(size / 2 + x * size / 10), math.floor(size / 2 + y * size / 10) end

local function effect(name, setup)
  local o = E.PackagedResources.Load("Effects/" .. name):Instantiate()
  local ps = o:GetComponent(PS)
  assert(ps, name .. " carries its system")
  if setup then setup(ps, o) end
  o:SetActive(true)
  return ps, o
end
local function gone(o) E.SceneObject.DestroyImmediate(o) end

-- Blend modes: one particle of (1, 0.2, 0.2, 0.5) over the background, by the material's factors.
local factor = {
  [0] = function() return 0, 0, 0 end,
  [1] = function() return 1, 1, 1 end,
  [2] = function(s, d) return d.r, d.g, d.b end,
  [5] = function(s) return s.a, s.a, s.a end,
  [10] = function(s) return 1 - s.a, 1 - s.a, 1 - s.a end,
}
ortho()
local src = E.Color(1, 0.2, 0.2, 128 / 255)
for _, mode in ipairs({"Alpha", "Additive", "Screen", "Premultiplied", "Subtractive", "Multiply", "CutOff", "Opaque"}) do
  local ps, o = effect("Spark", function(ps) ps.blendMode = PS.GPUParticleBlendMode[mode] end)
  assert(ps.shaderVariantCollection and ps.shaderVariantCollection.isWarmedUp, "the packed variants are warm")
  assert(ps.shaderVariantCollection.variantCount == 3)
  Frames(1)
  local shot = Shot(cam.targetTexture, "blend_" .. mode)
  local m = ps.particleMaterial
  local sr, sg, sb = factor[m:GetInt("_Src")](src, background)
  local dr, dg, db = factor[m:GetInt("_Dst")](src, background)
  local want = E.Color(math.min(1, src.r * sr + background.r * dr), math.min(1, src.g * sg + background.g * dg),
                       math.min(1, src.b * sb + background.b * db), 1)
  near(shot:GetPixel(64, 64), want, 0.03, mode)
  near(shot:GetPixel(10, 10), background, 0.01, mode .. " outside")
  gone(o)
end

-- Every draw type from a camera above and in front, so that flat ones show too.
local quad = E.Mesh()
quad.vertices = {E.Vector3(-0.5, -0.5, 0), E.Vector3(0.5, -0.5, 0), E.Vector3(-0.5, 0.5, 0), E.Vector3(0.5, 0.5, 0)}
quad.uv = {E.Vector2(0, 0), E.Vector2(1, 0), E.Vector2(0, 1), E.Vector2(1, 1)}
quad.triangles = {0, 2, 1, 1, 2, 3}
quad:RecalculateNormals()
cam.orthographic = false
camObject.transform.position = E.Vector3(0, 6, -8)
camObject.transform.rotation = E.Quaternion.Euler(36.87, 0, 0)
for _, t in ipairs({"Point", "Triangle", "Billboard", "HorizontalBillboard", "VerticalBillboard", "StretchedTail",
                    "StretchedBillboard", "Mesh", "Trails"}) do
  local name = t == "Trails" and "Streak" or "Spark"
  local ps, o = effect(name, function(ps)
    ps.particleType = E.ParticleType[t]
    ps.blendMode = PS.GPUParticleBlendMode.Opaque
    ps.meshParticle = quad
  end)
  Frames(t == "Trails" and 6 or 1)
  local shot = Shot(cam.targetTexture, "type_" .. t)
  local x, y = 64, 64
  if t == "Trails" then x, y = math.floor(cam:WorldToScreenPoint(E.Vector3(1.2, 0, 0)).x), 64 end
  differs(shot:GetPixel(x, y), background, t)
  near(shot:GetPixel(2, 2), background, 0.01, t .. " corner")
  gone(o)
end

-- Stretched along the velocity: a streak moving right at 4 units a second is longer than wide.
ortho()
for _, t in ipairs({"Billboard", "StretchedBillboard"}) do
  local ps, o = effect("Streak", function(ps) ps.particleType = E.ParticleType[t] end)
  Frames(5) -- born in the first, moved 0.4 in each of the other four
  local shot = Shot(cam.targetTexture, "stretch_" .. t)
  local hx, hy = pixelOf(1.6 + 0.75, 0)
  local vx, vy = pixelOf(1.6, 0.75)
  if t == "StretchedBillboard" then
    differs(shot:GetPixel(hx, hy), background, "stretched along x")
  else
    near(shot:GetPixel(hx, hy), background, 0.01, "a plain billboard is not stretched")
  end
  near(shot:GetPixel(vx, vy), background, 0.01, t .. " is not wider")
  differs(shot:GetPixel(pixelOf(1.6, 0)), background, t .. " at its place")
  gone(o)
end

-- Colour and size over life, and rotation: a gradient from red to blue, shrinking to nothing, a
-- 3 : 1 particle turned upright. Halfway through its life it is purple and 2 units by 6 tall.
do
  local ps, o = effect("OverLife")
  Frames(5)
  local shot = Shot(cam.targetTexture, "over_life")
  near(shot:GetPixel(64, 64), E.Color(0.5, 0, 0.5, 1), 0.04, "half way from red to blue")
  differs(shot:GetPixel(pixelOf(0, 2.5)), background, "tall")
  near(shot:GetPixel(pixelOf(2.5, 0)), background, 0.01, "not wide")
  near(shot:GetPixel(pixelOf(0, 3.5)), background, 0.01, "half its size")
  gone(o)
end

-- A flip-book of four frames (red, green, blue, yellow from the top left) over a life of 4 s.
do
  local sheet = E.Texture2D(2, 2, E.TextureFormat.RGBA32, false)
  sheet.filterMode = E.FilterMode.Point
  sheet:SetPixel(0, 1, E.Color(1, 0, 0, 1))
  sheet:SetPixel(1, 1, E.Color(0, 1, 0, 1))
  sheet:SetPixel(0, 0, E.Color(0, 0, 1, 1))
  sheet:SetPixel(1, 0, E.Color(1, 1, 0, 1))
  sheet:Apply()
  local ps, o = effect("Flipbook", function(ps) ps.mainTexture = sheet end)
  local want = {E.Color(1, 0, 0, 1), E.Color(0, 1, 0, 1), E.Color(0, 0, 1, 1), E.Color(1, 1, 0, 1)}
  for frame = 1, 4 do
    Frames(frame == 1 and 1 or 4) -- a quarter of its life between shots
    near(Shot(cam.targetTexture, "flipbook_" .. frame):GetPixel(64, 64), want[frame], 0.02, "frame " .. frame)
  end
  gone(o)
end

-- Refraction: red left of x = 1, green right of it, behind a lens particle of 4 units. Inside
-- the lens the boundary moves outwards: a pixel at 1.25 shows red; outside it green stays green.
do
  cam.requiresOpaqueTexture = true
  local unlit = E.Shader.Find("Kalvet/Unlit")
  local function wall(name, x, colour)
    local w = E.SceneObject.Create(name)
    w.transform.position = E.Vector3(x, 0, 5)
    w.transform.localScale = E.Vector3(10, 12, 1)
    w:AddComponent(E.MeshFilter).sharedMesh = quad
    local m = E.Material(unlit)
    m.color = colour
    w:AddComponent(E.MeshRenderer).sharedMaterial = m
    return w
  end
  local left, right = wall("Red", -4, E.Color(1, 0, 0, 1)), wall("Green", 6, E.Color(0, 1, 0, 1))
  Frames(1)
  local plain = Shot(cam.targetTexture, "refraction_behind")
  near(plain:GetPixel(pixelOf(1.25, 0)), E.Color(0, 1, 0, 1), 0.02, "green behind")
  local ps, o = effect("Lens")
  Frames(1)
  local shot = Shot(cam.targetTexture, "refraction")
  near(shot:GetPixel(pixelOf(1.25, 0)), E.Color(1, 0, 0, 1), 0.02, "bent")
  near(shot:GetPixel(pixelOf(3, 0)), E.Color(0, 1, 0, 1), 0.02, "outside the lens")
  near(shot:GetPixel(pixelOf(-1, 0)), E.Color(1, 0, 0, 1), 0.02, "red stays red")
  gone(o)
  gone(left)
  gone(right)
  cam.requiresOpaqueTexture = false
end

-- Lit by the main light, with a shadow: a flat particle 2 units above a white floor, the sun
-- straight above. The floor under it is darker than the floor beside it.
do
  local sun = E.SceneObject.Create("Sun")
  sun.transform.rotation = E.Quaternion.Euler(90, 0, 0)
  local light = sun:AddComponent(E.Light)
  light.type = E.LightType.Directional
  light.shadows = E.LightShadows.Hard
  light.shadowStrength = 1
  local floor = E.SceneObject.Create("Floor")
  floor.transform.rotation = E.Quaternion.Euler(90, 0, 0)
  floor.transform.localScale = E.Vector3(20, 20, 1)
  floor:AddComponent(E.MeshFilter).sharedMesh = quad
  floor:AddComponent(E.MeshRenderer).sharedMaterial = E.Material(E.Shader.Find("Kalvet/Lit"))
  cam.orthographic = false
  camObject.transform.position = E.Vector3(0, 8, -8)
  camObject.transform.rotation = E.Quaternion.Euler(45, 0, 0)
  local ps, o = effect("Lit")
  Frames(1)
  local shot = Shot(cam.targetTexture, "lit_shadow")
  local function at(x, y, z)
    local p = cam:WorldToScreenPoint(E.Vector3(x, y, z))
    return shot:GetPixel(math.floor(p.x), math.floor(p.y))
  end
  local under, beside, particle = at(0, 0, 0), at(4, 0, 0), at(0, 2, 0.5)
  assert(under.r < beside.r - 0.2, string.format("shadow %.3f under, %.3f beside", under.r, beside.r))
  -- Orange, lit from straight above: bright, its hue kept.
  assert(particle.r > 0.7 and particle.g > 0.3 and particle.g < particle.r - 0.2 and particle.b < particle.g - 0.2,
         string.format("the lit particle: %.3f %.3f %.3f", particle.r, particle.g, particle.b))
  gone(o)
  gone(floor)
  gone(sun)
end

-- 256 x 256 particles over four holders: two particles born by each holder boundary, each
-- holder alone draws its own of them.
ortho()
do
  local ps, o = effect("Field", function(ps)
    -- Records come to scripts as copies: changed, then set back whole.
    ps.emissionRate = E.FloatCurveBundle(120, 120)
    local sz = ps.startSize
    sz.value1, sz.value2 = 0.5, 0.5
    ps.startSize = sz
  end)
  local holders = ps.particleMeshes
  assert(#holders == 4, #holders)
  local function lit(shot)
    local n = 0
    for y = 0, size - 1, 1 do
      for x = 0, size - 1, 1 do
        local c = shot:GetPixel(x, y)
        if c.r > 0.9 and c.g > 0.9 then n = n + 1 end
      end
    end
    return n
  end
  for k, boundary in ipairs({21845, 43690, 65535}) do
    ps:Stop()
    ps:Play()
    ps.emit = true
    ps.startID = boundary - 1
    ps.endID = boundary - 1
    Frames(1)
    ps.emit = false
    for _, side in ipairs({k, k + 1}) do
      for i, h in ipairs(holders) do h:SetActive(i == side) end
      Frames(1)
      local n = lit(Shot(cam.targetTexture, string.format("holders_%d_%d", boundary, side)))
      assert(n >= 4 and n < 400, string.format("holder %d by slot %d: %d pixels", side - 1, boundary, n))
    end
    for _, h in ipairs(holders) do h:SetActive(true) end
  end
  gone(o)
end
-- Wrong indices from a script are errors that say what is wrong; the effect plays on.
do
  local ps, o = effect("Spark")
  local ok, err = pcall(function() ps:RemoveAttractor(3) end)
  assert(not ok and tostring(err):find("attractor 3 does not exist"), tostring(err))
  ok, err = pcall(function() ps:RemoveBurst(-1) end)
  assert(not ok and tostring(err):find("burst %-1 does not exist"), tostring(err))
  ps:RemoveBurst(9) -- past the end: nothing
  ps:RemoveLastAttractor()
  for _ = 1, 6 do ps:AddAttractor() end
  assert(#ps.attractors == 4, #ps.attractors)
  Frames(1)
  assert(ps.customTime > 0)
  gone(o)
end
print("particle pictures: all right")
