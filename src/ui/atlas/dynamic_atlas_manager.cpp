/*
 * Packs textures loaded by name into one shared atlas texture and hands out sprites cut from it.
 * The sprite calls look in SpriteMap first; on a miss they load, copy through AddToAtlas and end
 * in Draw, which adds a user, or in DrawDirect when the copy fails. LetGo takes a user away, and
 * the last one starts a delayed release that runs through DeAllocSprite and ReleaseLater to
 * FinishRelease. Init has to run first, and generation_ keeps late timers and loads away from
 * state built after them.
 */
#include "ui/atlas/dynamic_atlas_manager.h"

#include "core/async/coroutine_loader.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/system_info.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "resources/asset/resource_manager.h"

#include <algorithm>

using namespace Engine;
using Util::Resource::ResourceHelper;
using Util::Resource::ResourceManager;

namespace Util::DynamicAtlas {

// Blanks the record for reuse but leaves releaseTicket alone: tickets come from one rising
// counter, so a timer left from an earlier let-go cannot match a later ticket of the same record.
void DynamicSprite::Clear() {
    Name.clear();
    Rect = {};
    Sprite = nullptr;
    RefrenceCount = 0;
}

// May run again on a live atlas: the raised generation_ stops timers and loads already under way
// before they touch the new map and packer. ready_ is set last, once that state exists.
void DynamicAtlasManager::Init() {
    ++generation_;
    SpriteCount = 0;
    // Block-compressed atlases cannot take pixel writes here: the engine makes RGBA32 textures.
    textrueFormat = TextureFormat::RGBA32;
    AtlasPaking = MakeRef<DynamicAtlasPaking>(AtlasSize, AtlasSize);
    if (MainTexture) SceneObject::Destroy(MainTexture);
    MainTexture = MakeRef<Texture2D>(AtlasSize, AtlasSize, textrueFormat, false, true);
    MainTexture->name(Name);
    MainTexture->Apply(false);
    SpriteMap.clear();
    SpritePool.clear();
    OnAtlasPacked.clear();
    AsyncRequestsCallBack.clear();
    DeAllocList.clear();
    ready_ = true;
}

void DynamicAtlasManager::UnInit() {
    ++generation_;
    ready_ = false;
    SpriteMap.clear();
    SpritePool.clear();
    AtlasPaking = nullptr;
    OnAtlasPacked.clear();
    AsyncRequestsCallBack.clear();
    DeAllocList.clear();
    SpriteCount = 0;
    if (MainTexture) SceneObject::Destroy(MainTexture);
    MainTexture = nullptr;
}

// Knows the atlas by the name Init gives its texture, not by comparing handles with MainTexture,
// so the check can be static and needs no instance.
bool DynamicAtlasManager::ShowsAtlas(const Ref<Image>& image) {
    if (!image) return false;
    Ref<Engine::Texture> t = image->mainTexture();
    return t && t->name() == Name;
}

void DynamicAtlasManager::ReleaseLoad(const std::string& name) {
    ResourceManager::Instance()->ReleaseResource(name);
}

// Place answers with exactly the size asked for or with an empty rect, so comparing sizes tells
// whether room was found. On false the caller still holds the texture and can draw it directly.
bool DynamicAtlasManager::AddToAtlas(const Ref<Engine::Texture>& texture, Engine::Rect& rect) {
    rect = {};
    if (!ready_ || !texture) return false;
    auto* source = dynamic_cast<Texture2D*>(texture.Get());
    // Plain textures copy through their pixels (with only the new block sent to the device), so a
    // texture that keeps none cannot be packed, whatever the device copies.
    if (!source || !source->isReadable()) return false;
    rect = AtlasPaking->Place(texture->width(), texture->height());
    if (rect.width == static_cast<float>(texture->width()) &&
        rect.height == static_cast<float>(texture->height())) {
        RectInt block{static_cast<int>(rect.x), static_cast<int>(rect.y), texture->width(),
                      texture->height()};
        MainTexture->SetPixels(block.x, block.y, block.width, block.height, source->GetPixels());
        MainTexture->Apply(block, false);
        // A copy is walked, because a callback may register or remove callbacks and so change
        // OnAtlasPacked during the loop.
        auto callbacks = OnAtlasPacked;
        for (auto& c : callbacks)
            if (c) c();
        return true;
    }
    if (rect.width != 0 || rect.height != 0) AtlasPaking->Release(rect);
    return false;
}

Ref<Sprite> DynamicAtlasManager::DrawDirect(const Ref<Engine::Texture>& texture) {
    Log::Plain("不能放入动态图集，被直接显示： " + texture->name());
    auto s = Sprite::Create(
        texture,
        Engine::Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())),
        centerPivot);
    s->name(texture->name());
    return s;
}

