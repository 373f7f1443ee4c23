// testCode: a test screen for GetYUV. Its test button fetches the next raw video of a test
// server ("output<n>.yuv" with "output<n>.txt", "width,height,fps") and plays it; its play and
// pause buttons drive the player; its label tells what happened.
//
// The server's folder is the stored setting baseUrl (ending with "/"); requests go through the
// engine's HTTP client with its normal certificate checks. Belongs to its object, which also
// carries the GetYUV. Main thread only.
#pragma once
#include "core/video/get_yuv.h"
#include "engine/io/http_client.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

class SCRIPT(JS) testCode final : public Engine::Component {
public:
    STORED() std::string baseUrl;
    STORED() Engine::Ref<Engine::Button> testButton;
    STORED() Engine::Ref<Engine::Button> playButton;
    STORED() Engine::Ref<Engine::Button> pauseButton;

    /// What the test button does: fetches and plays the next video.
    void DownloadNext();
    PROPERTY std::string Label() const;

protected:
    void OnStart() override;

private:
    static Engine::Sequence Fetch(Engine::Ref<testCode> self, std::string name);
    void Show(const std::string& text);

    Engine::Ref<GetYUV> yuv_;
    Engine::Ref<Engine::Text> label_;
};
