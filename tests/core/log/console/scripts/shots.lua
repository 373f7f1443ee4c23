-- Sets the console up for a picture: the GM window with a typed command, the channel log with
-- Chinese and English lines; with CONSOLE_LANDSCAPE set, the panel's orientation switch first.
local E = Native.Engine
local DH = Native.Util.DebugTools.DebugHelper
local frame, start = 0, nil
local landscape = os.getenv("CONSOLE_LANDSCAPE") ~= nil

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
local function tap(path, down)
    if down then E.Input.PressTouch(0, centreOf(path)) else E.Input.ReleaseTouch(0, centreOf(path)) end
end

function Start()
    for i = 1, 12 do
        DH.Log(i % 2 == 0 and ("资源加载完成：第 " .. i .. " 个资源包") or ("connected to 127.0.0.1, message " .. i))
    end
    DH.LogWarning("网络延迟较高 latency 230 ms")
end

local steps = {
    function() tap("DebugPanel/btnGM@", true) end, function() tap("DebugPanel/btnGM@", false) end,
    function() tap("DebugPanel/Detail@/tglGM", true) end, function() tap("DebugPanel/Detail@/tglGM", false) end,
    function() if landscape then tap("DebugPanel/Detail@/btnSC@ ", true) end end,
    function() if landscape then tap("DebugPanel/Detail@/btnSC@ ", false) end end,
    function() end, function() end,
    function() tap("DebugPanel/btnGM@", true) end, function() tap("DebugPanel/btnGM@", false) end,
    function()
        for _, t in ipairs(E.GUI.drawnTexts) do
            if t.text == "Send" then E.Input.PressTouch(0, E.Vector2(t.rect.x + 40, E.Screen.height - (t.rect.y - 50))) end
        end
    end,
    function() E.Input.ReleaseTouch(0, E.Vector2(40, 40)) end,
    function() E.Input.TypeText("gold 100 金币") end,
    function()
        local shown = {}
        for _, t in ipairs(E.GUI.drawnTexts) do shown[#shown + 1] = t.text end
        print("screen " .. E.Screen.width .. "x" .. E.Screen.height .. ", detail " ..
              tostring(part("DebugPanel/Detail@").activeSelf) .. ": " .. table.concat(shown, " | ", 1, math.min(#shown, 12)))
    end,
}

function Update()
    frame = frame + 1
    if not start and E.SceneObject.Find("DebugPanel") then start = frame + 2 end
    if start and frame >= start and steps[frame - start + 1] then steps[frame - start + 1]() end
end
