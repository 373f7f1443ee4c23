/*
 * Animates a UI text character by character by rewriting the positions and colours of its mesh,
 * four vertices to a character. OnUpdate advances the clock _x and marks the mesh dirty; the
 * rebuild then calls ModifyMesh, which records the resting positions, applies the layout once and
 * samples the stage's curve for each vertex. A run goes from Layout through the enabled ones of
 * Fadein, Display and Fadeout. When the last character finishes, Sample sets _onceEnd;
 * PrepareSwitch then arms the next stage, and OnUpdate waits out the delay and calls SwitchTo, or
 * ends the run if no stage follows.
 */
#include "text/magic/zw_magic_text.h"

#include "engine/base/format.h"
#include "engine/base/log.h"
#include "engine/math/random.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Yarlo {

namespace {

constexpr float kPi = 3.1415927f;

// The block shuffle shared by the magic text and its helper class.
std::vector<std::int32_t> BlockShuffle(int len, int validLen) {
    // A negative len gives an empty order; converted to size_t unclamped it would ask for a huge
    // vector.
    std::vector<std::int32_t> order(static_cast<std::size_t>(std::max(len, 0)));
    for (int i = 0; i < len; ++i) order[static_cast<std::size_t>(i)] = i;
    // Whole characters only: 12 vertices make 3 blocks. With fewer than 4 there is nothing to draw
    // from, and the order stays 0, 1, 2 and so on.
    const int blocks = validLen >> 2;
    if (blocks <= 0) return order;
    for (int i = 0; i + 3 < len; i += 4) {
        const int a = Engine::Random::Range(0, blocks);
        // A block moves as a whole, so a character's four vertices stay together and keep their
        // corner order. With i = 0 and a = 2, entries 0 to 3 become 8 to 11 and the reverse.
        for (int k = 0; k < 4; ++k) {
            const std::size_t from = static_cast<std::size_t>(i + k),
                              to = static_cast<std::size_t>(4 * a + k);
            // The target block is drawn from validLen, which may exceed len: with len 8 and
            // validLen 12, block 2 would start at entry 8, past the end.
            if (to < order.size()) std::swap(order[from], order[to]);
        }
    }
    return order;
}

// A curve that is 1 at every time, for the type Normal.
Engine::AnimationCurve One() {
    Engine::AnimationCurve c;
    c.keys = {Engine::Keyframe(1, 1), Engine::Keyframe(1, 1)};
    return c;
}

std::uint8_t Channel(float v) {
    // Written as a negated test so that NaN also gives 0. Both bounds are needed before the cast,
    // because converting a float outside the target's range is undefined.
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<std::uint8_t>(v);
}

// Each 8-bit channel of a to b by t in [0, 1]; NaN reads 0.
Engine::Color32 Lerp32(Engine::Color32 a, Engine::Color32 b, float t) {
    t = std::isnan(t) ? 0 : std::clamp(t, 0.0f, 1.0f);
    auto l = [t](std::uint8_t x, std::uint8_t y) {
        // Computed in float because the difference may be negative: 200 to 100 at 0.25 gives 175.
        // Any fraction is cut off by Channel.
        return Channel(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t);
    };
    return {l(a.r, b.r), l(a.g, b.g), l(a.b, b.b), l(a.a, b.a)};
}

Engine::Color32 To32(Engine::Color c) {
    // The added half rounds to the nearest step, as Channel truncates: 0.5 becomes 127.5, then
    // 128. Components above 1 end at 255.
    return {Channel(c.r * 255 + 0.5f), Channel(c.g * 255 + 0.5f), Channel(c.b * 255 + 0.5f),
            Channel(c.a * 255 + 0.5f)};
}

Engine::Vector3 Normalised(Engine::Vector3 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A collapsed edge has no direction; the zero vector keeps NaN out of the vertex positions.
    return l > 1e-12f ? Engine::Vector3{v.x / l, v.y / l, v.z / l} : Engine::Vector3{0, 0, 0};
}

// Counter-clockwise in the x-y plane.
Engine::Vector2 Rotate(float a, float x, float y) {
    const float c = std::cos(a), s = std::sin(a);
    return {c * x - s * y, s * x + c * y};
}

} // namespace

