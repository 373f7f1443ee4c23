// ZWMagicText: animates the characters of the UI text on its object one after another. Each
// character runs through the current stage's curve with its own start delay, so the text fades
// in, plays and fades out letter by letter. A run is a one-time layout stage (the text bent into
// a circle, slanted or put in perspective), then up to three animated stages (fade-in, display,
// fade-out, each with its own effect type, curve, speed, per-character delay, loop and colour),
// then the end stage; the whole sequence may loop.
//
//     const fx = label.sceneObject.AddComponent(Native.Yarlo.ZWMagicText);
//     fx.enableAnim = true;
//     fx.fadein_1 = true;
//     fx.type_1 = Native.Yarlo.ZWMagicText.Type.Jump;
//     fx.animCurve_1 = jumpCurve;
//     fx.OnFinished(() => console.log("shown"));
//     fx.Refresh("Hello");
//
// It is a mesh effect: every rebuild of the text's mesh starts from the quads the text
// generates (four vertices a UTF-16 unit: top-left, top-right, bottom-right, bottom-left) and
// the positions recorded after the layout. While playing it advances its clock each frame and
// marks the mesh for rebuild; a looping text gets a canvas of its own so that only that canvas
// rebuilds (one it adds sorts on its own, in the order of the canvas above, so it draws after
// that canvas's other graphics). The records are kept until the vertex count changes or the text is stopped.
// A finish callback may start a new run; that run keeps its flags. Main thread only; it belongs to its
// object.
#pragma once
#include "engine/base/callback.h"
#include "engine/gui/gui.h"
#include "engine/math/color.h"
#include "engine/math/curve.h"
#include "engine/math/vector.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {
class Canvas;
}

namespace Yarlo {

class SCRIPT(JS) ZWMagicText : public Engine::BaseMeshEffect {
public:
    enum class SCRIPT(JS) Layout : std::int32_t { Normal = 0, Circle = 1, Italic = 2, Perspective = 3 };
    enum class SCRIPT(JS) Type : std::int32_t {
        Normal = 0,
        Jump = 1,
        Rotate = 2,
        Scale = 3,
        Color = 4,
        Stretch = 5
    };
    enum class SCRIPT(JS) Stage : std::int32_t { Layout = 0, Fadein = 1, Display = 2, Fadeout = 3, End = 4 };
    enum class SCRIPT(JS) OrderType : std::int32_t { Normal = 0, Random = 1, Back = 2 };
    using CallBackFinished = Engine::Callback<void()>;

    /// What sampling returns for a character that must not be drawn yet.
    static constexpr float INVALID = 2147483648.0f;
    static constexpr float CURVE_MIN_TIME = 0.0f;
    static constexpr float CURVE_MAX_TIME = 1.0f;
    /// The rich-text tags that the word spacing skips.
    PROPERTY static std::string REGEX_TAGS() {
        return "<b>|</b>|<i>|</i>|<size=.*?>|</size>|<color=.*?>|</color>|<material=.*?>|</material>";
    }

    ZWMagicText();

    // The whole run.
    STORED() bool enableAnim = false;
    STORED() bool unscaledTime = false;
    STORED() bool playOnAwake = true;
    /// The wait before the fade-in; also counts in the forced fade-out time.
    STORED() float awakeDelay = 0;
    STORED() bool loop_0 = false;
    STORED() float loopInterval_0 = 5;
    STORED() bool isRandomForLoopInterval_0 = false;
    STORED() float randomRangeForLoopInterval_0 = 0;

    // The shape, taken at Play and SetParam.
    STORED() Layout layout = Layout::Normal;
    STORED() float radius = 200;
    /// Circle: degrees between neighbouring characters.
    STORED() float angle = 10;
    STORED() float italicFactor = 0;
    /// x widens the bottom edges, y draws the tops together.
    STORED() Engine::Vector2 perspectiveFactor { 0, 0 };
    STORED() float strethFactor = 0;

