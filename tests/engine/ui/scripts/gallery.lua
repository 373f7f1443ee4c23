-- The gallery: every control, the three layouts, both masks and wrapped Chinese and English
-- text, built from Lua on one canvas scaled for a 1080 x 1920 layout.
local E = Native.Engine

local function rect(o) return o.transform end

local function place(o, x, y, w, h)
  local rt = rect(o)
  rt.anchorMin = E.Vector2(0.5, 1)
  rt.anchorMax = E.Vector2(0.5, 1)
  rt.pivot = E.Vector2(0.5, 1)
  rt.anchoredPosition = E.Vector2(x, y)
  if w then rt.sizeDelta = E.Vector2(w, h) end
  return rt
end

local function label(parent, text, size, color, anchor)
  local o = E.DefaultControls.CreateText(text, parent)
  local t = o:GetComponent(E.Text)
  t.fontSize = size
  t.color = color or E.Color(0.13, 0.15, 0.2, 1)
  if anchor then t.alignment = anchor end
  return o, t
end

local root = E.SceneObject.Create("Gallery")
local canvas = root:AddComponent(E.Canvas)
local scaler = root:AddComponent(E.CanvasScaler)
scaler.uiScaleMode = E.CanvasScaler.ScaleMode.ScaleWithScreenSize
scaler.referenceResolution = E.Vector2(1080, 1920)
scaler.matchWidthOrHeight = 0
root:AddComponent(E.GraphicRaycaster)

-- The background: a soft vertical wash.
local bg = E.DefaultControls.CreateImage(root.transform)
local bgr = rect(bg)
bgr.anchorMin = E.Vector2(0, 0)
bgr.anchorMax = E.Vector2(1, 1)
bgr.sizeDelta = E.Vector2(0, 0)
bg:GetComponent(E.Image).color = E.Color(0.93, 0.95, 0.99, 1)

local _, title = label(root.transform, "<b>Kalvet UI</b>  控件一览", 64, nil, E.TextAnchor.MiddleCenter)
place(title.sceneObject, 0, -60, 1000, 90)

-- The card that holds the controls, on a soft shadow.
local shade = E.DefaultControls.CreateImage(root.transform)
place(shade, 0, -160, 1040, 740)
local si0 = shade:GetComponent(E.Image)
si0.sprite = E.DefaultControls.shadowSprite
si0.type = E.Image.Type.Sliced
si0.color = E.Color(0.1, 0.15, 0.35, 0.3)
local card = E.DefaultControls.CreatePanel(root.transform)
place(card, 0, -170, 1000, 700)

-- A vertical layout of controls inside the card.
local column = E.UI.CreateObject("Column", card.transform)
column.anchorMin = E.Vector2(0, 0)
column.anchorMax = E.Vector2(1, 1)
column.sizeDelta = E.Vector2(0, 0)
local v = column.sceneObject:AddComponent(E.VerticalLayoutGroup)
v.padding = E.RectOffset(40, 40, 36, 36)
v.spacing = 24
v.childControlHeight = false
v.childForceExpandHeight = false
v.childAlignment = E.TextAnchor.UpperCenter

-- A horizontal row of buttons.
local row = E.UI.CreateObject("Buttons", column)
row.sizeDelta = E.Vector2(920, 96)
local h = row.sceneObject:AddComponent(E.HorizontalLayoutGroup)
h.spacing = 24
h.childControlHeight = true
local ok = E.DefaultControls.CreateButton("确定 OK", row)
local cancel = E.DefaultControls.CreateButton("Cancel", row)
cancel:GetComponent(E.Image).color = E.Color(0.55, 0.58, 0.65, 1)
local off = E.DefaultControls.CreateButton("Disabled", row)
off:GetComponent(E.Button).interactable = false
off:GetComponent(E.Image).color = E.Color(0.8, 0.82, 0.86, 1)

-- Two toggles in a group.
local toggles = E.UI.CreateObject("Toggles", column)
toggles.sizeDelta = E.Vector2(920, 64)
local th = toggles.sceneObject:AddComponent(E.HorizontalLayoutGroup)
th.spacing = 24
local group = toggles.sceneObject:AddComponent(E.ToggleGroup)
local t1 = E.DefaultControls.CreateToggle("Music 音乐", toggles)
local t2 = E.DefaultControls.CreateToggle("Sound 音效", toggles)
t1:GetComponent(E.Toggle).group = group
t2:GetComponent(E.Toggle).group = group
t2:GetComponent(E.Toggle).isOn = true

