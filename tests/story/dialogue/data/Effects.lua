-- The draw-ten events reach Lua; a post-process clip's volume weighs in over the clip and goes
-- after it; PlayTimeLine plays its directors one after another, Interval seconds apart.
results = {}
local E = Native.Engine
local DC = Native.Game.DrawCloth
local player, draw, seq, quick
local frames = 0
local events, starts = {}, {}
local objects = {}
local volumeName = "PostProcessBehaviourVolume [Profile VolumeProfile]"

local function Sequence(name, interval, lengths)
    local root = E.SceneObject.Create(name)
    for i, n in ipairs(lengths) do
        local o = E.SceneObject.Create(name .. i)
        o.transform:SetParent(root.transform, false)
        objects[name .. i] = o
        local d = o:AddComponent(E.PlayableDirector)
        d.playOnAwake = false
        d.playableAsset = player:LoadResource("Len" .. n)
    end
    local p = root:AddComponent(Native.PlayTimeLine)
    p.Interval = interval
    return p
end

function Start()
    results.managerFirst = DC.DrawTenEventManager.Instance ~= nil
    DC.DrawTenEventManager.Instance:OnEnterClip("nobody hears this")
    player = Native.Util.TimelinePlayer.TimeLinePlayer.CreatePlayer(1)
    local hook = E.SceneObject.Create("Hook"):AddComponent(DC.DrawTenEvent)
    hook.enterClipFunc = function(name) events[#events + 1] = string.format("%.3f enter %s", draw.time, name) end
    hook.exitClipFunc = function(name) events[#events + 1] = string.format("%.3f exit %s", draw.time, name) end
    hook:SetFunc()
    draw = E.SceneObject.Create("Draw"):AddComponent(E.PlayableDirector)
    draw:Play(player:LoadResource("Draw"))
    results.wrap = draw.extrapolationMode
    seq = Sequence("Seq", 2, {1, 2, 3})
    quick = Sequence("Quick", 0, {1})
end

function Update()
    frames = frames + 1
    local t = frames * Native.Engine.Time.deltaTime
    if frames == 2 then
        seq:Begin()
        quick:Begin()
        seq:Begin() -- ignored while running
    end
    if frames == 8 then
        local v = E.SceneObject.Find(volumeName)
        local volume = v and v:GetComponent(E.Volume)
        results.weightAt1 = volume and volume.weight or -1
        results.drawTime = draw.time
        results.volumeLayer = v and v.layer or -1
        results.volumeGlobal = volume and volume.isGlobal
        results.volumePriority = volume and volume.priority
    end
    if frames == 18 then results.volumeAfter = E.SceneObject.Find(volumeName) == nil end
    if frames == 12 then
        results.events = table.concat(events, ",")
        draw:Stop()
    end
    if frames >= 2 then
        for i = 1, 3 do
            local o = objects["Seq" .. i]
            if o.activeSelf and not starts[i] then starts[i] = string.format("%.3f", t - 2 * Native.Engine.Time.deltaTime) end
        end
        if not results.quickStart and objects.Quick1.activeSelf then
            results.quickStart = string.format("%.3f", t - 2 * Native.Engine.Time.deltaTime)
        end
        if not seq.m_IsBegin and not results.seqEnd then results.seqEnd = string.format("%.3f", t - 2 * Native.Engine.Time.deltaTime) end
    end
    if frames == 130 then
        results.starts = table.concat(starts, ",")
        results.done = true
    end
end
