// The hub's part of an app folder, built after the rest:
//
//   SOURCE/hub/scripts/**          -> OUT/streaming/yarlo_release/zwjs.bundle: a zip of the
//                                     scripts, each enciphered with the hub's scrambler
//   SOURCE/hub/zw_build_config.json -> OUT/resources/zw_build_config.txt, enciphered the same way
//   SOURCE/TSProj/src-js/**        -> OUT/TSProj/src-js/, plain: the local scripts that a build
//                                     configuration without hot update runs
//
// The scrambler's key is the app's "hub.scrambleKey". A source without a hub folder gets
// nothing. Throws PackError naming the file.
#pragma once
#include <filesystem>

namespace Pack {

/// Returns the number of scripts put into the bundle.
int PackHub(const std::filesystem::path& source, const std::filesystem::path& out);

} // namespace Pack
