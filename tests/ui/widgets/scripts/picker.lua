-- The colour picker from Lua: the stock template on a 1080 x 1920 overlay canvas, touched by
-- injected fingers. Each check compares what the picker reports with the pixels it drew.
-- tick() runs one frame of the script; it ends with done = true, or failure set.
local E = Native.Engine
local canvas = E.SceneObject.Find("Canvas")
local picker = Native.StockTemplates.Load("ColorPicker"):Instantiate(canvas.transform)
local manager = picker:GetComponent(Native.ColorManager)
reported = {}
ended = {}
manager.onColorChanged = function(c) reported[#reported + 1] = c end
Native.ColorManager.onColorChangedEnd = function(c) ended[#ended + 1] = c end

local function find(path) return picker.transform:Find(path) end
local function centre(path)
    local c = find(path):GetComponent(E.RectTransform):GetWorldCorners()
    return E.Vector2((c[1].x + c[3].x) / 2, (c[1].y + c[3].y) / 2)
end
local function near(a, b, tol) return math.abs(a.r - b.r) <= tol and math.abs(a.g - b.g) <= tol and math.abs(a.b - b.b) <= tol end
local function show(c) return string.format("(%.4f, %.4f, %.4f, %.4f)", c.r, c.g, c.b, c.a) end
local function check(ok, why) if not ok then error(why, 2) end end
local function pixel(at)
    local shot = E.ScreenCapture.CaptureScreenshotAsTexture()
    return shot:GetPixel(math.floor(at.x), math.floor(at.y))
end
local frame = coroutine.yield
local function tap(at) E.Input.PressTouch(0, at); frame(); E.Input.ReleaseTouch(0, at); frame() end
local function drag(from, to, steps)
    E.Input.PressTouch(0, from); frame()
    for i = 1, steps do E.Input.MoveTouch(0, from + (to - from) * (i / steps)); frame() end
    E.Input.ReleaseTouch(0, to); frame()
end
local square = find("Ring/Square"):GetComponent(Native.ColorPanel)
local cursor = find("Ring/Square/Cursor"):GetComponent(E.RectTransform)
local tools = find("Tools"):GetComponent(Native.ColorToolsPanel)
-- The square's on-screen point of a cursor position (its rectangle is 100 units at scale 1).
local function squarePoint(p)
    local c = find("Ring/Square"):GetComponent(E.RectTransform):GetWorldCorners()
    return E.Vector2(c[1].x + p.x, c[1].y + p.y)
end

-- The square's drawn pixel under the cursor: the cursor's own picture is hidden for one frame.
local function underCursor()
    local knob = cursor.sceneObject:GetComponent(E.Image)
    knob.enabled = false
    frame()
    local c = pixel(squarePoint(cursor.anchoredPosition))
    knob.enabled = true
    return c
end

local function script()
    frame(); frame()
    -- At start the cursor sits at (99, 99): pixel (253, 253) of the red square.
    local start = square:GetColorByPosition(E.Vector2(99, 99))
    check(near(start, E.Color(0.99216, 0.00784, 0.00784, 1), 0.003), "the start colour is pixel (253, 253): " .. show(start))

    -- A tap on the ring straight above its centre: 90° counter-clockwise of the right, halfway
    -- from yellow to green. The square's corner takes that hue and the result its pixel.
    local ring = centre("Ring")
    tap(ring + E.Vector2(0, 98))
    local hue = Native.ColorRGB.GetAngleByVector(E.Vector3(1, 0, 0), E.Vector3(0, 1, 0))
    check(math.abs(hue - 270) < 1e-3, "up is 270° clockwise from the right: " .. hue)
    check(#ended == 1 and near(ended[1], E.Color(0.5, 0.96078, 0.00784, 1), 0.002),
          "the ring's interaction ends with the pure hue: " .. (ended[1] and show(ended[1]) or "none"))
    local got = reported[#reported]
    check(got and near(got, square:GetColorByPosition(E.Vector2(99, 99)), 1e-6), "the result is the square's pixel under the cursor")
    -- Pixel (253, 253) of the gradient: top(x) = white + (end - white) / 255 * x, then times y / 255.
    local function grad(v) return (1 + (v - 1) / 255 * 253) * 253 / 255 end
    check(near(got, E.Color(grad(0.5), grad(0.96078), grad(0.00784), 1), 0.003), "of the new corner: " .. show(got))
    frame()
    local drawn = pixel(centre("Result"))
    check(near(drawn, got, 0.01), "the result image draws it: " .. show(drawn) .. " for " .. show(got))
    -- Clear of the cursor, the square draws its gradient: towards the hue at the top right.
    local at = E.Vector2(97, 80)
    local corner = pixel(squarePoint(at))
    check(near(corner, square:GetColorByPosition(at), 0.03) and corner.g > 0.7 and corner.b < 0.05,
          "the square draws the hue towards its top right: " .. show(corner))
    local bottom = pixel(squarePoint(E.Vector2(50, 1)))
    check(near(bottom, E.Color(0, 0, 0, 1), 0.03), "and black along its bottom: " .. show(bottom))

    -- A drag on the square past its lower left clamps the cursor at (0, 0): black.
    drag(squarePoint(E.Vector2(60, 60)), squarePoint(E.Vector2(-40, -30)), 8)
    local p = cursor.anchoredPosition
    check(p.x == 0 and p.y == 0, "the drag clamps the cursor at (0, 0): " .. p.x .. ", " .. p.y)
    check(near(reported[#reported], E.Color(0, 0, 0, 1), 1e-6), "black at the corner")
    check(#ended == 2, "the square's interaction ends once")
    -- Dragged back to the middle: what it reports is what the square shows there.
    drag(squarePoint(E.Vector2(2, 2)), squarePoint(E.Vector2(40, 70)), 8)
    got = reported[#reported]
    local shown = underCursor()
    check(near(got, shown, 0.03), "a drag gives the rendered pixel's colour: " .. show(got) .. " drawn " .. show(shown))
    check(near(tools.currentColor, got, 1e-6), "and the sliders follow a drag")

    -- A typed number: 255 into the red field, ended with Return, drives its slider and the square.
    local before = #reported
    tap(centre("Tools/InputR"))
    E.Input.TypeText("255"); frame()
    E.Input.PressKey(E.KeyCode.Return); frame()
    E.Input.ReleaseKey(E.KeyCode.Return); frame()
    check(math.abs(tools.sliderR.value - 1) < 1e-6, "the typed 255 drives the red slider to 1: " .. tools.sliderR.value)
    check(#reported >= before + 2, "the scripts hear the panel's colour twice: " .. (#reported - before))
    got = reported[#reported]
    check(near(got, square:GetColorByPosition(cursor.anchoredPosition), 1e-6), "the result is the square's pixel again")
    shown = underCursor()
    check(near(got, shown, 0.03), "a typed number gives the rendered pixel's colour: " .. show(got) .. " drawn " .. show(shown))
    check(near(pixel(centre("Result")), got, 0.01), "and the result image shows it")
    local topRight = pixel(squarePoint(E.Vector2(97, 80)))
    check(topRight.r > 0.75, "the square's right side now has red to the full: " .. show(topRight))

    -- Alpha off: the result's alpha is 0 until it is on again.
    tap(centre("Tools/Alpha"))
    check(reported[#reported].a == 0, "alpha off gives alpha 0")
    tap(centre("Tools/Alpha"))
    check(reported[#reported].a == 1, "and on again 1")
    done = true
end

local co = coroutine.create(script)
function tick()
    if done or failure then return end
    local ok, err = coroutine.resume(co)
    if not ok then failure = tostring(err) end
end
