// kalvet-pack --publish PREVIOUS NEW SERVER: publishes the update from the app folder PREVIOUS
// to the app folder NEW into the content server's tree SERVER.
//
//   SERVER/<Channel>/Android/<Main>.0.0/
//       VersionFile.txt             NEW's version text; written last, by rename, so the server
//                                   never names a version whose zip is not there yet
//       AssetBundle/FileInfo.txt    {"<small version>": zip size, ...}, earlier versions kept
//       AssetBundle/<small>.zip     every file of NEW/streaming that PREVIOUS lacks or holds
//                                   otherwise, named as below streaming/ (the update folder's
//                                   layout); never a version file
//
// NEW must have the same main and middle version as PREVIOUS and a higher small version. The
// channel is "Channel" of NEW's resources/PublishChannelInfo.json ("Trunk" when absent).
#pragma once
#include "pack.h"

#include <filesystem>
#include <string>

namespace Pack {

struct Published {
    std::filesystem::path zip;
    int version = 0;
    int files = 0;
};

/// Throws PackError.
Published PublishUpdate(const std::filesystem::path& previous, const std::filesystem::path& next,
                        const std::filesystem::path& server);

/// The command line form; returns the exit code.
int PublishMain(int argc, char** argv);

} // namespace Pack
