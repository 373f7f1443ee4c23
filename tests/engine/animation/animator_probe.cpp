/*
 * Counts how often state behaviours are entered, updated and exited. The counters are shared by
 * all instances and run on from test to test, so a caller resets them or compares two readings.
 */
#include "animator_probe.h"

namespace AnimatorProbe {

int CountingBehaviour::made = 0, CountingBehaviour::entered = 0, CountingBehaviour::updated = 0,
    CountingBehaviour::exited = 0;

void CountingBehaviour::OnStateEnter(const Engine::Ref<Engine::Animator>&, const Engine::AnimatorStateInfo&,
                                     int) {
    ++entered;
}
void CountingBehaviour::OnStateUpdate(const Engine::Ref<Engine::Animator>&, const Engine::AnimatorStateInfo&,
                                      int) {
    ++updated;
}
void CountingBehaviour::OnStateExit(const Engine::Ref<Engine::Animator>&, const Engine::AnimatorStateInfo&,
                                    int) {
    ++exited;
}

} // namespace AnimatorProbe