-- A slider and an input field.
local slider = E.DefaultControls.CreateSlider(column)
rect(slider).sizeDelta = E.Vector2(920, 48)
slider:GetComponent(E.Slider).value = 0.7
local input = E.DefaultControls.CreateInputField("输入昵称 / nickname", column)
rect(input).sizeDelta = E.Vector2(920, 96)

-- Wrapped text in both scripts.
local _, para = label(column, "Kalvet draws every text with real line breaking: 中文按字换行，English wraps at spaces, 标点不会出现在行首。", 36)
rect(para.sceneObject).sizeDelta = E.Vector2(920, 140)

-- A grid of coloured tiles, masked by a rounded panel (stencil mask).
local frame = E.DefaultControls.CreatePanel(root.transform)
place(frame, -250, -900, 480, 480)
frame:GetComponent(E.Image).color = E.Color(0.2, 0.22, 0.3, 1)
frame:AddComponent(E.Mask)
local grid = E.UI.CreateObject("Grid", frame.transform)
grid.anchorMin = E.Vector2(0, 0)
grid.anchorMax = E.Vector2(1, 1)
grid.sizeDelta = E.Vector2(0, 0)
local g = grid.sceneObject:AddComponent(E.GridLayoutGroup)
g.cellSize = E.Vector2(110, 110)
g.spacing = E.Vector2(12, 12)
g.padding = E.RectOffset(-30, 0, -30, 0)
g.constraint = E.GridLayoutGroup.Constraint.FixedColumnCount
g.constraintCount = 5
for i = 1, 25 do
  local tile = E.DefaultControls.CreateImage(grid)
  local img = tile:GetComponent(E.Image)
  img.sprite = E.DefaultControls.roundedSprite
  img.type = E.Image.Type.Sliced
  local k = (i - 1) / 24
  img.color = E.Color(0.3 + 0.7 * k, 0.55, 1 - 0.6 * k, 1)
end

-- A scroll view of list items (its viewport clips with a rectangle mask).
local scroll = E.DefaultControls.CreateScrollView(root.transform)
place(scroll, 250, -900, 480, 480)
local content = scroll:GetComponent(E.ScrollRect).content
local list = content.sceneObject:AddComponent(E.VerticalLayoutGroup)
list.padding = E.RectOffset(16, 16, 16, 16)
list.spacing = 12
list.childControlHeight = false
list.childForceExpandHeight = false
local fit = content.sceneObject:AddComponent(E.ContentSizeFitter)
fit.verticalFit = E.ContentSizeFitter.FitMode.PreferredSize
for i = 1, 12 do
  local item = E.DefaultControls.CreatePanel(content)
  rect(item).sizeDelta = E.Vector2(440, 90)
  local _, t = label(item.transform, string.format("Item %d · 第%d项", i, i), 34, nil, E.TextAnchor.MiddleLeft)
  local tr = t.rectTransform
  tr.anchorMin = E.Vector2(0, 0)
  tr.anchorMax = E.Vector2(1, 1)
  tr.sizeDelta = E.Vector2(-40, 0)
end

-- A radial fill and a tiled strip below.
local ring = E.DefaultControls.CreateImage(root.transform)
place(ring, -250, -1420, 200, 200)
local ri = ring:GetComponent(E.Image)
ri.sprite = E.DefaultControls.knobSprite
ri.type = E.Image.Type.Filled
ri.fillMethod = E.Image.FillMethod.Radial360
ri.fillAmount = 0.72
ri.color = E.DefaultControls.accentColor

local _, caption = label(root.transform, "72%", 48, nil, E.TextAnchor.MiddleCenter)
place(caption.sceneObject, -250, -1495, 200, 60)

local strip = E.DefaultControls.CreateImage(root.transform)
place(strip, 250, -1440, 480, 120)
local si = strip:GetComponent(E.Image)
si.sprite = E.DefaultControls.knobSprite
si.type = E.Image.Type.Tiled
si.color = E.Color(1, 0.6, 0.2, 1)

local _, foot = label(root.transform, "<i>Made with Kalvet</i> · <color=#3D7BF7>蓝色</color> <size=28>small</size>", 36, E.Color(0.4, 0.42, 0.5, 1), E.TextAnchor.MiddleCenter)
place(foot.sceneObject, 0, -1800, 1000, 60)

Gallery = {canvas = canvas, ok = ok, slider = slider, scroll = scroll}
