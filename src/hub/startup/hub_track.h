// The start road's records for event tracking ("init" events), and the masking of the values
// that must never reach a log or a record.
#pragma once
#include <string>
#include <string_view>

namespace Yarlo {

/// Records the "init" event with text; never throws.
void TrackInit(const std::string& text);
/// The JSON text with the value of every "ta_appid" key replaced by "***"; text that is no JSON
/// comes back with any quoted value after "ta_appid" masked the same way.
std::string MaskSecrets(std::string_view json);

} // namespace Yarlo
