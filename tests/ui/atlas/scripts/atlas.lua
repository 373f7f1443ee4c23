-- A 15 x 15 grid of bundle icons put on images through the run-time atlas, on a canvas scaled for
-- a 1080 x 1920 layout, and one picture too large for it. The helpers below let the test let
-- go of images and ask for more.
local E = Native.Engine
atlas = Native.Util.DynamicAtlas.DynamicAtlasManager.Instance
atlas:Init()

root = E.SceneObject.Create("Icons")
root:AddComponent(E.Canvas)
local scaler = root:AddComponent(E.CanvasScaler)
scaler.uiScaleMode = E.CanvasScaler.ScaleMode.ScaleWithScreenSize
scaler.referenceResolution = E.Vector2(1080, 1920)
scaler.matchWidthOrHeight = 0

-- A 64 x 64 cell whose lower-left corner is at (x, y) of the layout.
local function cell(name, x, y, w, h)
  local rt = E.UI.CreateObject(name, root.transform)
  rt.anchorMin = E.Vector2(0, 0)
  rt.anchorMax = E.Vector2(0, 0)
  rt.pivot = E.Vector2(0, 0)
  rt.anchoredPosition = E.Vector2(x, y)
  rt.sizeDelta = E.Vector2(w or 64, h or 64)
  return rt.sceneObject:AddComponent(E.Image)
end

images = {}
for i = 0, 224 do
  local image = cell(string.format("Icon%03d", i), 40 + (i % 15) * 68, 300 + (i // 15) * 68)
  atlas:SetSprite(string.format("icon_%03d", i), image, false)
  images[#images + 1] = image
end

big = cell("Big", 40, 1500, 1000, 100)
atlas:SetSprite("big", big, false)

function DestroyAll()
  for _, image in ipairs(images) do E.SceneObject.Destroy(image.sceneObject) end
  images = {}
  E.SceneObject.Destroy(big.sceneObject)
end
