-- A tutorial guide over a screen with two buttons: the dark mask (the guide-hole shader) on top,
-- a button to point at, and one that ZWIgnoreRaycast keeps from every pointer. An invisible
-- click area (ZWRaycast) sits over the lower part.
local E = Native.Engine

root = E.SceneObject.Create("Guide")
root:AddComponent(E.Canvas)
local scaler = root:AddComponent(E.CanvasScaler)
scaler.uiScaleMode = E.CanvasScaler.ScaleMode.ScaleWithScreenSize
scaler.referenceResolution = E.Vector2(1080, 1920)
scaler.matchWidthOrHeight = 0
root:AddComponent(E.GraphicRaycaster)
E.SceneObject.Create("EventSystem"):AddComponent(E.EventSystem)

local function centred(name, x, y, w, h, parent)
  local rt = E.UI.CreateObject(name, (parent or root).transform)
  rt.anchorMin = E.Vector2(0.5, 0.5)
  rt.anchorMax = E.Vector2(0.5, 0.5)
  rt.anchoredPosition = E.Vector2(x, y)
  rt.sizeDelta = E.Vector2(w, h)
  return rt.sceneObject
end

local bg = centred("Background", 0, 0, 1080, 2400)
bg:AddComponent(E.Image).color = E.Color(0.2, 0.5, 0.9, 1)

clicks = { target = 0, ignored = 0, area = 0 }
local function button(name, x, y, colour, key)
  local o = centred(name, x, y, 100, 60)
  o:AddComponent(E.Image).color = colour
  o:AddComponent(E.Button).onClick:Add(function() clicks[key] = clicks[key] + 1 end)
  return o
end
target = button("Target", 0, 300, E.Color(1, 0.8, 0.1, 1), "target")
ignored = button("Ignored", 0, -300, E.Color(0.9, 0.2, 0.2, 1), "ignored")
ignored:AddComponent(Native.ZWIgnoreRaycast)

local area = centred("Area", 0, -700, 600, 200)
area:AddComponent(Native.ZWRaycast)
area:AddComponent(E.Button).onClick:Add(function() clicks.area = clicks.area + 1 end)

local maskObject = centred("Mask", 0, 0, 1080, 2400)
local dark = maskObject:AddComponent(E.Image)
dark.color = E.Color(0, 0, 0, 0.75)
dark.material = E.Material(E.Shader.Find("Kalvet/UI Guide Hole"))
maskObject:SetActive(false)
mask = maskObject:AddComponent(Native.FullMask)
mask.m_image = dark
maskObject:SetActive(true)
-- After the first frame has laid the screen out: the host scales its UI by the factor that this
-- canvas is scaled by.
function Lock()
  mask.m_UIScale = E.Screen.width / 1080
  mask:SetLockObject(target, 1, 1, E.Vector3(0, 0, 0))
end
