/*
 * Defines the storage behind the seams, one callback for each accessor, so that services and their
 * callers meet without including each other. No callback is set here.
 */
#include "core/seams/service_seams.h"

namespace Util::Seams {

// The static is made at the first call, so a seam can be used whatever the order in which other
// statics start. The reference lets the setter and the caller share one object. Commas inside a
// signature's parentheses do not split the macro argument.
#define KALVET_SEAM(Owner, Name, Sig)                                                                        \
    Engine::Callback<Sig>& Owner::Name() {                                                                   \
        static Engine::Callback<Sig> seam;                                                                   \
        return seam;                                                                                         \
    }

KALVET_SEAM(Sdk, Channel, std::string())
KALVET_SEAM(Sdk, FringeHeight, float())
KALVET_SEAM(Sdk, DeviceModel, std::string())
KALVET_SEAM(Sdk, BindLuaAnswers, void())
KALVET_SEAM(Sdk, ReleaseLuaAnswers, void())
KALVET_SEAM(Net, NetworkUpdate, void())
KALVET_SEAM(Net, MessageUpdate, void())
KALVET_SEAM(Net, UgcUpdate, void())
KALVET_SEAM(Net, HttpSweep, void())
KALVET_SEAM(Release, Audio, void())
KALVET_SEAM(Release, Dialogue, void())
KALVET_SEAM(HotUpdate, DeleteCache, void(bool))
KALVET_SEAM(HotUpdate, IsUnzipping, bool())
KALVET_SEAM(HotUpdate, AssetPackPath, std::string(const std::string&))
KALVET_SEAM(Video, PlayerState, int(const Engine::Ref<Engine::Object>&))
KALVET_SEAM(Ui, MainCanvas, Engine::Ref<Engine::Object>())
KALVET_SEAM(Debug, DebugManagerInit, void())
KALVET_SEAM(Dialogue, Subtitle, void(std::string, bool, float))

#undef KALVET_SEAM

} // namespace Util::Seams
