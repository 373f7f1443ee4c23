-- Plays a six-track dialogue timeline through TimeLinePlayer and writes down, in order, what
-- reaches the dialogue globals: a jump made from a report, a scrub back, a loop; then the
-- time-control sections, which loop until a jump.
results = {}
local log = {}
local TP = Native.Util.TimelinePlayer.TimeLinePlayer
local DM = Native.DialogueManager
local player, director, sections
local phase, jumped = "play", false
local frames = 0

local function add(s) log[#log + 1] = string.format("%.1f ", director and director:GetCurrentTime() or -1) .. s end

function PlayTimeline(data, isStart)
    add("ctrl " .. data.dialogueId .. " " .. tostring(isStart))
    if isStart and data.dialogueId == 120002 and not jumped then
        jumped = true
        director:DialogueGoTo(120000)
    end
end
function RefreshCGItem(show, name, fade) add(string.format("cg %s %s %.1f", tostring(show), name, fade)) end
function RefreshAudio(kind, play, name, fade, loop)
    add(string.format("audio %d %s %s %.1f %s", kind, tostring(play), name, fade, tostring(loop)))
end
function RefreshTimelineTalk(data, show) add("talk " .. data.excelName .. " " .. data.dialogueStrID .. " " .. tostring(show)) end
function CVSubtitle(key, show, length) add(string.format("sub %s %s %.2f", key, tostring(show), length)) end

function Start()
    player = TP.CreatePlayer(2)
    director = player:GetNextDirector()
    local tl = player:LoadResource("Seq01_0001")
    results.same = rawequal(tl, player:LoadResource("Seq01_0001"))
    director:ChangeTimeLineData(tl)
    results.asset = director.AssetName
    director:Play(0)
    local ids = {}
    for _, d in ipairs(DM.GetTimelineDataList(director)) do ids[#ids + 1] = d.dialogueId .. ":" .. d.clipLength end
    results.ids = table.concat(ids, ",")
    results.started = true
end

local function Sections()
    sections = player:GetNextDirector()
    sections:ChangeTimeLineData(player:LoadResource("Sections"))
    sections:Play(0)
    local names = {}
    for _, n in ipairs(DM.GetTimeCtrlClipNames(sections)) do names[#names + 1] = n end
    results.sectionNames = table.concat(names, ",")
    results.noDialogue = #DM.GetTimelineDataList(sections)
    local shown = {}
    for _, c in ipairs(sections.m_director.playableAsset.tracks[1].clips) do shown[#shown + 1] = c.displayName end
    results.displayNames = table.concat(shown, "|")
    log = {}
end

function Update()
    if not director then return end
    frames = frames + 1
    local t = director:GetCurrentTime()
    if phase == "play" and t >= 3 then
        phase = "scrub"
        add("scrub")
        director:Play(1.6)
    elseif phase == "scrub" and t >= 3 then
        phase = "loop"
        add("loop")
        director:SetMode(1)
    elseif phase == "loop" and t >= 0.55 and t < 1 then
        phase = "sections"
        results.log = table.concat(log, "\n")
        player:StopAll()
        Sections()
        frames = 0
    elseif phase == "sections" then
        log[#log + 1] = string.format("%.1f %s", sections:GetCurrentTime(), sections:TimeCtrlStatus())
        if frames == 25 then sections:GoTo("Outro") end
        if frames == 45 then
            results.sections = table.concat(log, ",")
            player:StopAll()
            phase = "done"
            results.done = true
        end
    end
end