ZWMagicText::ZWMagicText() {
    // The default alpha goes from 0 at time 0 to 1 at time 1. The fade-out uses this curve too,
    // inverted in AlphaSample.
    alphaCurve_1.keys = {Engine::Keyframe(0, 0), Engine::Keyframe(1, 1)};
}

// ---- Controls ----

Engine::Ref<ZWMagicText> ZWMagicText::Play() {
    // Numbers the run, so that OnUpdate can tell whether a finish callback has started a new one.
    // Neither _x nor the stage is reset here: after Pause the animation goes on where it stood,
    // while a fresh start needs Stop first, as in Replay.
    ++runs_;
    _isFadeIn = fadein_1 && enableAnim;
    _isFadeout = false;
    _onceEnd = false;
    isPlaying_ = true;
    // This becomes the starting colour of Type::Color, so a colour set on the text later is picked
    // up by the next Play.
    if (_text) _originColor = _text->color();
    TakeSnapshot();
    _tickForShowTime = 0;
    _forceFadeout = forceFadeoutDelay_3;
    return Engine::Ref<ZWMagicText>(this);
}

Engine::Ref<ZWMagicText> ZWMagicText::Refresh(std::string content) {
    if (!_text) _text = GetComponent<Engine::Text>();
    if (_text) _text->text(std::move(content));
    // Stop comes after the new text is set and drops the old vertex records, so the next mesh pass
    // lays out the new characters.
    Stop();
    return Play();
}

void ZWMagicText::Replay() {
    Stop();
    Play();
}

void ZWMagicText::Pause() {
    // Stage, clock and records stay as they are and no rebuild is requested, so the last drawn
    // frame remains until something else rebuilds the mesh.
    isPlaying_ = false;
}

void ZWMagicText::Stop() {
    _isFadeIn = false;
    isPlaying_ = false;
    _openPosOffset = false;
    _x = 0;
    _curStage = Stage::End;
    _stageSwiching = false;
    // Also moves the stage on from End to Layout, so the next mesh pass lays the text out again
    // and chooses the first stage.
    ClearRecords();
    MarkDirty();
}

void ZWMagicText::SwitchTo(Stage stage) {
    _curStage = _nextStage = stage;
    ChangeStage();
    _stageSwiching = false;
    _onceEnd = false;
    _tickForLoopWait = 0;
}

void ZWMagicText::Fadeout() {
    // Jumps at once, past NextStage and its waits. It does not start a stopped run: OnUpdate does
    // nothing until Play.
    SwitchTo(Stage::Fadeout);
}

void ZWMagicText::Relayout() {
    // No rebuild is requested here; the new layout shows when the mesh is next rebuilt.
    ClearRecords();
}

void ZWMagicText::SetParam() {
    TakeSnapshot();
    _forceFadeout = forceFadeoutDelay_3;
}

void ZWMagicText::TakeSnapshot() {
    // ApplyLayout reads these copies of the radius, angle and factors, so edits to the public
    // fields count only after Play or SetParam. The layout kind itself is read directly.
    _lastLayout = layout;
    _radius = radius;
    _angle = angle;
    _italicFactor = italicFactor;
    _perspectiveFactor = perspectiveFactor;
    _strethFactor = strethFactor;
}

void ZWMagicText::ClearRecords() {
    // Swapping with an empty vector also gives back the memory, which clear would keep.
    std::vector<Engine::Vector3>().swap(_verticesOriPos);
    std::vector<Engine::Vector3>().swap(_centerPos);
    std::vector<std::int32_t>().swap(_randomOrderList);
    _curStage = Stage::Layout;
    if (auto g = graphic()) n_ = g->builtMesh().currentVertCount();
}

void ZWMagicText::MarkDirty() {
    if (auto g = graphic()) g->SetVerticesDirty();
}

// ---- Curves ----

