// The whole BLIF front end on one file, in the order every caller needs.
#include "parse_blif.h"

int read_blif(class_blif_parser& parser, const std::string& file_name, std::istream& input, std::ostream& echo,
              std::fstream& trace, int debug) {
  blifFlexLexer scanner(&input, &echo);
  parser.lexer = &scanner;
  // The scanner ends with this call, even when the run ends inside it: the
  // parser object must not keep it.
  struct forget_scanner {
    class_blif_parser& parser;
    ~forget_scanner() { parser.lexer = nullptr; }
  } forget{parser};
  parser.preparse(file_name.c_str());
  scanner.yyrestart(&input);
  return parser.parse(trace, debug);
}
