// The BLIF scanner: cuts the text of a BLIF file into the tokens of the
// grammar.
//
// `blifFlexLexer` is the flex scanner of lex.blif. Its rules are generated into
// the flex base class `blif_base_FlexLexer` (reading the input in blocks,
// echoing unrecognised characters in input order, ending the process with status 2 when the
// input cannot be read); `blifFlexLexer` adds the line-end state that decides
// which line ends the grammar gets to see. The creator owns the scanner and the
// two streams it works on.
#ifndef VORLISK_LEX_BLIF_H
#define VORLISK_LEX_BLIF_H

#include <istream>
#include <ostream>

// FlexLexer.h declares one scanner class each time it is included with
// yyFlexLexer defined; the generated scanner has already included it.
#ifndef yyFlexLexerOnce
#undef yyFlexLexer
#define yyFlexLexer blif_base_FlexLexer
#include <FlexLexer.h>
#undef yyFlexLexer
#endif

class blifFlexLexer : public blif_base_FlexLexer {
 public:
  // Scanner reading `in` and echoing unrecognised characters into `echo`; a
  // null `in` is the standard input, a null `echo` the standard output.
  explicit blifFlexLexer(std::istream* in = nullptr, std::ostream* echo = nullptr);

  // Code of the next token (258 to 268, see parse_blif.hh), 0 at end of input;
  // YYText() then holds the token's characters.
  int yylex() override;

  int lex_blif_newline_mode;  // 1: a run of line ends is a TOKEN_NL; 0: the next run is dropped
  int continuation_count;     // runs of line ends still to drop because of backslashes
};

#endif
