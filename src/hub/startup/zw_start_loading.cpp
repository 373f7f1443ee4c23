#include "hub/startup/zw_start_loading.h"

#include "engine/base/log.h"
#include "hub/startup/zw_version.h"

namespace Yarlo {

Engine::Ref<ZWStartLoading> ZWStartLoading::Current() {
    return _inst;
}

Engine::Ref<ZWStartLoading> ZWStartLoading::inst() {
    return _inst;
}

void ZWStartLoading::SetProgress(float nextBaseProgress, float progress, std::string baseLog,
                                 Engine::Callback<void()> callBack, bool isImmediately) {
    auto self = Current();
    if (!self || !self->isActiveAndEnabled()) return;
    if (nextBaseProgress != self->_lastSetBaseProgress) {
        self->_curBaseProgress = self->_lastSetBaseProgress;
        self->_lastSetBaseProgress = nextBaseProgress;
    }
    self->_progress = self->_curBaseProgress + (nextBaseProgress - self->_curBaseProgress) * progress;
    (void)baseLog;
    (void)isImmediately;
    callBack();
}
void ZWStartLoading::SetNetSpeed(std::string) {}
void ZWStartLoading::SetActive(bool) {}
void ZWStartLoading::SetVersion(std::string) {}
void ZWStartLoading::UpdateVersion() {}
void ZWStartLoading::ShowLoadBg() {}
void ZWStartLoading::SetLoadingCom() {}
void ZWStartLoading::SetExitButtonActive(bool) {}
void ZWStartLoading::OnGetVersionCompleted(Engine::Value, Engine::Ref<ZWVersionConfig>) {}
void ZWStartLoading::OnStart() {}
void ZWStartLoading::OnDestroy() {}
void ZWStartLoading::Bind() {}
void ZWStartLoading::ChooseConfig() {}
void ZWStartLoading::RequestVersion() {}
Engine::Sequence ZWStartLoading::StartRoutine(Engine::Ref<ZWStartLoading>) {
    co_return;
}
void ZWStartLoading::LoadHotCode(std::int32_t, std::string, std::vector<std::string>,
                                 Engine::Callback<void()>) {}
void ZWStartLoading::ShowBar(float) {}

} // namespace Yarlo
