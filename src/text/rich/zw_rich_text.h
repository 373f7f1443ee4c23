// ZWRichText: the hub's text for notices written in a web editor's HTML. Setting richText shows
// the markup with the text's own tags (em as italics, strong as bold, span styles as colour and
// size, links in blue); poorText shows only its plain text. A tap on a link's text hands its
// address to the system's URL opener.
//
//     const notice = obj.AddComponent(Yarlo.ZWRichText);
//     notice.richText = '<p>Read <a href="https://example.com/n/1">the notice</a></p>';
//
// Markup that the parser cannot use (a colour that is not three numbers, a size that is not a
// whole number of pixels) throws, and leaves the text and its links as they were. Only visible
// characters get quads, so link positions count them alone. A text belongs to its object.
#pragma once
#include "engine/math/rect.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"

#include <string>
#include <utility>
#include <vector>

namespace Yarlo {

/// The boxes, in the mesh's space, that the link drawn by vertices [first, end) of vh covers: one a
/// line, a vertex left of the box so far starting the next. Empty when first lies past the mesh.
NOSCRIPT std::vector<Engine::Rect> LinkBoxes(const Engine::VertexHelper& vh, int first, int end);

class SCRIPT(JS) ZWRichText : public Engine::Text,
                              public Engine::IPointerClickHandler,
                              public Engine::IPointerDownHandler {
public:
    struct SCRIPT(JS) HyperlinkInfo {
        int StartIndex = 0;
        int EndIndex = 0;
        std::string Name;
        std::vector<Engine::Rect> BoxList;
    };
    /// A formatting element that applies to a run: its name and attributes.
    struct SCRIPT(JS) MarkupNode {
        std::string name;
        std::vector<std::string> attributeNames;
        std::vector<std::string> attributeValues;
    };

    ZWRichText();

    /// The plain text of the last markup set.
    std::string displayText;
    PROPERTY std::string richText() const { return text_; }
    PROPERTY void richText(std::string markup);
    PROPERTY std::string poorText() const { return text_; }
    PROPERTY void poorText(std::string markup);

    PROPERTY std::vector<std::string> nodeText() const { return nodeText_; }
    PROPERTY std::vector<std::vector<MarkupNode>> nodeInfo() const { return nodeInfo_; }
    PROPERTY std::vector<HyperlinkInfo> hyperlinkInfoList() const { return links_; }

    /// What richText makes of markup at a font size, without showing it (FormatError as richText).
    struct NOSCRIPT Parsed {
        std::string displayText, shown;
        std::vector<std::string> nodeText;
        std::vector<std::vector<MarkupNode>> nodeInfo;
        std::vector<HyperlinkInfo> links;
    };
    NOSCRIPT static Parsed Parse(const std::string& markup, int fontSize);

    NOSCRIPT void OnPopulateMesh(Engine::VertexHelper& vh) override;
    void OnPointerClick(const Engine::Ref<Engine::PointerEventData>& e) override;
    void OnPointerDown(const Engine::Ref<Engine::PointerEventData>& e) override {}

private:
    std::vector<std::string> nodeText_;
    std::vector<std::vector<MarkupNode>> nodeInfo_;
    std::vector<HyperlinkInfo> links_;
};

} // namespace Yarlo