bool ZWMagicText::CheckCurve(Engine::AnimationCurve& curve) {
    // An empty curve passes and is left untouched. The range test looks at the first and last key
    // only, so it relies on keys sorted by time; a last key at 1.005 is tolerated, one at 1.02 is
    // logged and refused.
    if (curve.keys.empty()) return true;
    const float last = curve.keys.back().time, first = curve.keys.front().time;
    if (last > 1.01f) {
        Engine::Log::Error("曲线参数 curve 的横坐标最大值不能超过1,时间可以配合 speed 参数控制. 当前值:" +
                           Engine::ToText(last));
        return false;
    }
    if (first < -0.01f) {
        Engine::Log::Error("曲线参数 curve 的横坐标最小值不能超过0. 当前值:" + Engine::ToText(first));
        return false;
    }
    // Characters that have finished are still sampled beyond time 1, and clamping holds them at
    // the curve's end value.
    curve.preWrapMode = curve.postWrapMode = Engine::CurveWrapMode::Clamp;
    return true;
}

bool ZWMagicText::CheckOneCurve(Engine::AnimationCurve curve, int) {
    // The curve arrives by value, so the clamping stays in this copy; the three stage checks below
    // pass the member itself and do change it.
    return CheckCurve(curve);
}
bool ZWMagicText::CheckCurveInStage1() {
    return CheckCurve(animCurve_1);
}
bool ZWMagicText::CheckCurveInStage2() {
    return CheckCurve(animCurve_2);
}
bool ZWMagicText::CheckCurveInStage3() {
    return CheckCurve(animCurve_3);
}

std::vector<std::int32_t> ZWMagicText::GetRandomOrder(int len, int validLen) {
    return BlockShuffle(len, validLen);
}

std::vector<std::int32_t> ZWMagicTextUtils::GetRandomOrder(int len) {
    return BlockShuffle(len, len);
}

// ---- Life and frames ----

void ZWMagicText::OnEnable() {
    Engine::BaseMeshEffect::OnEnable();
    // A stage's loop counts only if that stage is enabled. The separate canvas is for animations
    // that rebuild the mesh without end.
    const bool loops = loop_0 || (fadein_1 && loop_1) || (stage_2 && loop_2) || (stage_3 && loop_3);
    if (enableAnim && loops && !_canvas) {
        _canvas = GetComponent<Engine::Canvas>();
        if (!_canvas) {
            // Found before the new canvas exists: the canvas that drew the text so far.
            Engine::Ref<Engine::Canvas> above =
                graphic() ? graphic()->canvas() : Engine::Ref<Engine::Canvas>();
            _canvas = sceneObject()->AddComponent<Engine::Canvas>();
            // Our nested canvases batch into their parent unless they sort on their own; this one
            // does, in the parent's place, so that each frame's rebuild stays inside it.
            _canvas->overrideSorting(true);
            if (above) {
                _canvas->sortingLayerID(above->sortingLayerID());
                _canvas->sortingOrder(above->sortingOrder());
            }
        }
    }
    _text = GetComponent<Engine::Text>();
    _curStage = Stage::Layout;
    _x = -(awakeDelay * _perTextSpeed);
    if (playOnAwake && Engine::Application::isPlaying()) Play();
}

void ZWMagicText::OnDisable() {
    Stop();
    Engine::BaseMeshEffect::OnDisable();
}

void ZWMagicText::OnUpdate() {
    if (!isPlaying_) return;
    const float dt = unscaledTime ? Engine::Time::unscaledDeltaTime() : Engine::Time::deltaTime();
    if (_forceFadeout && stage_3) {
        _tickForShowTime += dt;
        // Measured from Play and extended by awakeDelay, so the initial wait does not shorten the
        // display: a time of 3 with a delay of 1 fades at 4 seconds. The flag is then cleared, or
        // the fade would restart each frame.
        if (_tickForShowTime >= forceFadeoutTime_3 + awakeDelay) {
            SwitchTo(Stage::Fadeout);
            _forceFadeout = false;
        }
    }
    // While a switch is pending the clock stands still and the mesh is not marked dirty. A wait of
    // 0 still passes through here once, on the next frame.
    if (_stageSwiching) {
        _tickForSwitch += dt;
        if (_waitForStageSwitch <= _tickForSwitch) SwitchTo(_nextStage);
        return;
    }
    if (!enableAnim) return;
    // The loop callback runs after the pause between passes, not when the last character finishes.
    // With an interval of 1 and a random range of 0.3, the pause lies between 0.7 and 1.3 seconds.
    if (_loop && _onceEnd) {
        _tickForLoopWait += dt;
        if (_tickForLoopWait >= _loopInterval + _randomForLoopInterval) {
            if (_onFinishedForOnceLoop) _onFinishedForOnceLoop();
            _onceEnd = false;
            _x = _orderType == OrderType::Back ? 1.0f : 0.0f;
            _tickForLoopWait = 0;
        }
    }
    // Reached only when no stage follows, since a pending switch has returned above.
    if (!_loop && _onceEnd) {
        const std::uint64_t run = runs_;
        if (_onFinished) _onFinished();
        // A run that the callback started keeps its flags.
        if (run == runs_) {
            isPlaying_ = false;
            _isFadeIn = false;
        }
        return;
    }
    // The clock runs in curve time, not seconds: at speed 2 a frame of 0.02 s moves it by 0.04.
    // Back order counts down from 1.
    _x += (_orderType == OrderType::Back ? -dt : dt) * _perTextSpeed;
    MarkDirty();
}

