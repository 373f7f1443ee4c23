// kalvet-pack: builds an app folder from a source folder.
//
//   SOURCE/app.json              copied; "bundles.bitCount" and "bundles.scramble" are read
//   SOURCE/resources/*           packaged resources, copied (checked when they are templates);
//                                a missing VersionFile.txt or PublishChannelInfo.json is made
//   SOURCE/assets/<bundle>/...   content: every folder right below assets/ is one bundle of
//                                that name (lower case); a file right in assets/ is a bundle of
//                                its own; a video is always a bundle of its own
//   SOURCE/streaming/*           copied as is
//   SOURCE/hub/, SOURCE/TSProj/  the hub's scripts and build configuration (hub_bundle.h)
//
// OUT gets app.json, resources/, and streaming/ with the bundles ("<bundle>.ab", scrambled;
// "<name>.mp4" with their name prefix), the resource list "resourceslist" and the manifest
// "assetbundle". The same input gives the same bytes. Any error names the file and leaves OUT as
// it was: everything is built beside it and moved into place at the end.
#pragma once
#include "engine/base/error.h"

#include <filesystem>
#include <string>

namespace Pack {

/// A source that cannot be packed; the message starts with the file.
class PackError : public Engine::Error {
public:
    explicit PackError(std::string message)
        : Engine::Error("PackError", std::move(message)) {}
};

struct Summary {
    int bundles = 0;
    int assets = 0;
};

/// Packs source into out. Throws PackError.
Summary PackApp(const std::filesystem::path& source, const std::filesystem::path& out);

} // namespace Pack
