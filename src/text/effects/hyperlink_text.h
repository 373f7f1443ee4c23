// HyperlinkText: the game's text with links written as <a href=ADDRESS>text</a>. It shows each
// link's text in blue instead of the markup, keeps the rectangles that the link's characters
// cover (one per line that the link spans), and on a tap inside one of them raises onHrefClick
// with the link's address. The source text stays as set; what is shown is a rewritten copy.
//
//     local line = obj:AddComponent(Native.HyperlinkText)
//     line.text = "see <a href=shop>the shop</a> now"
//     line.onHrefClick:Add(function(address) print(address) end)
//
// The address runs to the first '>', space or line break; markup that does not match is shown as
// it stands. Characters map to quads one per UTF-16 unit of the shown text. A text belongs to its
// object.
#pragma once
#include "engine/math/rect.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"

#include <string>
#include <vector>

class SCRIPT(Lua) HyperlinkText : public Engine::Text, public Engine::IPointerClickHandler {
public:
    /// One link of the shown text: the vertices of its text and the boxes they cover.
    struct SCRIPT(Lua) HyperlinkInfo {
        int startIndex = 0;
        int endIndex = 0;
        std::string name;
        std::vector<Engine::Rect> boxes;
    };

    /// Raised with the address of a tapped link.
    Engine::Event<std::string> onHrefClick;

    /// The source text.
    PROPERTY std::string GetHyperlinkInfo() const { return text_; }
    /// The shown text, and the links it holds, from source.
    virtual std::string GetOutputText(const std::string& source);
    PROPERTY std::string outputText() const { return m_OutputText; }
    PROPERTY std::vector<HyperlinkInfo> hrefInfos() const { return m_HrefInfos; }

    /// Measured on the shown text.
    PROPERTY float preferredWidth() const override;
    PROPERTY float preferredHeight() const override;

    NOSCRIPT void OnPopulateMesh(Engine::VertexHelper& vh) override;
    NOSCRIPT void OnPointerClick(const Engine::Ref<Engine::PointerEventData>& e) override;
    void OnHyperlinkTextInfo(std::string address);

    /// The shown text of a source, and its links (the rewriting on its own, for measuring).
    NOSCRIPT static std::string Rewrite(const std::string& source, const char* colorTag,
                                        std::vector<HyperlinkInfo>& links);

protected:
    void OnEnable() override;
    void OnDisable() override;

    std::string m_OutputText;
    std::vector<HyperlinkInfo> m_HrefInfos;

private:
    Engine::Event<std::string>::Handler listener_;
};