// Counts one user per call, even when the sprite already exists, so each call needs its own LetGo.
// The sprite carries the entry's name because DestorySprite finds the entry again through it.
Ref<Sprite> DynamicAtlasManager::Draw(const Ref<DynamicSprite>& entry) {
    entry->AddRefrence();
    if (!entry->Sprite) {
        entry->Sprite = Sprite::Create(MainTexture, entry->Rect, entry->Pivot);
        entry->Sprite->name(entry->Name);
    }
    return entry->Sprite;
}

Ref<DynamicSprite> DynamicAtlasManager::TakeRecord() {
    if (!SpritePool.empty()) {
        Ref<DynamicSprite> r = SpritePool.back();
        SpritePool.pop_back();
        return r;
    }
    auto r = MakeRef<DynamicSprite>();
    r->Clear();
    return r;
}

void DynamicAtlasManager::Cancel(const std::string& name) {
    std::erase(DeAllocList, name);
}

// The texture's name is the key: a second texture with the same name gets the entry already
// packed, and its own pixels are not looked at.
Ref<Sprite> DynamicAtlasManager::CreateSprite(const Ref<Engine::Texture>& texture) {
    if (!texture || !ready_) return nullptr;
    const std::string name = texture->name();
    Ref<DynamicSprite> entry;
    if (auto it = SpriteMap.find(name); it != SpriteMap.end()) {
        entry = it->second;
        Cancel(name);
    } else {
        Engine::Rect rect;
        if (!AddToAtlas(texture, rect)) return DrawDirect(texture);
        entry = TakeRecord();
        entry->Active(name);
        entry->Rect = rect;
        // As the scripts have always counted it: the caller's use, and the draw's.
        entry->AddRefrence();
        SpriteMap[name] = entry;
        ++SpriteCount;
    }
    return Draw(entry);
}

// On success one load stays held, which CreateSprite gives back once the pixels are in the atlas.
// An Engine::Error is logged and turned into null, so the caller has one failure to test for.
Ref<Engine::Texture> DynamicAtlasManager::LoadTexture(const std::string& name) {
    // A picture packed as a texture, or as a sprite (whose texture then serves); one load held.
    try {
        auto manager = ResourceManager::Instance();
        auto asTexture = manager->LoadResource<Engine::Texture>(name);
        if (Ref<Engine::Texture> t = asTexture->_obj()) return t;
        // A load of the wrong kind still holds the bundle: given back by name.
        manager->ReleaseResource(name);
        auto asSprite = manager->LoadResource<Sprite>(name);
        if (Ref<Sprite> s = asSprite->_obj(); s && s->texture()) return s->texture();
        manager->ReleaseResource(name);
    } catch (const Engine::Error& e) {
        Log::Error("DynamicAtlasManager: " + name + ": " + e.what());
    }
    return nullptr;
}

