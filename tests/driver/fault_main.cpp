// The vorlisk binary with one failure injected, for the tests of the ways a
// run ends. With VORLISK_TEST_FAULT="memory N" in the environment, the N-th
// allocation of the run throws std::bad_alloc; with "fatal N", it ends the
// run as a fatal engine error does, with the line "injected fatal error".
// Without the variable it is the plain binary.
#include "diagnostics.h"
#include "vorlisk.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

long fault_at = 0;         // number of the allocation that fails; 0 for none
bool fatal_fault = false;  // the failure is a fatal error rather than out of memory
long allocations = 0;

void* allocate(std::size_t size) {
  if (fault_at > 0 && ++allocations == fault_at) {
    if (fatal_fault) vorlisk::fatal({"injected fatal error"});
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

// Every form of new and delete is replaced, so that all of them meet on
// malloc and free; the forms that must not throw are not counted.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

int main(int argc, char** argv) {
  if (const char* fault = std::getenv("VORLISK_TEST_FAULT")) {
    fatal_fault = std::strncmp(fault, "fatal ", 6) == 0;
    const char* number = std::strchr(fault, ' ');
    if (number != nullptr) fault_at = std::strtol(number + 1, nullptr, 10);
  }
  return vorlisk::vorlisk_main(argc, argv);
}
