// UGCDownloader: downloads one player picture into a texture for the screen that shows it.
//
//     local d = panel:GetComponent(Native.UGCDownloader)
//     d:SetState(true)                          -- the screen is showing
//     d:DownloadImg(url, function(texture) image.texture = texture end, function() ... end)
//
// Downloads start and deliver only while IsShowing is true: one that ends after the screen
// stopped showing calls nothing. A new download does not stop one already running; each delivers
// on its own. The texture delivered last is destroyed by the next download and by SetState, so
// the screen holds one at a time. A picture that does not decode counts as a failure.
#pragma once
#include "engine/base/callback.h"
#include "engine/graphics/texture.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/sequence.h"

#include <string>

class SCRIPT(Lua) UGCDownloader final : public Engine::Component {
public:
    using TextureCallback = Engine::Callback<void(Engine::Ref<Engine::Texture2D> texture)>;

    bool IsShowing = false;

    /// Nothing while not showing; else destroys the texture delivered last and starts the
    /// download on this component.
    void DownloadImg(std::string url, TextureCallback onSuccess, Engine::Callback<void()> onFail);
    /// The download as a sequence, not started.
    NOSCRIPT Engine::Sequence IDownloadImg(std::string url, TextureCallback onSuccess,
                                           Engine::Callback<void()> onFail);
    void SetState(bool b);

    std::string TypeName() const override { return "UGCDownloader"; }

private:
    static Engine::Sequence Download(Engine::Ref<UGCDownloader> self, std::string url,
                                     TextureCallback onSuccess, Engine::Callback<void()> onFail);
    void DropDelivered();
    Engine::Ref<Engine::Texture2D> delivered_;
};
