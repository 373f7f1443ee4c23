-- The game's effect control from Lua: an effect of a particle system and an animator, played,
-- paused, played again and retimed to a wanted particle life, photographed and checked at chosen
-- pixels (12.8 pixels a unit, the origin in the middle). `controller` (a one-clip animator
-- controller, "Open", 2 s) comes from the test.
local E = Native.Engine

local camObject = E.SceneObject.Create("Camera")
local cam = camObject:AddComponent(E.Camera)
cam.targetTexture = E.RenderTexture(128, 128, 24)
cam.clearFlags = E.CameraClearFlags.SolidColor
cam.backgroundColor = E.Color(0, 0, 0, 1)
cam.orthographic = true
cam.orthographicSize = 5
camObject.transform.position = E.Vector3(0, 0, -10)

local function red(shot, x, y)
  local c = shot:GetPixel(math.floor(64 + x * 12.8), math.floor(64 + y * 12.8))
  return c.r > 0.5 and c.g < 0.1
end

local fx = E.SceneObject.Create("Fx")
fx:SetActive(false)
local sparks = E.SceneObject.Create("Sparks")
sparks.transform:SetParent(fx.transform, false)
local ps = sparks:AddComponent(E.ParticleSystem)
ps.playOnAwake = false
ps.shapeEnabled = false
ps.startSpeed = E.MinMaxCurve(0)
ps.startSize = E.MinMaxCurve(4)
ps.startDelay = E.MinMaxCurve(0.5)
ps.startLifetime = E.MinMaxCurve(1)
ps.rateOverTime = E.MinMaxCurve(20)
ps.startColor = E.MinMaxGradient(E.Color(1, 0, 0, 1))
local body = E.SceneObject.Create("Body")
body.transform:SetParent(fx.transform, false)
local animator = body:AddComponent(E.Animator)
animator.runtimeAnimatorController = controller
local control = fx:AddComponent(Native.EffectControl)
fx:SetActive(true)

assert(math.abs(control:GetLength() - 2) < 1e-5, "the clip's 2 s beat delay plus life: " .. control:GetLength())

control:Play()
Frames(45) -- 0.9 s: the delay is over, particles are out
assert(ps.isPlaying and ps.particleCount > 0, "playing")
assert(animator.speed == 1, "the animator at speed 1")
local shot = Shot(cam.targetTexture, "lua_playing")
assert(red(shot, 0, 0), "particles at the origin")

control:Pause()
local count = ps.particleCount
Frames(20)
assert(ps.isPaused and ps.particleCount == count, "paused: nothing is born or dies")
assert(animator.speed == 0, "the animator stands")

control:Play()
assert(animator.speed == 1, "played again at normal speed")
assert(body.activeSelf, "the animator's object is back")

-- Retimed: each particle lives a quarter of a second of its own clock.
Native.Util.ParticleSystemController.SetParticleSpeed(sparks, 0.25)
assert(math.abs(ps.simulationSpeed - 4) < 1e-5, "speed " .. ps.simulationSpeed)
Native.Util.ParticleSystemController.SetParticleSpeed(fx, 0.25) -- no system there: a log line

control:Stop()
assert(not body.activeSelf, "stopped: the animator's object is off")
Frames(20) -- 0.4 s at four times the speed: every particle has lived out its life
assert(ps.particleCount == 0, "none left: " .. ps.particleCount)
shot = Shot(cam.targetTexture, "lua_stopped")
assert(not red(shot, 0, 0), "nothing drawn")
E.SceneObject.Destroy(fx)
Frames(1)
