-- A chat line from a server can hold anything: bytes that are no UTF-8, flags (pairs of regional
-- indicators), U+FFFF, all side by side. A Text shows each of them, changed every frame, wrapped
-- and measured, and the game keeps drawing.
local E = Native.Engine

local lines = {
    "\xff\xfe\u{1F1E8}\u{1F1F3}",                -- bad bytes, then a flag
    "\u{1F1EF}\u{1F1F5}\xe4\xbd",                -- a flag, then a cut-off character
    "\u{1F1FA}",                                 -- half a flag alone
    "<b>\u{1F1E9}\u{1F1EA}\u{1F1EB}</b> \xc0\x80", -- a flag and a half, an overlong form
    "a\u{FFFF}b \u{1F1EC}\u{1F1E7}\u{1F1EC}\u{1F1E7}\u{1F1EC}\u{1F1E7}\u{1F1EC}\u{1F1E7}",
    "(\u{1F1E8}\u{1F1F3}) \u{1F1E8}\u{1F1F3}, 中文\xed\xa0\x80\u{1F1E8}",
}

local text
local frames = 0

function Start()
    local root = E.SceneObject.Create("Chat")
    root:AddComponent(E.Canvas)
    local o = E.DefaultControls.CreateText("", root.transform)
    o.transform.sizeDelta = E.Vector2(40, 400)
    text = o:GetComponent(E.Text)
    text.fontSize = 20
end

function Update()
    frames = frames + 1
    text.text = lines[frames % #lines + 1] .. lines[(frames * 5) % #lines + 1]
    text.horizontalOverflow = frames % 2 == 0 and E.HorizontalWrapMode.Wrap or E.HorizontalWrapMode.Overflow
    local width = text.preferredWidth
    if frames == 50 and width > 0 then print("drew 50 frames of broken text") end
end
