-- The debug panel's tools in the running player under --step 0.04, driven by injected touches:
-- the frame-rate read-out (25.00, red) and "AB :" with the open bundle handles; the render-pipeline
-- overlay, whose figures are the renderer's own counters, on and off; the remote-debug stand-in;
-- the GM button dragged to a new place, and a tap on the log window over it that does not reach it.
-- Prints "tools ok" at the end; any failed check ends the run with its reason.
local E = Native.Engine
local frame = 0
function Start() end
local steps = {}

local function fail(why)
    local shown = {}
    for _, t in ipairs(E.GUI.drawnTexts) do shown[#shown + 1] = t.text end
    print("tools check failed at frame " .. frame .. ": " .. why .. "\nthe last GUI pass drew: " ..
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
local function prefixed(p) return drawn(function(s) return s:sub(1, #p) == p end) end
local function act(f) steps[#steps + 1] = f end
local function tap(path)
    act(function() E.Input.PressTouch(0, centreOf(path)) end)
    act(function() E.Input.ReleaseTouch(0, centreOf(path)) end)
    act(function() end)
end
local function detailOpen() return part("DebugPanel/Detail@").activeSelf end

-- Read-outs.
act(function()
    local fps = drawn("25.00")
    check(fps, "the frame rate reads 25.00 under a step of 0.04 s")
    check(fps.color.r == 1 and fps.color.g == 0, "and is red below 30")
    local ab = prefixed("AB : ")
    check(ab, "the bundle read-out is drawn")
    local n = 0
    for _ in pairs(Native.Util.Resource.AssetBundleHandleStroage.Storage) do n = n + 1 end
    check(n > 0 and ab.text == "AB : " .. n, "'AB :' follows the open bundle handles: " .. ab.text .. " for " .. n)
    check(ab.color.g == 1 and ab.color.r == 0, "fewer than 500 handles read green")
end)

-- The render-pipeline overlay.
tap("DebugPanel/btnGM@")
act(function() check(detailOpen(), "the GM button opens the detail area") end)
tap("DebugPanel/Detail@/btnUrp@")
local calls, batches
act(function()
    check(E.SceneObject.Find("URPRenderPipelineDebug"), "the overlay's object is made")
    -- This frame's GUI pass shows what the renderer counted for the frame drawn last.
    calls, batches = E.Graphics.drawCalls, E.Graphics.batches
end)
act(function()
    check(calls > 0 and batches > 0 and batches <= calls, "the renderer counts " .. calls .. " draws in " .. batches .. " batches")
    check(drawn("Draw calls: " .. calls), "the overlay shows the draw calls (" .. calls .. ")")
    check(drawn("Batches: " .. batches), "the overlay shows the batches (" .. batches .. ")")
    check(drawn("Frame: 40.00 ms"), "the overlay shows the frame time")
end)
tap("DebugPanel/Detail@/btnUrp@")
act(function()
    check(not E.SceneObject.Find("URPRenderPipelineDebug"), "a second press takes the overlay away")
end)
act(function() check(not prefixed("Draw calls: "), "and nothing of it is drawn") end)

-- The remote-debug stand-in.
tap("DebugPanel/Detail@/btnHDG@")
act(function()
    local server = E.SceneObject.Find("RemoteDebugServer")
    check(server, "the remote-debug stand-in is made")
    local c = part("DebugPanel/Detail@/btnHDG@"):GetComponent(E.Image).color
    check(c.g == 1 and c.r == 0 and c.b == 0, "and its button turns green")
end)
tap("DebugPanel/btnGM@")
act(function() check(not detailOpen(), "the GM button closes the detail area") end)

-- Dragging the GM button: it follows the finger, and the drag opens nothing. The panel moves it
-- only while the finger is over it (as a real finger is, a few pixels a frame), so the steps are
-- short.
local target
local function drag(to)
    local from
    act(function()
        from = centreOf("DebugPanel/btnGM@")
        target = to()
        E.Input.PressTouch(0, from)
    end)
    for i = 1, 40 do
        act(function() E.Input.MoveTouch(0, from + (target - from) * (i / 40)) end)
    end
    act(function() E.Input.ReleaseTouch(0, target) end)
    act(function() end)
end
drag(function() return E.Vector2(300, 1500) end)
act(function()
    local at = centreOf("DebugPanel/btnGM@")
    check(math.abs(at.x - target.x) < 2 and math.abs(at.y - target.y) < 2,
          "the GM button follows the drag to " .. target.x .. "," .. target.y .. ": " .. at.x .. "," .. at.y)
    check(not detailOpen(), "a drag does not open the detail area")
    check(part("DebugPanel/btnGM@"):GetComponent(E.Toggle).interactable, "the button takes taps again")
end)
tap("DebugPanel/btnGM@")
act(function() check(detailOpen(), "a tap on the moved button opens the detail area") end)
tap("DebugPanel/btnGM@")
act(function() check(not detailOpen(), "and closes it") end)

-- Under the log window (its middle), the button no longer gets the taps that land on the window.
drag(function() return E.Vector2(E.Screen.width / 2, E.Screen.height * 0.35) end)
act(function()
    check(drawn("Log"), "the log window is shown")
    check(E.GUI.IsOverGUI(centreOf("DebugPanel/btnGM@")), "the button lies under the log window")
end)
tap("DebugPanel/btnGM@")
act(function()
    check(not detailOpen(), "a tap on the window does not reach the button under it")
    print("tools ok")
    E.FrameLoop.Quit()
end)

function Update()
    frame = frame + 1
    if frame > 30 and E.SceneObject.Find("DebugPanel") then
        local step = table.remove(steps, 1)
        if step then
            local ok, err = pcall(step)
            if not ok then
                print("tools check failed at frame " .. frame .. ": " .. tostring(err))
                steps = {}
                E.FrameLoop.Quit()
            end
        end
    end
    check(frame < 600, "the steps finish")
end
