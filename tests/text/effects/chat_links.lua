-- The chat's texts, driven from Lua in the player's loop: a chat line from the bundled "chatItem"
-- template measured before layout and laid out at the same height, emoji by name, taps on both
-- lines of wrapped links (a TMPClick on a distance-field text, a HyperlinkText), a tap beside
-- them, the same line at half, once, twice and four times its size, and a name kept from
-- wrapping at its spaces. Pixels are read back.
local E = Native.Engine
local RH = Native.Util.Resource.ResourceHelper
local chat = Native.Util.Resource.ChatEmojiManager.Instance

local frames = 0
local tmpClicks, hrefClicks = {}, {}
local canvas, shown, linkText, hyper
local failures = {}

-- The language table that KalvetText asks by id.
local language = {[1001] = "每日任务奖励已经发放, 请在邮箱中领取 (daily rewards are in your mailbox)"}
function GetCurLanguage(id, args) return language[id] or "" end

local fitted

local function check(ok, what)
    if not ok then failures[#failures + 1] = what; print("FAILED: " .. what) end
end

local function rect(name, parent, x, y, w, h, pivotX, pivotY)
    local rt = E.UI.CreateObject(name, parent)
    rt.anchorMin = E.Vector2(0, 0)
    rt.anchorMax = E.Vector2(0, 0)
    rt.pivot = E.Vector2(pivotX or 0, pivotY or 1)
    rt.sizeDelta = E.Vector2(w, h)
    rt.anchoredPosition = E.Vector2(x, y)
    return rt
end

-- A 2 x 2 emoji sheet in plain colours.
local function emojiSheet()
    local tex = E.Texture2D(64, 64)
    local colours = {E.Color(0.1, 0.7, 0.2, 1), E.Color(0.9, 0.2, 0.2, 1), E.Color(0.2, 0.3, 0.9, 1),
                     E.Color(0.95, 0.8, 0.1, 1)}
    for y = 0, 63 do
        for x = 0, 63 do
            local cell = (y >= 32 and 0 or 2) + (x >= 32 and 1 or 0)
            tex:SetPixel(x, y, colours[cell + 1])
        end
    end
    tex:Apply()
    return E.SpriteAsset.FromGrid(tex, 2, 2, {"smile", "angry", "cool", "star"})
end

function Start()
    E.SpriteAsset.Default(emojiSheet())
    local root = E.SceneObject.Create("Chat")
    canvas = root:AddComponent(E.Canvas)
    root:AddComponent(E.GraphicRaycaster)
    E.SceneObject.Create("EventSystem"):AddComponent(E.EventSystem)
    local paper = rect("Paper", root.transform, 0, 1920, 1080, 1920)
    paper.sceneObject:AddComponent(E.Image).color = E.Color(1, 1, 1, 1)
    paper.sceneObject:GetComponent(E.Image).raycastTarget = false

    -- A name that never wraps at its spaces.
    local name = rect("Name", root.transform, 20, 300, 1000, 80)
    _G.unbroken = name.sceneObject:AddComponent(Native.KalvetText)
    _G.unbroken.text = "Ann of the North"
    name.sceneObject:AddComponent(Native.NonBreakingSpaceTextComponent)

    check(chat:GetEmojiKeyByName("cool") == "<sprite=2>", "emoji by name")
    check(chat:GetEmojiKeyByName("no such") == "<sprite=0>", "unknown emoji")

    -- A chat line measured on the measuring copy, then shown from the same template.
    local line = "今天的活动 " .. chat:GetEmojiKeyByName("star") .. " starts at eight, 大家一起来玩吧! " ..
                 chat:GetEmojiKeyByName("smile")
    local measured = chat:GetTMPUGUIPreferredHeight(line, false)
    local item = RH.LoadGameObject("chatItem", root.transform, false)
    item.transform.anchoredPosition = E.Vector2(40, -1420)
    local left = item.transform:Find("chatItemL")
    left.sceneObject:SetActive(true)
    shown = left:Find("chatInfo/chatContent/textBg/chatText").sceneObject:GetComponent(Native.TMPUGUI)
    -- As the chat list sets its lines: a fixed width, the height from the text.
    shown.sceneObject:GetComponent(E.ContentSizeFitter).horizontalFit = E.ContentSizeFitter.FitMode.Unconstrained
    shown.rectTransform.sizeDelta = E.Vector2(650, 100)
    shown.text = line
    shown.raycastTarget = false
    _G.measured = measured
    local sys = chat:GetTMPUGUIPreferredHeight("<a href=x>系统</a> 消息", true)
    check(sys > 30 and sys < 80, "a one-line system message is one line high: " .. sys)

    -- A wrapped link on a distance-field text: "WWWW" on each line, taps at x 300.
    linkText = rect("Link", root.transform, 200, 1760, 480, 300).sceneObject:AddComponent(Native.TMPUGUI)
    linkText.fontSize = 80
    linkText.color = E.Color(0, 0, 0.6, 1)
    linkText.text = '<link="shop:7">WWWW WWWW</link>'
    linkText.sceneObject:AddComponent(Native.TMPClick)
    Native.UIEventMediator.OnClickTMPLinkAction = function(t, id)
        tmpClicks[#tmpClicks + 1] = id .. "@" .. frames
        check(t == linkText.transform, "the link's own transform")
    end

    -- The same with a HyperlinkText.
    hyper = rect("Hyper", root.transform, 200, 1360, 480, 300).sceneObject:AddComponent(Native.HyperlinkText)
    hyper.fontSize = 80
    hyper.breakLimit = true
    hyper.color = E.Color(0, 0, 0, 1)
    hyper.text = "<a href=site>WWWW WWWW</a>"
    hyper.onHrefClick:Add(function(address) hrefClicks[#hrefClicks + 1] = address .. "@" .. frames end)

    -- A text from the language table by its key, shrunk to fit its box.
    local box = rect("Fitted", root.transform, 560, 1360, 480, 200)
    fitted = box.sceneObject:AddComponent(Native.KalvetText)
    fitted.languageKey = "1001"
    fitted.isCalculateSize = true
    fitted.breakLimit = true
    fitted.fontSize = 60
    fitted.color = E.Color(0.4, 0.1, 0.1, 1)

    -- The same words at four scales, for the picture.
    local tops = {1000, 960, 890, 780}
    for i, s in ipairs({0.5, 1, 2, 4}) do
        local t = rect("Scale" .. s, root.transform, 40, tops[i], 1000, 60)
        t.localScale = E.Vector3(s, s, 1)
        local text = t.sceneObject:AddComponent(Native.TMPUGUI)
        text.fontSize = 36
        text.enableWordWrapping = false
        text.color = E.Color(0, 0, 0, 1)
        text.raycastTarget = false
        text.text = "Sharp 清晰 " .. chat:GetEmojiKeyByName("cool")
    end
end

local function ink(shot, x0, y0, x1, y1)
    local n = 0
    for y = y0, y1, 2 do
        for x = x0, x1, 2 do
            if shot:GetPixel(x, y).r < 0.5 then n = n + 1 end
        end
    end
    return n
end

function Update()
    frames = frames + 1
    if frames == 3 then
        local h = shown.rectTransform.rect.height
        check(math.abs(h - _G.measured) < 0.01, "laid out " .. h .. " measured " .. _G.measured)
        check(h > 80, "the chat line wraps: " .. h)
        local shot = E.ScreenCapture.CaptureScreenshotAsTexture()
        check(ink(shot, 200, 1500, 680, 1760) > 200, "the distance-field link draws")
        check(ink(shot, 200, 1100, 680, 1360) > 200, "the hyperlink text draws")
        check(fitted.text == language[1001], "KalvetText takes its text from Lua: " .. fitted.text)
        check(fitted.originalText == language[1001], "and keeps it as its original text")
        check(fitted.actualFontSize < 60 and fitted.actualFontSize > 10, "and shrinks to fit: " .. fitted.actualFontSize)
        check(_G.unbroken.text == "Ann\u{A0}of\u{A0}the\u{A0}North", "no-break spaces: " .. _G.unbroken.text)
        local gen = fitted.cachedTextGenerator
        check(gen.characterCountVisible == gen.characterCount, "all of it shows")
    end
    if frames == 110 then
        local got = table.concat(tmpClicks, ",") .. " | " .. table.concat(hrefClicks, ",")
        print("clicks: " .. got)
        check(#tmpClicks == 2 and tmpClicks[1]:match("^shop:7@") and tmpClicks[2]:match("^shop:7@"),
              "two link taps reach OnClickTMPLinkAction")
        check(#hrefClicks == 2 and hrefClicks[1]:match("^site@") and hrefClicks[2]:match("^site@"),
              "two link taps reach onHrefClick")
        if #failures == 0 then print("chat texts ok") end
    end
end
