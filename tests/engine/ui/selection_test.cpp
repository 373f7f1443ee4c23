// A selected control whose object is torn down: the deselect that its disable sends meets
// components of the same object that are already gone, and must pass them over quietly.
#include "engine/ui/default_controls.h"
#include "engine/ui/selectable.h"
#include "ui_fixture.h"

namespace UiTesting {

class Selection : public UiFixture {};

TEST_F(Selection, DestroyingASelectedButtonLogsNothing) {
    for (bool wholeCanvas : {false, true}) {
        SCOPED_TRACE(wholeCanvas ? "the canvas goes" : "the button goes");
        auto canvas = MakeCanvas();
        auto events = MakeEventSystem();
        auto button = DefaultControls::CreateButton("OK", canvas->sceneObject()->transform());
        Frames();
        events->SetSelectedGameObject(button);
        ASSERT_EQ(events->currentSelectedGameObject(), button);

        std::vector<std::string> lines;
        Callback<void(const std::string&, const std::string&, LogLevel)> listen(
            [&](const std::string& text, const std::string&, LogLevel level) {
                if (level == LogLevel::Error || level == LogLevel::Exception) lines.push_back(text);
            });
        Log::Notice().Add(listen);
        SceneObject::Destroy(wholeCanvas ? canvas->sceneObject() : button);
        Frames(2);
        Log::Notice().Remove(listen);
        EXPECT_EQ(lines, std::vector<std::string>{});
        EXPECT_FALSE(events->currentSelectedGameObject());
        SceneObject::Destroy(events->sceneObject());
        if (!wholeCanvas) SceneObject::Destroy(canvas->sceneObject());
        Frames();
    }
}

} // namespace UiTesting
