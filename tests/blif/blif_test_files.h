// Inline BLIF text written to a file of its own, for the parts of the front
// end that read by file name.
#ifndef VORLISK_TESTS_BLIF_TEST_FILES_H
#define VORLISK_TESTS_BLIF_TEST_FILES_H

#include "run_program.h"

#include <fstream>
#include <string>

namespace test_support {

// Writes `text` to a new file named circuit.blif in a fresh directory and
// returns its path.
inline std::string write_blif(const std::string& text) {
  const std::string path = make_temp_dir() + "/circuit.blif";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace test_support

#endif
