/*
 * Runs a number wheel and a slider switch on top of stock UI parts. The wheel converts between a
 * number, a row offset and the scroll view's normalized position, which is 1 at the top: SetWheel
 * writes that position, Scrolled and Read turn it back into a number. Opening builds the rows
 * once; while the wheel shows, late updates snap it when it is slow and updates watch for a press
 * outside it. The switch tells a tap from a drag by whether the slider's value changed during the
 * press, a fact its value callback and pointer handlers share through bDirty.
 */
#include "ui/scroll/num_input.h"

#include "engine/assets/template.h"
#include "engine/platform/input/input.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

using namespace Engine;

// --- ScrollNumInput -------------------------------------------------------------------------------

void ScrollNumInput::Setup() {
    // Called from both OnCreate and OnStart, so references assigned between the two are still
    // picked up, while setUp_ keeps the listener from being added twice.
    if (setUp_ || !_ScrollRect || !_NumItem) return;
    setUp_ = true;
    Ref<ScrollNumInput> self(this);
    if (_ButtonOpen) {
        onOpen_ = [self] {
            if (self) self->Open();
        };
        _ButtonOpen->onClick.Add(onOpen_);
    }
    _ScrollRect->m_OnBeginDrag = [self](Ref<PointerEventData>) {
        if (self) self->_Draging = true;
    };
    _ScrollRect->m_OnEndDrag = [self](Ref<PointerEventData>) {
        if (self) self->_Draging = false;
    };
    Close(false);
    auto field = _NumItem->GetComponent<RectTransform>();
    _itemH = field ? field->rect().height : 0;
    // The travel from the first number to the last, not the height of all rows: 1 to 5 at 40 a row
    // gives 160.
    _totalHeight = _itemH * static_cast<float>(MaxNum - MinNum);
}

bool ScrollNumInput::IsOpen() const {
    return _ScrollRect && _ScrollRect->sceneObject()->activeSelf();
}

void ScrollNumInput::Open() {
    if (!_ScrollRect || !_NumItem) return;
    Ref<RectTransform> content = _ScrollRect->content();
    if (_numDict.empty() && content) {
        auto row = [&](const std::string& text) {
            Ref<SceneObject> o = Template::Clone(_NumItem->sceneObject());
            o->transform()->SetParent(content, false);
            if (auto t = o->GetComponent<Text>()) t->text(text);
            o->SetActive(true);
            return o;
        };
        row("");
        row("");
        for (int v = MinNum; v <= MaxNum; ++v) {
            Ref<SceneObject> o = row(std::to_string(v));
            o->name(std::to_string(v));
            _numDict[v] = o;
        }
        row("");
        row("");
    }
    _NumItem->sceneObject()->SetActive(false);
    _ScrollRect->sceneObject()->SetActive(true);
    if (content) LayoutRebuilder::ForceRebuildLayoutImmediate(content); // the rows' place, before it is read
    const std::string text = _NumItem->text();
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text has to parse, so "12a" counts as 0, not 12.
    if (ec != std::errc() || end != text.data() + text.size()) v = 0;
    SetWheel(v);
}

void ScrollNumInput::Close(bool commit) {
    if (_ScrollRect) _ScrollRect->sceneObject()->SetActive(false);
    if (!_NumItem) return;
    _NumItem->sceneObject()->SetActive(true);
    if (commit) _NumItem->text(std::to_string(Read(true)));
}

float ScrollNumInput::Scrolled() const {
    return (1 - _ScrollRect->verticalNormalizedPosition()) * _totalHeight;
}

int ScrollNumInput::Read(bool nearest) const {
    // A wheel of one number (or rows of no height) stands at that number.
    if (!_ScrollRect || _totalHeight <= 0 || _itemH <= 0) return MinNum;
    const float y = std::clamp(Scrolled(), 0.0f, _totalHeight);
    int n = static_cast<int>(y / _itemH);
    // With rows of 40 and MinNum 1, an offset of 70 gives row 1 with 30 left over; 30 is more than
    // half a row, so the result is 3. Exactly half stays at the lower number.
    if (nearest && std::fmod(y, _itemH) > _itemH / 2) n += 1;
    return n + MinNum;
}

