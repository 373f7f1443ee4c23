-- A watermark of six tilted copies over a dark screen; the script sets the text they show.
local E = Native.Engine
local root = E.SceneObject.Create("Screen")
root:AddComponent(E.Canvas)
local bg = E.UI.CreateObject("Background", root.transform)
bg.anchorMin = E.Vector2(0, 0)
bg.anchorMax = E.Vector2(1, 1)
bg.sizeDelta = E.Vector2(0, 0)
bg.sceneObject:AddComponent(E.Image).color = E.Color(0.1, 0.1, 0.1, 1)

local panel = E.UI.CreateObject("WaterMask", root.transform)
panel.anchorMin = E.Vector2(0, 0)
panel.anchorMax = E.Vector2(1, 1)
panel.sizeDelta = E.Vector2(0, 0)
panel.sceneObject:SetActive(false)
for i = 0, 5 do
  local t = E.UI.CreateObject("Mark" .. i, panel)
  t.anchorMin = E.Vector2(0.5, 0.5)
  t.anchorMax = E.Vector2(0.5, 0.5)
  t.anchoredPosition = E.Vector2(((i % 2) - 0.5) * 260, (i // 2 - 1) * 300)
  t.sizeDelta = E.Vector2(260, 60)
  t.localRotation = E.Quaternion.Euler(0, 0, 20)
  local text = t.sceneObject:AddComponent(E.Text)
  text.fontSize = 36
  text.color = E.Color(1, 1, 1, 0.6)
  text.alignment = E.TextAnchor.MiddleCenter
end
panel.sceneObject:AddComponent(Native.WaterMaskPanel)
panel.sceneObject:SetActive(true)
Native.WaterMaskPanel.Set("ID 10086")