    // Stage 1, the fade-in. alphaCurve_1 drives the alpha of every stage while fading.
    STORED() bool fadein_1 = false;
    STORED() Type type_1 = Type::Normal;
    STORED() Engine::AnimationCurve animCurve_1;
    STORED() Engine::AnimationCurve alphaCurve_1;
    /// Curve time units a second.
    STORED() float perTextSpeed_1 = 2;
    /// Seconds between the starts of neighbouring characters.
    STORED() float perTextInterval_1 = 0.3f;
    STORED() bool loop_1 = false;
    STORED() float loopInterval_1 = 5;
    STORED() bool isRandomForLoopInterval_1 = false;
    STORED() float randomRangeForLoopInterval_1 = 0;
    /// Pixels for Jump and Stretch, a factor for Scale.
    STORED() float animFactor_1 = 30;
    STORED() Engine::Color textColor_1 { 1, 0, 0, 1 };
    STORED() bool openPosOffset_1 = false;
    STORED() Engine::Vector2 posOffset_1 { 0, 0 };
    STORED() OrderType order_1 = OrderType::Normal;

    // Stage 2, the display.
    STORED() bool stage_2 = false;
    STORED() float waitForStageSwitch_2 = 0;
    STORED() Type type_2 = Type::Normal;
    STORED() Engine::AnimationCurve animCurve_2;
    STORED() float perTextSpeed_2 = 2;
    STORED() float perTextInterval_2 = 0.3f;
    STORED() bool loop_2 = false;
    STORED() float loopInterval_2 = 5;
    STORED() bool isRandomForLoopInterval_2 = false;
    STORED() float randomRangeForLoopInterval_2 = 0;
    STORED() float animFactor_2 = 30;
    STORED() Engine::Color textColor_2 { 1, 0, 0, 1 };
    STORED() bool openPosOffset_2 = false;
    STORED() Engine::Vector2 posOffset_2 { 0, 0 };
    STORED() OrderType order_2 = OrderType::Normal;

    // Stage 3, the fade-out.
    STORED() bool stage_3 = false;
    STORED() Type type_3 = Type::Normal;
    /// Fade out forceFadeoutTime_3 + awakeDelay seconds after Play, whatever stage runs.
    STORED() bool forceFadeoutDelay_3 = false;
    STORED() float forceFadeoutTime_3 = 0;
    STORED() Engine::AnimationCurve animCurve_3;
    STORED() float perTextSpeed_3 = 3;
    STORED() float perTextInterval_3 = 0.3f;
    STORED() bool loop_3 = false;
    STORED() float loopInterval_3 = 5;
    STORED() bool isRandomForLoopInterval_3 = false;
    STORED() float randomRangeForLoopInterval_3 = 0;
    STORED() float animFactor_3 = 30;
    STORED() Engine::Color textColor_3 { 1, 0, 0, 1 };
    STORED() bool openPosOffset_3 = false;
    STORED() Engine::Vector2 posOffset_3 { 0, 0 };
    STORED() OrderType order_3 = OrderType::Normal;
    STORED() float waitForStageSwitch_3 = 0;

    STORED() bool autoDisappear = false;
    STORED() float duration = 0;

    PROPERTY bool IsPlaying() const noexcept { return isPlaying_; }
    /// The stage running (Layout until the first rebuild of a run), for tests.
    NOSCRIPT Stage curStage() const noexcept { return _curStage; }

    /// Starts (or resumes) a run without resetting the stage or the clock.
    Engine::Ref<ZWMagicText> Play();
    /// Sets the text, then Stop and Play.
    Engine::Ref<ZWMagicText> Refresh(std::string content);
    void Replay();
    void Pause();
    /// Back to the layout stage, the clock at 0, the records cleared.
    void Stop();
    /// Jumps to the fade-out stage at once.
    void Fadeout();
    /// Lays the text out again at the next rebuild.
    void Relayout();
    /// Takes the shape settings as Play does, without starting.
    void SetParam();
    void OnFinished(CallBackFinished callback) { _onFinished = std::move(callback); }
    void ClearCallBackFinished() { _onFinished = nullptr; }
    void OnFinishedForOnceLoop(CallBackFinished callback) { _onFinishedForOnceLoop = std::move(callback); }
    void ClearCallBackFinishedForOnceLoop() { _onFinishedForOnceLoop = nullptr; }

