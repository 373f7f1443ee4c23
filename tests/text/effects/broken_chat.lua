-- A "chatItem" template without its texts: measuring a chat line fails with an error that names
-- what is missing, leaves no half-made copy behind, and the next try fails the same way.
local chat = Native.Util.Resource.ChatEmojiManager.Instance


function Start()
    local ok1, err1 = pcall(function() return chat:GetTMPUGUIPreferredHeight("hello", false) end)
    local ok2, err2 = pcall(function() return chat:GetTMPUGUIPreferredHeight("hello", true) end)
    print("first: " .. tostring(ok1) .. " " .. tostring(err1))
    print("second: " .. tostring(ok2) .. " " .. tostring(err2))
    local named = tostring(err1):find("chatItemL/chatInfo/chatContent/textBg/chatText", 1, true) ~= nil
    local gone = Native.Engine.SceneObject.Find("chatItem") == nil
    if not ok1 and not ok2 and named and gone then print("a broken chat item is a clear error") end
end

function Update() end
