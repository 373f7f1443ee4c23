// Two small input widgets of the game's screens.
//
// ScrollNumInput: a number field that opens a vertical wheel of the numbers MinNum to MaxNum when
// its button is tapped. The wheel (a KalvetScrollRect) snaps to whole numbers as it slows down,
// and a tap outside the wheel closes it and writes the chosen number into the field. The field's
// text is also the template of the wheel's rows, and two blank rows before and after the numbers
// let the first and the last reach the middle of the five visible rows.
//
// SliderToggleHelper: turns the slider on its object into an on/off switch that holds 0 or 1; a
// tap flips it, a drag sets it, and a label and the handle's colour show the state.
//
// Both are set up in templates (or by scripts before their first frame). Components belong to
// their objects; main thread only.
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/scroll/kalvet_scroll_view.h"

#include <cstdint>
#include <map>
#include <string>

class SCRIPT(Lua) ScrollNumInput : public Engine::Component {
public:
    /// The wheel; its content receives one row a number.
    STORED() Engine::Ref<KalvetScrollRect> _ScrollRect;
    /// Tapping it opens the wheel.
    STORED() Engine::Ref<Engine::Button> _ButtonOpen;
    /// The field showing the number, and the template of the wheel's rows.
    STORED() Engine::Ref<Engine::Text> _NumItem;
    STORED() int MinNum = 1, MaxNum = 5;
    static constexpr int VisibleCount = 5;

    /// Whether the wheel shows.
    PROPERTY bool IsOpen() const;
    /// The number the wheel is nearest to.
    PROPERTY int Reading() const { return Read(true); }
    /// The wheel's rows made so far (none before the first open).
    PROPERTY int RowCount() const noexcept { return static_cast<int>(_numDict.size()); }

protected:
    void OnCreate() override { Setup(); }
    void OnStart() override { Setup(); }
    void OnUpdate() override;
    void OnLateUpdate() override;

private:
    void Setup();
    void Open();
    void Close(bool commit);
    int Read(bool nearest) const;
    void SetWheel(int v);
    float Scrolled() const;

    bool setUp_ = false;
    std::map<int, Engine::Ref<Engine::SceneObject>> _numDict;
    float _itemH = 0, _totalHeight = 0;
    bool _Draging = false;
    Engine::Callback<void()> onOpen_;
};

class SCRIPT(Lua) SliderToggleHelper : public Engine::Component,
                                       public Engine::IPointerDownHandler,
                                       public Engine::IPointerUpHandler {
public:
    STORED() std::string onText = "ON", offText = "OFF";
    STORED() Engine::Color onToggleColor{1, 1, 1, 1}, offToggleColor { 1, 1, 1, 1 };
    /// The label; without one neither text nor handle colour change.
    STORED() Engine::Ref<Engine::Text> _Text;

    NOSCRIPT void OnPointerDown(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void OnPointerUp(const Engine::Ref<Engine::PointerEventData>& e) override;

protected:
    void OnStart() override { Setup(); }

private:
    void Setup();
    void Refresh();
    bool setUp_ = false;
    Engine::Ref<Engine::Slider> _slider;
    Engine::Ref<Engine::Image> _Toggle;
    bool bDirty = false;
    bool flipping_ = false;
    std::int64_t dirtyFrame_ = -1;
    Engine::Callback<void(float)> onValue_;
};
