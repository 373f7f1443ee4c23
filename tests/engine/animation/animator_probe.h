// A component that hears clip events and state notices, and a behaviour that counts its calls,
// for the animator tests.
#pragma once
#include "engine/animation/animator.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

#include <string>
#include <vector>

namespace AnimatorProbe {

// Sits on the same object as the animator. The clips' events name OnStep and OnWave as text, so
// renaming a method here breaks them.
class SCRIPT() Listener final : public Engine::Component {
public:
    void OnStep(int foot) { heard.push_back("step " + std::to_string(foot)); }
    void OnWave() { heard.push_back("wave"); }
    // Hears the notice for a behaviour name that has no class, and writes for example "enter
    // Greeting Wave". The layer is not recorded.
    void OnStateEnter(const std::string& behaviour, const std::string& state, int layer) {
        heard.push_back("enter " + behaviour + " " + state);
    }
    void OnStateExit(const std::string& behaviour, const std::string& state, int layer) {
        heard.push_back("exit " + behaviour + " " + state);
    }
    // Entries stand in order of arrival; tests clear the list before the span they measure.
    NOSCRIPT std::vector<std::string> heard;
};

class SCRIPT() CountingBehaviour final : public Engine::StateMachineBehaviour {
public:
    void OnStateEnter(const Engine::Ref<Engine::Animator>& a, const Engine::AnimatorStateInfo& info,
                      int layer) override;
    void OnStateUpdate(const Engine::Ref<Engine::Animator>& a, const Engine::AnimatorStateInfo& info,
                       int layer) override;
    void OnStateExit(const Engine::Ref<Engine::Animator>& a, const Engine::AnimatorStateInfo& info,
                     int layer) override;
    // Static because behaviours are named in the controller by text, so the tests hold no instance
    // to ask.
    NOSCRIPT static int made, entered, updated, exited;
};

} // namespace AnimatorProbe