Ref<Sprite> DynamicAtlasManager::CreateSprite(const std::string& name) {
    if (name.empty() || !ready_) return nullptr;
    if (SpriteMap.find(name) == SpriteMap.end()) {
        Ref<Engine::Texture> texture = LoadTexture(name);
        if (!texture) return nullptr;
        Engine::Rect rect;
        // Drawn directly, the texture stays loaded: the image's DYImageRelease gives it back.
        if (!AddToAtlas(texture, rect)) return DrawDirect(texture);
        ReleaseLoad(name);
        // No extra AddRefrence here, unlike in the texture overload: a fresh entry leaves with one
        // user, the one Draw adds.
        auto entry = TakeRecord();
        entry->Active(name);
        entry->Rect = rect;
        SpriteMap[name] = entry;
        ++SpriteCount;
    }
    Cancel(name);
    return Draw(SpriteMap[name]);
}

void DynamicAtlasManager::LetGo(const std::string& name) {
    auto it = SpriteMap.find(name);
    if (it == SpriteMap.end()) return;
    Ref<DynamicSprite> entry = it->second;
    // The count before the decrement decides: 2 becomes 1 and the entry stays, 1 becomes 0 and the
    // release is scheduled. A count already at 0 schedules again, which starts the delay anew.
    int c = entry->RefrenceCount;
    entry->SubRefrence();
    if (c <= 1) DeAllocSprite(entry);
}

void DynamicAtlasManager::SetSprite(const std::string& name, const Ref<Image>& image, bool setNative) {
    if (!image) return;
    bool showed = ShowsAtlas(image);
    if (showed) {
        Ref<Sprite> current = image->sprite();
        if (current && current->name() == name) return;
        if (current) LetGo(current->name());
    }
    image->sprite(CreateSprite(name));
    if (setNative && image->sprite()) image->SetNativeSize();
    if (!showed) AddDestoryFunc(image);
}

// Requests for one name share a load: the first starts it, later ones only queue in
// AsyncRequestsCallBack. A packed name is answered before this call returns, so callers must be
// ready for the callback to run at once.
void DynamicAtlasManager::CreateSpriteAsync(const std::string& name, SpriteCallback callback) {
    if (!callback || name.empty() || !ready_) return;
    if (auto it = SpriteMap.find(name); it != SpriteMap.end()) {
        Cancel(name);
        callback(Draw(it->second));
        return;
    }
    auto& waiting = AsyncRequestsCallBack[name];
    waiting.push_back(std::move(callback));
    if (waiting.size() > 1) return;
    std::uint64_t generation = generation_;
    ResourceHelper::UnSafeLoadSpriteAsync(
        name,
        [name, generation](Ref<Sprite> loaded) {
            DynamicAtlasManager::Instance()->OnAsyncLoaded(name, loaded, generation);
        },
        0, nullptr);
}

void DynamicAtlasManager::OnAsyncLoaded(const std::string& name, const Ref<Sprite>& loaded,
                                        std::uint64_t generation) {
    if (generation != generation_ || !ready_) {
        // Started before UnInit (or a new Init): only the load goes back.
        if (loaded) ReleaseLoad(name);
        return;
    }
    // The whole list leaves the map before any callback runs, so a callback that asks for the same
    // name again cannot alter the vector being walked.
    auto node = AsyncRequestsCallBack.extract(name);
    std::vector<SpriteCallback> waiting = node ? std::move(node.mapped()) : std::vector<SpriteCallback>{};
    if (!loaded || !loaded->texture()) {
        // No one is answered; a later request starts a new load.
        return;
    }
    if (auto it = SpriteMap.find(name); it != SpriteMap.end()) {
        // Packed meanwhile (a direct load of the same name): draw that entry, pack nothing twice.
        Ref<DynamicSprite> entry = it->second;
        Cancel(name);
        for (auto& cb : waiting)
            if (cb) cb(Draw(entry));
        ReleaseLoad(name);
        return;
    }
    Engine::Rect rect;
    if (AddToAtlas(loaded->texture(), rect)) {
        auto entry = TakeRecord();
        entry->Active(name);
        entry->Rect = rect;
        SpriteMap[name] = entry;
        ++SpriteCount;
        Cancel(name);
        for (auto& cb : waiting)
            if (cb) cb(Draw(entry));
        ReleaseLoad(name);
        return;
    }
    // Drawn directly: each sprite holds one load of the texture (its image's DYImageRelease gives
    // it back), so the texture stays while any is shown. The async load is the first; more are
    // taken for the other callers.
    if (waiting.empty()) {
        ReleaseLoad(name);
        return;
    }
    // With three callers, i = 1 and i = 2 each take a further load; with the async one that makes
    // three, one per sprite.
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (i > 0) ResourceManager::Instance()->LoadResource<Sprite>(name);
        if (waiting[i]) waiting[i](DrawDirect(loaded->texture()));
    }
}

