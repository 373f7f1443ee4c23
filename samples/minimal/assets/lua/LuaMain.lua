-- The game's main module. The framework runs it once ("require 'LuaMain'") and then calls the
-- globals below; replace this file with your game.

local frames = 0

-- The hub: initialised once, entered and left through its entry interface. The build
-- configuration "editor" (hub/zw_build_config.json) needs no server.
local hubInit = [[{"is_debug": true, "game_channel": "sample", "account_id": "", "zwsdk_game_id": "68",
  "access_token": "", "is_zwsdk_login": false, "game_id": "yarlo", "pay_verify_url": "",
  "server_type": "test"}]]
local hubEntry = [[{"entry_id": 0, "zone": "", "role_id": "", "bg_music_open": true,
  "effect_music_open": true}]]

function Start()
    local RH = Native.Util.Resource.ResourceHelper
    print("Start: the game runs, version " .. RH.AppVersion)
    local hub = Native.Yarlo.ApiV1
    hub.ListenLoaded(function() print("the hub is open") end)
    hub.ListenUnLoaded(function() print("back from the hub") end)
    hub.Init(hubInit)

    -- The title screen is laid out in assets/ui/Title.template.json. Its button hides the screen
    -- by a call stored in the template; the script adds what happens next.
    local title = RH.LoadGameObject("Title", nil, false)
    local play = title.transform:Find("Play"):GetComponent(Native.Engine.Button)
    play.onClick:Add(function() hub.Load(hubEntry) end)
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