// ---- Stages ----

void ZWMagicText::ChangeStage() {
    // Copies one stage's numbered settings into the fields that the sampling code reads, so that
    // code need not know the stage. Settings edited during a stage therefore apply at the next
    // switch, and a new setting has to be added here and in all three calls.
    auto take = [this](Type type, const Engine::AnimationCurve& curve, float speed, float interval, bool loop,
                       float loopInterval, bool isRandom, float range, float factor, Engine::Color color,
                       bool openOffset, Engine::Vector2 offset, OrderType order) {
        _curType = type;
        _animCurve = curve;
        _perTextSpeed = speed;
        _perTextInterval = interval;
        _loop = loop;
        _loopInterval = loopInterval;
        _isRandomForLoopInterval = isRandom;
        _randomRangeForLoopInterval = range;
        _animFactor = factor;
        _textColor = color;
        _openPosOffset = openOffset;
        _posOffset = offset;
        _orderType = order;
    };
    switch (_curStage) {
    case Stage::Fadein:
        take(type_1, animCurve_1, perTextSpeed_1, perTextInterval_1, loop_1, loopInterval_1,
             isRandomForLoopInterval_1, randomRangeForLoopInterval_1, animFactor_1, textColor_1,
             openPosOffset_1, posOffset_1, order_1);
        break;
    case Stage::Display:
        take(type_2, animCurve_2, perTextSpeed_2, perTextInterval_2, loop_2, loopInterval_2,
             isRandomForLoopInterval_2, randomRangeForLoopInterval_2, animFactor_2, textColor_2,
             openPosOffset_2, posOffset_2, order_2);
        _isFadeIn = false;
        break;
    case Stage::Fadeout:
        take(type_3, animCurve_3, perTextSpeed_3, perTextInterval_3, loop_3, loopInterval_3,
             isRandomForLoopInterval_3, randomRangeForLoopInterval_3, animFactor_3, textColor_3,
             openPosOffset_3, posOffset_3, order_3);
        _isFadeout = true;
        break;
    case Stage::End:
        _isFadeIn = enableAnim && fadein_1;
        _isFadeout = false;
        break;
    case Stage::Layout:
        break;
    }
    _x = _orderType == OrderType::Back ? 1.0f : 0.0f;
    if (_curType == Type::Normal) _animCurve = One();
}

ZWMagicText::Stage ZWMagicText::FirstStage() const {
    // Without loop_0 a sequence is not repeated. With it, the first enabled stage starts over,
    // which may be the one just finished.
    if (!loop_0) return Stage::End;
    if (fadein_1) return Stage::Fadein;
    if (stage_2) return Stage::Display;
    if (stage_3) return Stage::Fadeout;
    return Stage::End;
}

ZWMagicText::Stage ZWMagicText::NextStage() const {
    if (!enableAnim) return Stage::End;
    // The cases fall through past disabled stages: with only stage_3 on, Layout leads straight to
    // Fadeout. After Fadeout the default case asks FirstStage whether to repeat.
    switch (_curStage) {
    case Stage::Layout:
        if (fadein_1) return Stage::Fadein;
        [[fallthrough]];
    case Stage::Fadein:
        if (stage_2) return Stage::Display;
        [[fallthrough]];
    case Stage::Display:
        if (stage_3) return Stage::Fadeout;
        return FirstStage();
    default:
        return FirstStage();
    }
}

