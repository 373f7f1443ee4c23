-- The marquee banner from Lua on a scripted server clock: notices start in the order of their
-- start times, pass as often as they ask, clipped to the strip; a repeated id is ignored, a
-- future notice waits without blocking an earlier one, Delete of the notice on screen hides the
-- strip at once. tick() runs one frame; done = true at the end, or failure set.
local E = Native.Engine
local G = Native.Game
local frame = coroutine.yield
local function check(ok, why) if not ok then error(why, 2) end end
local now = 10000
G.HeartbeatTime.getMill = function() return now end

local canvas = E.SceneObject.Find("Canvas")
local banner = G.MarqueePanel.Instance
check(banner, "the banner comes from its template")
banner.transform:SetParent(canvas.transform, false)
banner:GetComponent(E.RectTransform).anchoredPosition = E.Vector2(0, -145)
banner.m_speed = 1200
check(G.MarqueePanel.Instance == banner, "and stays the one banner")

local function notice(id, text, begin, loops)
    local m = G.Marquee()
    m.id, m.content, m.beginTime, m.loopTime = id, text, begin, loops
    return m
end
local strip = banner.transform:Find("contentPanel")
local textRect = banner.transform:Find("contentPanel/Mask/text"):GetComponent(E.RectTransform)

-- Text-coloured pixels (warm yellow) in a band of rows, left and right of the mask's edges.
local function textPixels()
    local shot = E.ScreenCapture.CaptureScreenshotAsTexture()
    local maskCorners = banner.transform:Find("contentPanel/Mask"):GetComponent(E.RectTransform):GetWorldCorners()
    local inside, outside = 0, 0
    local y0, y1 = math.floor(maskCorners[1].y), math.floor(maskCorners[2].y)
    for y = y0, y1, 3 do
        for x = 0, shot.width - 1, 2 do
            local c = shot:GetPixel(x, y)
            if c.r > 0.6 and c.g > 0.5 and c.b < 0.5 then
                if x >= maskCorners[1].x and x <= maskCorners[3].x then inside = inside + 1 else outside = outside + 1 end
            end
        end
    end
    return inside, outside
end
local function waitFor(test, frames, why)
    for i = 1, frames do if test() then return end frame() end
    check(test(), why)
end

local function script()
    frame()
    check(not strip.sceneObject.activeSelf, "the strip starts hidden")
    banner:Add(notice(1, "第一条公告 first notice, shown second", 1000, 1))
    banner:Add(notice(2, "第二条公告 second notice, two passes — 维护 maintenance", 500, 2))
    banner:Add(notice(1, "a repeated id", 100, 1))
    check(banner.queued == 2, "a repeated id is ignored: " .. banner.queued)
    banner:Add(notice(3, "future", now + 60000, 1))
    waitFor(function() return banner.working end, 40, "a notice starts within a second")
    check(banner.currentId == 2, "the earlier start time shows first: " .. banner.currentId)
    check(strip.sceneObject.activeSelf, "the strip shows")
    -- Halfway through its pass the text runs past the mask's left edge, and is cut there.
    local seen = false
    for i = 1, 200 do
        frame()
        if textRect.anchoredPosition.x < -100 and textRect.anchoredPosition.x > -300 then
            local inside, outside = textPixels()
            check(inside > 30, "the text draws inside the strip: " .. inside)
            check(outside == 0, "and nothing of it outside the mask: " .. outside)
            seen = true
            break
        end
    end
    check(seen, "the text crosses the mask's left edge")
    waitFor(function() return banner.loopTimes == 1 end, 300, "the first pass ends")
    check(banner.working and banner.currentId == 2, "a notice of two passes passes again")
    waitFor(function() return not banner.working end, 300, "the second pass ends")
    check(not strip.sceneObject.activeSelf, "the strip hides between notices")
    -- The future notice (3) waits; notice 1 started earlier goes first. Added later, it still shows.
    waitFor(function() return banner.working end, 40, "the next notice starts within a second")
    check(banner.currentId == 1, "the future notice does not block an earlier one: " .. banner.currentId)
    frame(); frame()
    banner:Delete(1)
    check(not banner.working and not strip.sceneObject.activeSelf, "Delete of the notice on screen hides the strip at once")
    for i = 1, 45 do frame() end
    check(not banner.working and banner.queued == 1, "a notice from the future waits")
    now = now + 61000
    waitFor(function() return banner.working end, 40, "its time comes")
    check(banner.currentId == 3, "and it shows")
    banner:Delete(3)
    banner:Delete(99)
    done = true
end

local co = coroutine.create(script)
function tick()
    if done or failure then return end
    local ok, err = coroutine.resume(co)
    if not ok then failure = tostring(err) end
end
