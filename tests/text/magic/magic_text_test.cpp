// The magic text over stepped frames, its letters' alpha and places read back from the built
// mesh: a fade-in letter by letter ending in one finish callback, a callback that replays, a
// reversed fade-out that leaves no letter showing, overshooting alpha curves, the circle and
// italic shapes, a shaped random order replayed, a layout changed mid-run, and the curve check.
#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/gui/gui.h"
#include "text/magic/zw_magic_text.h"

#include "engine/ui/ui_fixture.h"

#include <cmath>
#include <set>

using namespace UiTesting;
using Yarlo::ZWMagicText;

namespace {

// Plays the effect on a stepped clock and reads the result from the label's built mesh, so the
// tests check the vertices that would be drawn and not the effect's inner state. Calling Make
// again points label and fx at a new object; the earlier one stays on the canvas.
struct MagicText : UiFixture {
    Ref<Canvas> canvas;
    Ref<Text> label;
    Ref<ZWMagicText> fx;

    // Set in the constructor so that it is in place before UiFixture::SetUp runs.
    MagicText() { device = false; }
    void SetUp() override {
        UiFixture::SetUp();
        // A frame is always 0.1 s here, so an interval of 0.2 between letters means two frames,
        // whatever the speed of the machine.
        Time::UseSteppedClock(0.1f);
        canvas = MakeCanvas();
    }
    // A text with the effect, nothing played yet.
    void Make(const std::string& s, std::function<void(ZWMagicText&)> setUp = nullptr) {
        auto rt = UI::CreateObject("Magic", canvas->transform());
        rt->sizeDelta({800, 200});
        label = rt->sceneObject()->AddComponent<Text>();
        label->text(s);
        label->alignment(TextAnchor::MiddleCenter);
        // The object is inactive while the component is added and configured, so the settings are
        // in place before the effect wakes. Activating it first would let it wake with its
        // defaults, playOnAwake among them.
        rt->sceneObject()->SetActive(false);
        fx = rt->sceneObject()->AddComponent<ZWMagicText>();
        fx->playOnAwake = false;
        if (setUp) setUp(*fx);
        rt->sceneObject()->SetActive(true);
    }
    static void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            FrameLoop::Step();
            // The canvases are rebuilt at once, so the mesh read after Step belongs to the frame
            // just run.
            Canvas::ForceUpdateCanvases();
        }
    }
    // The alpha of each letter (its first vertex) in the built mesh.
    std::vector<int> Alphas() const {
        std::vector<int> out;
        const auto& m = label->builtMesh();
        // A letter is four vertices, so letter k starts at 4k. The i + 3 bound drops an incomplete
        // group at the end.
        for (std::size_t i = 0; i + 3 < m.colors.size(); i += 4) out.push_back(m.colors[i].a);
        return out;
    }
    Vector3 Centre(int k) const {
        const auto& p = label->builtMesh().positions;
        // Vertices 4k and 4k + 2 are opposite corners, so their mean is the middle of the letter,
        // also when it is rotated. Letter 2 uses vertices 8 and 10.
        const Vector3 a = p[static_cast<std::size_t>(4 * k)], b = p[static_cast<std::size_t>(4 * k + 2)];
        return {(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
    }
};

TEST_F(MagicText, FadesInLetterByLetterAndFinishesOnce) {
    int finished = 0;
    Make("abcd", [](ZWMagicText& m) {
        m.enableAnim = true;
        m.fadein_1 = true;
        m.perTextSpeed_1 = 2;
        m.perTextInterval_1 = 0.2f;
    });
    fx->OnFinished([&] { ++finished; });
    fx->Play();
    Step();
    EXPECT_EQ(Alphas(), (std::vector<int>{0, 0, 0, 0})) << "nothing shows before the first stage";
    std::vector<std::vector<int>> seen;
    // The limit of 20 frames, 2 s of stepped time, turns a run that never ends into a failed check
    // instead of a hang.
    for (int i = 0; i < 20 && fx->IsPlaying(); ++i) {
        Step();
        seen.push_back(Alphas());
    }
    EXPECT_FALSE(fx->IsPlaying());
    EXPECT_EQ(finished, 1);
    // Each frame, earlier letters are at least as far in as later ones, and all end fully in.
    bool partial = false;
    for (const auto& a : seen) {
        for (std::size_t k = 1; k < a.size(); ++k) EXPECT_GE(a[k - 1], a[k]);
        // True for a frame in which a has begun and d has not. Without such a frame the ordering
        // check above would also pass if all the letters faded together.
        partial |= a[0] > 0 && a[3] == 0;
    }
    EXPECT_TRUE(partial) << "the first letter shows while the last is still hidden";
    EXPECT_EQ(seen.back(), (std::vector<int>{255, 255, 255, 255}));
    Step(5);
    EXPECT_EQ(finished, 1);

    // A finish callback that replays: the new run keeps playing.
    fx->OnFinished([&] {
        // finished is 1 from the first run, so this finish makes it 2 and replays once. The value
        // 2 also shows that the second OnFinished replaced the first callback: with both in place,
        // one finish would count twice and give 3.
        ++finished;
        if (finished == 2) fx->Replay();
    });
    fx->Replay();
    for (int i = 0; i < 30 && finished < 2; ++i) Step();
    ASSERT_EQ(finished, 2);
    EXPECT_TRUE(fx->IsPlaying()) << "the run started by the callback keeps its flag";
}

TEST_F(MagicText, ReversedFadeOutLeavesNoLetterShowingAndAlphaStaysInRange) {
    // Only the fade-out is switched on. Back starts at the last letter, so the pass ends on the
    // first one, with the rest of the text behind it.
    Make("abcdef", [](ZWMagicText& m) {
        m.enableAnim = true;
        m.stage_3 = true;
        m.order_3 = ZWMagicText::OrderType::Back;
        m.perTextSpeed_3 = 4;
        m.perTextInterval_3 = 0.1f;
    });
    bool done = false;
    fx->OnFinished([&] { done = true; });
    fx->Play();
    std::vector<int> last;
    for (int i = 0; i < 40 && !done; ++i) {
        Step();
        // Alphas are kept only while the fade-out is current, so last ends up holding the final
        // frame of that stage.
        if (fx->curStage() == ZWMagicText::Stage::Fadeout) last = Alphas();
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(last, (std::vector<int>(6, 0))) << "the pass end does not show the rest of the text";
    label->SetVerticesDirty(); // a later rebuild (a new glyph in the atlas) keeps it faded out
    Step();
    EXPECT_EQ(Alphas(), (std::vector<int>(6, 0)));

    // A curve above 1 clamps to 255 instead of wrapping round.
    Make("xy", [](ZWMagicText& m) {
        m.enableAnim = true;
        m.fadein_1 = true;
        // 1.2 * 255 is 306, which cut to eight bits would be 50, a nearly transparent letter.
        m.alphaCurve_1.keys = {Keyframe(0, 1.2f), Keyframe(1, 1.2f)};
        m.perTextInterval_1 = 0;
    });
    fx->Play();
    Step(3);
    EXPECT_EQ(Alphas(), (std::vector<int>{255, 255}));
}

TEST_F(MagicText, CircleAndItalicShapes) {
    Make("abc", [](ZWMagicText& m) {
        m.layout = ZWMagicText::Layout::Circle;
        m.angle = 10;
        m.radius = 200;
    });
    // The letters as the text lays them out, without the effect.
    fx->enabled(false);
    // Built while the effect is off, this mesh gives the plain layout from which the expected
    // circle is worked out.
    Canvas::ForceUpdateCanvases();
    std::vector<Vector3> before;
    for (int k = 0; k < 3; ++k) before.push_back(Centre(k));
    fx->enabled(true);
    fx->Play();
    Step(2);
    // The circle's centre lies radius below the mean of the letters' centres.
    const Vector3 mean = (before[0] + before[1] + before[2]) * (1.0f / 3);
    const Vector3 o{mean.x, mean.y - 200, 0};
    // Neighbours are angle, 10 degrees, apart and the row is centred on the top of the circle, so
    // the middle one of three letters is at 0.
    const float expected[3] = {10, 0, -10};
    for (int k = 0; k < 3; ++k) {
        const Vector3 c = Centre(k) - o;
        EXPECT_NEAR(std::sqrt(c.x * c.x + c.y * c.y), 200, 0.05f);
        // The angle is measured from straight up and grows to the left, hence atan2(-x, y). The
        // first letter lies at about (-34.7, 197.0) from the centre, which gives 10 degrees.
        EXPECT_NEAR(std::atan2(-c.x, c.y) * 180 / 3.1415927f, expected[k], 0.01f) << "letter " << k;
    }

    Make("ab", [](ZWMagicText& m) {
        m.layout = ZWMagicText::Layout::Italic;
        m.italicFactor = 5;
        m.enableAnim = true;
        m.fadein_1 = true;
        m.type_1 = ZWMagicText::Type::Jump;
        // The curve is 1 throughout, so the jump is 1 * animFactor_1 = 7 at any moment and the
        // check does not depend on timing.
        m.animCurve_1 = AnimationCurve::Constant(0, 1, 1);
        m.animFactor_1 = 7;
    });
    fx->Play();
    Step();
    // A copy, not a reference: the mesh is rebuilt by the steps below, and these are the slanted
    // positions before the jump begins.
    const auto flat = label->builtMesh().positions;
    // Vertices 0 and 3 are the top and bottom of the letter's left edge; their x differ by
    // italicFactor.
    EXPECT_NEAR(flat[0].x - flat[3].x, 5, 1e-4f) << "the top edge leans right";
    Step(2);
    const auto& p = label->builtMesh().positions;
    EXPECT_NEAR(p[0].x, flat[0].x, 1e-4f) << "Jump moves straight up";
    EXPECT_NEAR(p[0].y - flat[0].y, 7, 1e-4f);
}

TEST_F(MagicText, ShapedRandomReplayAndLayoutChangedMidRun) {
    const auto order = Yarlo::ZWMagicTextUtils::GetRandomOrder(8);
    ASSERT_EQ(order.size(), 8u);
    // Eight different values show that no letter is drawn twice.
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 8u);
    for (int b = 0; b < 2; ++b)
        for (int k = 1; k < 4; ++k) EXPECT_EQ(order[4 * b + k], order[4 * b] + k) << "blocks of four stay";

    Make("abcdefgh", [](ZWMagicText& m) {
        m.layout = ZWMagicText::Layout::Italic;
        m.italicFactor = 3;
        m.enableAnim = true;
        m.fadein_1 = true;
        m.order_1 = ZWMagicText::OrderType::Random;
        m.perTextInterval_1 = 0.05f;
    });
    bool done = false;
    fx->OnFinished([&] { done = true; });
    fx->Play();
    Step(4);
    // Replayed after 0.4 s, in the middle of the pass; the run must start afresh and still end
    // with all eight letters fully in.
    fx->Replay();
    for (int i = 0; i < 40 && !done; ++i) Step();
    EXPECT_TRUE(done);
    EXPECT_EQ(Alphas(), std::vector<int>(8, 255));

    // Jump on a text laid out normally, then switched to a circle mid-run: straight up.
    Make("abc", [](ZWMagicText& m) {
        m.enableAnim = true;
        m.fadein_1 = true;
        m.loop_1 = true;
        m.type_1 = ZWMagicText::Type::Jump;
        // With a constant curve and no interval the letters stand still at their raised place
        // while loop_1 keeps the run going, so a change in the positions could only come from the
        // layout switch.
        m.animCurve_1 = AnimationCurve::Constant(0, 1, 1);
        m.animFactor_1 = 9;
        m.perTextInterval_1 = 0;
    });
    fx->Play();
    Step(3);
    const auto up = label->builtMesh().positions;
    fx->layout = ZWMagicText::Layout::Circle;
    Step(2);
    // The comparison is exact: the new layout must not move a single vertex of the run in
    // progress.
    EXPECT_EQ(label->builtMesh().positions, up);
}

TEST_F(MagicText, DebugButtonsReplayAndStopEveryMagicTextBelow) {
    Make("ab", [](ZWMagicText& m) {
        m.enableAnim = true;
        m.fadein_1 = true;
        m.loop_1 = true;
    });
    // The component sits on the canvas object and works on the magic texts below it, so it needs
    // no reference to fx.
    auto buttons = canvas->sceneObject()->AddComponent<Yarlo::ZWMagicTextTest>();
    fx->Play();
    Step(3);
    std::vector<std::string> drawn;
    for (const auto& t : GUI::drawnTexts()) drawn.push_back(t.text);
    EXPECT_EQ(drawn, (std::vector<std::string>{"Replay", "Stop"}));
    // GUI rectangles count from the top left; touches from the lower left.
    auto tap = [&](float x, float y) {
        // The y is flipped because the tap is given in GUI coordinates: 25 from the top is height
        // - 25 from the bottom. The point (50, 25) is on Replay and (170, 25) on Stop.
        Input::PressTouch(0, {x, static_cast<float>(Screen::height()) - y});
        Step();
        Input::ReleaseTouch(0, {x, static_cast<float>(Screen::height()) - y});
        Step();
    };
    tap(170, 25);
    EXPECT_FALSE(fx->IsPlaying());
    tap(50, 25);
    EXPECT_TRUE(fx->IsPlaying());
}

TEST_F(MagicText, ATemplateStoresItsSettingsAndAClonePlaysAlike) {
    auto t = Template::Parse(R"({"roots": [{"name": "Title", "components": [
        {"$type": "Engine.RectTransform", "sizeDelta": [600, 100]},
        {"$type": "Engine.Text", "text": "abc"},
        {"$type": "Yarlo.ZWMagicText", "playOnAwake": false, "enableAnim": true, "fadein_1": true,
         "loop_1": true, "type_1": "Jump", "perTextInterval_1": 0.1, "layout": "Italic", "italicFactor": 4,
         "animCurve_1": {"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]}}]}]})",
                             "title.json");
    auto made = t->Instantiate();
    // The false keeps the template's local values rather than its place in the world.
    made->transform()->SetParent(canvas->transform(), false);
    auto m = made->GetComponent<ZWMagicText>();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->type_1, ZWMagicText::Type::Jump);
    EXPECT_EQ(m->layout, ZWMagicText::Layout::Italic);
    EXPECT_EQ(m->animCurve_1.keys.size(), 2u);
    EXPECT_TRUE(made->GetComponent<Canvas>()) << "a looping text has a canvas of its own";
    // Its rebuild every frame stays in that canvas.
    m->Play();
    Step(3);
    // Both counts are taken after three steps, so the first builds of the new object are left out
    // of the comparison.
    const int own = made->GetComponent<Canvas>()->batchRebuilds(), parent = canvas->batchRebuilds();
    Step(10);
    // Ten frames must bring at least nine rebuilds of the text's own canvas, while the parent's
    // count does not move at all.
    EXPECT_GE(made->GetComponent<Canvas>()->batchRebuilds() - own, 9);
    EXPECT_EQ(canvas->batchRebuilds(), parent);
    auto twin = Template::Clone(made);
    auto m2 = twin->GetComponent<ZWMagicText>();
    EXPECT_FLOAT_EQ(m2->italicFactor, 4);
    EXPECT_FLOAT_EQ(m2->perTextInterval_1, 0.1f);
    EXPECT_EQ(m2->animCurve_1, m->animCurve_1);
}

TEST_F(MagicText, CurveCheck) {
    Make("a");
    std::vector<std::string> errors;
    Callback<void(const std::string&, const std::string&, LogLevel)> sink =
        [&](const std::string& text, const std::string&, LogLevel level) {
            if (level == LogLevel::Error) errors.push_back(text);
        };
    Log::Notice().Add(sink);
    // The last key is at time 1.5, past the allowed end of 1; the curve for stage 2 below starts
    // at -0.5, before 0. Each fails on one side of the range and logs one error.
    fx->animCurve_1 = AnimationCurve::Linear(0, 0, 1.5f, 1);
    EXPECT_FALSE(fx->CheckCurveInStage1());
    fx->animCurve_2 = AnimationCurve::Linear(-0.5f, 0, 1, 1);
    EXPECT_FALSE(fx->CheckCurveInStage2());
    // A curve without keys passes and logs nothing, which the count of two errors confirms.
    fx->animCurve_3.keys.clear();
    EXPECT_TRUE(fx->CheckCurveInStage3());
    EXPECT_TRUE(fx->CheckOneCurve(AnimationCurve::Linear(0, 0, 1, 1), 0));
    // The sink writes to the local errors by reference, so it is removed before that list goes out
    // of scope, and ahead of the ASSERT, which can leave the test early.
    Log::Notice().Remove(sink);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("横坐标最大值不能超过1"), std::string::npos);
    EXPECT_NE(errors[0].find("1.5"), std::string::npos);
    EXPECT_NE(errors[1].find("-0.5"), std::string::npos);
}

} // namespace
