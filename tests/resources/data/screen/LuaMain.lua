-- The screen of Screen.template.json twice: instantiated from the packed template, and built by
-- code call for call. The test photographs both; then the list gets 100 clones of its cell.
local E = Native.Engine
local RH = Native.Util.Resource.ResourceHelper
results = {}

function Start()
    E.SceneObject.Create("EventSystem"):AddComponent(E.EventSystem)
    results.started = true
end

function ShowTemplate()
    screen = RH.LoadGameObject("Screen", nil, false)
    results.fromTemplate = screen ~= nil
end

local function Rect(name, parent, amin, amax, size, pos)
    local rt = E.UI.CreateObject(name, parent)
    if amin then rt.anchorMin = amin end
    if amax then rt.anchorMax = amax end
    if size then rt.sizeDelta = size end
    if pos then rt.anchoredPosition = pos end
    return rt
end

local function Fill(name, parent, size)
    return Rect(name, parent, E.Vector2(0, 0), E.Vector2(1, 1), size or E.Vector2(0, 0))
end

local function Paint(rt, r, g, b, a, hits)
    local img = rt.sceneObject:AddComponent(E.Image)
    img.color = E.Color(r, g, b, a)
    if hits == false then img.raycastTarget = false end
    return img
end

local function Words(rt, text, size, r, g, b, a, anchor)
    local t = rt.sceneObject:AddComponent(E.Text)
    t.text = text
    t.fontSize = size
    t.color = E.Color(r, g, b, a)
    t.alignment = anchor
    return t
end

