/*
 * Sorts media files by extension and implements the desktop gallery, whose answers come from
 * values set beforehand. Each request is recorded first, so refused ones show up in the record
 * too.
 */
#include "engine/platform/services/gallery.h"

#include "engine/base/thread.h"

#include <algorithm>
#include <filesystem>

namespace Engine {

namespace {
using Slot = ServiceSlot<Gallery, DesktopGallery>;
}

Gallery& Gallery::Current() {
    return Slot::Current();
}

void Gallery::SetCurrent(std::shared_ptr<Gallery> gallery) {
    Slot::SetCurrent(std::move(gallery));
}

MediaKind Gallery::KindOf(const std::string& path) {
    // Only the last extension counts, with its dot: "trip.old.PNG" gives ".PNG", lowercased to
    // ".png" and so an image. A path without an extension ends as Other.
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* e : {".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".heic"})
        if (ext == e) return MediaKind::Image;
    for (const char* e : {".mp4", ".mov", ".webm", ".mkv", ".3gp", ".avi"})
        if (ext == e) return MediaKind::Video;
    return MediaKind::Other;
}

GalleryPermission DesktopGallery::RequestReadPermission() {
    calls.Add("RequestReadPermission");
    return permission_;
}

void DesktopGallery::ResetPermissionMemory() {
    calls.Add("ResetPermissionMemory");
}

bool DesktopGallery::CanPickImagesAndVideos() {
    calls.Add("CanPickImagesAndVideos");
    return canPickBoth_;
}

GalleryPermission DesktopGallery::PickImageOrVideo(const std::string& title, PickDone done) {
    calls.Add("PickImageOrVideo", {title});
    // Only Denied stops the pick, and done is then dropped uncalled; Ask goes on just as Granted
    // does.
    if (permission_ == GalleryPermission::Denied) return permission_;
    // The path is captured now, so a SetPick made before the queue runs does not change this
    // answer.
    MainQueue::Post([done = std::move(done), path = pick_] { done(path); });
    return permission_;
}

GalleryPermission DesktopGallery::SaveImage(const Bytes& picture, const std::string& album,
                                            const std::string& name) {
    calls.Add("SaveImage", {album, name});
    // A refused save stays in the call record but adds nothing to Saves().
    if (permission_ == GalleryPermission::Denied) return permission_;
    saved_.push_back({picture, album, name});
    return permission_;
}

void DesktopGallery::OpenAppSettings() {
    calls.Add("OpenAppSettings");
}

} // namespace Engine