void DynamicAtlasManager::SetSpriteAsync(const std::string& name, const Ref<Image>& image, bool setNative) {
    if (!image) return;
    if (ShowsAtlas(image)) {
        Ref<Sprite> current = image->sprite();
        if (current && current->name() == name) return;
    }
    Ref<Image> target = image;
    CreateSpriteAsync(name, [target, setNative, name](Ref<Sprite> sprite) {
        auto* self = DynamicAtlasManager::Instance().Get();
        // The sprite arrives with a use already counted by Draw, or with a held load when drawn
        // directly, and with no image to carry it that has to go back here.
        if (!target) {
            // The image went while loading: it takes no use.
            if (sprite && sprite->texture() && sprite->texture()->name() == Name)
                self->LetGo(sprite->name());
            else if (sprite)
                ReleaseLoad(name);
            return;
        }
        // Asked again here, because the image may have been given another sprite while the load
        // ran.
        bool showed = ShowsAtlas(target);
        // The old entry is let go only now that its replacement is here.
        if (showed) {
            Ref<Sprite> current = target->sprite();
            if (current && current != sprite) self->LetGo(current->name());
        }
        target->sprite(sprite);
        if (setNative && sprite) target->SetNativeSize();
        if (!showed) self->AddDestoryFunc(target);
    });
}

// Call it after the sprite is set, since it tests what the image shows now. An existing
// DYImageRelease is looked for first: a second one would let go of the same use twice.
void DynamicAtlasManager::AddDestoryFunc(const Ref<Image>& image) {
    if (!image || !ShowsAtlas(image)) return;
    if (image->GetComponent<DYImageRelease>()) return;
    image->sceneObject()->AddComponent<DYImageRelease>();
}

void DynamicAtlasManager::DestorySprite(const Ref<Sprite>& sprite) {
    if (!sprite || !ready_) return;
    LetGo(sprite->name());
}

// Say an entry is let go at 0 s (ticket 1), used again at 2 s and let go at 3 s (ticket 2). The
// timer ending at 5 s holds ticket 1 and does nothing; the one ending at 8 s frees the entry.
void DynamicAtlasManager::DeAllocSprite(const Ref<DynamicSprite>& entry) {
    if (std::find(DeAllocList.begin(), DeAllocList.end(), entry->Name) == DeAllocList.end())
        DeAllocList.push_back(entry->Name);
    // Only the latest let-go's timer counts.
    std::uint64_t ticket = entry->releaseTicket = ++nextTicket_;
    std::uint64_t generation = generation_;
    CoroutineLoader::Instance()->Do(
        [entry, ticket, generation] { return ReleaseLater(entry, ticket, generation); });
}

// The parameters are taken by value: the coroutine outlives the call that starts it, and
// references could dangle once co_await suspends it.
Sequence DynamicAtlasManager::ReleaseLater(Ref<DynamicSprite> entry, std::uint64_t ticket,
                                           std::uint64_t generation) {
    co_await Seconds(ReleaseDelayTime);
    DynamicAtlasManager::Instance()->FinishRelease(entry, ticket, generation);
}

