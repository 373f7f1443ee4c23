/*
 * Appends each item heard to contents, but keeps only the latest place in t.
 */
#include "probe_cell.h"

namespace CellTesting {

void ProbeCell::UpdateContent(int index) {
    contents.push_back(index);
}
void ProbeCell::UpdatePosition(float place) {
    t = place;
}

} // namespace CellTesting
