-- Reward coins from Lua, on a camera's 10 x 17.8 world view: a seeded burst flies every coin from
-- the spawner to the wallet, where each lands within its scatter and hides; a second burst reuses
-- the same coins; disabling in flight, shrinking the pool in flight and destroying a coin in
-- flight all leave the count at 0 and the next burst working. Coins are seen in the pixels while
-- they fly and not after. tick() runs one frame; done = true at the end, or failure set.
local E = Native.Engine
local frame = coroutine.yield
local function check(ok, why) if not ok then error(why, 2) end end
local function frames(n) for i = 1, n do frame() end end

local cam = E.SceneObject.Create("Camera"):AddComponent(E.Camera)
cam.orthographic = true
cam.orthographicSize = 5
cam.transform.position = E.Vector3(0, 0, -10)
cam.clearFlags = E.CameraClearFlags.SolidColor
cam.backgroundColor = E.Color(0, 0, 0, 1)

-- Seeded before the coins (and their paths) are made, so that every run flies the same paths.
E.Random.InitState(11)
local wallet = E.SceneObject.Create("Wallet")
wallet.transform.position = E.Vector3(1, 4, 0)
local holder = E.SceneObject.Create("Spawner")
holder.transform.position = E.Vector3(0, -2, 0)
holder:SetActive(false)
local spawner = holder:AddComponent(Native.FlyingCoinSpawner)
spawner.prefab = coinTemplate
spawner.Amount = 6
spawner:SetTarget(wallet)
holder:SetActive(true)

local function bright()
    local shot = E.ScreenCapture.CaptureScreenshotAsTexture()
    local n = 0
    for y = 0, shot.height - 1, 6 do
        for x = 0, shot.width - 1, 6 do
            local c = shot:GetPixel(x, y)
            if c.r > 0.8 and c.g > 0.6 then n = n + 1 end
        end
    end
    return n
end
local function allHidden()
    for _, c in ipairs(spawner.coins) do if c.activeSelf then return false end end
    return true
end
local function flyAndLand(why)
    spawner:Play()
    check(spawner.isPending, why .. ": the burst waits for its delay")
    local t = 0
    while spawner.tweenCount == 0 do frame(); t = t + 1; check(t < 30, why .. ": the coins take off") end
    check(spawner.tweenCount == #spawner.coins, why .. ": every coin flies: " .. spawner.tweenCount)
    spawner:Play()
    check(not spawner.isPending, why .. ": Play while coins fly does nothing")
    frames(8)
    check(bright() > 5, why .. ": the flying coins are drawn")
    t = 0
    while spawner.tweenCount > 0 do frame(); t = t + 1; check(t < 120, why .. ": the coins land") end
    check(allHidden(), why .. ": landed coins hide")
    frame()
    check(bright() == 0, why .. ": nothing is drawn once they landed")
end

local function script()
    frame()
    check(#spawner.coins == 6, "the pool holds the amount: " .. #spawner.coins)
    check(allHidden(), "coins wait hidden")
    local first = spawner.coins
    flyAndLand("first burst")
    for i, c in ipairs(spawner.coins) do
        local path = spawner:PathOf(i - 1)
        local last = path.wayPoints[3]
        local p = c.transform.position
        check(math.abs(p.x - last.x) < 1e-3 and math.abs(p.y - last.y) < 1e-3, "coin " .. i .. " ends on its path")
        check(math.abs(last.x - 1) <= 0.05 + 1e-5 and math.abs(last.y - 4) <= 0.05 + 1e-5, "within the wallet's scatter")
        local burst = path.wayPoints[1]
        local dx, dy = burst.x, burst.y + 2
        local d = math.sqrt(dx * dx + dy * dy)
        local a = math.deg(math.atan(dy, math.abs(dx)))
        check(d >= 1 - 1e-4 and d <= 3 + 1e-4 and a >= 5 - 1e-3 and a <= 30 + 1e-3,
              "coin " .. i .. " bursts upwards at " .. a .. "° and " .. d)
        check(path.duration >= 0.6 and path.duration <= 1, "its flight time")
    end
    -- The same coins fly again.
    flyAndLand("second burst")
    for i, c in ipairs(spawner.coins) do check(c == first[i], "the burst reuses coin " .. i) end

    -- Disabled in flight: flights end, coins hide, nothing counts; the next burst flies.
    spawner:Play()
    while spawner.tweenCount == 0 do frame() end
    frames(3)
    spawner.enabled = false
    check(spawner.tweenCount == 0 and allHidden(), "disabling in flight ends the flights and hides the coins")
    frames(60)
    check(spawner.tweenCount == 0, "no late landing drives the count below 0: " .. spawner.tweenCount)
    spawner.enabled = true
    flyAndLand("after a disable")

    -- The pool shrunk in flight, and a coin destroyed in flight: both have landed.
    spawner:Play()
    while spawner.tweenCount == 0 do frame() end
    spawner:SetAmount(4)
    check(spawner.tweenCount == 4, "two coins taken away in flight have landed: " .. spawner.tweenCount)
    E.SceneObject.Destroy(spawner.coins[1])
    frames(2)
    check(spawner.tweenCount == 3, "a destroyed coin has landed: " .. spawner.tweenCount)
    local t = 0
    while spawner.tweenCount > 0 do frame(); t = t + 1; check(t < 120, "the rest land") end
    spawner:SetAmount(-3)
    check(spawner.Amount == 0 and #spawner.coins == 0, "a negative amount empties the pool")
    spawner:SetAmount(5)
    flyAndLand("a refilled pool")
    done = true
end

local co = coroutine.create(script)
function tick()
    if done or failure then return end
    local ok, err = coroutine.resume(co)
    if not ok then failure = tostring(err) end
end
