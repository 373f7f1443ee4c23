-- A paged carousel of seven cards that wraps around: pagination dots, previous and next
-- buttons, a button on every card, and effects that shrink, dim and turn the neighbours, built
-- on a canvas scaled for a 1080 x 1920 layout.
local E = Native.Engine
local U = Native.Util.UnityUtil

local function stretch(rt, inset)
  rt.anchorMin = E.Vector2(0, 0)
  rt.anchorMax = E.Vector2(1, 1)
  rt.sizeDelta = E.Vector2(-(inset or 0), -(inset or 0))
  rt.anchoredPosition = E.Vector2(0, 0)
end

local function centred(rt, x, y, w, h)
  rt.anchorMin = E.Vector2(0.5, 0.5)
  rt.anchorMax = E.Vector2(0.5, 0.5)
  rt.anchoredPosition = E.Vector2(x, y)
  rt.sizeDelta = E.Vector2(w, h)
end

local root = E.SceneObject.Create("Carousel")
root:AddComponent(E.Canvas)
local scaler = root:AddComponent(E.CanvasScaler)
scaler.uiScaleMode = E.CanvasScaler.ScaleMode.ScaleWithScreenSize
scaler.referenceResolution = E.Vector2(1080, 1920)
scaler.matchWidthOrHeight = 0
root:AddComponent(E.GraphicRaycaster)
E.SceneObject.Create("EventSystem"):AddComponent(E.EventSystem)

local bg = E.UI.CreateObject("Background", root.transform)
stretch(bg)
bg.sceneObject:AddComponent(E.Image).color = E.Color(0.06, 0.07, 0.11, 1)

-- The view, its viewport and its content.
local snapRect = E.UI.CreateObject("Snap", root.transform)
centred(snapRect, 0, 150, 1080, 1000)
snapRect.sceneObject:AddComponent(E.Image).color = E.Color(0.09, 0.1, 0.16, 1)
local viewport = E.UI.CreateObject("Viewport", snapRect)
stretch(viewport)
viewport.sceneObject:AddComponent(E.RectMask2D)
local content = E.UI.CreateObject("Content", viewport)

local hues = {
  E.Color(0.93, 0.33, 0.31, 1), E.Color(0.98, 0.62, 0.22, 1), E.Color(0.96, 0.85, 0.3, 1),
  E.Color(0.36, 0.8, 0.45, 1), E.Color(0.25, 0.7, 0.9, 1), E.Color(0.36, 0.45, 0.95, 1),
  E.Color(0.72, 0.4, 0.92, 1),
}
likes = {}

-- A card: the panel holds "Root@", whose first child and grandchild are skewed images.
function MakePanel(name, color)
  local panel = E.UI.CreateObject(name, nil)
  local r = E.UI.CreateObject("Root@", panel)
  stretch(r)
  local card = E.UI.CreateObject("Card", r)
  stretch(card)
  card.sceneObject:AddComponent(Native.UISkewImage).color = color
  local face = E.UI.CreateObject("Face", card)
  stretch(face, 80)
  face.sceneObject:AddComponent(Native.UISkewImage).color = E.Color(0.97, 0.97, 1, 1)
  local band = E.UI.CreateObject("Band", face)
  centred(band, 0, 150, 280, 160)
  band.sceneObject:AddComponent(E.Image).color = color
  local label = E.DefaultControls.CreateText(name, face)
  centred(label.transform, 0, -60, 280, 160)
  local t = label:GetComponent(E.Text)
  t.fontSize = 96
  t.alignment = E.TextAnchor.MiddleCenter
  t.color = E.Color(0.1, 0.1, 0.14, 1)
  local like = E.DefaultControls.CreateButton("Like", face)
  centred(like.transform, 0, -250, 240, 100)
  likes[name] = 0
  like:GetComponent(E.Button).onClick:Add(function() likes[name] = likes[name] + 1 end)
  return panel.sceneObject
end

for i = 1, 7 do
  MakePanel("P" .. i, hues[i]).transform:SetParent(content, false)
end

