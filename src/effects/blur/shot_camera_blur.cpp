#include "effects/blur/shot_camera_blur.h"

#include "core/app/game_start.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/render_pipeline.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/shader.h"
#include "engine/ui/canvas.h"

#include <algorithm>

using namespace Engine;

namespace {

const int kColor = Shader::PropertyToID("_Color");
constexpr int kMaxPassPairs = 64;

/// x >> bits for a shift that scripts set: a negative or oversized shift counts as none or as
/// all bits, and the result is at least one pixel.
int Shifted(int size, int bits) {
    const int b = std::clamp(bits, 0, 30);
    return std::max(1, size >> b);
}

/// The main canvas's size in pixels; the screen's without one.
Vector2 MainCanvasSize() {
    if (auto root = GameStart::Instance())
        if (auto object = Ref<SceneObject>(dynamic_cast<SceneObject*>(root->canvasMain.Get())))
            if (auto canvas = object->GetComponent<Canvas>()) {
                Rect r = canvas->pixelRect();
                if (r.width >= 1 && r.height >= 1) return {r.width, r.height};
            }
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

} // namespace

void ShotCameraBlur::OnAwake() {
    if (!m_material || !m_material->IsAlive()) {
        auto shader = Shader::Find("Kalvet/Unlit/UnlitBlur");
        if (!shader) Log::Error("ShotCameraBlur: the shader Kalvet/Unlit/UnlitBlur is missing");
        m_material = MakeRef<Material>(shader ? shader : Shader::Error());
        m_material->name("ShotCameraBlur");
    }
    m_material->SetColor(kColor, m_color);
}

void ShotCameraBlur::OnRelease() {
    std::vector<Ref<RenderTexture>> given;
    for (auto& [caller, rt] : texture_blurDict)
        if (std::find(given.begin(), given.end(), rt) == given.end()) {
            given.push_back(rt);
            RenderTexture::ReleaseTemporary(rt);
        }
    texture_blurDict.clear();
    snapshots_.clear();
    for (auto& p : pending_) p->cancelled = true;
    pending_.clear();
}

void ShotCameraBlur::OnDestroy() {
    // The capture slot must not keep filling a texture that nobody holds.
    for (auto& p : pending_)
        if (ForwardRenderer::captureTexture() == p->texture) ForwardRenderer::captureTexture(nullptr);
    OnRelease();
}

bool ShotCameraBlur::Held(const RenderTexture* texture) const {
    for (const auto& [caller, rt] : texture_blurDict)
        if (rt.Get() == texture) return true;
    return false;
}

// A texture that no entry holds any more goes back to the pool; a snapshot of it still being
// taken is cancelled, and the capture slot passes to another snapshot of the frame.
void ShotCameraBlur::GiveBack(const Ref<RenderTexture>& texture) {
    if (!texture || Held(texture.Get())) return;
    std::erase(snapshots_, texture);
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
        if ((*it)->texture == texture) {
            (*it)->cancelled = true;
            const bool inSlot = ForwardRenderer::captureTexture() == texture;
            pending_.erase(it);
            if (inSlot)
                ForwardRenderer::captureTexture(pending_.empty() ? nullptr : pending_.front()->texture);
            break;
        }
    RenderTexture::ReleaseTemporary(texture);
}

void ShotCameraBlur::ReleaseOne(const Ref<SceneObject>& caller) {
    auto it = texture_blurDict.find(caller);
    if (it == texture_blurDict.end()) return;
    Ref<RenderTexture> rt = it->second;
    texture_blurDict.erase(it);
    GiveBack(rt);
}

Ref<RenderTexture> ShotCameraBlur::ShotOne(const Ref<SceneObject>& caller, bool bUserPreview) {
    if (auto it = texture_blurDict.find(caller); it != texture_blurDict.end()) return it->second;
    if (bUserPreview) {
        // Only snapshots of the screen are shared: another caller's blurred picture is its own.
        if (snapshots_.empty()) return nullptr;
        Ref<RenderTexture> last = snapshots_.back();
        texture_blurDict[caller] = last;
        return last;
    }
    StartSnapshot(caller);
    auto it = texture_blurDict.find(caller);
    return it == texture_blurDict.end() ? nullptr : it->second;
}

void ShotCameraBlur::refreshTexture_blur(const Ref<SceneObject>& caller) {
    ReleaseOne(caller);
    StartSnapshot(caller);
}

void ShotCameraBlur::StartSnapshot(const Ref<SceneObject>& caller) {
    if (!caller) return;
    StartSequence(Snapshot(GetComponent<ShotCameraBlur>(), caller));
}

Sequence ShotCameraBlur::Snapshot(Ref<ShotCameraBlur> self, Ref<SceneObject> caller) {
    Vector2 size = MainCanvasSize();
    const int w = Shifted(static_cast<int>(size.x), self->downSample);
    const int h = Shifted(static_cast<int>(size.y), self->downSample);
    auto shot = std::make_shared<Pending>();
    shot->texture = RenderTexture::GetTemporary(w, h, 0);
    shot->texture->filterMode(FilterMode::Bilinear);
    self->texture_blurDict[caller] = shot->texture;
    self->snapshots_.push_back(shot->texture);
    // One slot serves the frame: the first snapshot holds it, the others are copied from it.
    if (self->pending_.empty()) ForwardRenderer::captureTexture(shot->texture);
    self->pending_.push_back(shot);
    co_await EndOfFrame();

    if (!self || shot->cancelled) co_return;
    if (ForwardRenderer::captureTexture() == shot->texture) {
        ForwardRenderer::captureTexture(nullptr);
        for (auto& other : self->pending_)
            if (other != shot && !other->cancelled) Graphics::Blit(shot->texture, other->texture);
    }
    std::erase(self->pending_, shot);
    if (!shot->texture->IsAlive()) co_return;
    self->m_material->SetColor(kColor, self->m_color);
    self->Blur(shot->texture, 0, self->iteration);
}

// iter pass pairs: target into a working texture (target's size shifted by down) and back.
void ShotCameraBlur::Blur(const Ref<RenderTexture>& target, int down, int iter) {
    Ref<RenderTexture> work =
        RenderTexture::GetTemporary(Shifted(target->width(), down), Shifted(target->height(), down), 0);
    work->filterMode(FilterMode::Bilinear);
    // Past a few dozen pairs the picture is one colour: a count that scripts set to millions
    // would only stall the frame.
    const int pairs = std::min(iter, kMaxPassPairs);
    for (int i = 0; i < pairs; ++i) {
        Graphics::Blit(target, work, m_material, -1);
        Graphics::Blit(work, target, m_material, -1);
    }
    RenderTexture::ReleaseTemporary(work);
}

Ref<RenderTexture> ShotCameraBlur::BlurSprite(const Ref<SceneObject>& caller, const Ref<Texture>& source,
                                              int down, int iter) {
    if (!source || !source->IsAlive()) return nullptr;
    ReleaseOne(caller);
    Ref<RenderTexture> rt =
        RenderTexture::GetTemporary(std::max(1, source->width()), std::max(1, source->height()), 0);
    rt->filterMode(FilterMode::Bilinear);
    texture_blurDict[caller] = rt;
    Graphics::Blit(source, rt);
    m_material->SetColor(kColor, m_color);
    Blur(rt, down, std::max(1, iter));
    return rt;
}
