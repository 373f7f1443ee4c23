-- The console as a user sees it: the GM window with a typed command and the channel log window
-- with Chinese and English lines, at the screen's size and, with CONSOLE_LANDSCAPE set, after the
-- panel's orientation switch. Injected typing and a tap on the GM window's "Send" reach
-- "SendGMCommon"; "back" and "next" page the channels; the lines' pixels are read back. Prints
-- "shots ok" and quits, so that the player's screenshot shows the last frame.
local E = Native.Engine
local DH = Native.Util.DebugTools.DebugHelper
local Channel = Native.Util.DebugTools.DebugTypeEnum
local landscape = os.getenv("CONSOLE_LANDSCAPE") ~= nil
local frame, start = 0, nil
local sent = {}

function SendGMCommon(text) sent[#sent + 1] = text end

local function fail(why)
    local shown = {}
    for _, t in ipairs(E.GUI.drawnTexts) do shown[#shown + 1] = t.text end
    print("shots check failed at frame " .. frame .. ": " .. why .. "\nthe last GUI pass drew: " ..
          table.concat(shown, " | ", 1, math.min(#shown, 14)))
    E.FrameLoop.Quit()
    error(why)
end
local function check(ok, why) if not ok then fail(why) end end

local function part(path)
    local root, rest = path:match("^([^/]+)/(.+)$")
    local r = E.SceneObject.Find(root)
    local t = r and r.transform:Find(rest)
    return t and t.sceneObject
end
local function centreOf(path)
    local c = part(path):GetComponent(E.RectTransform):GetWorldCorners()
    return E.Vector2((c[1].x + c[3].x) / 2, (c[1].y + c[3].y) / 2)
end
local function drawn(test)
    for _, t in ipairs(E.GUI.drawnTexts) do
        if (type(test) == "string" and t.text == test) or (type(test) == "function" and test(t.text)) then
            return t
        end
    end
end
-- A GUI text's centre in screen pixels from the lower left.
local function guiCentre(t) return E.Vector2(t.rect.x + t.rect.width / 2, E.Screen.height - (t.rect.y + t.rect.height / 2)) end

-- Pixels of a drawn text's rectangle in the frame drawn last: some bright (the glyphs), some dark
-- (the window behind them). A line that did not draw, or drew as a block, fails.
local function legible(t, why)
    local shot = E.ScreenCapture.CaptureScreenshotAsTexture()
    local bright, dark = 0, 0
    local y0 = E.Screen.height - (t.rect.y + t.rect.height)
    for y = math.floor(y0 + 2), math.floor(y0 + t.rect.height - 2), 2 do
        for x = math.floor(t.rect.x), math.floor(t.rect.x + math.min(t.rect.width, 600)), 2 do
            local c = shot:GetPixel(x, y)
            local v = (c.r + c.g + c.b) / 3
            if v > 0.6 then bright = bright + 1 elseif v < 0.3 then dark = dark + 1 end
        end
    end
    check(bright > 20 and dark > 100, why .. " (bright " .. bright .. ", dark " .. dark .. ")")
end

local steps = {}
local function tap(where)
    steps[#steps + 1] = function() E.Input.PressTouch(0, where()) end
    steps[#steps + 1] = function() E.Input.ReleaseTouch(0, where()) end
end
local function act(f) steps[#steps + 1] = f end

local gmField -- a point inside the GM window's field
tap(function() return centreOf("DebugPanel/btnGM@") end)
tap(function() return centreOf("DebugPanel/Detail@/tglGM") end)
if landscape then tap(function() return centreOf("DebugPanel/Detail@/btnSC@ ") end) end
act(function() end)
tap(function() return centreOf("DebugPanel/btnGM@") end) -- closes the detail area: the log window shows
act(function() end)
act(function()
    local w, h = E.Screen.width, E.Screen.height
    if landscape then
        check(w == 1920 and h == 1080, "the orientation switch turns the screen: " .. w .. "x" .. h)
    else
        check(w == 1080 and h == 1920, "a portrait screen: " .. w .. "x" .. h)
    end
    check(not part("DebugPanel/Detail@").activeSelf, "the detail area is closed")
    local send = drawn("Send")
    check(send, "the GM window is drawn")
    check(drawn("Log") and drawn("back") and drawn("next"), "the channel log window is drawn")
    gmField = E.Vector2(send.rect.x + 40, h - (send.rect.y - 0.025 * h))
end)
tap(function() return gmField end)
act(function() E.Input.TypeText("gold 100 金币") end)
act(function() end)
act(function() check(drawn("gold 100 金币"), "the typing shows in the GM window's field") end)
tap(function() return guiCentre(drawn("Send")) end)
act(function() end)
act(function()
    check(sent[#sent] == "gold 100 金币", "the GM window's Send reaches SendGMCommon: " .. tostring(sent[#sent]))
    check(not drawn("gold 100 金币"), "and empties the field")
end)
-- Paging: the window starts on Base; "back" goes to NetWorkLog, "next" returns.
act(function() check(drawn("Base"), "the log window starts on Base") end)
tap(function() return guiCentre(drawn("back")) end)
act(function() end)
act(function()
    check(drawn("NetWorkLog"), "back pages to NetWorkLog")
    check(drawn(function(s) return s:find("socket 127.0.0.1:4000 connected", 1, true) end), "NetWorkLog's own line shows")
    check(not drawn(function(s) return s:find("资源加载完成", 1, true) end), "and Base's lines do not")
end)
tap(function() return guiCentre(drawn("next")) end)
act(function() end)
act(function()
    check(drawn("Base"), "next pages back to Base")
    local function endsWith(tail) return function(s) return s:sub(-#tail) == tail end end
    local zh = drawn(endsWith("资源加载完成：第 2 个资源包"))
    local en = drawn(endsWith("connected to 127.0.0.1, message 1"))
    check(zh and en, "Chinese and English lines are in the log window")
    legible(zh, "the Chinese line draws legibly")
    legible(en, "the English line draws legibly")
end)
tap(function() return gmField end)
act(function() E.Input.TypeText("gold 200") end)
act(function() end)
act(function() end)
act(function()
    check(drawn("gold 200"), "the command being typed shows")
    print("shots ok at " .. E.Screen.width .. "x" .. E.Screen.height)
    E.FrameLoop.Quit()
end)

function Start()
    for i = 1, 12 do
        DH.Log(i % 2 == 0 and ("资源加载完成：第 " .. i .. " 个资源包") or ("connected to 127.0.0.1, message " .. i))
    end
    DH.LogWarning("网络延迟较高 latency 230 ms")
    DH.Log("socket 127.0.0.1:4000 connected", Channel.NetWorkLog)
end

function Update()
    frame = frame + 1
    if not start and E.SceneObject.Find("DebugPanel") and E.SceneObject.Find("DebugLogCanvas") then start = frame + 2 end
    if start and frame >= start then
        local step = table.remove(steps, 1)
        if step then
            local ok, err = pcall(step)
            if not ok then
                print("shots check failed at frame " .. frame .. ": " .. tostring(err))
                steps = {}
                E.FrameLoop.Quit()
            end
        end
    end
    check(frame < 400, "the steps finish")
end
