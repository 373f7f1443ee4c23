-- The demo's look: one palette, one type scale and a few widgets, all drawn from the stock
-- controls. Every page builds on these, so the pages stay aligned and legible.
local E = Native.Engine
local UI = {}

local function rgb(hex, a)
    local r, g, b = hex:match("#(%x%x)(%x%x)(%x%x)")
    return E.Color(tonumber(r, 16) / 255, tonumber(g, 16) / 255, tonumber(b, 16) / 255, a or 1)
end
UI.rgb = rgb

UI.colors = {
    night = rgb("#141B2D"), slate = rgb("#1F2A44"), card = rgb("#26345A"), line = rgb("#3A4A75"),
    teal = rgb("#2EC4B6"), amber = rgb("#FF9F1C"), coral = rgb("#E74C3C"),
    text = rgb("#F4F1DE"), muted = rgb("#9AA5C0"), ink = rgb("#141B2D"),
}
-- Type scale (reference pixels of the 1080 x 1920 layout).
UI.size = { title = 72, heading = 52, body = 38, small = 32 }
-- The guided button sits at the same place on every page, so a finger (or the tour) finds it.
UI.actionCenter = { x = 540, y = 200 }

function UI.Init()
    local root = E.SceneObject.Create("DemoUI")
    root:AddComponent(E.Canvas)
    local scaler = root:AddComponent(E.CanvasScaler)
    scaler.uiScaleMode = E.CanvasScaler.ScaleMode.ScaleWithScreenSize
    scaler.referenceResolution = E.Vector2(1080, 1920)
    scaler.matchWidthOrHeight = 0.5
    root:AddComponent(E.GraphicRaycaster)
    UI.events = E.SceneObject.Create("DemoEvents")
    UI.events:AddComponent(E.EventSystem)
    UI.root = root
    return root
end

-- Places rt by its top centre (or another anchor) at x, y from that anchor, of size w x h.
function UI.Place(o, anchorX, anchorY, x, y, w, h)
    local rt = o.transform
    rt.anchorMin = E.Vector2(anchorX, anchorY)
    rt.anchorMax = E.Vector2(anchorX, anchorY)
    rt.pivot = E.Vector2(anchorX, anchorY)
    rt.anchoredPosition = E.Vector2(x, y)
    if w then rt.sizeDelta = E.Vector2(w, h) end
    return rt
end

-- Stretches o over its parent, inset by x at the sides and y at top and bottom (y = x when absent).
function UI.Fill(o, x, y)
    local rt = o.transform
    x = x or 0
    y = y or x
    rt.anchorMin = E.Vector2(0, 0)
    rt.anchorMax = E.Vector2(1, 1)
    rt.offsetMin = E.Vector2(x, y)
    rt.offsetMax = E.Vector2(-x, -y)
    return rt
end

-- A full-screen page: its own object under the canvas, on the night ground.
function UI.Page(name, transparent)
    local page = E.UI.CreateObject(name, UI.root.transform).sceneObject
    UI.Fill(page)
    if not transparent then
        local bg = E.DefaultControls.CreateImage(page.transform)
        UI.Fill(bg)
        bg:GetComponent(E.Image).color = UI.colors.night
    end
    return page
end

function UI.Text(parent, text, size, color, anchor)
    local o = E.DefaultControls.CreateText(text, parent.transform or parent)
    local t = o:GetComponent(E.Text)
    t.fontSize = size or UI.size.body
    t.color = color or UI.colors.text
    t.alignment = anchor or E.TextAnchor.MiddleCenter
    t.raycastTarget = false
    return t
end

function UI.Card(parent, color)
    local o = E.DefaultControls.CreatePanel(parent.transform or parent)
    local img = o:GetComponent(E.Image)
    img.sprite = E.DefaultControls.roundedSprite
    img.type = E.Image.Type.Sliced
    img.color = color or UI.colors.card
    return o
end

function UI.Button(parent, caption, color, onClick)
    local o = E.DefaultControls.CreateButton(caption, parent.transform or parent)
    local img = o:GetComponent(E.Image)
    img.sprite = E.DefaultControls.roundedSprite
    img.type = E.Image.Type.Sliced
    img.color = color or UI.colors.teal
    local label = o:GetComponentInChildren(E.Text, true)
    label.fontSize = UI.size.body
    label.color = UI.colors.ink
    if onClick then o:GetComponent(E.Button).onClick:Add(onClick) end
    return o, label
end

function UI.Sprite(parent, name)
    local h = Native.Util.Resource.ResourceHelper.UnSafeLoadSprite(name)
    local o = E.DefaultControls.CreateImage(parent.transform or parent)
    local img = o:GetComponent(E.Image)
    if h and h.obj then img.sprite = h.obj end
    img.raycastTarget = false
    return o, img, h
end

-- A horizontal bar that fills from the left; returns a setter taking 0 to 1.
function UI.Bar(parent, w, h, color)
    local back = UI.Card(parent, UI.colors.slate)
    back.transform.sizeDelta = E.Vector2(w, h)
    local fill = E.DefaultControls.CreateImage(back.transform)
    local img = fill:GetComponent(E.Image)
    img.sprite = E.DefaultControls.roundedSprite
    img.type = E.Image.Type.Sliced
    img.color = color or UI.colors.teal
    local rt = fill.transform
    rt.anchorMin = E.Vector2(0, 0)
    rt.pivot = E.Vector2(0, 0.5)
    rt.offsetMin = E.Vector2(0, 0)
    rt.offsetMax = E.Vector2(0, 0)
    local function set(v)
        v = math.max(0, math.min(1, v))
        rt.anchorMax = E.Vector2(math.max(v, 0.02), 1)
    end
    set(0)
    return back, set
end

-- A reset keeps objects that scripts made: the game takes its own away first.
function UI.Destroy()
    for _, o in ipairs({ UI.root, UI.actionRoot, UI.events }) do
        if o and o:IsAlive() then E.SceneObject.Destroy(o) end
    end
    UI.root, UI.actionRoot, UI.events = nil, nil, nil
end

return UI