void ZWMagicText::PrepareSwitch() {
    // Remembered first, because a restart after the fade-out waits for loopInterval_0 instead of
    // the next stage's own delay.
    const bool fromFadeout = _curStage == Stage::Fadeout;
    _tickForSwitch = 0;
    _nextStage = NextStage();
    // A sequence that ends with its fade-out stays faded out, also through later rebuilds.
    if (fromFadeout && _nextStage != Stage::End) {
        _isFadeIn = enableAnim && fadein_1;
        _isFadeout = false;
    }
    float wait = 0;
    if (fromFadeout)
        wait = loopInterval_0 + _randomForLoopInterval;
    else if (_nextStage == Stage::Fadein)
        wait = awakeDelay;
    else if (_nextStage == Stage::Display)
        wait = waitForStageSwitch_2;
    else if (_nextStage == Stage::Fadeout)
        wait = waitForStageSwitch_3;
    // End arms no switch, and that lets OnUpdate reach its finishing branch.
    if (_nextStage == Stage::Fadein || _nextStage == Stage::Display || _nextStage == Stage::Fadeout) {
        _waitForStageSwitch = wait;
        _stageSwiching = true;
    }
}

// ---- Timing and sampling ----

int ZWMagicText::MapIndex(int i) {
    // Turns a vertex index into its place in playing order. With Back and 12 vertices, vertex 0
    // maps to 11, so the first character has the last turn.
    switch (_orderType) {
    case OrderType::Random:
        // A replay of a shaped text drops the list with the records: make it again here.
        if (static_cast<int>(_randomOrderList.size()) != n_) _randomOrderList = BlockShuffle(n_, n_);
        return _randomOrderList[static_cast<std::size_t>(i)];
    case OrderType::Back:
        return n_ - 1 - i;
    default:
        return i;
    }
}

float ZWMagicText::CurveTime(int i) {
    const int j = MapIndex(i);
    // Each character lags the one before by one interval: at speed 2 and interval 0.1, the third
    // starts 0.4 later in curve time, so _x = 0.5 gives it 0.1.
    const float d = _perTextSpeed * (_perTextInterval * static_cast<float>(j >> 2));
    return _orderType == OrderType::Back ? _x + d : _x - d;
}

float ZWMagicText::Sample(int i) {
    // At 0 a jump or stretch leaves the vertex at rest and a rotation is a full turn; Normal and
    // Scale test isPlaying_ themselves.
    if (!isPlaying_) return 0;
    const float t = CurveTime(i);
    const int j = MapIndex(i);
    const bool fading = _isFadeIn || _isFadeout;
    bool passEnd = false;
    if (_orderType == OrderType::Back) {
        // The character's turn has not come yet, so ApplyEffect leaves it in its resting place.
        if (t > 1 && fading) return INVALID;
        passEnd = t <= 0;
    } else {
        if (t < 0 && fading) return INVALID;
        passEnd = t >= 1;
    }
    // The last vertex in playing order ends the pass for the whole text, and _onceEnd lets that
    // count once per pass. The stage switch is only flagged, because switching now would change
    // the state under the vertices still to be processed.
    if (passEnd && !_onceEnd && j == n_ - 1) {
        _onceEnd = true;
        if (!_loop) switchAfterPass_ = true;
        if (_isRandomForLoopInterval)
            _randomForLoopInterval =
                Engine::Random::Range(-_randomRangeForLoopInterval, _randomRangeForLoopInterval);
    }
    // The four vertices of a character share their time: evaluate once for them.
    const float at = _orderType == OrderType::Back ? 1 - t : t;
    // ModifyMesh resets animAt_ to NaN, which equals nothing, so the first vertex of a pass always
    // evaluates the curve.
    if (!(at == animAt_)) {
        animAt_ = at;
        animValue_ = _animCurve.Evaluate(at);
    }
    return animValue_;
}

