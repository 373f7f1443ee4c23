-- A director binds a character by stream name: its own clips replace the placeholders, only the
-- chosen dub sounds, and the move, curve-move, pin and call-back clips act on time; a second
-- director takes over from the first.
results = {}
local E = Native.Engine
local TP = Native.Util.TimelinePlayer.TimeLinePlayer
local RH = Native.Util.Resource.ResourceHelper
local player, a, b, hero, foe, ball, dasher, dart, hat, aoc
local frames = 0
local heard = {}
local function at() return string.format("%.1f", a:GetCurrentTime()) end
local function v(p) return string.format("%.2f,%.2f,%.2f", p.x, p.y, p.z) end

local function Character(name, x)
    local o = E.SceneObject.Create(name)
    o.transform.position = E.Vector3(x, 0, 0)
    local leg = E.SceneObject.Create("Leg")
    leg.transform:SetParent(o.transform, false)
    local head = E.SceneObject.Create("Head")
    head.transform:SetParent(o.transform, false)
    head.transform.localPosition = E.Vector3(0, 2, 0)
    local hand = E.SceneObject.Create("Hand")
    hand.transform:SetParent(o.transform, false)
    hand.transform.localPosition = E.Vector3(1, 1, 0)
    o:AddComponent(E.Animator).runtimeAnimatorController = aoc.obj
    return o
end

function Start()
    aoc = RH.UnSafeLoadAOC("HeroBase")
    hero = Character("Hero", 0)
    foe = Character("Foe", 10)
    local foeCtrl = foe:AddComponent(Native.AnimationControl)
    ball = E.SceneObject.Create("Ball")
    dasher = E.SceneObject.Create("Dasher")
    dart = E.SceneObject.Create("Dart")
    hat = E.SceneObject.Create("Hat")
    player = TP.CreatePlayer(2)
    a = player:GetNextDirector()
    a:ChangeTimeLineData(player:LoadResource("Fight"))
    a:SetDubAudio("_jp")
    local en = E.SceneObject.Create("En"):AddComponent(E.AudioSource)
    local jp = E.SceneObject.Create("Jp"):AddComponent(E.AudioSource)
    a:SetBinding("$Voice_en", en)
    a:SetBinding("$Voice_jp", jp)
    a:BindAnimatorTrack("Hero", hero)            -- adds the hero's AnimationControl
    local heroCtrl = hero:GetComponent(Native.AnimationControl)
    results.controlAdded = heroCtrl ~= nil
    a.m_director:SetReferenceValue("ball", nil)
    a:BindMoveTrack("Props", ball)
    a.m_director:SetReferenceValue("dart", dart)
    a.m_director:SetReferenceValue("hat", hat.transform)
    a.m_director:SetReferenceValue("heroCtrl", heroCtrl)
    a:BindCurveMoveTrack("Props", heroCtrl, foeCtrl)
    a:BindActionTrack("Props", function() heard[#heard + 1] = at() .. " action" end)
    results.haveBoom = a:HaveClip("Props", "Boom")
    results.haveNone = a:HaveClip("Props", "Nope")
    results.haveHero = a:HaveClip("Hero")
    a:Play(0)
    -- The graph exists now: its live behaviours take what is bound to them.
    a:BindCallBackTrack("Props", "Late", function() heard[#heard + 1] = at() .. " late" end)
    a:BindMoveTrack("Props", "Dash", nil, E.Vector3(0, 0, 4))
    local dash = a:GetMoveTrack("Props", "Dash")
    dash.m_go = dasher
    results.length = a:GetLength()
    results.started = true
end

function Update()
    if not results.started then return end
    frames = frames + 1
    local leg = hero.transform:Find("Leg").localPosition
    if frames == 3 then results.walkLeg = v(leg) end               -- hero's own Walk at 0.2
    if frames == 13 then results.bowLeg = v(leg) end               -- the placeholder kept at 1.2
    if frames == 11 then
        results.fly1 = v(ball.transform.position)
        -- the flight's control point, and the dart on the curve at 0.9 (the clip's last frame)
        local arc = a.m_director.playableAsset.tracks[4].clips[3].asset.m_track
        local s0, c, e = arc.m_startPos, arc.m_curvePos, arc.m_endPos
        local function lerp(p, q, u) return p + (q - p) * u end
        local want = lerp(lerp(s0, c, 0.9), lerp(c, e, 0.9), 0.9)
        results.arc = v(s0) .. " " .. v(e) .. " " .. v(c)
        results.dartOff = (dart.transform.position - want).magnitude
        results.dash1 = v(dasher.transform.position)
        results.dashForward = v(dasher.transform.forward)
        results.hatParent = hat.transform.parent and hat.transform.parent.sceneObject.name or "none"
        results.hatLocal = v(hat.transform.localPosition)
    end
    if frames == 21 then
        results.fly2 = v(ball.transform.position)
        results.remain = a:GetRemainTime()
        -- the second director takes over; the first stops at the end of this frame
        b = player:GetNextDirector()
        b:ChangeTimeLineData(player:LoadResource("Fight"))
        b:Play(0)
        player:StopPre()
        results.cur = rawequal(player:GetCurDirector(), b)
    end
    if frames == 22 then
        results.aPlaying = a.m_director.state
        results.bPlaying = b.m_director.state
        b:Skip()
    end
    if frames == 23 then
        results.skipped = b:GetCurrentTime()
        results.heard = table.concat(heard, ",")
        player:StopAll()
        E.SceneObject.Destroy(a.sceneObject)
        E.SceneObject.Destroy(b.sceneObject)
        results.done = true
    end
    if finish and player then
        E.SceneObject.Destroy(player.sceneObject)
        aoc:Release()
        player = nil
    end
end
