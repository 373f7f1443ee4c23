// The decoders of the graphics and media layers' assets: pictures, sprites, meshes, materials,
// sounds and videos.
#include "engine/assets/bundle/asset_decoders.h"
#include "engine/assets/bundle/bundle.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/texture.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_mixer.h"
#include "engine/media/media_location.h"
#include "engine/media/video_clip.h"

#include <memory>
#include <utility>
#include <vector>

namespace Engine {

namespace {

// Shared by the texture and sprite decoders. The texture starts at 1 by 1 and gets its picture
// from LoadImage, so its width and height mean something only after this has returned.
Ref<Texture2D> Picture(const AssetSource& s) {
    auto t = MakeRef<Texture2D>(1, 1);
    t->LoadImage(s.Text());
    t->name(s.entry->name);
    return t;
}

// Says where a sound or video finds its bytes. An entry backed by a file becomes a range of that
// file: offset 4096 and size 1000 name the 1000 bytes from 4096 on, and the payload is not read.
MediaLocation Where(const AssetSource& s) {
    if (!s.filePath.empty())
        return MediaLocation::Range(s.filePath, static_cast<std::int64_t>(s.fileOffset),
                                    static_cast<std::int64_t>(s.entry->size));
    // The payload is copied into a shared buffer that the location holds, so the clip does not
    // depend on how long the source's bytes live.
    return MediaLocation::Memory(std::make_shared<const Bytes>(s.payload.begin(), s.payload.end()),
                                 s.entry->name);
}

} // namespace

// Builds the table of class names and decoders and returns it by value. The local Register only
// appends to the list and does not look for a name that is already there.
std::vector<std::pair<std::string, AssetDecoders::Decoder>> MediaDecoders() {
    std::vector<std::pair<std::string, AssetDecoders::Decoder>> out;
    auto Register = [&](std::string name, AssetDecoders::Decode d, AssetDecoders::Unload u,
                        bool streamed = false) {
        out.emplace_back(std::move(name), AssetDecoders::Decoder{std::move(d), std::move(u), streamed});
    };
    // The unload step casts without a check, here and in the entries below, so it must be given
    // only objects of the class it is listed under.
    Register(
        "Engine.Texture2D", [](const AssetSource& s) -> Ref<Object> { return Picture(s); },
        [](Object& o) { static_cast<Texture&>(o).Destroy(); });
    // The sprite covers its whole picture with the pivot in the middle: a 64 by 32 picture gives
    // Rect(0, 0, 64, 32).
    Register(
        "Engine.Sprite",
        [](const AssetSource& s) -> Ref<Object> {
            Ref<Texture2D> t = Picture(s);
            auto sprite =
                Sprite::Create(t, Rect(0, 0, static_cast<float>(t->width()), static_cast<float>(t->height())),
                               Vector2(0.5f, 0.5f), 100);
            sprite->name(s.entry->name);
            return sprite;
        },
        [](Object& o) {
            // The decoder made this texture for the sprite alone, so it is destroyed along with
            // it.
            if (auto t = static_cast<Sprite&>(o).texture()) t->Destroy();
        });
    Register(
        "Engine.Mesh",
        [](const AssetSource& s) -> Ref<Object> { return Mesh::Decode(s.Text(), s.entry->name); },
        [](Object& o) { static_cast<Mesh&>(o).Destroy(); });
    Register("Engine.Material",
             [](const AssetSource& s) -> Ref<Object> {
                 // Texture names in the text are resolved while Parse runs. The callback holds s
                 // by reference, so it must not be called after this decoder has returned.
                 auto m = Material::Parse(s.Text(), s.entry->name, [&s](std::string_view name) {
                     return Cast<Texture>(s.Resolve(name, Reflect::TypeOf<Texture>()));
                 });
                 // A name that the parsed material already has is kept; the entry's name only
                 // fills an empty one.
                 if (m->name().empty()) m->name(s.entry->name);
                 return m;
             },
             {});
    Register("Engine.ShaderVariantCollection",
             [](const AssetSource& s) -> Ref<Object> {
                 return ShaderVariantCollection::Parse(s.Text(), s.entry->name);
             },
             {});
    Register(
        "Engine.AudioClip",
        [](const AssetSource& s) -> Ref<Object> { return AudioClip::Load(s.entry->name, Where(s)); },
        [](Object& o) { static_cast<AudioClip&>(o).Unload(); });
    Register(
        "Engine.AudioMixer",
        [](const AssetSource& s) -> Ref<Object> { return AudioMixer::Parse(s.entry->name, s.Text()); },
        [](Object& o) { static_cast<AudioMixer&>(o).Unload(); });
    // The one entry here that sets the streamed flag. Its location still comes from Where, so a
    // source without a file path is played from a copy in memory.
    Register(
        "Engine.VideoClip",
        [](const AssetSource& s) -> Ref<Object> { return VideoClip::Create(s.entry->name, Where(s)); },
        [](Object& o) { static_cast<VideoClip&>(o).Unload(); }, true);
    return out;
}

} // namespace Engine
