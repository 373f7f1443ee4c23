-- Particle systems as a game uses them from Lua: built, played, paused, restarted and retimed,
-- photographed, and checked at chosen pixels (lower left is 0, 0; 12.8 pixels a unit, the origin
-- in the middle).
local E = Native.Engine
local size = 128
local background = E.Color(0.1, 0.1, 0.3, 1)

local function near(a, b, what, tol)
  tol = tol or 0.05
  assert(math.abs(a.r - b.r) <= tol and math.abs(a.g - b.g) <= tol and math.abs(a.b - b.b) <= tol,
         string.format("%s: got (%.3f %.3f %.3f), want (%.3f %.3f %.3f)", what, a.r, a.g, a.b, b.r, b.g, b.b))
end

local camObject = E.SceneObject.Create("Camera")
local cam = camObject:AddComponent(E.Camera)
cam.targetTexture = E.RenderTexture(size, size, 24)
cam.clearFlags = E.CameraClearFlags.SolidColor
cam.backgroundColor = background
cam.orthographic = true
cam.orthographicSize = 5
camObject.transform.position = E.Vector3(0, 0, -10)

local function pixel(shot, x, y)
  return shot:GetPixel(math.floor(size / 2 + x * size / 10), math.floor(size / 2 + y * size / 10))
end

local red, green = E.Color(1, 0, 0, 1), E.Color(0, 1, 0, 1)

-- One still particle of the given size at the origin that lives 100 s, shown by a restart.
local function single(name, color, particleSize)
  local o = E.SceneObject.Create(name)
  o:SetActive(false)
  local ps = o:AddComponent(E.ParticleSystem)
  ps.playOnAwake = false
  ps.shapeEnabled = false
  ps.rateOverTime = E.MinMaxCurve(0)
  ps.startSpeed = E.MinMaxCurve(0)
  ps.startLifetime = E.MinMaxCurve(100)
  ps.startSize = E.MinMaxCurve(particleSize)
  ps.mainStartColor = color
  ps.bursts = { E.ParticleBurst(0, 1) }
  o:SetActive(true)
  return ps, o:GetComponent(E.ParticleSystemRenderer), o
end
local function gone(o) E.SceneObject.DestroyImmediate(o) end

-- A restart shows at once; a new start colour read and set as a colour shows on the next restart.
do
  local ps, r, o = single("Burst", red, 4)
  assert(ps.particleCount == 0 and not ps.isPlaying, "waits for Play")
  ps:Restart()
  assert(ps.particleCount == 1, "the burst at 0 is there at once")
  Frames(1)
  local shot = Shot(cam.targetTexture, "lua_restart_red")
  near(pixel(shot, 0, 0), red, "the particle")
  near(pixel(shot, 3, 3), background, "beyond it")
  local c = ps.mainStartColor
  assert(c.r == 1 and c.g == 0, "the start colour reads back")
  ps.mainStartColor = E.Color(0, 1, 0, c.a)
  ps:Restart()
  Frames(1)
  shot = Shot(cam.targetTexture, "lua_restart_green")
  near(pixel(shot, 0, 0), green, "restarted green")
  gone(o)
end

-- Pause holds every particle where it is; Play goes on; a retimed system lives half as long.
do
  local o = E.SceneObject.Create("Rising")
  o.transform.position = E.Vector3(0, -4, 0)
  local ps = o:AddComponent(E.ParticleSystem)
  ps.useAutoRandomSeed = false
  ps.shapeType = E.ParticleSystemShapeType.Edge
  ps.radius = 2
  ps.startSpeed = E.MinMaxCurve(3)
  ps.startLifetime = E.MinMaxCurve(2)
  ps.startSize = E.MinMaxCurve(0.6)
  ps.rateOverTime = E.MinMaxCurve(40)
  ps.mainStartColor = E.Color(1, 0.8, 0, 1)
  Frames(60)
  ps:Pause()
  local before = ps.particleCount
  local a = Shot(cam.targetTexture, "lua_paused_a")
  Frames(30)
  local b = Shot(cam.targetTexture, "lua_paused_b")
  assert(ps.particleCount == before and ps.isPaused, "paused: the same particles")
  local lit = 0
  for y = -4, 4, 0.5 do
    for x = -2, 2, 0.5 do
      local pa, pb = pixel(a, x, y), pixel(b, x, y)
      near(pa, pb, string.format("paused at %.1f %.1f", x, y), 0.01)
      if pa.r > 0.5 then lit = lit + 1 end
    end
  end
  assert(lit > 10, "the rising particles show: " .. lit)
  ps:Play()
  Frames(60)
  assert(ps.particleCount >= 70 and ps.particleCount <= 90, "steady at rate x life: " .. ps.particleCount)
  -- Retimed as the effect tools do (speed = life / wanted life): a life of 2 s ends within 1 s.
  ps.simulationSpeed = 2
  ps:Stop()
  assert(not ps.isPlaying and ps.particleCount > 0, "stopped: the particles live out their lives")
  Frames(58)
  assert(ps.particleCount > 0, "not yet")
  Frames(4)
  assert(ps.isStopped and ps.particleCount == 0, "lived out at twice the speed")
  gone(o)
