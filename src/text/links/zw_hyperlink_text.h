// ZWHyperlinkText: the hub's text with links written as <a href=ADDRESS>text</a>. Each link's
// text is shown in light blue instead of the markup; the rectangles its characters cover are
// kept (one per line the link spans), and a tap inside one of them stores the link's address in
// linkUrl and fires onHrefClick. CreateLine has the scripts load the underline's template (the
// export "CSharpZWEmoji") and then places linkLine under each line of each link in turn.
//
//     const t = obj.AddComponent(Native.Yarlo.ZWHyperlinkText);
//     t.text = "go <a href=shop>Shop</a> now";
//     t.onHrefClick.Add(() => open(t.linkUrl));
//
// The source text stays as set; what is shown is a rewritten copy, made each time the mesh is
// rebuilt. Characters map to quads one per UTF-16 unit of the shown text, markup included. A text
// belongs to its object.
#pragma once
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/scene/sequence.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"

#include <string>
#include <vector>

namespace Yarlo {

class SCRIPT(JS) ZWHyperlinkText : public Engine::Text, public Engine::IPointerClickHandler {
public:
    /// Where an underline goes: its centre in the text's local space and its size.
    struct SCRIPT(JS) Lineinfo {
        Engine::Vector3 lineCenter;
        Engine::Vector2 lineSize;
    };
    /// One link of the shown text: the vertices of its text, its address, its boxes and lines.
    struct SCRIPT(JS) HyperlinkInfo {
        int startIndex = 0;
        int endIndex = 0;
        std::string name;
        std::vector<Lineinfo> lineinfos;
        std::vector<Engine::Rect> boxes;
    };

    double InitCardId = 0;
    double UiType = 0;
    /// The underline object (its child "Line" takes each line's size).
    STORED() Engine::Ref<Engine::SceneObject> linkLine;
    /// The address of the link last tapped.
    std::string linkUrl;

    /// The click event: no arguments.
    using HrefClickEvent = Engine::Event<>;
    /// Fires after a tap on a link has set linkUrl (scripts: onHrefClick).
    SCRIPT_NAME("onHrefClick") HrefClickEvent m_OnHrefClick;
    /// The source text.
    PROPERTY std::string GetHyperlinkInfo() const { return text_; }
    PROPERTY std::string outputText() const { return m_OutputText; }
    PROPERTY std::vector<HyperlinkInfo> hrefInfos() const { return m_HrefInfos; }

    /// The shown text of source; rebuilds the links.
    virtual std::string GetOutputText(const std::string& source);
    /// Asks the scripts for the underline and places linkLine under the links' lines.
    void CreateLine();
    /// Starts the short wait that the first frame also starts.
    void Refresh();
    void GetUiId(double id) { InitCardId = id; }
    void GetCreateUIType(double type) { UiType = type; }

    NOSCRIPT void OnPopulateMesh(Engine::VertexHelper& vh) override;
    NOSCRIPT void OnPointerClick(const Engine::Ref<Engine::PointerEventData>& e) override;

protected:
    void OnCreate() override;
    void OnStart() override { Refresh(); }

private:
    static Engine::Sequence Create();
    void PlaceLines(const Engine::Ref<Engine::Object>& loaded);

    std::string m_OutputText;
    std::vector<HyperlinkInfo> m_HrefInfos;
    Engine::Ref<ZWHyperlinkText> mHyperlinkText;
};

} // namespace Yarlo
