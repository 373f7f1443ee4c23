// What voices and sources need of the open output. Internal to this folder.
#pragma once
#include <string>

namespace Engine {
class AudioSource;
}

namespace Engine::MediaDetail {

/// Counts opened outputs; names made for an older one are gone.
int OutputGeneration() noexcept;
/// True while an output with a mixing context is open.
bool OutputReady() noexcept;
/// Opens the default output when nothing is open yet.
void EnsureOutput();
/// Sources take part in the per-frame step from creation to destruction.
void RegisterSource(AudioSource* source);
void UnregisterSource(AudioSource* source);
/// A warning of a voice. While the sources are stepped it waits until the step is over: the log's
/// listeners may reach game code, which must not destroy a source in the middle of its step.
void Warn(std::string text);

} // namespace Engine::MediaDetail
