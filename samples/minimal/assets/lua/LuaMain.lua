-- The game's main module. The framework runs it once ("require 'LuaMain'") and then calls the
-- globals below; replace this file with your game.

local frames = 0

function Start()
    print("Start: the game runs, version " .. Native.Util.Resource.ResourceHelper.AppVersion)
end

function Update()
    frames = frames + 1
    if frames % 60 == 0 then
        print("Update: " .. frames .. " frames")
    end
end

function Destroy()
    print("Destroy")
end
