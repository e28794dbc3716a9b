// The parser object, the grammar's entry point and its two reporting helpers.
#include "parse_blif.h"

#include "diagnostics.h"
#include "formspp.h"

class_blif_parser* pblif_parser = nullptr;

class_blif_parser::class_blif_parser()
    : preparse_ok(0), failure_status(0), debug_mode(0), debug_stream(nullptr), lexer(nullptr) {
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
  failure_status = 0;
  const int result = blifparse();
  if (failure_status != 0) vorlisk::stop_run(failure_status);
  return result;
}

void bliferror(const char* message) {
  vorlisk::report_line(message);
  fl_show_Salert(message);
}

void blif_debuger_law(int number, int alternative, const char* text, int debug, std::ostream& out) {
  if (debug != 1) return;
  out << number;
  if (alternative != 1) out << ',' << alternative;
  out << " --> " << text << '\n';
}
