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
    TypedLoads()
    results.started = true
end

-- Every typed load of the facade and of an object's observer, by kind; a wrong kind gives none.
function TypedLoads()
    local kinds = {}
    local s = RH.UnSafeLoadSprite("logo")
    kinds[#kinds + 1] = s.obj ~= nil
    s:Release()
    local t = RH.UnSafeLoadTexture("wall")
    kinds[#kinds + 1] = t.obj ~= nil
    t:Release()
    local m = RH.UnSafeLoadMat("wall")
    kinds[#kinds + 1] = m.obj == nil
    local go = RH.LoadGameObject("Panel", nil, false)
    local ob = go:GetComponent(Native.ResourceObserver)
    kinds[#kinds + 1] = ob:LoadSprite("logo") ~= nil
    kinds[#kinds + 1] = ob:LoadTexture("wall") ~= nil
    kinds[#kinds + 1] = ob:LoadAudioClip("click") ~= nil
    kinds[#kinds + 1] = ob:LoadMat("logo") == nil
    local marks = {}
    for i, ok in ipairs(kinds) do marks[i] = ok and "y" or "n" end
    results.kinds = table.concat(marks)
    results.pending = 0
    local function arrived() results.pending = results.pending + 1 end
    -- The answer may come inside the call, when the asset is loaded already.
    results.spriteHandle = RH.UnSafeLoadSpriteAsync("logo", function(x) if x then arrived() end end, 0, nil)
    ob:LoadTextureAsync("wall", function(x) if x then arrived() end end, 0, nil)
    ob:LoadSpriteAsync("logo", function(x) if x then arrived() end end, 0, nil)
    ob:LoadMatAsync("nothing", function(x) if x == nil then arrived() end end, 0, nil)
    results.observerObject = go
end

function Update()
    frames = frames + 1
    if resetEvery and frames == resetEvery then
        Native.GameStart.Instance:OnReset(false, false)
    end
end