-- Pagination: one dot a panel, in a row below the view.
local dots = E.UI.CreateObject("Dots", root.transform)
centred(dots, 0, -480, 1080, 100)
function MakeDot()
  local d = E.UI.CreateObject("Dot", dots)
  d.anchorMin = E.Vector2(0.5, 0.5)
  d.anchorMax = E.Vector2(0.5, 0.5)
  d.sizeDelta = E.Vector2(80, 80)
  local img = d.sceneObject:AddComponent(E.Image)
  img.color = E.Color(0.35, 0.38, 0.48, 1)
  local check = E.UI.CreateObject("Check", d)
  stretch(check, 30)
  local mark = check.sceneObject:AddComponent(E.Image)
  mark.color = E.Color(1, 1, 1, 1)
  local toggle = d.sceneObject:AddComponent(E.Toggle)
  toggle.targetGraphic = img
  toggle.graphic = mark
  return d.sceneObject
end
function PlaceDots()
  local n = dots.childCount
  for i = 0, n - 1 do
    dots:GetChild(i).anchoredPosition = E.Vector2((i - (n - 1) / 2) * 120, 0)
  end
end
for _ = 1, 7 do MakeDot() end
PlaceDots()

local prev = E.DefaultControls.CreateButton("<", root.transform)
centred(prev.transform, -300, -700, 300, 120)
local nextB = E.DefaultControls.CreateButton(">", root.transform)
centred(nextB.transform, 300, -700, 300, 120)

view = snapRect.sceneObject:AddComponent(Native.SnappingScrollView)
local scroll = view.ScrollRect
scroll.content = content
scroll.viewport = viewport
view.movementType = Native.SnappingScrollView.MovementType.Fixed
view.movementAxis = Native.SnappingScrollView.MovementAxis.Horizontal
view.sizeControl = Native.SnappingScrollView.SizeControl.Manual
view.size = E.Vector2(440, 800)
view.automaticLayoutSpacing = 0.05
view.infinitelyScroll = true
view.infiniteScrollingEndSpacing = 0.05
view.snapTarget = Native.SnappingScrollView.SnapTarget.Next
view.pagination = dots.sceneObject
view.previousButton = prev:GetComponent(E.Button)
view.nextButton = nextB:GetComponent(E.Button)

-- The effects work in world units: the canvas halves the layout, so a neighbour stands 231
-- pixels from the centre.
local function curve(edge, centre)
  local c = E.AnimationCurve()
  c:AddKey(-231, edge)
  c:AddKey(0, centre)
  c:AddKey(231, edge)
  return c
end
local turn = E.AnimationCurve()
turn:AddKey(-231, 50)
turn:AddKey(0, 0)
turn:AddKey(231, -50)
local effects = view.transitionEffects
effects:Add(Native.TransitionEffect("localScale.x", 0.85, 1, -231, 231, curve(0.85, 1), view))
effects:Add(Native.TransitionEffect("localScale.y", 0.85, 1, -231, 231, curve(0.85, 1), view))
effects:Add(Native.TransitionEffect("color.a", 0.4, 1, -231, 231, curve(0.4, 1), view))
effects:Add(Native.TransitionEffect("SpecChildRotation.y", -50, 50, -231, 231, turn, view))

changes = 0
view.onPanelChanged:Add(function() changes = changes + 1 end)

-- The name of the panel nearest to the viewport's centre.
function Centred()
  local best, name = math.huge, nil
  local at = viewport.position.x
  for _, p in ipairs(view.Panels) do
    if p:IsAlive() then
      local d = math.abs(p.transform.position.x - at)
      if d < best then best, name = d, p.name end
    end
  end
  return name
end

-- A new card at the front (1-based, as game scripts count), with its dot made first.
function AddToFront(name)
  MakeDot()
  PlaceDots()
  U.AddSnappingPanel(view, MakePanel(name, E.Color(0.9, 0.9, 0.9, 1)), 1)
end

-- Removes the panel at the 0-based index, dropping one dot first.
function RemoveAt(index)
  E.SceneObject.DestroyImmediate(dots:GetChild(dots.childCount - 1).sceneObject)
  PlaceDots()
  view:Remove(index)
end

function GoTo(oneBased)
  view:GoToSnappingPanel(oneBased)
end
