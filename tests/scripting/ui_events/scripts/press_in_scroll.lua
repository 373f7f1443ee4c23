-- A button inside a real scroll view, registered through the mediator: Lua hears the events.
local E = Native.Engine
local M = Native.UIEventMediator

Heard = {}
local function note(kind) return function(t, data) Heard[#Heard + 1] = kind .. ":" .. t.sceneObject.name end end
M.OnButtonClickedAction = note("click")
M.OnStartPressedAction = note("startpress")
M.OnPressedAction = note("pressed")
M.OnEndPressedAction = note("endpress")
M.OnPointerDownAction = note("down")
M.OnPointerUpAction = note("up")
-- The drag callbacks are left unset on purpose: the trigger goes on without them.

local root = E.SceneObject.Create("UI")
root:AddComponent(E.Canvas)
root:AddComponent(E.GraphicRaycaster)
E.SceneObject.Create("EventSystem"):AddComponent(E.EventSystem)

local scroll = E.DefaultControls.CreateScrollView(root.transform)
local srt = scroll.transform
srt.anchorMin = E.Vector2(0, 0)
srt.anchorMax = E.Vector2(0, 0)
srt.anchoredPosition = E.Vector2(270, 480)
srt.sizeDelta = E.Vector2(400, 600)
Content = scroll:GetComponent(E.ScrollRect).content

local button = E.DefaultControls.CreateButton("Press", Content)
button.name = "Button"
local brt = button.transform
brt.anchorMin = E.Vector2(0.5, 1)
brt.anchorMax = E.Vector2(0.5, 1)
brt.anchoredPosition = E.Vector2(0, -200)
brt.sizeDelta = E.Vector2(300, 100)
M.RegisterButtonClicked(brt, 0)
M.RegisterStartPressed(brt, 0.5, 0)
M.RegisterPointerDown(brt)
M.RegisterPointerUp(brt)
Button = button