end

-- Draw modes: stretched along the flight, horizontal (edge-on to this camera), vertical, a mesh.
do
  local ps, r, o = single("Modes", red, 1)
  ps.shapeEnabled = true
  ps.shapeType = E.ParticleSystemShapeType.Edge
  ps.radius = 0
  ps.startSpeed = E.MinMaxCurve(0.001)
  r.renderMode = E.ParticleSystemRenderMode.Stretch
  r.lengthScale = 3
  ps:Restart()
  Frames(1)
  local shot = Shot(cam.targetTexture, "lua_stretch")
  near(pixel(shot, 0, -2), red, "the tail below the head")
  near(pixel(shot, 0, 1), background, "nothing ahead")
  near(pixel(shot, 1, -2), background, "as wide as the particle")

  r.renderMode = E.ParticleSystemRenderMode.HorizontalBillboard
  ps:Restart()
  Frames(1)
  shot = Shot(cam.targetTexture, "lua_horizontal")
  near(pixel(shot, 0, 0.3), background, "edge-on from the front")
  camObject.transform.position = E.Vector3(0, 10, 0)
  camObject.transform.rotation = E.Quaternion.Euler(90, 0, 0)
  Frames(1)
  shot = Shot(cam.targetTexture, "lua_horizontal_from_above")
  near(pixel(shot, 0, 0), red, "flat on the ground, seen from above")
  near(pixel(shot, 0, 0.8), background, "as wide as the particle")
  camObject.transform.position = E.Vector3(0, 0, -10)
  camObject.transform.rotation = E.Quaternion.identity

  r.renderMode = E.ParticleSystemRenderMode.VerticalBillboard
  ps:Restart()
  Frames(1)
  shot = Shot(cam.targetTexture, "lua_vertical")
  near(pixel(shot, 0, 0.3), red, "upright, facing the camera")

  local tri = E.Mesh()
  tri.vertices = { E.Vector3(-2, -2, 0), E.Vector3(2, -2, 0), E.Vector3(0, 2, 0) }
  tri.triangles = { 0, 2, 1 }
  r.mesh = tri
  r.renderMode = E.ParticleSystemRenderMode.Mesh
  ps:Restart()
  Frames(1)
  shot = Shot(cam.targetTexture, "lua_mesh")
  near(pixel(shot, 0, -1), red, "inside the triangle")
  near(pixel(shot, -1.8, 1.5), background, "outside it")
  gone(o)
end

-- A flip-book picks its frame, and the _ClipRect variant cuts at the rectangle.
do
  local ps, r, o = single("Sheet", E.Color(1, 1, 1, 1), 4)
  local sheet = E.Texture2D(2, 1, E.TextureFormat.RGBA32, false)
  sheet.filterMode = E.FilterMode.Point
  sheet:SetPixel(0, 0, red)
  sheet:SetPixel(1, 0, green)
  sheet:Apply()
  local m = E.Material(E.Shader.Find("Kalvet/Particles"))
  m:SetTexture("_MainTex", sheet)
  r.sharedMaterial = m
  ps.textureSheetAnimationEnabled = true
  ps.tilesX = 2
  ps.frameOverTime = E.MinMaxCurve(0.75)
  ps:Restart()
  Frames(1)
  local shot = Shot(cam.targetTexture, "lua_flipbook")
  near(pixel(shot, 0, 0), green, "the second frame fills the quad")

  local clipped = E.Material(E.Shader.Find("Kalvet/Particles ClipRect"))
  clipped:SetVector("_ClipRect", E.Vector4(0, -5, 5, 5))
  r.sharedMaterial = clipped
  ps.textureSheetAnimationEnabled = false
  ps:Restart()
  Frames(1)
  shot = Shot(cam.targetTexture, "lua_clip_rect")
  near(pixel(shot, 1, 0), E.Color(1, 1, 1, 1), "inside the rectangle")
  near(pixel(shot, -1, 0), background, "cut off left of x = 0")
  gone(o)
end

print("cpu particles: all pictures right")