float ZWMagicText::AlphaSample(int i) {
    const float t = CurveTime(i);
    const bool fading = _isFadeIn || _isFadeout;
    const bool back = _orderType == OrderType::Back;
    const bool notStarted = back ? t > 1 : t < 0;
    if (!(t == alphaAt_)) {
        alphaAt_ = t;
        alphaValue_ = alphaCurve_1.Evaluate(t);
    }
    const float c = alphaValue_;
    // In a fade-out, characters still waiting stay opaque and the curve is inverted: a value of
    // 0.25 gives alpha 0.75. In a fade-in, waiting characters are INVALID, which ApplyAlpha turns
    // into 0.
    if (_curStage == Stage::Fadeout) {
        if (notStarted && fading) return 1;
        return back ? c : 1 - c;
    }
    if (notStarted && fading) return INVALID;
    return back ? 1 - c : c;
}

void ZWMagicText::ApplyAlpha(int i, Engine::UIVertex& v) {
    if (!_isFadeIn && !_isFadeout) return;
    const float a = AlphaSample(i);
    // Clamped, so that curves overshooting 0..1 do not wrap around and blink.
    v.color.a = a == INVALID ? 0 : Channel(a * 255);
}

// ---- Geometry ----

void ZWMagicText::Record(const Engine::VertexHelper& vh) {
    // Filled only when empty, so later rebuilds keep the laid-out positions as the base instead of
    // the plain ones from the text.
    if (_verticesOriPos.empty()) _verticesOriPos = vh.positions;
    if (_centerPos.empty()) {
        const int c = n_ / 4;
        _centerPos.resize(static_cast<std::size_t>(c));
        for (int k = 0; k < c; ++k) {
            const Engine::Vector3 a = _verticesOriPos[static_cast<std::size_t>(4 * k)];
            // Vertices 0 and 2 are opposite corners, so their midpoint is the character's centre:
            // (0, 10) and (8, 0) give (4, 5).
            const Engine::Vector3 b = _verticesOriPos[static_cast<std::size_t>(4 * k + 2)];
            _centerPos[static_cast<std::size_t>(k)] = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
        }
    }
}

void ZWMagicText::RecordAfterLayout(const Engine::VertexHelper& vh) {
    _verticesOriPos = vh.positions;
    _centerPos.clear();
    _verticleYDir.assign(static_cast<std::size_t>(n_), _defaultYDir);
    for (int q = 0; q + 3 < n_; q += 4) {
        const auto p = [&](int k) { return _verticesOriPos[static_cast<std::size_t>(q + k)]; };
        _centerPos.push_back({(p(0).x + p(2).x) / 2, (p(0).y + p(2).y) / 2, (p(0).z + p(2).z) / 2});
        // Vertices 0 and 1 are the top corners, 3 and 2 those below them, so each side edge gives
        // the up direction that Jump and Stretch follow on a bent or slanted text.
        const Engine::Vector3 left = Normalised(p(0) - p(3)), right = Normalised(p(1) - p(2));
        _verticleYDir[static_cast<std::size_t>(q)] = _verticleYDir[static_cast<std::size_t>(q + 3)] = left;
        _verticleYDir[static_cast<std::size_t>(q + 1)] = _verticleYDir[static_cast<std::size_t>(q + 2)] =
            right;
    }
}

float ZWMagicText::CharFactor(int k, float f) const {
    const int h = n_ / 8, c = n_ / 4;
    const float kk = static_cast<float>(k), hh = static_cast<float>(h);
    // Spreads f evenly around the middle character. Five characters get 2f, f, 0, -f, -2f; four
    // get 1.5f, 0.5f, -0.5f, -1.5f.
    return c % 2 ? f * (hh - kk) : f * (hh - kk - 0.5f);
}

