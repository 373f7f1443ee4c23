// ZWLayoutController: a flow layout that scripts trigger. BuildLayout steps the children across
// a grid whose cell is the largest child (each child measured with everything below it): rows
// that wrap (HorizontalFlow), columns that wrap (VerticalFlow), one column or one row. Children
// are pinned by their top-left corners from the own rectangle's top-left corner.
//
//     const flow = panel.GetComponent(Native.Yarlo.ZWLayoutController);
//     flow.spacing = new Native.Engine.Vector2(10, 10);
//     flow.BuildLayout();
//
// wrapType, childAlignment and layoutChanged are kept for scripts; the layout does not read
// them. Belongs to its object; main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_behaviour.h"

namespace Yarlo {

class SCRIPT(JS) ZWLayoutController : public Engine::UIBehaviour {
public:
    enum class SCRIPT(JS) LayoutType {
        HorizontalFlow = 0,
        VerticalFlow = 1,
        SingleColumn = 2,
        SingleRow = 3
    };
    enum class SCRIPT(JS) ItemWrapType { RAW = 1, WRAP = 2 };
    enum class SCRIPT(JS) ChildAlignment { UpperLeft = 0, UpperCenter = 1, UpperRight = 2 };

    STORED() LayoutType layoutType = LayoutType::HorizontalFlow;
    STORED() Engine::Vector2 spacing {};
    STORED() ItemWrapType wrapType = ItemWrapType::WRAP;
    STORED() ChildAlignment childAlignment = ChildAlignment::UpperLeft;
    Engine::Callback<void()> layoutChanged;

    /// Places the children now.
    void BuildLayout();
    /// The size of the own rectangle.
    PROPERTY Engine::Vector2 ContentSize() const;

protected:
    void OnDestroy() override;
};

} // namespace Yarlo
