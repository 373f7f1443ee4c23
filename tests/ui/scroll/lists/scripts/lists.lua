-- Long lists as a game builds them: a pooled grid of 10,000 cells, the same list as a loop grid
-- and a loop column re-bound as they scroll, a vertical focus carousel, a number picker and a
-- slider switch. Each builder is called by the test that needs it.
local E = Native.Engine

results = {notices = 0, activations = 0, bad = false, errors = 0}

root = E.SceneObject.Create("Canvas")
root:AddComponent(E.Canvas)
root:AddComponent(E.GraphicRaycaster)
E.SceneObject.Create("EventSystem"):AddComponent(E.EventSystem)

local function rect(parent, name, x, y, w, h)
  local rt = E.UI.CreateObject(name, parent)
  rt.sizeDelta = E.Vector2(w, h)
  rt.anchoredPosition = E.Vector2(x, y)
  return rt
end
local function stretch(rt)
  rt.anchorMin = E.Vector2(0, 0)
  rt.anchorMax = E.Vector2(1, 1)
  rt.sizeDelta = E.Vector2(0, 0)
  rt.anchoredPosition = E.Vector2(0, 0)
end
local function label(parent, text, size)
  local go = E.DefaultControls.CreateText(text, parent)
  stretch(go.transform)
  local t = go:GetComponent(E.Text)
  t.fontSize = size or 30
  t.alignment = E.TextAnchor.MiddleCenter
  t.color = E.Color(0.05, 0.05, 0.1, 1)
  t.raycastTarget = false
  return t
end
local shades = {E.Color(0.55, 0.75, 1, 1), E.Color(1, 0.8, 0.5, 1), E.Color(0.6, 0.9, 0.6, 1)}

-- A scroll view of w x h centred at (x, y): the view, its viewport (a rectangle mask) and content.
local function scrollView(name, x, y, w, h, kind)
  local view = rect(root.transform, name, x, y, w, h)
  view.sceneObject:AddComponent(E.Image).color = E.Color(0.92, 0.92, 0.95, 1)
  local sr = view.sceneObject:AddComponent(kind or E.ScrollRect)
  local viewport = E.UI.CreateObject("Viewport", view)
  stretch(viewport)
  viewport.sceneObject:AddComponent(E.RectMask2D)
  local content = E.UI.CreateObject("Content", viewport)
  content.anchorMin = E.Vector2(0, 1)
  content.anchorMax = E.Vector2(0, 1)
  content.pivot = E.Vector2(0, 1)
  sr.viewport = viewport
  sr.content = content
  sr.horizontal = false
  return view, sr, content
end

-- The pooled grid: 3 cells a line, 150 x 70 with gaps of 10, inset 10, in a 480 x 600 view.
Cells = {shown = {}}
function Cells:AfterInitCallback() self.inited = true end
function Cells:ActiveCellCallback(go, index)
  results.activations = results.activations + 1
  self.shown[index] = go
  go.transform:Find("Label").sceneObject:GetComponent(E.Text).text = tostring(index)
  go:GetComponent(E.Image).color = shades[index % 3 + 1]
end
function Cells:FirstNotice() results.notices = results.notices + 1 end

function BuildGrid(count, async)
  local view, sr, content = scrollView("Grid", 0, 0, 480, 600)
  grid = view.sceneObject:AddComponent(Native.KalvetScrollView)
  grid.cellWidth, grid.cellHeight = 150, 70
  grid.cellWidthSpace, grid.cellHeightSpace = 10, 10
  grid.maskAdjustX, grid.maskAdjustY = 10, 10
  grid.perLineMaxCount = 3
  if async then grid.asyncActiveAndUnactiveCellCount = async end
  local cell = rect(root.transform, "Cell", 0, 0, 150, 70)
  cell.sceneObject:AddComponent(E.Image)
  label(cell, "?").sceneObject.name = "Label"
  grid:Init(Cells, cell.sceneObject, 4, 1)
  if count then grid:SetCellCount(count) end
  gridContent = content
  return grid
end

-- "index@x,y" of every active cell of the grid, in index order, and whether each label shows
-- its own index.
function GridCells()
  local out, labelsRight = {}, true
  for k = 0, gridContent.childCount - 1 do
    local c = gridContent:GetChild(k)
    if c.sceneObject.activeSelf then
      local item = c.sceneObject:GetComponent(Native.KalvetScrollViewItem)
      local text = c:Find("Label").sceneObject:GetComponent(E.Text).text
      if text ~= tostring(item.index) or c.sceneObject.name ~= tostring(item.index) then labelsRight = false end
      local p = c.localPosition
      if p.x ~= p.x or p.y ~= p.y then results.bad = true end
      table.insert(out, {item.index, p.x, p.y})
    end
  end
  table.sort(out, function(a, b) return a[1] < b[1] end)
  return out, labelsRight
end

