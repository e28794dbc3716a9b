// The whole front end on one file, as the driver runs it: pre-parse, restart
// the scanner on the input stream, parse without trace.
#ifndef VORLISK_TESTS_FRONT_END_RUN_H
#define VORLISK_TESTS_FRONT_END_RUN_H

#include "parse_blif.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace test_support {

struct front_end_run {
  explicit front_end_run(const std::string& path)
      : input(path, std::ios::binary), lexer(std::make_unique<blifFlexLexer>(&input, &echo)) {
    parser.lexer = lexer.get();
    parser.preparse(path.c_str());
    lexer->yyrestart(&input);
    status = parser.parse(trace, 0);
  }

  std::ifstream input;
  std::ostringstream echo;  // what the scanner echoed
  std::unique_ptr<blifFlexLexer> lexer;
  std::fstream trace;       // never opened: the trace is off
  class_blif_parser parser;
  int status = -1;          // what parse returned
};

}  // namespace test_support

#endif
