// Fuzzing harness of the BLIF front end: runs the front end on the file named
// by its argument through read_blif, as the driver does, with the rule trace
// on so that it is exercised too.
//
// The harness ends as the driver would: status 0 after a parse (accepted or a
// reported syntax error), 1 after a failed pre-parse check or an over-long
// cover row, 2 when the scanner cannot read. Anything else (a signal, a
// sanitizer report, a hang) is a fault. Built with AFL++'s compiler, the
// harness runs many inputs per process (the fuzzer rewrites the file between
// two runs); a designed end of one run simply goes on with the next.
#include "parse_blif.h"

#include "diagnostics.h"

#include <fstream>
#include <iostream>

namespace {

// What read_blif returns; throws vorlisk::run_failure as the front end does.
int run_front_end(const char* path) {
  std::ifstream input(path, std::ios::binary);
  std::ofstream echo("/dev/null");
  std::fstream trace("/dev/null", std::ios::out);
  class_blif_parser parser;
  return read_blif(parser, path, input, echo, trace, 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: blif_fuzz <file.blif>" << std::endl;
    return 64;
  }
#ifdef __AFL_LOOP
  while (__AFL_LOOP(10000)) {
    try {
      run_front_end(argv[1]);
    } catch (const vorlisk::run_failure&) {
      // A designed end of the run: the next input follows.
    }
  }
#else
  try {
    std::cerr << "parse returned " << run_front_end(argv[1]) << std::endl;
  } catch (const vorlisk::run_failure& failure) {
    return failure.status;
  }
#endif
  return 0;
}
