// The whole front end on one file, as the driver runs it (read_blif): the
// scanner's echo is kept in memory and the rule trace is off.
#ifndef VORLISK_TESTS_FRONT_END_RUN_H
#define VORLISK_TESTS_FRONT_END_RUN_H

#include "b_automaton.h"
#include "parse_blif.h"

#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

struct front_end_run {
  explicit front_end_run(const std::string& path) : input(path, std::ios::binary) {
    status = read_blif(parser, path, input, echo, trace, 0);
  }

  std::ifstream input;
  std::ostringstream echo;  // what the scanner echoed
  std::fstream trace;       // never opened: the trace is off
  class_blif_parser parser;
  int status = -1;  // what read_blif returned

  // What the parse built: null when it built nothing.
  b_automaton* automaton() const { return parser.built ? parser.built->automaton.get() : nullptr; }
  b_autom_dec* declaration() const { return parser.built ? parser.built->declaration.get() : nullptr; }
};

}  // namespace test_support

#endif
