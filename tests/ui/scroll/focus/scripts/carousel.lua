-- A carousel of 20 cards, each with a button, set up as a game sets one up: cards 180 units
-- apart in a 540-wide view, the card nearest the focus drawn on top.
local E = Native.Engine
local H = Native.FancyScrollViewHelper

results = {focus = {}, clicks = 0, positions = 0, bad = false, low = 1e9, high = -1e9}

root = E.SceneObject.Create("Canvas")
root:AddComponent(E.Canvas)
root:AddComponent(E.GraphicRaycaster)
E.SceneObject.Create("EventSystem"):AddComponent(E.EventSystem)

local function rect(parent, name, w, h)
  local rt = E.UI.CreateObject(name, parent)
  rt.sizeDelta = E.Vector2(w, h)
  return rt
end

local viewRect = rect(root.transform, "Carousel", 540, 400)
viewRect.sceneObject:AddComponent(E.Image).color = E.Color(0.9, 0.9, 0.9, 1)
view = viewRect.sceneObject:AddComponent(Native.FYScrollView)
view.cellInterval = 0.2
-- A finger across the view moves three cards, so the row stays under it.
view.Scroller.scrollSensitivity = 3
view.Scroller.onPositionChanged:Add(function(p)
  results.positions = results.positions + 1
  if p ~= p then results.bad = true end
  results.low = math.min(results.low, p)
  results.high = math.max(results.high, p)
end)

local card = rect(root.transform, "Card", 160, 300)
card.sceneObject:AddComponent(E.Image).color = E.Color(0.3, 0.5, 0.9, 1)
local button = rect(card, "Button", 120, 120)
button.sceneObject:AddComponent(E.Image)
button.sceneObject:AddComponent(E.Button).onClick:Add(function() results.clicks = results.clicks + 1 end)
card.sceneObject:SetActive(false)
template = card.sceneObject

-- Run-time handlers are not copied with a card: each card's button is hooked when it first shows.
local itemOf = {}
function OnContent(go, item)
  if itemOf[go] == nil then
    go.transform:Find("Button").sceneObject:GetComponent(E.Button).onClick:Add(function()
      results.clicks = results.clicks + 1
      results.clicked = itemOf[go]
    end)
  end
  itemOf[go] = item
  H.OnCellContentUpdate_CenterSibing(go.transform, view, 0)
end
function OnFocus(i)
  table.insert(results.focus, i)
end
function OnPosition(go, t)
  H.OnCellPostionUpdate_Normal(go.transform, view, t, 180)
end
H.InitFancySrollView(view, template, 20, 0, OnContent, OnFocus, OnPosition)

-- The shown cards from the first drawn to the last, as "item@x" words.
function Shown()
  local words = {}
  local container = view.transform
  for k = 0, container.childCount - 1 do
    local child = container:GetChild(k)
    local cell = child.sceneObject:GetComponent(Native.FYCell)
    if cell and child.sceneObject.activeSelf then
      table.insert(words, string.format("%d@%g", cell.Index, child.localPosition.x))
    end
  end
  return table.concat(words, " ")
end

function Focus()
  return table.concat(results.focus, ",")
end

-- Everything a careless script might do; each step either does nothing or logs.
function BadInput()
  local errors = 0
  local function try(f, ...)
    local ok = pcall(f, ...)
    if not ok then errors = errors + 1 end
  end
  -- Out of range, and no items.
  try(H.FocusSrollView, view, 99, true)
  try(H.FocusSrollView, view, -5, false)
  try(H.RefreshSrollView, view, 0, 0)
  try(H.FocusSrollView, view, 0, true)
  results.emptyShown = Shown()
  results.emptyPreview = H.GetPreviewFocus(view)
  try(H.RefreshSrollView, view, 20, 30)
  -- No cell interval: nothing shown, no position out of a division by zero.
  view.cellInterval = 0
  try(H.OnCellPostionUpdate_Normal, template.transform, view, 0.3, 180)
  results.templateX = template.transform.localPosition.x
  view.cellInterval = 0.2
  -- No callbacks at all, no template, and callbacks that fail.
  try(H.InitFancySrollView, view, nil, 20, 2, nil, nil, nil)
  view.OnCellContentUpdate = OnContent
  view.OnCellPostionUpdate = function(go, t)
    if t > 0.7 then error("boom") end
    OnPosition(go, t)
  end
  return errors
end

-- Destroyed things: a card, the template, then the view itself under the helpers.
function DestroyCard()
  local container = view.transform
  for k = 0, container.childCount - 1 do
    local child = container:GetChild(k)
    if child.sceneObject.activeSelf then
      E.SceneObject.Destroy(child.sceneObject)
      return
    end
  end
end
function DestroyTemplate()
  E.SceneObject.Destroy(template)
end
function DestroyView()
  E.SceneObject.Destroy(view.sceneObject)
end
function UseDestroyedView()
  local errors = 0
  local function try(f, ...)
    local ok = pcall(f, ...)
    if not ok then errors = errors + 1 end
  end
  try(H.FocusSrollView, view, 1, true)
  try(H.RefreshSrollView, view, 5, 0)
  try(H.InitFancySrollView, view, nil, 5, 0, nil, nil, nil)
  try(H.OnCellContentUpdate_CenterSibing, root.transform, view, 0)
  try(H.OnCellPostionUpdate_Normal, root.transform, view, 0.5, 10)
  results.destroyedPreview = H.GetPreviewFocus(view)
  results.destroyedFocus = H.IsFocusIndex(view, -1)
  return errors
end
