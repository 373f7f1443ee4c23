-- The game connection: demo.proto messages over the framework's one TCP link, with the login
-- token from the Java side, a heartbeat, and a reconnect after the link breaks.
local pb = require "pb"
local Net = {}

Net.ids = {
    LoginRequest = 0x0D00, LoginReply = 0x0D01, LobbyRequest = 0x0D02, LobbyReply = 0x0D03,
    Heartbeat = 0x0D04, DropRequest = 0x0D05, Reconnect = 0x0D06, Greeting = 0x0D07,
}
local names = {}
for k, v in pairs(Net.ids) do names[v] = k end
local replyType = {
    [0x0D01] = "demo.LoginReply", [0x0D03] = "demo.LobbyReply", [0x0D04] = "demo.Heartbeat",
    [0x0D06] = "demo.ReconnectReply", [0x0D07] = "demo.Greeting",
}

local conn, token, account, holding, lastServerId = nil, nil, nil, false, 0
local handlers = {}
local heartbeatAt = 0

-- on(name, function(message)) for LoginReply, LobbyReply, Greeting, Heartbeat; and the events
-- "up", "lost", "failed", "reconnected".
function Net.On(name, f) handlers[name] = f end
local function fire(name, ...) if handlers[name] then handlers[name](...) end end

function Net.Send(name, message)
    conn:SendMessage(Net.ids[name], pb.encode("demo." .. name, message or {}))
end

function Net.Connect(host, port, loginToken, loginAccount)
    Native.Util.Resource.ResourceHelper.LoadProto("demo")
    token, account = loginToken, loginAccount
    if conn then conn:Close() end -- a login again after a failure starts a fresh link
    holding = false
    conn = Native.Util.Network.NetworkHelper.Instance:GetConnect(host, port)
    conn:AddConnectOkCallback(function()
        if holding then
            conn:SendReconnectMessage(Net.ids.Reconnect,
                pb.encode("demo.ReconnectRequest", { token = token, lastServerId = lastServerId }))
        else
            fire("up")
        end
    end)
    conn:AddConnectFailCallback(function()
        if holding then conn:Reconnect() else fire("failed", host .. ":" .. port) end
    end)
    conn:AddConnectCloseCallback(function()
        holding = true
        fire("lost")
        conn:Reconnect()
    end)
    conn:BeginConnect()
end

function Net.Login()
    Net.Send("LoginRequest", { account = account, token = token })
end

-- The server cuts the link when asked, so the reconnect can be seen.
function Net.Drop() Net.Send("DropRequest") end

function Net.OnMessage(id, bytes)
    if conn then lastServerId = conn.ServerID end
    local name = names[id]
    if id == Net.ids.Reconnect and holding then
        local reply = pb.decode("demo.ReconnectReply", bytes)
        holding = false
        if reply.ok then
            conn:SendCacheMessageWhenReconnectSuccess()
            fire("reconnected")
        else
            fire("failed", "the server refused the reconnect")
        end
        return
    end
    if replyType[id] then fire(name, pb.decode(replyType[id], bytes)) end
end

-- Once a frame: a heartbeat every five seconds while the link is up.
function Net.Update(now)
    if conn and not holding and now >= heartbeatAt then
        heartbeatAt = now + 5
        Net.Send("Heartbeat", { clientMs = math.floor(now * 1000) })
    end
end

return Net