    /// False (with an error logged) when a key lies outside the curve time range; otherwise the
    /// curve holds its end values outside its keys. type is not used.
    bool CheckOneCurve(Engine::AnimationCurve curve, int type);
    bool CheckCurveInStage1();
    bool CheckCurveInStage2();
    bool CheckCurveInStage3();
    /// The order of len vertices shuffled in blocks of four, blocks drawn from the first validLen.
    std::vector<std::int32_t> GetRandomOrder(int len, int validLen);

    NOSCRIPT void ModifyMesh(Engine::VertexHelper& vh) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    bool CheckCurve(Engine::AnimationCurve& curve);
    void TakeSnapshot();
    void ClearRecords();
    void ChangeStage();
    Stage NextStage() const;
    Stage FirstStage() const;
    void PrepareSwitch();
    void SwitchTo(Stage stage);
    void MarkDirty();

    // The mesh pass.
    void Record(const Engine::VertexHelper& vh);
    void RecordAfterLayout(const Engine::VertexHelper& vh);
    void ApplyLayout(Engine::VertexHelper& vh);
    float CharFactor(int k, float f) const;
    int MapIndex(int i);
    float CurveTime(int i);
    float Sample(int i);
    float AlphaSample(int i);
    void ApplyAlpha(int i, Engine::UIVertex& v);
    void ApplyEffect(int i, Engine::UIVertex& v);
    void ApplyPosOffset(int i, Engine::UIVertex& v);
    Engine::Vector3 UpDir(int i, bool normalLayoutOnly) const;

    bool isPlaying_ = false;
    Stage _curStage = Stage::Layout, _nextStage = Stage::Layout;
    bool _stageSwiching = false;
    float _tickForSwitch = 0, _waitForStageSwitch = 0;

    Type _curType = Type::Normal;
    Engine::AnimationCurve _animCurve;
    float _perTextSpeed = 0, _perTextInterval = 0;
    bool _loop = false;
    float _loopInterval = 0;
    bool _isRandomForLoopInterval = false;
    float _randomRangeForLoopInterval = 0;
    float _animFactor = 0;
    Engine::Color _textColor{1, 0, 0, 1};
    bool _openPosOffset = false;
    Engine::Vector2 _posOffset{0, 0};
    OrderType _orderType = OrderType::Normal;

    float _x = 0;
    bool _onceEnd = false;
    float _tickForLoopWait = 0, _randomForLoopInterval = 0;
    bool _isFadeIn = false, _isFadeout = false;
    float _tickForShowTime = 0;
    bool _forceFadeout = false;
    // A pass that ended inside the vertex loop switches after the loop, so the rest of the mesh
    // is drawn with the alpha of the pass it belongs to.
    bool switchAfterPass_ = false;
    // The last curve times evaluated and their values, within one mesh pass.
    float animAt_ = 0, animValue_ = 0, alphaAt_ = 0, alphaValue_ = 0;

    CallBackFinished _onFinished, _onFinishedForOnceLoop;
    Engine::Ref<Engine::Text> _text;
    Engine::Ref<Engine::Canvas> _canvas;
    Engine::Color _originColor{1, 1, 1, 1};
    std::uint64_t runs_ = 0;

    Layout _lastLayout = Layout::Normal;
    float _radius = 0, _angle = 0, _italicFactor = 0, _strethFactor = 0;
    Engine::Vector2 _perspectiveFactor{0, 0};
    std::vector<Engine::Vector3> _verticesOriPos, _centerPos, _verticleYDir;
    Engine::Vector3 _circleCenter{}, _textCenter{};
    Engine::Vector3 _defaultYDir{0, 1, 0};
    std::vector<std::int32_t> _randomOrderList;
    int n_ = 0;
};

class SCRIPT(JS) ZWMagicTextUtils {
public:
    /// 0..len-1 shuffled in blocks of four (len a multiple of 4).
    static std::vector<std::int32_t> GetRandomOrder(int len);
};

/// A debugging aid: "Replay" and "Stop" buttons over the screen's top left for every magic text
/// on its object and below.
class SCRIPT(JS) ZWMagicTextTest : public Engine::GUIBehaviour {
public:
    NOSCRIPT void OnGUI() override;
};

} // namespace Yarlo
