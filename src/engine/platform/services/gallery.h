// Gallery: the device's picture and video gallery: picking a file from it and saving a picture
// into it.
//
// A pick answers later, on the main thread at the start of a frame, with the picked file's path
// (empty when the user cancels). The desktop stand-in answers with the path it was told
// (cancelled at first) and saves nothing; it keeps what it was asked to save.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/platform/services/stand_in.h"

#include <string>
#include <vector>

namespace Engine {

enum class MediaKind { Image, Video, Other };
/// The user's answer about reading the gallery; Ask: not answered yet, ask again.
enum class GalleryPermission { Denied, Granted, Ask };

class Gallery {
public:
    using PickDone = Callback<void(const std::string& path)>;
    virtual ~Gallery() = default;

    /// Read access to images and videos; asks the user when not answered yet.
    virtual GalleryPermission RequestReadPermission() = 0;
    /// Forgets the remembered answer, so that the next use asks again.
    virtual void ResetPermissionMemory() = 0;
    /// Whether this device can offer images and videos in one pick.
    virtual bool CanPickImagesAndVideos() = 0;
    /// Opens the picker for an image or a video; Denied means no picker opened and no answer follows.
    virtual GalleryPermission PickImageOrVideo(const std::string& title, PickDone done) = 0;
    /// Saves picture bytes (PNG or JPEG) into the album under name.
    virtual GalleryPermission SaveImage(const Bytes& picture, const std::string& album,
                                        const std::string& name) = 0;
    /// Opens the system's settings page of the app.
    virtual void OpenAppSettings() = 0;

    /// By the file's extension.
    static MediaKind KindOf(const std::string& path);

    static Gallery& Current();
    static void SetCurrent(std::shared_ptr<Gallery> gallery);
};

class DesktopGallery final : public Gallery {
public:
    GalleryPermission RequestReadPermission() override;
    void ResetPermissionMemory() override;
    bool CanPickImagesAndVideos() override;
    GalleryPermission PickImageOrVideo(const std::string& title, PickDone done) override;
    GalleryPermission SaveImage(const Bytes& picture, const std::string& album,
                                const std::string& name) override;
    void OpenAppSettings() override;

    /// The answer to permission questions (Granted at first).
    void SetPermission(GalleryPermission answer) { permission_ = answer; }
    /// What the user picks; empty: cancels.
    void SetPick(std::string path) { pick_ = std::move(path); }
    void SetCanPickImagesAndVideos(bool can) { canPickBoth_ = can; }
    struct Saved {
        Bytes picture;
        std::string album, name;
    };
    const std::vector<Saved>& Saves() const noexcept { return saved_; }
    CallRecord calls;

private:
    GalleryPermission permission_ = GalleryPermission::Granted;
    std::string pick_;
    bool canPickBoth_ = true;
    std::vector<Saved> saved_;
};

} // namespace Engine