void DynamicAtlasManager::FinishRelease(const Ref<DynamicSprite>& entry, std::uint64_t ticket,
                                        std::uint64_t generation) {
    if (generation != generation_ || !ready_ || !entry) return;
    // A later let-go, or a user that came back, keeps the entry.
    if (entry->releaseTicket != ticket || entry->RefrenceCount > 0) return;
    const std::string name = entry->Name;
    if (std::find(DeAllocList.begin(), DeAllocList.end(), name) == DeAllocList.end()) return;
    auto it = SpriteMap.find(name);
    // After ClearAtlas the name may have been packed anew in another record, whose area this timer
    // must not free.
    if (it == SpriteMap.end() || it->second != entry) return;
    AtlasPaking->Release(entry->Rect);
    SpriteMap.erase(it);
    AsyncRequestsCallBack.erase(name);
    --SpriteCount;
    if (entry->Sprite) SceneObject::Destroy(entry->Sprite);
    entry->Clear();
    SpritePool.push_back(entry);
}

// Frees nothing at once: each idle entry gets a new ticket, so one that was already waiting starts
// its full delay again.
void DynamicAtlasManager::ReleaseAtlas() {
    std::vector<Ref<DynamicSprite>> idle;
    for (auto& [name, entry] : SpriteMap)
        if (entry->RefrenceCount < 1) idle.push_back(entry);
    for (auto& e : idle) DeAllocSprite(e);
}

// The packer and the map are emptied here and not by the timers, which later no longer find their
// entry in SpriteMap and stop. AtlasPaking is null after UnInit, hence the test.
void DynamicAtlasManager::ClearAtlas() {
    std::vector<Ref<DynamicSprite>> all;
    for (auto& [name, entry] : SpriteMap) all.push_back(entry);
    for (auto& e : all) DeAllocSprite(e);
    if (AtlasPaking) AtlasPaking->Clear();
    SpriteMap.clear();
    SpriteCount = 0;
}

void DynamicAtlasManager::RegistCallback(PackedCallback callback) {
    if (!callback) return;
    if (std::find(OnAtlasPacked.begin(), OnAtlasPacked.end(), callback) != OnAtlasPacked.end()) return;
    OnAtlasPacked.push_back(std::move(callback));
}

void DynamicAtlasManager::UnRegistCallback(PackedCallback callback) {
    if (OnAtlasPacked.empty()) return;
    if (auto it = std::find(OnAtlasPacked.begin(), OnAtlasPacked.end(), callback); it != OnAtlasPacked.end())
        OnAtlasPacked.erase(it);
}

// Needs Init to have run, since CreateSprite returns null before it. kBuffer keeps the original
// sprite so that OnDestroy can put it back.
void DAImage::OnCreate() {
    Image::OnCreate();
    if (Ref<Engine::Sprite> s = sprite(); s && s->texture()) {
        kBuffer = s;
        sprite(DynamicAtlasManager::Instance()->CreateSprite(s->texture()));
    }
}

// The original sprite goes back before Image::OnDestroy, so the base class ends with the sprite it
// began with. An image drawn directly has no atlas use to give up and skips this.
void DAImage::OnDestroy() {
    if (Ref<Engine::Sprite> s = sprite(); s && DynamicAtlasManager::ShowsAtlas(Ref<Image>(this))) {
        DynamicAtlasManager::Instance()->DestorySprite(s);
        sprite(kBuffer);
    }
    Image::OnDestroy();
}

void DYImageRelease::OnCreate() {
    image_ = GetComponent<Image>();
}

void DYImageRelease::OnDestroy() {
    // A destroyed image's memory stays to the end of the frame, and so do its sprite and texture.
    Image* image = image_.Get();
    if (!image) return;
    Ref<Sprite> s = image->sprite();
    if (!s) return;
    Ref<Engine::Texture> t = image->mainTexture();
    // The texture's name tells the cases apart. DrawDirect names its sprite after the texture, so
    // equal names mean a load to give back; a sprite matching neither case is left alone.
    if (t && t->name() == DynamicAtlasManager::Name) {
        DynamicAtlasManager::Instance()->DestorySprite(s);
    } else if (t && t->name() == s->name()) {
        DynamicAtlasManager::ReleaseLoad(s->name());
    }
}

} // namespace Util::DynamicAtlas