void ScrollNumInput::SetWheel(int v) {
    if (!_ScrollRect) return;
    // The inverse of Scrolled: for 1 to 5, number 3 lies 80 of 160 down, which is position 0.5.
    _ScrollRect->verticalNormalizedPosition(
        _totalHeight > 0 ? 1 - _itemH * static_cast<float>(v - MinNum) / _totalHeight : 1.0f);
    // Leftover speed would carry the wheel off the row again.
    _ScrollRect->velocity({0, 0});
}

void ScrollNumInput::OnLateUpdate() {
    if (!IsOpen() || _Draging) return;
    const float speed = _ScrollRect->velocity().magnitude();
    // True just past a row in the direction of growing numbers: with rows of 40, an offset of 85
    // leaves 5 and counts, 75 leaves 35 and does not. Below a speed of 50 the wheel snaps wherever
    // it is.
    const bool nearRow = _itemH > 0 && std::fmod(Scrolled(), _itemH) < 10;
    if (speed < 50 || (speed < 200 && nearRow)) SetWheel(Read(true));
}

void ScrollNumInput::OnUpdate() {
    if (!IsOpen()) return;
    Vector2 at;
    bool down = false;
    for (const Touch& t : Input::Touches())
        if (t.phase == TouchPhase::Began) {
            at = t.position;
            down = true;
            break;
        }
    if (!down && Input::GetMouseButtonDown(0)) {
        at = Input::mousePosition();
        down = true;
    }
    if (!down) return;
    auto events = EventSystem::current();
    if (!events) return;
    auto data = MakeRef<PointerEventData>();
    data->position = at;
    const Ref<SceneObject> wheel = _ScrollRect->sceneObject();
    // Only a hit on the wheel's own object keeps it open; a hit on a row alone does not count.
    for (const RaycastResult& hit : events->RaycastAll(data))
        if (hit.gameObject == wheel) return;
    Close(true);
}

// --- SliderToggleHelper ---------------------------------------------------------------------------

void SliderToggleHelper::Setup() {
    if (setUp_) return;
    _slider = GetComponent<Slider>();
    if (!_slider) return;
    // Set only once a slider is found, so the pointer handlers can try again later.
    setUp_ = true;
    _slider->wholeNumbers(true);
    Ref<SliderToggleHelper> self(this);
    onValue_ = [self](float) {
        if (!self) return;
        // Only a change during the press (a drag, or the slider's jump to the pressed point, which
        // may come just before this component hears the press) keeps the release from flipping;
        // the release's own flip and changes by code between presses do not.
        if (!self->flipping_) {
            self->bDirty = true;
            self->dirtyFrame_ = Time::frameCount();
        }
        self->Refresh();
    };
    _slider->onValueChanged.Add(onValue_);
    if (auto handle = _slider->handleRect()) _Toggle = handle->GetComponent<Image>();
    Refresh();
}

void SliderToggleHelper::OnPointerDown(const Ref<PointerEventData>&) {
    Setup();
    // Drops a mark left by a change between presses, but keeps one made in this very frame, since
    // that may be this press's own jump.
    if (dirtyFrame_ != Time::frameCount()) bDirty = false;
}

void SliderToggleHelper::OnPointerUp(const Ref<PointerEventData>&) {
    Setup();
    if (!_slider) return;
    if (bDirty) {
        bDirty = false;
        return;
    }
    // Setting the value runs the slider's listeners, which may let go of this component before
    // flipping_ is reset.
    Ref<SliderToggleHelper> keep(this);
    flipping_ = true;
    _slider->value(_slider->value() != 1 ? 1.0f : 0.0f);
    flipping_ = false;
}

void SliderToggleHelper::Refresh() {
    if (!_Text || !_slider) return;
    const bool on = _slider->value() == 1;
    _Text->text(on ? onText : offText);
    if (_Toggle) _Toggle->color(on ? onToggleColor : offToggleColor);
}
