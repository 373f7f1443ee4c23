-- The debug console in the running player, driven by injected touches and typing: the panel's
-- detail area, its command line, the GM window, the error pop-up, and all of it again after a
-- reset from Lua. Prints "console ok" at the end; any failed check ends the run with its reason.
local E = Native.Engine
local D = Native.Util.DebugTools
local phase = E.Preferences.GetInt("console_test_phase", 0)
local frame = 0
local steps = {}
local sent = {}
local errorsToRaise = 0

function SendGMCommon(text)
    sent[#sent + 1] = text
    print("SendGMCommon: " .. text)
end
function LuaUIManagerOpenUI(name) opened = name end

local function fail(why)
    local shown = {}
    for _, t in ipairs(E.GUI.drawnTexts) do shown[#shown + 1] = t.text end
    print("console check failed in round " .. (phase + 1) .. " at frame " .. frame .. ": " .. why ..
          "\nthe last GUI pass drew: " .. table.concat(shown, " | ", 1, math.min(#shown, 10)))
    E.FrameLoop.Quit()
    error(why)
end
local function check(ok, why) if not ok then fail(why) end end

-- Texts of the last GUI pass.
local function drawn(text)
    for _, t in ipairs(E.GUI.drawnTexts) do
        if t.text == text then return t end
    end
    return nil
end
local function hasPrefix(prefix)
    for _, t in ipairs(E.GUI.drawnTexts) do
        if t.text:sub(1, #prefix) == prefix then return t end
    end
end

-- An object of the panel or the log console by its path (inactive ones too).
local paths = {
    ["Detail@"] = "DebugPanel/Detail@", ["IptGM@"] = "DebugPanel/Detail@/IptGM@", ["btnGM@"] = "DebugPanel/btnGM@",
    btnSend = "DebugPanel/Detail@/btnSend", tglGM = "DebugPanel/Detail@/tglGM",
    ["btnSC@ "] = "DebugPanel/Detail@/btnSC@ ",
    ErrorPopup = "DebugLogCanvas/ErrorPopup", Close = "DebugLogCanvas/ErrorPopup/Close",
}
local function part(name)
    local path = paths[name]
    local root, rest = path:match("^([^/]+)/(.+)$")
    local r = E.SceneObject.Find(root)
    local t = r and r.transform:Find(rest)
    return t and t.sceneObject
end

-- Screen point of a canvas object's centre, or of a GUI text's control.
local function centreOf(name)
    local o = part(name)
    check(o, "no object " .. name)
    local c = o:GetComponent(E.RectTransform):GetWorldCorners()
    return E.Vector2((c[1].x + c[3].x) / 2, (c[1].y + c[3].y) / 2)
end
local function guiCentre(text)
    local t = drawn(text)
    check(t, "the last GUI pass drew no '" .. text .. "'")
    return E.Vector2(t.rect.x + t.rect.width / 2, E.Screen.height - (t.rect.y + t.rect.height / 2))
end

-- Each step runs in its own frame; a tap is a press and, a frame later, a release.
local function tap(where) steps[#steps + 1] = function() E.Input.PressTouch(0, where()) end
    steps[#steps + 1] = function() E.Input.ReleaseTouch(0, where()) end end
local function act(f) steps[#steps + 1] = f end
local function command(text, send)
    tap(function() return centreOf("IptGM@") end)
    act(function() E.Input.TypeText(text) end)
    act(function() end)
    act(function()
        check(part("IptGM@"):GetComponent(E.InputField).text == text, "the typing reaches the command line: '" ..
              part("IptGM@"):GetComponent(E.InputField).text .. "'")
    end)
    tap(function() return centreOf(send or "btnSend") end)
    act(function() end)
end

-- Waits (at most 300 frames) until the test holds.
local function waitFor(test, why)
    local left = 300
    local function step()
        if test() then return end
        left = left - 1
        check(left > 0, why)
        table.insert(steps, 1, step)
    end
    act(step)
end

local function script(round)
    waitFor(function() return E.SceneObject.Find("DebugPanel") and E.SceneObject.Find("DebugLogCanvas") end,
            "the panel and the log console come up")
    act(function() end)
    act(function()
        check(E.SceneObject.Find("DebugPanel"), "the panel is there")
        check(E.SceneObject.Find("DebugLogCanvas"), "the log console is there")
        check(drawn("Log") and drawn("back") and drawn("next"), "the log console's window is drawn")
        check(not part("Detail@").activeSelf, "the detail area starts closed")
    end)
    tap(function() return centreOf("btnGM@") end)
    act(function() check(part("Detail@").activeSelf, "the GM button opens the detail area") end)
    command("gold " .. (100 * round))
    act(function()
        check(sent[#sent] == "gold " .. (100 * round), "the panel's Send reaches SendGMCommon")
        check(part("IptGM@"):GetComponent(E.InputField).text == "", "the command line is emptied")
    end)
    command("#hashRan = " .. round)
    act(function() check(hashRan == round, "'#' runs Lua source") end)
    command("battleguide 1")
    act(function() check(E.Preferences.GetInt("battleguide", 0) == 1, "battleguide 1 stores 1") end)
    command("editugc")
    act(function() check(opened == "UGCEditorPanel", "editugc opens the UGC editor panel") end)
    local errorsBefore
    act(function() errorsBefore = D.DebugLogConsole.Instance.m_errorCount end)
    command("#this is not lua")
    act(function()
        check(part("IptGM@"):GetComponent(E.InputField).text == "#this is not lua",
              "a failing command keeps its text")
        check(D.DebugLogConsole.Instance.m_errorCount == errorsBefore + 1,
              "a failing command logs one exception: " .. D.DebugLogConsole.Instance.m_errorCount - errorsBefore)
    end)
    act(function() part("IptGM@"):GetComponent(E.InputField).text = "" end)
    -- Its error raised the pop-up over the panel: Close takes it away.
    act(function() check(part("ErrorPopup").activeSelf, "the failing command's error shows the pop-up") end)
    tap(function() return centreOf("Close") end)
    act(function() end)
    act(function() check(not part("ErrorPopup").activeSelf, "Close hides the pop-up") end)
    -- The GM window: shown by its switch, typed into, sent.
    tap(function() return centreOf("tglGM") end)
    act(function() end) -- the pass that draws it runs after this frame's scripts
    act(function() check(drawn("Send") and not drawn("GM"), "the GM window (untitled) is drawn") end)
    tap(function()
        local s = drawn("Send")
        return E.Vector2(s.rect.x + 40, E.Screen.height - (s.rect.y - 50))
    end)
    act(function() E.Input.TypeText("gm window " .. round) end)
    act(function() end)
    tap(function() return guiCentre("Send") end)
    act(function() end)
    act(function() check(sent[#sent] == "gm window " .. round, "the GM window's Send reaches SendGMCommon") end)
end

local function countShown()
    return tonumber(part("ErrorPopup").transform:Find("Count"):GetComponent(E.Text).text:match("(%d+)$"))
end
local function errors()
    local before
    act(function()
        before = countShown()
        errorsToRaise = 1
    end)
    act(function()
        local popup = part("ErrorPopup")
        check(popup.activeSelf, "an error in Update shows the pop-up")
        check(countShown() == before + 1, "the pop-up counts the error")
        local log = popup.transform:Find("Log"):GetComponent(E.Text).text
        check(log:find("raised in Update", 1, true) and log:find("stack traceback", 1, true),
              "the pop-up shows the line and its stack trace: " .. log)
        errorsToRaise = 1
    end)
    act(function()
        check(countShown() == before + 2, "a second error raises the count")
        check(part("ErrorPopup").transform:Find("Log"):GetComponent(E.Text).text:find("raised in Update", 1, true),
              "and keeps the first line")
    end)
    tap(function() return centreOf("Close") end)
    act(function() end)
    act(function() check(not part("ErrorPopup").activeSelf, "Close hides the pop-up") end)
    -- With the pop-up toggle off (the console's GUI switch) an error shows nothing.
    tap(function() return guiCentre("报错弹窗:开") end)
    act(function() end)
    act(function() check(drawn("报错弹窗:关"), "the toggle turns the pop-up off"); errorsToRaise = 1 end)
    act(function() end)
    act(function() check(not part("ErrorPopup").activeSelf, "with the toggle off no pop-up shows") end)
    tap(function() return guiCentre("报错弹窗:关") end)
    act(function() end)
end

function Start()
    print("console test: round " .. (phase + 1))
    for i = 1, 5 do act(function() end) end
    script(phase + 1)
    if phase == 0 then
        errors()
        tap(function() return centreOf("tglGM") end) -- hides the GM window
        act(function() end)
        act(function() check(not drawn("Send"), "the switch hides the GM window") end)
        tap(function() return centreOf("btnGM@") end) -- closes the detail area
        act(function() end)
        act(function() check(drawn("Log"), "closing the detail area shows the log window again") end)
        act(function()
            E.Preferences.SetInt("console_test_phase", 1)
            Native.GameStart.Instance:OnReset(false, false)
        end)
    else
        act(function()
            E.Preferences.SetInt("console_test_phase", 0)
            print("console ok")
            E.FrameLoop.Quit()
        end)
    end
end

function Update()
    frame = frame + 1
    if errorsToRaise > 0 then
        errorsToRaise = errorsToRaise - 1
        error("raised in Update")
    end
    local step = table.remove(steps, 1)
    if step then step() end
end
