-- The touch effect in the player: a finger that moves and lifts shows the holder where it
-- lifted, on the host's main canvas; the effect template comes in once, under the holder; the
-- holder hides after its time; each lift shows it again. Prints "click effect ok".
local E = Native.Engine
local frame, steps = 0, {}
local root, holder, fx
local function check(ok, why)
    if not ok then
        print("click effect check failed at frame " .. frame .. ": " .. why)
        E.FrameLoop.Quit()
        error(why)
    end
end
local function act(f) steps[#steps + 1] = f end
local function waitFrames(n) for i = 1, n do act(function() end) end end

local function localOf(screen)
    local ok, p = E.RectTransformUtility.ScreenPointToLocalPointInRectangle(root.canvasRect, screen)
    return p
end
local function holderLocal()
    local p = root.canvasRect:InverseTransformPoint(holder.transform.position)
    return E.Vector2(p.x, p.y)
end

function Start()
    root = Native.GameStart.Instance
    holder = E.SceneObject.Create("ClickHolder")
    holder.transform:SetParent(root.canvasRect, false)
    fx = E.SceneObject.Create("ClickFx"):AddComponent(Native.UIClickEffect)
    fx.clickEffect = holder
    fx.EffectPrefab = "Title"
    fx.lenght = 0.5
end

act(function() check(not holder.activeSelf, "the holder starts hidden") end)
local lift = E.Vector2(500, 900)
act(function() E.Input.PressTouch(0, E.Vector2(300, 400)) end)
act(function() E.Input.MoveTouch(0, E.Vector2(420, 700)) end)
act(function() E.Input.ReleaseTouch(0, lift) end)
act(function() end) -- the lift reaches the effect in this frame's updates
act(function()
    check(holder.activeSelf and fx.isEffectShow, "a lift shows the effect")
    local want, got = localOf(lift), holderLocal()
    check(math.abs(want.x - got.x) < 0.5 and math.abs(want.y - got.y) < 0.5,
          "where the finger lifted: " .. got.x .. "," .. got.y .. " for " .. want.x .. "," .. want.y)
    check(fx.isLoadedEffect, "the effect's template is asked for")
end)
-- The template loads on the asset service's own time: up to 60 s of the clock on the wall.
local since
local function arrived()
    since = since or os.time()
    if holder.transform.childCount == 0 then
        check(os.time() - since < 60, "the effect comes in under the holder")
        table.insert(steps, 1, arrived)
        return
    end
    check(holder.transform.childCount == 1, "one effect under the holder: " .. holder.transform.childCount)
end
act(arrived)
waitFrames(45) -- past the half second it shows for
act(function() check(not holder.activeSelf and not fx.isEffectShow and fx.curTime == 0, "the holder hides after its time") end)
local second = E.Vector2(200, 300)
act(function() E.Input.PressTouch(0, second) end)
act(function() E.Input.ReleaseTouch(0, second) end)
act(function() end)
act(function()
    check(holder.activeSelf, "the next lift shows it again")
    local want, got = localOf(second), holderLocal()
    check(math.abs(want.x - got.x) < 0.5 and math.abs(want.y - got.y) < 0.5, "at the new place")
end)
waitFrames(10)
act(function()
    check(holder.transform.childCount == 1, "the effect is made once: " .. holder.transform.childCount)
    print("click effect ok")
    E.FrameLoop.Quit()
end)

function Update()
    frame = frame + 1
    if frame < 5 then return end
    local step = table.remove(steps, 1)
    if step then
        local ok, err = pcall(step)
        if not ok then print("click effect check failed: " .. tostring(err)); steps = {}; E.FrameLoop.Quit() end
    end
end
