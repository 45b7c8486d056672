#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace textshow::fuzz {
namespace {

// Per thread: the fuzzer's own threads (its memory watch) may allocate while the viewer runs.
thread_local bool tArmed = false;
int gFreeDescriptor = -1;
char gFolder[64];
int gHome = -1;  // the folder the fuzzer was started in, where it keeps its corpus and crashes

void MallocHook(const volatile void*, size_t size) {
  if (!tArmed) return;
  tArmed = false;
  std::fprintf(stderr, "allocation of %zu bytes while the viewer runs\n", size);
  __sanitizer_print_stack_trace();
  std::abort();
}
void FreeHook(const volatile void*) {}

int LowestFreeDescriptor() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd;
}

// The current folder's files.
void EmptyFolder() {
  if (DIR* dir = opendir(".")) {
    while (dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) unlink(entry->d_name);
    }
    closedir(dir);
  }
}

void RemoveFolder() {
  if (chdir(gFolder) != 0) return;
  EmptyFolder();
  if (fchdir(gHome) == 0) rmdir(gFolder);
}

}  // namespace

void Initialize(bool folder) {
  __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
  if (!folder) return;
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::snprintf(gFolder, sizeof gFolder, "%s/textshow-fuzz-XXXXXX", base);
  gHome = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (gHome < 0 || mkdtemp(gFolder) == nullptr) Die("no folder for the fuzz run");
  std::atexit(RemoveFolder);
}

// The run's files go to the fuzz folder; the descriptors open now are taken afresh for each run,
// as between runs the fuzzer itself may open some (its symbolizer).
void BeforeRun() {
  if (chdir(gFolder) != 0) Die("the fuzz folder has gone");
  gFreeDescriptor = LowestFreeDescriptor();
}

void ArmAllocationGuard() { tArmed = true; }
void DisarmAllocationGuard() { tArmed = false; }

void AfterRun() {
  DisarmAllocationGuard();
  EmptyFolder();
  if (LowestFreeDescriptor() != gFreeDescriptor) Die("a descriptor was left open");
  if (fchdir(gHome) != 0) Die("the fuzzer's folder has gone");
}

void Die(const char* message) {
  DisarmAllocationGuard();
  if (gHome >= 0 && fchdir(gHome) != 0) std::fprintf(stderr, "the fuzzer's folder has gone\n");
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

void OnModelFailure(const char* message) {
  std::fprintf(stderr, "the viewer and the model part: %s\n", message);
  Die("model failure");
}

}  // namespace textshow::fuzz