-- The loop grid: the same 10,000 entries in 3 columns, 27 children re-bound from the content's
-- position; and the loop column: 1,000 entries of three heights, 12 children.
function BuildLoopGrid(count)
  local view, sr, content = scrollView("LoopGrid", 0, 0, 480, 600)
  loopView = sr
  loopGrid = content.sceneObject:AddComponent(Native.LoopGridLayoutGroup)
  loopGrid.cellSize = E.Vector2(150, 70)
  loopGrid.spacing = E.Vector2(10, 10)
  loopGrid.padding = E.RectOffset(10, 10, 10, 10)
  loopGrid.constraint = E.GridLayoutGroup.Constraint.FixedColumnCount
  loopGrid.constraintCount = 3
  content.sizeDelta = E.Vector2(480, 0)
  loopChildren = {}
  for i = 1, 27 do
    local c = E.UI.CreateObject("Child", content)
    c.sceneObject:AddComponent(E.Image)
    local t = label(c, "?")
    t.sceneObject.name = "Label"
    loopChildren[i] = c
  end
  loopGrid:SetMaxCount(count)
  loopStart = 1
  Rebind()
  sr.onValueChanged:Add(function() Rebind() end)
  return loopGrid
end

-- The first visible line decides the start index; each child then shows its entry.
function Rebind()
  local count = loopGrid.MaxCount
  local y = math.max(loopView.content.anchoredPosition.y - 10, 0)
  local lines = math.ceil(count / 3)
  local line = math.max(math.min(math.floor(y / 80), lines - 9), 0)
  loopStart = line * 3 + 1
  loopGrid:SetStartIndex(loopStart)
  for i, c in ipairs(loopChildren) do
    local entry = loopStart + i - 2
    if c.sceneObject.activeSelf ~= (entry < count) then c.sceneObject:SetActive(entry < count) end
    c.sceneObject.name = tostring(entry)
    c:Find("Label").sceneObject:GetComponent(E.Text).text = tostring(entry)
    c.sceneObject:GetComponent(E.Image).color = shades[entry % 3 + 1]
  end
end

function BuildLoopColumn(lengths, children, start)
  local holder = rect(root.transform, "Column", 0, 0, 300, 100)
  loopColumn = holder.sceneObject:AddComponent(Native.LoopVerticalLayoutGroup)
  loopColumn.spacing = 10
  loopColumn.padding = E.RectOffset(5, 5, 20, 20)
  for _, h in ipairs(lengths) do loopColumn.LengthList:Add(h) end
  for i = 1, children do
    local c = E.UI.CreateObject("Row" .. i, holder)
    c.sizeDelta = E.Vector2(200, 10)
  end
  loopColumn:SetStartIndex(start)
  loopColumn:OnLengthChange()
  -- The same entries laid out in full by a plain vertical group, for comparison.
  local full = rect(root.transform, "Full", 0, 0, 300, 100)
  local group = full.sceneObject:AddComponent(E.VerticalLayoutGroup)
  group.spacing = 10
  group.padding = E.RectOffset(5, 5, 20, 20)
  group.childControlHeight = true
  group.childForceExpandHeight = false
  group.childControlWidth = false
  for i, h in ipairs(lengths) do
    local c = E.UI.CreateObject("Entry" .. i, full)
    c.sizeDelta = E.Vector2(200, 10)
    c.sceneObject:AddComponent(E.LayoutElement).preferredHeight = h
  end
  full.sceneObject:AddComponent(E.ContentSizeFitter).verticalFit = E.ContentSizeFitter.FitMode.PreferredSize
  E.LayoutRebuilder.ForceRebuildLayoutImmediate(full)
  fullColumn = full
  return loopColumn
end

-- The focus carousel: holders 200 apart, moved one unit a pixel; entries 1 to 6, growing upwards.
carousel = {updates = {}, limits = {}, finished = 0, began = 0}
function BuildCarousel(maxIndex, maxCount)
  local host = rect(root.transform, "Carousel", 0, 0, 300, 200)
  focus = host.sceneObject:AddComponent(Native.LoopFocusScrollView3D)
  focus.m_cellSize = E.Vector2(0, 200)
  focus.m_pixelPercent = 1
  focus.m_moveTime = 0.2
  focus.m_OnBeginDrag = function() carousel.began = carousel.began + 1 end
  focus.m_OnMoveFinish = function() carousel.finished = carousel.finished + 1 end
  local function onUpdate(holder, removeIndex, addIndex, curIndex)
    table.insert(carousel.updates, string.format("%s:%d>%d@%d", holder.sceneObject.name, removeIndex, addIndex, curIndex))
    local card = holder:Find("Card")
    if not card then
      card = E.UI.CreateObject("Card", holder)
      card.sizeDelta = E.Vector2(260, 160)
      local img = card.sceneObject:AddComponent(E.Image)
      img.raycastTarget = false
      label(card, "", 60).sceneObject.name = "Label"
    end
    card:Find("Label").sceneObject:GetComponent(E.Text).text = tostring(addIndex)
    card.sceneObject:GetComponent(E.Image).color = shades[(addIndex % 3) + 1]
  end
  local function onLimit(i) table.insert(carousel.limits, i) end
  if maxCount then
    focus:InitScrollView(onUpdate, onLimit, 1, maxIndex, maxCount)
  else
    focus:InitScrollView(onUpdate, onLimit, 1, maxIndex)
  end
  -- A button beside it: a press there is a press over UI.
  local b = E.DefaultControls.CreateButton("UI", root.transform)
  b.transform.sizeDelta = E.Vector2(140, 80)
  b.transform.anchoredPosition = E.Vector2(-180, 400)
  return focus
