// Inside the DOS platform only: the little run-time library the program
// needs, freestanding: the memory functions, operator new and delete on a
// heap between the program's data and its stack, and what the standard
// library's headers call when something fails.
#pragma once

#include <cstddef>

namespace zantobel {

// The stack keeps this much of the segment below where it starts: the
// deepest run measured needs about 11 KB (docs/benchmark.md).
inline constexpr std::size_t kStackReserve = 16 * 1024;

// Sets the heap up below the stack's reserve; called once at start-up.
void StartHeap();

// At the end of a run: a measuring build reports its peak use of the
// segment, and what the heap still holds once the run has freed its memory.
void FinishHeap();

}  // namespace zantobel
