-- Drives the asset service from Lua, then counts frames; "resetEvery" (set by the test through
-- a global) makes it reset the game from Update.
local RH = Native.Util.Resource.ResourceHelper
results = {}
local frames = 0

function Start()
    local h = RH.UnSafeLoadString("title")
    results.title = h.obj.text
    h:Release()
    RH.UnSafeLoadStringAsync("title", function(t) results.async = t end, 0, nil)
    RH.UnSafeLoadStringAsync("nothing", function(t) results.missing = (t == nil) end, 0, nil)
    local before = #RH.AllAssetbundleGoHashSet
    local go = RH.LoadGameObject("Panel", nil, false)
    local copy = RH.CopyInstantiate(go)
    results.instances = #RH.AllAssetbundleGoHashSet - before
    results.destroyed = RH.DestroyGameObject(copy) and RH.DestroyGameObject(go)
    RH.LoadProto("game")
    local pb = require "pb"
    local bytes = pb.encode("game.Login", { account = "ann", seq = 3 })
    results.decoded = pb.decode("game.Login", bytes).account
    results.helper = require("util.helpers").value
    results.started = true
end

function Update()
    frames = frames + 1
    if resetEvery and frames == resetEvery then
        Native.GameStart.Instance:OnReset(false, false)
    end
end
