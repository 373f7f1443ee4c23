// DynamicAtlasManager: the run-time atlas. Small UI pictures loaded one by one by name are packed
// into one 1024 x 1024 RGBA texture named "DynamicAtlas", so that a screen of icons draws in one
// batch. Each packed entry counts its users; five seconds (game time) after the last one lets go
// its area is freed, unless the name is asked for again in between. A texture that cannot be
// packed (too large, not readable, no room left) is drawn directly from its own texture.
//
//     local atlas = Native.Util.DynamicAtlas.DynamicAtlasManager.Instance
//     atlas:Init()
//     atlas:SetSprite("icon_gold", image, true)          -- packs on first use
//     atlas:SetSpriteAsync("icon_gem", other, false)
//     ...                                                 -- destroying the image lets go
//
// Images that show the atlas get a DYImageRelease, which lets go of their entry when they are
// destroyed. Scripts call Init before use and UnInit at teardown; timers and loads that end after
// UnInit only give their loads back. Main thread only.
#pragma once
#include "core/singleton/single_instance.h"
#include "engine/base/callback.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/texture.h"
#include "engine/scene/sequence.h"
#include "engine/ui/image.h"
#include "ui/atlas/dynamic_atlas_paking.h"

#include <map>
#include <string>
#include <vector>

namespace Util::DynamicAtlas {

/// One packed entry: its area in the atlas, the sprite cut from it and its count of users.
class SCRIPT() DynamicSprite final : public Engine::Object {
public:
    std::string Name;
    /// In atlas pixels.
    Engine::Rect Rect;
    /// Of the sprite cut from the atlas: (0, 0), the lower left.
    Engine::Vector2 Pivot;
    /// Made on first draw, then reused.
    Engine::Ref<Engine::Sprite> Sprite;
    std::int32_t RefrenceCount = 0;

    void AddRefrence() { ++RefrenceCount; }
    /// Never below 0.
    void SubRefrence() {
        if (RefrenceCount > 0) --RefrenceCount;
    }
    PROPERTY bool IsDraw() const { return RefrenceCount > 0; }
    void Clear();
    void Active(std::string name) { Name = std::move(name); }

    /// The latest scheduled release; only its timer may free the entry.
    NOSCRIPT std::uint64_t releaseTicket = 0;
};

class SCRIPT(Lua) DynamicAtlasManager final : public SingleInstance::SingleInstance<DynamicAtlasManager> {
public:
    static inline const std::string Name = "DynamicAtlas";
    static constexpr float ReleaseDelayTime = 5.0f;
    static constexpr std::int32_t AtlasSize = 1024;

    using PackedCallback = Engine::Callback<void()>;
    using SpriteCallback = Engine::Callback<void(Engine::Ref<Engine::Sprite>)>;

    Engine::TextureFormat textrueFormat = Engine::TextureFormat::RGBA32;
    /// The pivot of sprites drawn directly from their own texture.
    Engine::Vector2 centerPivot{0.5f, 0.5f};
    Engine::Ref<Engine::Texture2D> MainTexture;
    std::map<std::string, Engine::Ref<DynamicSprite>> SpriteMap;
    std::vector<Engine::Ref<DynamicSprite>> SpritePool;
    Engine::Ref<DynamicAtlasPaking> AtlasPaking;
    std::vector<PackedCallback> OnAtlasPacked;
    std::int32_t SpriteCount = 0;
    std::map<std::string, std::vector<SpriteCallback>> AsyncRequestsCallBack;
    std::vector<std::string> DeAllocList;

    void Init();
    void UnInit();

