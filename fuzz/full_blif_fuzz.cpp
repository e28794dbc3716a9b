// Fuzzing harness of the -full reader: reads the file named by its argument
// as `vorlisk -full` does (read_full_blif's three steps), with a bound on the
// flattened circuit that keeps one execution short.
//
// Designed ends: an accepted file, a refusal (vorlisk::run_failure with
// status 1) and running out of memory (std::bad_alloc). Anything else (a
// signal, a sanitizer report, a hang) is a fault. Built with AFL++'s
// compiler, the harness runs many inputs per process.
#include "full_blif.h"

#include "diagnostics.h"

#include <fstream>
#include <iostream>
#include <new>

namespace {

// Bound of the flattened circuit: a few thousand signals per instance level
// are enough for the fuzzer's small files.
constexpr std::size_t max_elements = std::size_t{1} << 16;

void run_reader(const char* path) {
  std::ifstream input(path, std::ios::binary);
  std::ofstream echo("/dev/null");
  full_blif::library lib;
  full_blif::read_library(lib, path, input, echo);
  netlist flat;
  full_blif::flatten(lib, flat, max_elements);
  build_circuit(full_blif::designed_netlist(flat));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: full_blif_fuzz <file.blif>" << std::endl;
    return 64;
  }
#ifdef __AFL_LOOP
  while (__AFL_LOOP(10000)) {
    try {
      run_reader(argv[1]);
    } catch (const vorlisk::run_failure&) {
      // A refusal: the next input follows.
    } catch (const std::bad_alloc&) {
    }
  }
#else
  try {
    run_reader(argv[1]);
    std::cerr << "accepted" << std::endl;
  } catch (const vorlisk::run_failure& failure) {
    return failure.status;
  }
#endif
  return 0;
}
