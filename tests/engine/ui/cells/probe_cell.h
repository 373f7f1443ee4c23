// A cell that keeps what it heard, on the type table so that views can clone it.
#pragma once
#include "engine/ui/cells/cell_scroll_view.h"

#include <vector>

namespace CellTesting {

class SCRIPT() ProbeCell final : public Engine::ScrollCell {
public:
    std::vector<int> contents;
    float t = -1;
    void UpdateContent(int index) override;
    void UpdatePosition(float place) override;
};

} // namespace CellTesting
