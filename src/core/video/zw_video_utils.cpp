/*
 * Plays a movie by adding an image, a player and an audio source to an object and preparing the
 * player, whose handler then starts playback and the Fade sequence. Fade runs once per frame: it
 * moves the alpha, uploads the picture and, once the picture's size is known, sizes the rectangle.
 * OnLateUpdate uploads as well while the player runs, which costs little because YuvPlanes skips a
 * version it has sent. PlayDirect loads another address into the same player and fits the picture
 * to the rectangle.
 */
#include "core/video/zw_video_utils.h"

#include "engine/platform/folders.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/sequence.h"
#include "engine/scene/time.h"

namespace Yarlo {

using Engine::Ref;

Ref<ZWVideoUtils> ZWVideoUtils::OnPlay(Ref<Engine::SceneObject> obj, const std::string& movieName,
                                       Engine::Callback<void()> complate, Ref<Engine::Image> mask,
                                       float fadeOutTime, float volume,
                                       Engine::Callback<void()> beginPlayCallback) {
    auto self = obj->AddComponent<ZWVideoUtils>();
    self->Play(movieName, std::move(complate), std::move(mask), fadeOutTime, volume,
               std::move(beginPlayCallback));
    return self;
}

void ZWVideoUtils::Play(const std::string& movieName, Engine::Callback<void()> done,
                        Ref<Engine::Image> maskImage, float fadeOut, float volume,
                        Engine::Callback<void()> begin) {
    complate = std::move(done);
    fadeOutTime = fadeOut;
    beginPlayCallback = std::move(begin);
    mask = std::move(maskImage);
    path = Engine::Folders::Streaming().string() + "/" + movieName;
    // An object shows one graphic: with another one there, the video cannot be shown.
    if (GetComponent<Engine::Graphic>()) {
        // This runs inside OnPlay, so the completion fires before the caller holds the component.
        // No player has been made at this point, and PlayDirect does nothing without one.
        complate();
        return;
    }
    image = sceneObject()->AddComponent<Engine::RawImage>();
    vPlayer = sceneObject()->AddComponent<Engine::VideoPlayer>();
    source = sceneObject()->AddComponent<Engine::AudioSource>();
    source->volume(volume);
    screen = Engine::Cast<Engine::RectTransform>(transform());
    planes_ = Util::Video::YuvPlanes::Create();
    // Invisible until the movie is prepared; the handler below then switches to white at alpha 0,
    // so the picture is not tinted while Fade raises the alpha.
    image->color(Engine::Color(0, 0, 0, 0));
    vPlayer->playOnCreate(false);
    source->playOnCreate(false);
    source->Pause();
    vPlayer->url(path);
    vPlayer->audioOutputMode(Engine::VideoAudioOutputMode::AudioSource);
    vPlayer->SetTargetAudioSource(0, source);
    Ref<ZWVideoUtils> self(this);
    vPlayer->prepareCompleted().Add([self](const Ref<Engine::VideoPlayer>& p) {
        // A prepare that completes for an address path no longer names is ignored.
        if (!self || self->path != p->url()) return;
        self->length = p->length();
        p->Play();
        // Cleared before Fade starts, because Fade ends as soon as it finds the flag set, as
        // OnStop leaves it.
        self->isComplate = false;
        self->image->color(Engine::Color(1, 1, 1, 0));
        self->StartSequence(Fade(self));
        self->beginPlayCallback();
    });
    vPlayer->loopPointReached().Add([self](const Ref<Engine::VideoPlayer>& p) {
        if (self) self->EndReached(p);
    });
    vPlayer->Prepare();
}

double ZWVideoUtils::getVideoTime() const {
    // The length of the whole movie, not the playback position.
    return vPlayer ? vPlayer->length() : 0;
}

void ZWVideoUtils::EndReached(Ref<Engine::VideoPlayer> player) {
    if (player) player->Stop();
    complate();
}

void ZWVideoUtils::OnStop() {
    // Ends Fade at its next step; the image keeps the alpha it has by then.
    isComplate = true;
    if (vPlayer) vPlayer->Stop();
    complate();
}

void ZWVideoUtils::Upload() {
    if (!vPlayer || !image || !planes_) return;
    if (auto picture = vPlayer->texture()) {
        planes_->Upload(*picture);
        // Show sets this material, so the test keeps it from running every frame. It follows the
        // upload because that is what creates the luma texture Show hands over.
        if (image->material() != planes_->material()) planes_->Show(image);
    }
}

void ZWVideoUtils::OnLateUpdate() {
    if (vPlayer && vPlayer->isPlaying()) Upload();
}

Engine::Sequence ZWVideoUtils::Fade(Ref<ZWVideoUtils> self) {
    bool first = true;
    for (;;) {
        if (!self || !self->image || self->isComplate) co_return;
        const double t = self->vPlayer->time();
        if (t >= self->length - 0.1) co_return;
        Engine::Color c = self->image->color();
        // Deliberately not clamped: the fade-out first brings the alpha back from about 1.5.
        if (t < 1.5) c.a += Engine::Time::unscaledDeltaTime();
        // The zero test also guards the division. With fadeOutTime 2, a frame of 0.1 s takes 0.05
        // off the alpha, so one full unit lasts two seconds.
        if (self->fadeOutTime != 0 && t > self->length - self->fadeOutTime && c.a > 0)
            c.a -= Engine::Time::unscaledDeltaTime() / self->fadeOutTime;
        self->image->color(c);
        self->Upload();
        // The width stays 0 until a first picture is uploaded, so sizing waits for that frame and
        // then happens once. A 1280 by 720 picture becomes 640 by 360.
        if (first && self->planes_->width() > 0) {
            first = false;
            const float w = static_cast<float>(self->planes_->width()),
                        h = static_cast<float>(self->planes_->height());
            if (auto rt = Engine::Cast<Engine::RectTransform>(self->transform()))
                rt->sizeDelta(w > 640 ? Engine::Vector2(640, h * 640 / w) : Engine::Vector2(w, h));
        }
        co_await Engine::NextFrame();
    }
}

void ZWVideoUtils::FitInside() {
    if (!screen || !planes_ || planes_->width() == 0) return;
    // Read before the anchors move, since moving them changes the rectangle. With both anchors at
    // the centre, sizeDelta is the size itself. A 1280 by 720 picture (ratio 0.5625) in an 800 by
    // 600 rectangle (0.75) is limited by the width and becomes 800 by 450.
    const auto r = screen->rect();
    const float H = r.height, W = r.width;
    const float ratio = static_cast<float>(planes_->height()) / static_cast<float>(planes_->width());
    screen->anchorMin({0.5f, 0.5f});
    screen->anchorMax({0.5f, 0.5f});
    screen->sizeDelta(H / W >= ratio ? Engine::Vector2(W, W * ratio) : Engine::Vector2(H / ratio, H));
}

void ZWVideoUtils::PlayDirect(const std::string& movieName) {
    if (!vPlayer) return;
    // Updating path lets the handler that Play added accept this address too, so the fade runs for
    // this movie as well.
    path = movieName;
    vPlayer->url(movieName);
    Ref<ZWVideoUtils> self(this);
    vPlayer->prepareCompleted().Add([self, movieName](const Ref<Engine::VideoPlayer>& p) {
        if (!self || p->url() != movieName) return;
        // The upload comes first because FitInside takes the proportions from the planes and
        // returns while their width is 0.
        self->Upload();
        self->FitInside();
        p->Play();
    });
    vPlayer->Prepare();
}

} // namespace Yarlo
