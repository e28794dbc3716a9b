// The parser object, the grammar's entry point and its two reporting helpers.
#include "parse_blif.h"

#include "formspp.h"

#include <iostream>

class_blif_parser* pblif_parser = nullptr;

class_blif_parser::class_blif_parser()
    : preparse_ok(0),
      debug_mode(0),
      debug_stream(nullptr),
      lexer(nullptr),
      declaration(nullptr),
      automaton(nullptr) {
  pblif_parser = this;
}

class_blif_parser::~class_blif_parser() {
  release_model();
  if (pblif_parser == this) pblif_parser = nullptr;
}

int class_blif_parser::parse(std::fstream& trace, int debug) {
  // The grammar works on the current parser: the one being asked to parse.
  pblif_parser = this;
  debug_stream = &trace;
  debug_mode = debug;
  return blifparse();
}

void bliferror(const char* message) {
  std::cerr << message << std::endl;
  fl_show_Salert(message);
}

void blif_debuger_law(int number, int alternative, const char* text, int debug, std::ostream& out) {
  if (debug != 1) return;
  out << number;
  if (alternative != 1) out << ',' << alternative;
  out << " --> " << text << std::endl;
}