void ZWMagicText::ApplyLayout(Engine::VertexHelper& vh) {
    if (layout == Layout::Normal) return;
    ClearRecords();
    // ClearRecords may have taken n_ from the mesh built before, so the count is read again from
    // the one being modified.
    n_ = vh.currentVertCount();
    Record(vh);
    const int c = n_ / 4;
    if (layout == Layout::Circle) {
        Engine::Vector3 a{0, 0, 0};
        for (const auto& p : _centerPos) a = a + p;
        if (c > 0) a = a * (1.0f / static_cast<float>(c));
        // The circle's centre lies one radius below the average character centre, so the middle of
        // the text keeps its place at the top of the arc.
        _circleCenter = {a.x, a.y - _radius, 0};
        _textCenter = {a.x, a.y, 0};
    }
    for (int i = 0; i < n_; ++i) {
        const int k = i / 4, role = i % 4;
        Engine::Vector3 pos = vh.positions[static_cast<std::size_t>(i)];
        const Engine::Vector3 p = _verticesOriPos[static_cast<std::size_t>(i)];
        const Engine::Vector3 ctr = k < c ? _centerPos[static_cast<std::size_t>(k)] : p;
        switch (layout) {
        case Layout::Circle: {
            const float theta = CharFactor(k, _angle) / 180 * kPi;
            const Engine::Vector2 q =
                Rotate(theta, _textCenter.x - _circleCenter.x, _textCenter.y - _circleCenter.y);
            // The centre travels along the arc by q while the character turns about itself by r,
            // both through the same angle. Spacing thus follows _angle, not the characters'
            // widths.
            const Engine::Vector2 r = Rotate(theta, p.x - ctr.x, p.y - ctr.y);
            pos.x = _circleCenter.x + q.x + r.x;
            pos.y = _circleCenter.y + q.y + r.y;
            break;
        }
        case Layout::Italic:
            pos = p;
            // Only the top corners move, which slants the character over a fixed base.
            if (role < 2) pos.x += _italicFactor;
            break;
        case Layout::Perspective: {
            // The top edge shifts by an amount that changes sign across the text, while the bottom
            // corners move apart by _perspectiveFactor.x each.
            const float v = CharFactor(k, _perspectiveFactor.y);
            if (role < 2) {
                pos.x += v;
                pos.y += _strethFactor;
            } else if (role == 2) {
                pos.x += _perspectiveFactor.x;
            } else {
                pos.x -= _perspectiveFactor.x;
            }
            break;
        }
        default:
            break;
        }
        vh.positions[static_cast<std::size_t>(i)] = pos;
    }
    // From here on the laid-out shape is the resting position that every effect starts from.
    RecordAfterLayout(vh);
}

Engine::Vector3 ZWMagicText::UpDir(int i, bool normalLayoutOnly) const {
    // Jump passes false and goes straight up in italic text too; Stretch passes true and follows
    // the slant.
    const bool straight =
        normalLayoutOnly ? layout == Layout::Normal : (layout == Layout::Normal || layout == Layout::Italic);
    // A layout changed mid-run has recorded no up directions: straight up then.
    if (straight || static_cast<int>(_verticleYDir.size()) != n_) return _defaultYDir;
    return _verticleYDir[static_cast<std::size_t>(i)];
}

void ZWMagicText::ApplyPosOffset(int i, Engine::UIVertex& v) {
    if (!_openPosOffset) return;
    float t = CurveTime(i);
    const bool back = _orderType == OrderType::Back;
    // After this, t = 1 means no offset in either direction. A fade-in moves from the full offset
    // to the resting place and a fade-out the other way: an offset of 40 at t = 0.25 adds 30.
    if ((_isFadeout && !back) || (!_isFadeout && back)) t = 1 - t;
    if (!(t >= 0 && t <= 1)) return;
    v.position.x += _posOffset.x * (1 - t);
    v.position.y += _posOffset.y * (1 - t);
}

