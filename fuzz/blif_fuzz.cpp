// Fuzzing harness of the BLIF front end: runs the pre-parse and the parse on
// the file named by its argument, exactly as the driver does, with the rule
// trace on so that it is exercised too.
//
// The process ends as the front end decides: status 0 after a parse (accepted
// or a reported syntax error), 1 after a failed pre-parse check or an
// over-long cover row, 2 when the scanner cannot read. Anything else (a
// signal, a sanitizer report, a hang) is a fault. Built with AFL++'s
// compiler, the harness runs many inputs per process (the fuzzer rewrites the
// file between two runs); a designed exit simply ends that process.
#include "parse_blif.h"

#include "formspp.h"

#include <fstream>
#include <iostream>

// Message boxes are not wanted here: what they would show is already on
// standard error.
void fl_show_Smessages(const std::string&) {}
void fl_show_Salert(const std::string&) {}

namespace {

int run_front_end(const char* path) {
  std::ifstream input(path, std::ios::binary);
  std::ofstream echo("/dev/null");
  std::fstream trace("/dev/null", std::ios::out);
  blifFlexLexer lexer(&input, &echo);
  class_blif_parser parser;
  parser.lexer = &lexer;
  parser.preparse(path);
  lexer.yyrestart(&input);
  return parser.parse(trace, 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: blif_fuzz <file.blif>" << std::endl;
    return 64;
  }
#ifdef __AFL_LOOP
  while (__AFL_LOOP(10000)) run_front_end(argv[1]);
#else
  std::cerr << "parse returned " << run_front_end(argv[1]) << std::endl;
#endif
  return 0;
}
