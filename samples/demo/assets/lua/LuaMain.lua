-- The demo game. It walks through what the framework gives a game, one page at a time: a
-- splash, the pre-login video, the hot update, the login through the Java side, the game
-- connection, the lobby (a lit 3D stage, music, the room list, the quality switch, a reconnect)
-- and the hub. Each page is an entry of the table `pages`; a new feature adds one.
--
-- Every stage it reaches is logged once as "demo: stage <name>" (docs/demo.md lists them).
local E = Native.Engine
local UI = require "demo.ui"
local Net = require "demo.net"
local Stage3D = require "demo.lobby3d"
local Banner = require "demo.banner"
local C = UI.colors

local app = E.AppManifest.Current()
local function setting(key) return app:GetString("devserver." .. key) end

----------------------------------------------------------------------------------------------
-- Stages, timers and the page switch

local reached = {}
local function stage(name)
    if reached[name] then return end
    reached[name] = true
    print("demo: stage " .. name)
end

local timers = {}
local function after(seconds, f) timers[#timers + 1] = { at = E.Time.unscaledTime + seconds, f = f } end

-- The guided button: the same place on every page, its caption says what comes next. A page
-- sets it with action(caption, f) and clears it with action(nil).
local actionObject, actionLabel, actionHandler
local function action(caption, f)
    actionHandler = f
    actionObject:SetActive(caption ~= nil)
    if caption then actionLabel.text = caption end
end

local pages = {}

-- A reset keeps the objects that scripts made: the game takes its own away before it resets,
-- and a start after a reset it did not ask for (a Lua error) finds them by name.
local leftovers = { "DemoUI", "DemoAction", "DemoEvents", "LobbyStage" }
local function cleanUp()
    for _, name in ipairs(leftovers) do
        local o = E.SceneObject.Find(name)
        if o then E.SceneObject.Destroy(o) end
    end
end
local current, currentName = nil, nil
local function go(name, ...)
    if current and current.leave then current.leave() end
    if current and current.object and current.object:IsAlive() then
        -- Destroy takes effect at the frame's end: hidden now, the old page never shares a
        -- picture with the new one.
        current.object:SetActive(false)
        E.SceneObject.Destroy(current.object)
    end
    current, currentName = pages[name], name
    current.object = nil
    action(nil)
    current.enter(...)
end

-- The page being entered: a full-screen panel that go() takes away when the page is left.
local function openPage(title, transparent)
    local p = UI.Page(title, transparent)
    current.object = p
    return p
end

local function buildAction()
    local root = E.SceneObject.Create("DemoAction")
    local canvas = root:AddComponent(E.Canvas)
    canvas.sortingOrder = 10
    local scaler = root:AddComponent(E.CanvasScaler)
    scaler.uiScaleMode = E.CanvasScaler.ScaleMode.ScaleWithScreenSize
    scaler.referenceResolution = E.Vector2(1080, 1920)
    scaler.matchWidthOrHeight = 0.5
    root:AddComponent(E.GraphicRaycaster)
    local b
    b, actionLabel = UI.Button(root, "", C.amber, function()
        if actionHandler then
            local f = actionHandler
            actionHandler = nil
            f()
        end
    end)
    UI.Place(b, 0.5, 0, 0, UI.actionCenter.y - 70, 760, 140)
    actionLabel.fontSize = UI.size.heading
    actionObject = b
    UI.actionRoot = root
    action(nil)
end

-- A message line near the bottom of the page, above the guided button.
local function caption(page, text, color)
    local t = UI.Text(page, text, UI.size.body, color or C.muted)
    UI.Place(t.sceneObject, 0.5, 0, 0, 330, 960, 120)
    return t
end

----------------------------------------------------------------------------------------------
-- The pages

pages.splash = {
    enter = function()
        stage("splash")
        local p = openPage("Splash")
        local logo = UI.Sprite(p, "demo_logo")
        UI.Place(logo, 0.5, 0.5, 0, 160, 420, 420)
        local title = UI.Text(p, "<b>Kalvet Arena</b>", UI.size.title + 24, C.text)
        UI.Place(title.sceneObject, 0.5, 0.5, 0, -150, 1000, 130)
        local sub = UI.Text(p, "a demo game of the Kalvet framework", UI.size.body, C.muted)
        UI.Place(sub.sceneObject, 0.5, 0.5, 0, -240, 1000, 70)
        logo.transform.localScale = E.Vector3(0.85, 0.85, 1)
        logo.transform:DOScale(E.Vector3(1, 1, 1), 0.8):SetEase(E.Ease.OutBack)
        after(1.6, function() go("video") end)
    end,
}

pages.video = {
    enter = function()
        local p = openPage("Video")
        local title = UI.Text(p, "Before you log in", UI.size.heading, C.text)
        UI.Place(title.sceneObject, 0.5, 1, 0, -260, 1000, 90)
        local frame = UI.Card(p, C.slate)
        UI.Place(frame, 0.5, 0.5, 0, 80, 940, 580)
        local screen = E.DefaultControls.CreateRawImage(frame.transform)
        UI.Fill(screen, 20)
        local player = screen:AddComponent(Native.Util.Video.UIVideoPlayer)
        caption(p, "The pre-login video, decoded by the framework's video player")
        local done = false
        local function finish()
            if done then return end
            done = true
            go("update")
        end
        -- The stage is reached when the clip's first picture is in the frame.
        player:PlayVideo_InAddressables("demo_intro", finish, function() stage("video") end)
        action("Skip", finish)
        after(8, finish) -- a clip that never ends must not hold the game
    end,
}

local hot = Native.Game.HotUpdate.HotUpdateManager.Instance
local Pause = Native.Game.HotUpdate.HotUpdatePauseEnum
local Pro = Native.Game.HotUpdate.HotUpdateProEnum
local pauseText = {
    [Pause.Maintained] = "The content server is under maintenance.",
    [Pause.NeedManuelDown] = "This version is too old: install the new one.",
    [Pause.GetVersionFailed] = "The content server does not answer at %s.",
    [Pause.GetDownloadSizeFailed] = "The content server's file list is missing or damaged (%s).",
    [Pause.DisSpaceError] = "There is not enough free space for the update.",
    [Pause.NoticeUserSize] = "The update is large.",
    [Pause.DownloadFailed] = "The download stopped (%s).",
    [Pause.UnCompressFailed] = "The update was damaged; it will be fetched again.",
}

pages.update = {
    enter = function()
        stage("update-check")
        local p = openPage("Update")
        local title = UI.Text(p, "Checking for new content", UI.size.heading, C.text)
        UI.Place(title.sceneObject, 0.5, 0.5, 0, 160, 1000, 90)
        local bar, set = UI.Bar(p, 840, 36, C.teal)
        UI.Place(bar, 0.5, 0.5, 0, 40, 840, 36)
        local percent = UI.Text(p, "", UI.size.body, C.muted)
        UI.Place(percent.sceneObject, 0.5, 0.5, 0, -40, 840, 60)
        local info = caption(p, "Version " .. Banner.version .. " is installed")
        local content = setting("content")
        Native.ResourceConst.Cdn = content
        hot.onProgress = function(step, value)
            if step == Pro.DownloadAssets or step == Pro.UnCompressAssets then
                stage("update-progress")
                title.text = step == Pro.DownloadAssets and "Downloading new content" or "Installing new content"
                local v = (step == Pro.DownloadAssets) and 0.85 * value or 0.85 + 0.15 * value
                set(v)
                percent.text = string.format("%d %%", math.floor(v * 100 + 0.5))
            end
        end
        hot.onPause = function(reason)
            local text = string.format(pauseText[reason] or "The update paused (%s).", content)
            title.text = "The update could not go on"
            info.text = text
            info.color = C.coral
            if reason == Pause.NoticeUserSize then
                action("Download", function() hot:Restart(true) end)
            else
                action("Try again", function()
                    info.color = C.muted
                    info.text = "Trying again"
                    hot:Restart(true)
                end)
            end
        end
        hot.onComplete = function(needRestart)
            set(1)
            stage("update-done")
            if needRestart then
                title.text = "New content installed"
                percent.text = "100 %"
                info.text = "The game restarts with it"
                after(1, function()
                    cleanUp()
                    E.Preferences.SetInt("demo.afterUpdate", 1)
                    E.Preferences.Save()
                    Native.GameStart.Instance:OnReset(false, false)
                end)
            else
                title.text = "Content is up to date"
                after(0.6, function() go("login") end)
            end
        end
        hot:Start()
    end,
}

local SDK = Native.Game.SDKHelper
local session = {}

pages.login = {
    enter = function(note)
        local p = openPage("Login")
        local logo = UI.Sprite(p, "demo_logo")
        UI.Place(logo, 0.5, 1, 0, -260, 260, 260)
        local title = UI.Text(p, "<b>Kalvet Arena</b>", UI.size.title, C.text)
        UI.Place(title.sceneObject, 0.5, 1, 0, -560, 1000, 100)
        local card = UI.Card(p, C.card)
        UI.Place(card, 0.5, 0.5, 0, 40, 900, 420)
        local lines = UI.Text(card, "Log in with the publisher's account.\n\nThe SDK answers through the Java side; " ..
            "its token then opens the game server's door.", UI.size.body, C.text)
        UI.Fill(lines.sceneObject, 50)
        local info = caption(p, note or ("Content version " .. Banner.version))
        local function fail(text)
            info.text = text
            info.color = C.coral
            action("Log in again", pages.login.start)
        end
        pages.login.fail = fail
        pages.login.start = function()
            info.color = C.muted
            info.text = "Waiting for the SDK"
            SDK.SDKLogin(function(ok, json)
                local token = json:match('"token"%s*:%s*"([^"]*)"')
                local uid = json:match('"uid"%s*:%s*"([^"]*)"') or ""
                if not ok or not token or token == "" then return fail("The SDK refused the login") end
                stage("login")
                session.token, session.account = token, token:match("^(.*):[^:]*:[^:]*$") or uid
                info.text = "Connecting to the game server"
                pages.login.connect()
            end)
        end
        pages.login.connect = function()
            local host, port = setting("game.host"), app:GetInt("devserver.game.port")
            Net.On("failed", function(where)
                fail("The game server does not answer at " .. where)
            end)
            Net.On("up", function()
                stage("connected")
                info.text = "Connected; logging in"
                Net.Login()
            end)
            Net.On("LoginReply", function(reply)
                if not reply.ok then return fail("The game server refused the login: " .. (reply.error or "")) end
                session.name, session.level, session.coins = reply.name, reply.level, reply.coins
                session.loggedIn = true
                go("lobby")
            end)
            Net.Connect(host, port, session.token, session.account)
        end
        action("Log in", pages.login.start)
    end,
}

-- The lobby: steps that the guided button walks through in order; every one also has its own
-- button in the tool row.
local function formatCoins(n)
    local s = tostring(math.floor(n or 0))
    return s:reverse():gsub("(%d%d%d)", "%1,"):reverse():gsub("^,", "")
end

local qualityNames = { "Low", "Middle", "High" }

pages.lobby = {
    enter = function()
        local p = openPage("Lobby", true)
        local L = pages.lobby
        Stage3D.Build()

        -- The banner: what the content version changes.
        local accent = UI.rgb(Banner.accent)
        local bannerPic = UI.Sprite(p, Banner.picture)
        UI.Place(bannerPic, 0.5, 1, 0, -40, 1000, 250)
        local bt = UI.Text(bannerPic, "<b>" .. Banner.title .. "</b>", UI.size.heading, C.text, E.TextAnchor.UpperLeft)
        UI.Fill(bt.sceneObject, 36)
        local bs = UI.Text(bannerPic, Banner.subtitle, UI.size.small, accent, E.TextAnchor.LowerLeft)
        UI.Fill(bs.sceneObject, 36)

        -- The player's line.
        local who = UI.Text(p, string.format("%s  ·  level %d  ·  %s coins", session.name or "player",
            session.level or 1, formatCoins(session.coins)), UI.size.body, C.text, E.TextAnchor.MiddleLeft)
        UI.Place(who.sceneObject, 0, 1, 40, -310, 700, 70)
        local link = UI.Text(p, "● online", UI.size.small, C.teal, E.TextAnchor.MiddleRight)
        UI.Place(link.sceneObject, 1, 1, -40, -310, 300, 70)
        L.link = link

        -- The tool row.
        local row = E.UI.CreateObject("Tools", p.transform)
        UI.Place(row.sceneObject, 0.5, 1, 0, -1100, 1000, 90)
        local h = row.sceneObject:AddComponent(E.HorizontalLayoutGroup)
        h.spacing = 16
        h.childControlHeight = true
        h.childControlWidth = true
        h.childForceExpandWidth = true
        local function tool(text, f)
            local b, label = UI.Button(row, text, C.card, f)
            label.color = C.text
            label.fontSize = UI.size.small
            return label
        end
        L.musicLabel = tool("Music", function() L.toggleMusic() end)
        L.qualityLabel = tool("Quality: High", function() L.switchQuality() end)
        tool("Drop link", function() L.drop() end)
        tool("Hub", function() L.openHub() end)

        -- The rooms: a scrolling list, filled by the server's LobbyReply.
        local head = UI.Text(p, "Rooms", UI.size.heading, C.text, E.TextAnchor.MiddleLeft)
        UI.Place(head.sceneObject, 0, 0, 40, 640, 600, 80)
        local motd = UI.Text(p, "", UI.size.small, C.muted, E.TextAnchor.MiddleRight)
        UI.Place(motd.sceneObject, 1, 0, -40, 640, 600, 80)
        local scroll = E.DefaultControls.CreateScrollView(p.transform)
        UI.Place(scroll, 0.5, 0, 0, 300, 1000, 330)
        scroll:GetComponent(E.Image).color = C.slate
        local sr = scroll:GetComponent(E.ScrollRect)
        sr.horizontal = false
        local content = sr.content
        local list = content.sceneObject:AddComponent(E.VerticalLayoutGroup)
        list.padding = E.RectOffset(16, 16, 16, 16)
        list.spacing = 10
        list.childControlHeight = false
        list.childForceExpandHeight = false
        local fit = content.sceneObject:AddComponent(E.ContentSizeFitter)
        fit.verticalFit = E.ContentSizeFitter.FitMode.PreferredSize
        L.scroll = sr

        Net.On("LobbyReply", function(reply)
            motd.text = reply.motd or ""
            for i, room in ipairs(reply.rooms or {}) do
                local item = UI.Card(content, (i % 2 == 0) and C.card or C.line)
                item.transform.sizeDelta = E.Vector2(968, 84)
                local full = (room.players or 0) >= (room.capacity or 1)
                local n = UI.Text(item, string.format("%02d   %s", room.id or i, room.name or ""), UI.size.body,
                    C.text, E.TextAnchor.MiddleLeft)
                UI.Fill(n.sceneObject, 24, 0)
                local c = UI.Text(item, string.format("%d / %d", room.players or 0, room.capacity or 0),
                    UI.size.body, full and C.coral or C.teal, E.TextAnchor.MiddleRight)
                UI.Fill(c.sceneObject, 24, 0)
            end
            head.text = string.format("Rooms  <size=32><color=#9AA5C0>%d open</color></size>", #(reply.rooms or {}))
            stage("list")
            if L.step() == nil then L.next() end
        end)
        Net.On("lost", function()
            link.text = "● reconnecting"
            link.color = C.amber
        end)
        Net.On("reconnected", function()
            link.text = "● online again"
            link.color = C.teal
            stage("reconnect")
            if L.step() == "drop" then L.next() end
        end)
        Net.On("failed", function(where)
            link.text = "● offline"
            link.color = C.coral
        end)

        stage("lobby")
        L.quality = 3
        L.playMusic()
        Net.Send("LobbyRequest")
        action(nil)
    end,

    leave = function()
        Stage3D.Destroy()
    end,
}

do
    local L = pages.lobby
    -- The guided order, after the rooms arrive.
    local steps = { "quality", "drop", "hub", "finish" }
    local at = 0
    function L.step() return steps[at] end
    function L.next()
        at = at + 1
        local s = steps[at]
        if s == "quality" then action("Switch quality", function() L.switchQuality() end)
        elseif s == "drop" then action("Drop the link", function() L.drop() end)
        elseif s == "hub" then action("Open the hub", function() L.openHub() end)
        elseif s == "finish" then
            stage("done")
            action("Quit the demo", function() Native.GameStart.Quit() end)
        end
    end

    function L.playMusic()
        local A = Native.Util.Audio.AudioManager.Instance
        A:SetMixerVolume("Music", 0.8)
        A:PlayMusic("lobby_loop", 0)
        L.musicOn = true
        L.musicLabel.text = "Music: on"
        stage("music")
    end
    function L.toggleMusic()
        local A = Native.Util.Audio.AudioManager.Instance
        L.musicOn = not L.musicOn
        A:SetMixerVolume("Music", L.musicOn and 0.8 or 0)
        L.musicLabel.text = L.musicOn and "Music: on" or "Music: off"
    end
    function L.switchQuality()
        L.quality = (L.quality % 3) + 1
        Stage3D.ApplyQuality(L.quality)
        L.qualityLabel.text = "Quality: " .. qualityNames[L.quality]
        stage("quality")
        if steps[at] == "quality" then L.next() end
    end
    function L.drop()
        Net.Drop()
    end
    function L.openHub()
        pages.hub.enter() -- over the lobby, which stays as it is underneath
    end
end

-- The hub opens over the lobby (not as a page of its own: the lobby stays underneath): its
-- loading screen, its JavaScript downloaded from the hub server, its own screen, its channel;
-- "Back" there returns to the lobby.
local hubInit = {
    is_debug = false, game_channel = "demo", account_id = "", zwsdk_game_id = "68",
    access_token = "", is_zwsdk_login = false, game_id = "kalvet-demo", pay_verify_url = "",
    server_type = "dev",
}
local hubStarted = false

local function json(t)
    local parts = {}
    for k, v in pairs(t) do
        local value = type(v) == "string" and string.format("%q", v) or tostring(v)
        parts[#parts + 1] = string.format("%q: %s", k, value)
    end
    return "{" .. table.concat(parts, ", ") .. "}"
end

pages.hub = {
    enter = function()
        local hub = Native.Yarlo.ApiV1
        UI.root:SetActive(false)
        UI.actionRoot:SetActive(false)
        Stage3D.Hide(true)
        if not hubStarted then
            hubStarted = true
            hub.ListenUnLoaded(function()
                stage("hub-back")
                UI.root:SetActive(true)
                UI.actionRoot:SetActive(true)
                Stage3D.Hide(false)
                if pages.lobby.step() == "hub" then pages.lobby.next() end
            end)
            hubInit.account_id = session.account or ""
            hubInit.access_token = session.token or ""
            hub.Init(json(hubInit))
        end
        stage("hub-loading")
        hub.Load(json({ entry_id = 0, zone = "1", role_id = session.account or "", bg_music_open = false,
            effect_music_open = false, ip_port = setting("version") }))
    end,
}

----------------------------------------------------------------------------------------------
-- What the framework calls

function Start()
    cleanUp()
    UI.Init()
    buildAction()
    Native.Util.Audio.AudioManager.Instance:Init()
    if E.Preferences.GetInt("demo.afterUpdate", 0) == 1 then
        E.Preferences.DeleteKey("demo.afterUpdate")
        E.Preferences.Save()
        stage("reset")
        go("login", "Restarted with content version " .. Banner.version)
    else
        go("splash")
    end
end

function Update()
    local now = E.Time.unscaledTime
    local due = {}
    for i = #timers, 1, -1 do
        if now >= timers[i].at then
            due[#due + 1] = timers[i].f
            table.remove(timers, i)
        end
    end
    for i = #due, 1, -1 do due[i]() end
    if session.loggedIn then Net.Update(now) end
    Stage3D.Update(E.Time.deltaTime)
end

function OnNetMessage(id, bytes)
    Net.OnMessage(id, bytes)
end

function GetAudioConfig(key)
    if key == "lobby_loop" then return { id = 1, name = key, mixer = "Music", vol = 80 } end
    if key:sub(1, 11) == "VideoMixer_" then return { id = 2, name = key, mixer = "Music", vol = 60 } end
    return nil
end

function GetAudioFadeType(id)
    return { id = id, fadeOut = 1, fadeIn = 1, waitTime = 0, fadeOutCurType = 1, fadeInCurType = 1 }
end

function Destroy()
    current = nil
end
