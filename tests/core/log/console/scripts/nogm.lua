-- With the console off (app.json) or "NoGM" in the channel description, nothing of the console is
-- made or drawn: no panel, no log console, no GUI pass at all. Prints "nothing drawn".
local E = Native.Engine
local frame = 0
function Start() end
function Update()
    frame = frame + 1
    if frame < 60 then return end
    local why
    if E.SceneObject.Find("DebugPanel") then why = "the panel was made"
    elseif E.SceneObject.Find("DebugLogCanvas") then why = "the log console was made"
    elseif E.GUI.passCount ~= 0 then why = E.GUI.passCount .. " GUI passes ran"
    elseif #E.GUI.drawnTexts ~= 0 then why = "texts were drawn" end
    print(why and ("drawn: " .. why) or "nothing drawn")
    E.FrameLoop.Quit()
end
