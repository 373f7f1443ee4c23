-- The frame-rate and memory read-out in the player, from the game's Lua: at 0.125 s a frame it
-- shows "8 FPS", the Lua heap in whole MiB (4 or more while this script holds
-- four 1 MiB strings), "Mono:0M" and an engine figure at least what the device holds. Prints
-- "statistics ok".
local E = Native.Engine
local frame, stats = 0, nil
local held = {}

local function fail(why)
    print("statistics check failed: " .. why)
    E.FrameLoop.Quit()
end

function Start()
    for i = 1, 4 do held[i] = string.rep(string.char(64 + i), 1024 * 1024) end
    local root = E.SceneObject.Create("Statistics")
    root:AddComponent(E.Canvas)
    local function label(name)
        return E.UI.CreateObject(name, root.transform).sceneObject:AddComponent(E.Text)
    end
    stats = root:AddComponent(Native.ProfileStatistics)
    stats.mLuaMemory = label("Lua")
    stats.mMonoMemory = label("Mono")
    stats.mUnityMemory = label("Unity")
    stats.mFPS = label("FPS")
end

function Update()
    frame = frame + 1
    if frame < 60 then return end
    local lua = math.floor(collectgarbage("count") * 1024 / 1048576)
    local shown = tonumber(stats.mLuaMemory.text:match("^Lua:(%d+)M$") or "-1")
    local unity = tonumber(stats.mUnityMemory.text:match("^Unity:(%d+)M$") or "-1")
    if stats.mFPS.text ~= "8 FPS" then return fail("fps: " .. stats.mFPS.text) end
    if shown < 4 or math.abs(shown - lua) > 1 then return fail("lua: " .. stats.mLuaMemory.text .. " for " .. lua) end
    if stats.mMonoMemory.text ~= "Mono:0M" then return fail("mono: " .. stats.mMonoMemory.text) end
    if unity < math.floor(E.GraphicsDevice.allocatedBytes / 1048576) or unity <= 0 then
        return fail("engine: " .. stats.mUnityMemory.text)
    end
    print("statistics ok " .. stats.mFPS.text .. " " .. stats.mLuaMemory.text .. " " .. stats.mUnityMemory.text)
    E.FrameLoop.Quit()
end
