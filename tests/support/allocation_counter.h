// Counts the program's allocations, for tests that prove a path allocates nothing or leaves
// memory flat. Linking it replaces every form of operator new and delete in that program. The
// thread sanitizer replaces them itself, so under it nothing is counted (CountsAllocations()
// is false) and such tests are left out of that build.
#pragma once

namespace Testing {

/// Allocations made since the program started.
long Allocations() noexcept;
/// Allocations not yet freed.
long LiveAllocations() noexcept;
bool CountsAllocations() noexcept;

} // namespace Testing