void ZWMagicText::ApplyEffect(int i, Engine::UIVertex& v) {
    const int k = i / 4;
    const Engine::Vector3 p = _verticesOriPos[static_cast<std::size_t>(i)];
    const Engine::Vector3 c =
        static_cast<std::size_t>(k) < _centerPos.size() ? _centerPos[static_cast<std::size_t>(k)] : p;
    // Sampled for every type, even where the value goes unused, because Sample also detects the
    // end of the pass.
    const float s = Sample(i);
    const bool valid = s != INVALID;
    const float z = v.position.z;
    v.position = p;
    switch (_curType) {
    case Type::Normal:
        if (isPlaying_ && valid) ApplyPosOffset(i, v);
        break;
    case Type::Jump:
        if (!valid) break;
        v.position = p + UpDir(i, false) * (s * _animFactor);
        ApplyPosOffset(i, v);
        break;
    case Type::Rotate: {
        if (!valid) break;
        // The angle shrinks as the sample grows: 0 is a full turn, 0.5 half a turn, and 1 upright.
        const Engine::Vector2 r = Rotate(2 * kPi * (1 - s), p.x - c.x, p.y - c.y);
        v.position = {c.x + r.x, c.y + r.y, z + c.z};
        ApplyPosOffset(i, v);
        break;
    }
    case Type::Scale: {
        if (!isPlaying_ || !valid) break;
        // A sample of exactly 0 counts as 1, so the character is not collapsed onto its centre.
        const float m = s == 0 ? 1 : s;
        v.position = c + (p - c) * (m * _animFactor);
        ApplyPosOffset(i, v);
        break;
    }
    case Type::Color: {
        if (!valid) break;
        // ApplyAlpha has already set the fade for this vertex, so its alpha is kept and only the
        // colour is blended.
        const std::uint8_t alpha = v.color.a;
        v.color = Lerp32(To32(_originColor), To32(_textColor), s);
        v.color.a = alpha;
        break;
    }
    case Type::Stretch:
        if (!valid) break;
        // Only the top corners are raised; the base stays where it is.
        if (i % 4 < 2) v.position = p + UpDir(i, true) * (s * _animFactor);
        ApplyPosOffset(i, v);
        break;
    }
}

// ---- The mesh pass ----

void ZWMagicText::ModifyMesh(Engine::VertexHelper& vh) {
    if (!IsActive() || vh.currentVertCount() == 0) {
        if (vh.currentVertCount() == 0) {
            Engine::Log::Error("MagicText没有文本");
            // Lets OnUpdate finish a run that has no text to animate.
            _onceEnd = true;
        }
        return;
    }
    const int n = vh.currentVertCount();
    // The vertex count is the only sign of a changed text noticed here; Refresh and Relayout clear
    // the records explicitly.
    if (!_verticesOriPos.empty() && static_cast<int>(_verticesOriPos.size()) != n) ClearRecords();
    n_ = n;
    Record(vh);
    if (_orderType == OrderType::Random && static_cast<int>(_randomOrderList.size()) != n_)
        _randomOrderList = BlockShuffle(n_, n_);
    // The stage is still Layout after this block, so the loop below writes the laid-out positions
    // without an effect until OnUpdate switches.
    if (_curStage == Stage::Layout) {
        ApplyLayout(vh);
        PrepareSwitch();
    }
    const bool animated = (_curStage == Stage::Fadein && fadein_1) ||
                          (_curStage == Stage::Display && stage_2) ||
                          (_curStage == Stage::Fadeout && stage_3);
    switchAfterPass_ = false;
    animAt_ = alphaAt_ = std::numeric_limits<float>::quiet_NaN();
    // Only positions and colours change.
    Engine::UIVertex v;
    for (int i = 0; i < n_; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        v.position = vh.positions[k];
        v.color = vh.colors[k];
        ApplyAlpha(i, v);
        if (animated)
            ApplyEffect(i, v);
        else
            v.position = _verticesOriPos[k];
        vh.positions[k] = v.position;
        vh.colors[k] = v.color;
    }
    // Done after the loop, so that every vertex of the pass was computed with the same stage and
    // fade flags.
    if (switchAfterPass_) {
        switchAfterPass_ = false;
        PrepareSwitch();
    }
}

// ---- The debugging buttons ----

void ZWMagicTextTest::OnGUI() {
    auto each = [this](auto&& f) {
        // The components are looked up at each press, so texts added since the last one are
        // included.
        for (const auto& c : sceneObject()->GetComponentsInChildren<ZWMagicText>(true)) f(c);
    };
    if (Engine::GUI::Button({0, 0, 100, 50}, "Replay"))
        each([](const Engine::Ref<ZWMagicText>& m) {
            m->Stop();
            m->Play();
        });
    if (Engine::GUI::Button({120, 0, 100, 50}, "Stop"))
        each([](const Engine::Ref<ZWMagicText>& m) { m->Stop(); });
}

} // namespace Yarlo
