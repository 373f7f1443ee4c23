-- A gallery of the mesh images on a canvas scaled for a 1080 x 1920 layout: every image once in
-- colour and once grey, on a dark background. The sprite is made here: a 40 x 40 picture with a
-- 10-pixel red frame (its nine-slice border) around a green and blue checker of 10-pixel cells.
local E = Native.Engine

local tex = E.Texture2D(40, 40, E.TextureFormat.RGBA32, false)
tex.filterMode = E.FilterMode.Point
for y = 0, 39 do
  for x = 0, 39 do
    local c
    if x < 10 or x >= 30 or y < 10 or y >= 30 then
      c = E.Color(1, 0, 0, 1)
    elseif ((x // 10) + (y // 10)) % 2 == 0 then
      c = E.Color(0, 1, 0, 1)
    else
      c = E.Color(0, 0, 1, 1)
    end
    tex:SetPixel(x, y, c)
  end
end
tex:Apply()
sprite = E.Sprite.Create(tex, E.Rect(0, 0, 40, 40), E.Vector2(0.5, 0.5), 100, E.Vector4(10, 10, 10, 10))

root = E.SceneObject.Create("Gallery")
root:AddComponent(E.Canvas)
local scaler = root:AddComponent(E.CanvasScaler)
scaler.uiScaleMode = E.CanvasScaler.ScaleMode.ScaleWithScreenSize
scaler.referenceResolution = E.Vector2(1080, 1920)
scaler.matchWidthOrHeight = 0
root:AddComponent(E.GraphicRaycaster)
E.SceneObject.Create("EventSystem"):AddComponent(E.EventSystem)

local bg = E.UI.CreateObject("Background", root.transform)
bg.anchorMin = E.Vector2(0, 0)
bg.anchorMax = E.Vector2(1, 1)
bg.sizeDelta = E.Vector2(0, 0)
bg.sceneObject:AddComponent(E.Image).color = E.Color(0.1, 0.1, 0.12, 1)

-- An element of w x h whose lower-left corner is at (x, y) of the 1080 x 1920 layout.
local function place(name, x, y, w, h)
  local rt = E.UI.CreateObject(name, root.transform)
  rt.anchorMin = E.Vector2(0, 0)
  rt.anchorMax = E.Vector2(0, 0)
  rt.pivot = E.Vector2(0, 0)
  rt.anchoredPosition = E.Vector2(x, y)
  rt.sizeDelta = E.Vector2(w, h)
  return rt.sceneObject
end

images = {}
-- Left column in colour (x 60), right column grey (x 600).
for column, grey in ipairs({ false, true }) do
  local x = column == 1 and 60 or 600
  local suffix = grey and "Grey" or ""

  local fill = place("Fill" .. suffix, x, 1700, 400, 100):AddComponent(Native.FillImage)
  fill.sprite = sprite
  fill.fillAmount = 0.5
  fill.isGray = grey

  local bar = place("Bar" .. suffix, x, 1540, 400, 100):AddComponent(Native.ImageFilledAndSliced)
  bar.sprite = sprite
  bar.type = E.Image.Type.Sliced
  bar.fillAmount = 0.5
  bar.isGray = grey

  local rep = place("Repeat" .. suffix, x + 140, 1380, 100, 100):AddComponent(Native.RepeatImage)
  rep.sprite = sprite
  rep.count = 3
  rep.m_Spacing = -20
  rep.isGray = grey

  local circle = place("Circle" .. suffix, x + 100, 1040, 200, 200):AddComponent(Native.CircleImage)
  circle.sprite = sprite
  circle.showPercent = 0.25
  circle.isGray = grey

  local tiledObject = place("Tile" .. suffix, x, 700, 400, 260)
  local tiled = tiledObject:AddComponent(E.Image)
  tiled.sprite = sprite
  tiledObject:AddComponent(Native.TileImage)
  tiled.isGray = grey

  local shadowObject = place("Shadow" .. suffix, x + 40, 420, 300, 160)
  local shadowed = shadowObject:AddComponent(Native.ZWImage)
  shadowed.color = E.Color(1, 0.85, 0.2, 1)
  local shadow = shadowObject:AddComponent(Native.ZWUIImageShadow)
  shadow.color = E.Color(0, 0, 0, 1)
  shadow.offset = E.Vector2(0.3, -0.3)
  shadow.fade = false
  shadowed.isGray = grey

  images[#images + 1] = { fill = fill, bar = bar, rep = rep, circle = circle, tiled = tiled, shadow = shadowed }
end
