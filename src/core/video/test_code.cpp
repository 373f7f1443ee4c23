/*
 * Connects three buttons to the GetYUV on the same object and feeds it numbered downloads. A click
 * on the test button runs DownloadNext, which starts Fetch as a coroutine; Fetch stores the
 * video's bytes and start position in the player, reads the size and rate from the text file and
 * calls PlayYUV. Show reports the outcome on the label, if there is one.
 */
#include "core/video/test_code.h"

#include "core/log/debug_helper.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/sequence.h"
#include "engine/scene/transform.h"

#include <sstream>

using Engine::Ref;

void testCode::OnStart() {
    yuv_ = GetComponent<GetYUV>();
    if (testButton)
        if (auto text = testButton->transform()->Find("Text"))
            label_ = text->sceneObject()->GetComponent<Engine::Text>();
    // The listeners test this reference at click time, as a click may come when the component is
    // gone.
    Ref<testCode> self(this);
    if (testButton)
        testButton->onClick.Add([self] {
            if (self) self->DownloadNext();
        });
    if (playButton)
        playButton->onClick.Add([self] {
            if (self && self->yuv_) self->yuv_->Play();
        });
    if (pauseButton)
        pauseButton->onClick.Add([self] {
            if (self && self->yuv_) self->yuv_->Pause();
        });
}

std::string testCode::Label() const {
    return label_ ? label_->text() : std::string();
}

void testCode::Show(const std::string& text) {
    if (label_) label_->text(text);
}

void testCode::DownloadNext() {
    if (!yuv_) return;
    // Counting first makes the first click on a fresh player ask for "output1". A failed fetch
    // still uses up its number.
    yuv_->playIndex++;
    StartSequence(Fetch(Ref<testCode>(this), "output" + std::to_string(yuv_->playIndex)));
}

Engine::Sequence testCode::Fetch(Ref<testCode> self, std::string name) {
    using Engine::HttpClient;
    const std::string frames = self->baseUrl + name + ".yuv", about = self->baseUrl + name + ".txt";
    // Both requests are sent before the first wait, so they run side by side. name and self are
    // taken by value because the coroutine outlives the call that started it.
    auto video = HttpClient::Main().Send({.url = frames});
    auto info = HttpClient::Main().Send({.url = about});
    auto failed = [&](const Ref<Engine::HttpTransfer>& t, const std::string& url) {
        if (t->Response().IsSuccess()) return false;
        Util::DebugTools::DebugHelper::LogError(url + " 下载出错了: " + t->Response().Describe());
        self->Show(" 没有下一个视频了 ");
        return true;
    };
    co_await Engine::UntilDone(video);
    if (failed(video, frames)) co_return;
    const std::string& body = video->Response().body;
    self->yuv_->loadedVideoDic[name] = Engine::Bytes(body.begin(), body.end());
    // ReadBytes needs an entry in both maps before it returns any data.
    self->yuv_->videoPlayIndex[name] = 0;
    co_await Engine::UntilDone(info);
    if (failed(info, about)) co_return;
    int w = 0, h = 0, fps = 0;
    char c1 = 0, c2 = 0;
    std::istringstream in(info->Response().body);
    // "640,360,25" reads as 640, 360 and 25 with a comma in c1 and c2; any other separator is
    // refused.
    if (!(in >> w >> c1 >> h >> c2 >> fps) || c1 != ',' || c2 != ',') {
        Util::DebugTools::DebugHelper::LogError(about + " 下载出错了: not width,height,fps");
        self->Show(" 没有下一个视频了 ");
        co_return;
    }
    self->Show(" 播放第 " + std::to_string(self->yuv_->playIndex) + " 个视频");
    self->yuv_->PlayYUV(name, w, h, fps);
}