function ShowCode()
    local V = E.Vector2
    local A = E.TextAnchor
    local root = E.UI.CreateObject("Screen", nil)
    local canvas = root.sceneObject:AddComponent(E.Canvas)
    canvas.renderMode = E.RenderMode.ScreenSpaceOverlay
    canvas.sortingOrder = 10
    local scaler = root.sceneObject:AddComponent(E.CanvasScaler)
    scaler.uiScaleMode = E.CanvasScaler.ScaleMode.ScaleWithScreenSize
    scaler.referenceResolution = V(1080, 1920)
    scaler.matchWidthOrHeight = 0.5
    root.sceneObject:AddComponent(E.GraphicRaycaster)

    Paint(Fill("Background", root), 0.12, 0.14, 0.2, 1, false)

    local title = Rect("Title", root, V(0.5, 1), V(0.5, 1), V(900, 140), V(0, -120))
    Words(title, "Stored screen", 72, 1, 1, 1, 1, A.MiddleCenter).fontStyle = E.FontStyle.Bold
    local outline = title.sceneObject:AddComponent(E.Outline)
    outline.effectColor = E.Color(0, 0, 0, 0.8)
    outline.effectDistance = V(3, -3)

    local logo = Rect("Logo", root, V(0.25, 0.8), V(0.25, 0.8), V(200, 200))
    local logoImage = logo.sceneObject:AddComponent(E.Image)
    logoImage.sprite = RH.UnSafeLoadSprite("ring").obj
    logoImage.preserveAspect = true

    local wall = Rect("Wall", root, V(0.75, 0.8), V(0.75, 0.8), V(200, 200))
    local raw = wall.sceneObject:AddComponent(E.RawImage)
    raw.texture = RH.UnSafeLoadTexture("quads").obj
    raw.uvRect = E.Rect(0, 0, 0.5, 0.5)

    local close = Rect("Close", root, V(0.5, 0.68), V(0.5, 0.68), V(400, 110))
    Paint(close, 0.9, 0.3, 0.3, 1)
    local closeButton = close.sceneObject:AddComponent(E.Button)
    local closeText = Fill("Text", close)
    Words(closeText, "Close", 48, 1, 1, 1, 1, A.MiddleCenter).raycastTarget = false

    local banner = Rect("Banner", root, V(0.5, 0.6), V(0.5, 0.6), V(600, 60))
    Paint(banner, 1, 0.8, 0.2, 1, false)
    closeButton.onClick:Add(function() banner.sceneObject:SetActive(false) end)

    local list = Rect("List", root, V(0.5, 0.36), V(0.5, 0.36), V(800, 560))
    Paint(list, 1, 1, 1, 0.1)
    local scroll = list.sceneObject:AddComponent(E.ScrollRect)
    local viewport = Fill("Viewport", list)
    Paint(viewport, 1, 1, 1, 1)
    viewport.sceneObject:AddComponent(E.Mask).showMaskGraphic = false
    local content = Rect("Content", viewport, V(0, 1), V(1, 1), V(0, 0))
    content.pivot = V(0.5, 1)
    local column = content.sceneObject:AddComponent(E.VerticalLayoutGroup)
    column.spacing = 10
    column.padding = E.RectOffset(20, 20, 20, 20)
    column.childControlWidth = true
    column.childControlHeight = false
    column.childForceExpandHeight = false
    content.sceneObject:AddComponent(E.ContentSizeFitter).verticalFit = E.ContentSizeFitter.FitMode.PreferredSize
    scroll.content = content
    scroll.viewport = viewport
    scroll.horizontal = false
    scroll.movementType = E.ScrollRect.MovementType.Clamped

    local cell = Rect("Cell", content, nil, nil, V(0, 100))
    Paint(cell, 0.3, 0.5, 0.8, 1)
    local cellButton = cell.sceneObject:AddComponent(E.Button)
    local label = Fill("Label", cell, V(-40, 0))
    Words(label, "Cell", 40, 1, 1, 1, 1, A.MiddleLeft).raycastTarget = false
    local mark = Rect("Mark", cell, V(1, 0.5), V(1, 0.5), V(40, 40), V(-40, 0))
    Paint(mark, 0.2, 0.9, 0.3, 1, false)
    mark.sceneObject:SetActive(false)
    -- Records come by value: the calls are changed and set back.
    local calls = cellButton.onClickCalls
    calls:Add(mark.sceneObject, "SetActive", true)
    cellButton.onClickCalls = calls

    local options = Rect("Options", root, V(0.5, 0.14), V(0.5, 0.14), V(600, 100))
    local group = options.sceneObject:AddComponent(E.ToggleGroup)
    for i, name in ipairs({"ToggleA", "ToggleB"}) do
        local t = Rect(name, options, nil, nil, V(100, 100), V(i == 1 and -150 or 150, 0))
        Paint(t, 1, 1, 1, 1)
        local toggle = t.sceneObject:AddComponent(E.Toggle)
        local check = Rect("Check", t, nil, nil, V(60, 60))
        Paint(check, 0.1, 0.6, 0.2, 1, false)
        toggle.graphic = check.sceneObject:GetComponent(E.Image)
        toggle.group = group
        toggle.isOn = i == 1
        toggle.toggleTransition = E.Toggle.ToggleTransition.None
    end

    local name = Rect("Name", root, V(0.5, 0.06), V(0.5, 0.06), V(600, 90))
    Paint(name, 1, 1, 1, 1)
    local field = name.sceneObject:AddComponent(E.InputField)
    local placeholder = Fill("Placeholder", name, V(-40, 0))
    Words(placeholder, "Your name", 40, 0.5, 0.5, 0.5, 1, A.MiddleLeft).fontStyle = E.FontStyle.Italic
    local typed = Fill("Text", name, V(-40, 0))
    Words(typed, "", 40, 0.1, 0.1, 0.1, 1, A.MiddleLeft).supportRichText = false
    field.textComponent = typed.sceneObject:GetComponent(E.Text)
    field.placeholder = placeholder.sceneObject:GetComponent(E.Text)
    field.characterLimit = 12
    field.text = "Ann"

    local clip = Rect("Clip", root, V(0.85, 0.14), V(0.85, 0.14), V(120, 120))
    clip.sceneObject:AddComponent(E.RectMask2D)
    Paint(Rect("Disc", clip, nil, nil, V(200, 200), V(40, 40)), 0.8, 0.2, 0.8, 1, false)

    screen = root.sceneObject
end

function Hide()
    E.SceneObject.Destroy(screen)
    screen = nil
end

-- 100 clones of the cell: each one's stored call shows its own mark, and the column places it.
function FillList()
    local content = screen.transform:Find("List/Viewport/Content")
    local cell = content:Find("Cell").sceneObject
    local clones = {}
    for i = 1, 100 do clones[i] = E.Template.Clone(cell, content) end
    results.clones = clones
end

function PressClones()
    local marked, placed = 0, 0
    for i, c in ipairs(results.clones) do
        c:GetComponent(E.Button):Press()
        if c.transform:Find("Mark").sceneObject.activeSelf then marked = marked + 1 end
        -- Below the padding and the original cell, 100 high with 10 between.
        local y = c.transform.anchoredPosition.y
        local top = -(20 + i * 110)
        if math.abs(y - (top - 50)) < 0.01 then placed = placed + 1 end
    end
    results.marked = marked
    results.placed = placed
    results.originalMarked = screen.transform:Find("List/Viewport/Content/Cell/Mark").sceneObject.activeSelf
    results.contentHeight = screen.transform:Find("List/Viewport/Content").sizeDelta.y
end