    /// Packs a texture the caller holds, keyed by its name (a fresh entry ends with 2 users).
    Engine::Ref<Engine::Sprite> CreateSprite(const Engine::Ref<Engine::Texture>& texture);
    /// Loads the texture by name and packs it; none when there is no such texture.
    Engine::Ref<Engine::Sprite> CreateSprite(const std::string& name);
    /// Puts the named sprite on the image (loaded now), sized to it when setNative.
    void SetSprite(const std::string& name, const Engine::Ref<Engine::Image>& image, bool setNative);
    /// callback gets the sprite once loaded (at once when packed); one load for many requests.
    void CreateSpriteAsync(const std::string& name, SpriteCallback callback);
    /// Puts the named sprite on the image once loaded; the image lets go of its old entry then.
    void SetSpriteAsync(const std::string& name, const Engine::Ref<Engine::Image>& image, bool setNative);
    /// Gives an image that shows the atlas a DYImageRelease (once).
    void AddDestoryFunc(const Engine::Ref<Engine::Image>& image);
    /// Lets go of one use of the entry named like the sprite.
    void DestorySprite(const Engine::Ref<Engine::Sprite>& sprite);
    /// Places and copies one texture; false when it cannot.
    bool AddToAtlas(const Engine::Ref<Engine::Texture>& texture, Engine::Rect& rect);
    /// Schedules the release of every entry without users.
    void ReleaseAtlas();
    /// Schedules every release, then empties the packer and the map at once.
    void ClearAtlas();
    void RegistCallback(PackedCallback callback);
    void UnRegistCallback(PackedCallback callback);
    void ClearCallback() { OnAtlasPacked.clear(); }

    PROPERTY Engine::Ref<Engine::Texture2D> Texture_() const { return MainTexture; }
    PROPERTY std::map<std::string, Engine::Ref<DynamicSprite>> Map() const { return SpriteMap; }
    PROPERTY std::int32_t Count() const { return SpriteCount; }
    PROPERTY Engine::Ref<DynamicAtlasPaking> kAtlasPaking() const { return AtlasPaking; }

    /// Whether the image draws from the atlas.
    static bool ShowsAtlas(const Engine::Ref<Engine::Image>& image);
    /// Gives one load of the named asset back to the resource service.
    NOSCRIPT static void ReleaseLoad(const std::string& name);

private:
    friend class SingleInstance::SingleInstance<DynamicAtlasManager>;
    DynamicAtlasManager() = default;

    static Engine::Ref<Engine::Texture> LoadTexture(const std::string& name);
    Engine::Ref<Engine::Sprite> DrawDirect(const Engine::Ref<Engine::Texture>& texture);
    Engine::Ref<Engine::Sprite> Draw(const Engine::Ref<DynamicSprite>& entry);
    Engine::Ref<DynamicSprite> TakeRecord();
    void Cancel(const std::string& name);
    void LetGo(const std::string& name);
    void DeAllocSprite(const Engine::Ref<DynamicSprite>& entry);
    void OnAsyncLoaded(const std::string& name, const Engine::Ref<Engine::Sprite>& loaded,
                       std::uint64_t generation);
    void FinishRelease(const Engine::Ref<DynamicSprite>& entry, std::uint64_t ticket,
                       std::uint64_t generation);
    static Engine::Sequence ReleaseLater(Engine::Ref<DynamicSprite> entry, std::uint64_t ticket,
                                         std::uint64_t generation);

    /// Changes at every Init and UnInit: work started before belongs to dropped state.
    std::uint64_t generation_ = 0;
    std::uint64_t nextTicket_ = 0;
    bool ready_ = false;
};

/// An image that swaps its sprite for the atlas's copy when created and gives it back when
/// destroyed.
class SCRIPT() DAImage final : public Engine::Image {
public:
    Engine::Ref<Engine::Sprite> kBuffer;

protected:
    void OnCreate() override;
    void OnDestroy() override;
};

/// Lets go of the image's atlas entry (or of its directly drawn texture) when destroyed.
class SCRIPT() DYImageRelease final : public Engine::Component {
protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    // Kept from the start: the image may go first when the object is destroyed.
    Engine::Ref<Engine::Image> image_;
};

} // namespace Util::DynamicAtlas

namespace Util::SingleInstance {
/// The service's instance, as scripts see it (DynamicAtlasManager.Instance).
using SingleInstance_DynamicAtlasManager SCRIPT(Lua) = SingleInstance<DynamicAtlas::DynamicAtlasManager>;
} // namespace Util::SingleInstance
