/*
 * Copies the source's placement with offsets each late update; without a source nothing moves.
 */
#include "story/character/late_update_constrain.h"

using namespace Engine;

void LateUpdateConstrain::OnLateUpdate() {
    if (!source) return;
    transform()->position(source->TransformPoint(positionOffset));
    transform()->rotation(source->rotation() * Quaternion::Euler(rotationOffset));
}