end

-- The number picker: a field of 1 to 9 showing 3, a wheel of five 60-high rows beside it.
function BuildPicker(min, max, text)
  local host = rect(root.transform, "Picker", 0, 200, 200, 300)
  local field = rect(host, "Field", 0, 0, 200, 60)
  local fieldText = field.sceneObject:AddComponent(E.Text)
  fieldText.text = text or "3"
  fieldText.fontSize = 40
  fieldText.alignment = E.TextAnchor.MiddleCenter
  fieldText.color = E.Color(0.05, 0.05, 0.1, 1)
  local open = field.sceneObject:AddComponent(E.Button)
  local wheel = rect(host, "Wheel", 0, 0, 200, 300)
  wheel.sceneObject:AddComponent(E.Image).color = E.Color(0.85, 0.9, 1, 1)
  wheel.sceneObject:AddComponent(E.RectMask2D)
  local sr = wheel.sceneObject:AddComponent(Native.KalvetScrollRect)
  local content = E.UI.CreateObject("Content", wheel)
  content.anchorMin = E.Vector2(0, 1)
  content.anchorMax = E.Vector2(1, 1)
  content.pivot = E.Vector2(0.5, 1)
  content.sizeDelta = E.Vector2(0, 0)
  local column = content.sceneObject:AddComponent(E.VerticalLayoutGroup)
  column.childControlHeight = false
  column.childForceExpandHeight = false
  content.sceneObject:AddComponent(E.ContentSizeFitter).verticalFit = E.ContentSizeFitter.FitMode.PreferredSize
  sr.content = content
  sr.horizontal = false
  picker = host.sceneObject:AddComponent(Native.ScrollNumInput)
  picker._ScrollRect = sr
  picker._ButtonOpen = open
  picker._NumItem = fieldText
  picker.MinNum = min or 1
  picker.MaxNum = max or 9
  pickerField = fieldText
  pickerWheel = sr
  return picker
end

-- The switch: a slider of 0 and 1 with a label that reads ON or OFF and a handle that turns green.
function BuildSwitch(withText)
  local s = E.DefaultControls.CreateSlider(root.transform)
  s.transform.sizeDelta = E.Vector2(160, 50)
  s.transform.anchoredPosition = E.Vector2(0, -300)
  local slider = s:GetComponent(E.Slider)
  slider.minValue, slider.maxValue, slider.value = 0, 1, 0
  switch = s:AddComponent(Native.SliderToggleHelper)
  switch.onToggleColor = E.Color(0.1, 0.8, 0.2, 1)
  switch.offToggleColor = E.Color(0.8, 0.1, 0.1, 1)
  if withText then
    local t = rect(root.transform, "SwitchLabel", 0, -370, 200, 60)
    local text = t.sceneObject:AddComponent(E.Text)
    text.fontSize = 40
    text.alignment = E.TextAnchor.MiddleCenter
    text.color = E.Color(0.05, 0.05, 0.1, 1)
    switch._Text = text
    switchLabel = text
  end
  switchSlider = slider
  switchHandle = slider.handleRect.sceneObject:GetComponent(E.Image)
  return switch
end

-- A loop column in a scroll view, re-bound from the scroll position as a game does it: 60 entries
-- of three heights, 12 children.
function BuildDraggedColumn(n, children)
  local view, sr, content = scrollView("Dragged", 0, 0, 480, 600)
  content.sizeDelta = E.Vector2(480, 0)
  dragged = content.sceneObject:AddComponent(Native.LoopVerticalLayoutGroup)
  dragged.spacing = 10
  dragged.padding = E.RectOffset(0, 0, 20, 20)
  local heights = {}
  for i = 1, n do heights[i] = 60 + (i % 3) * 30 end
  dragged.LengthList = heights
  draggedRows = {}
  for i = 1, children do
    local c = E.UI.CreateObject("Row", content)
    c.sizeDelta = E.Vector2(440, 10)
    c.sceneObject:AddComponent(E.Image)
    label(c, "?").sceneObject.name = "Label"
    draggedRows[i] = c
  end
  local function rebind()
    -- The first entry whose bottom is below the view's top.
    local y, top, first = content.anchoredPosition.y, 20, 1
    for i = 1, n do
      if top + heights[i] > y then first = i; break end
      top = top + heights[i] + 10
    end
    first = math.max(1, math.min(first, n - children + 1))
    draggedFirst = first
    dragged:SetStartIndex(first)
    dragged:OnLengthChange()
    for i, c in ipairs(draggedRows) do
      local entry = first + i - 1
      c.sceneObject.name = tostring(entry)
      c:Find("Label").sceneObject:GetComponent(E.Text).text = tostring(entry)
      c.sceneObject:GetComponent(E.Image).color = shades[entry % 3 + 1]
    end
  end
  rebind()
  sr.onValueChanged:Add(rebind)
  draggedView = sr
end
