// What the fuzz targets share: a guard that aborts on any allocation once the viewer runs, a
// folder of their own for the files the viewer saves, and a check that no descriptor is left
// open after a run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/block.h"

namespace textshow::fuzz {

// Once at start: the allocation hooks, and with `folder` a folder of the fuzzer's own for the
// files the viewer saves (on tmpfs when there is one), removed again at the end.
void Initialize(bool folder);

// Before each run: into the fuzz folder, and the descriptors open now.
void BeforeRun();

// While armed, any malloc, calloc, realloc or operator new prints its stack and aborts.
void ArmAllocationGuard();
void DisarmAllocationGuard();

// After each run: the folder emptied, an abort when a descriptor stayed open, and back to the
// fuzzer's own folder.
void AfterRun();

[[noreturn]] void Die(const char* message);

// A model failure: the message, then abort.
void OnModelFailure(const char* message);

}  // namespace textshow::fuzz
