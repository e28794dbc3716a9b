/* BLIF grammar: one model of the accepted subset.
 *
 * The parser reaches its parser object through `pblif_parser` and pulls its
 * tokens from that object's scanner. Actions stay thin: the model is built by
 * the parser object's `define_latch`, `define_cover` and `end_model`. Every
 * completed rule writes its trace line when the trace is on.
 *
 * Semantic values are owning values (Bison's C++ variants): names, lists of
 * names and cover rows move from rule to rule, and whatever is on the stack
 * when a parse stops is destroyed with it.
 *
 * A failure that ends the run (a failed pre-parse, an over-long cover row, a
 * scanner that cannot read) does not leave the parser by an exception: its
 * status is kept in the parser object's `failure_status` and the parse is
 * aborted; `parse` then ends the run with that status.
 */
%require "3.6"
%language "c++"
%define api.namespace {blif_grammar}
%define api.parser.class {parser}
%define api.value.type variant
%define parse.error verbose

%code requires {
#include <list>
#include <string>
#include <vector>
}

%code provides {
// The token codes under the names the scanner returns.
enum blif_token : int {
  TOKEN_NL = blif_grammar::parser::token::TOKEN_NL,
  TOKEN_model = blif_grammar::parser::token::TOKEN_model,
  TOKEN_inputs = blif_grammar::parser::token::TOKEN_inputs,
  TOKEN_outputs = blif_grammar::parser::token::TOKEN_outputs,
  TOKEN_latch = blif_grammar::parser::token::TOKEN_latch,
  TOKEN_names = blif_grammar::parser::token::TOKEN_names,
  TOKEN_end = blif_grammar::parser::token::TOKEN_end,
  TOKEN_ZERO = blif_grammar::parser::token::TOKEN_ZERO,
  TOKEN_ONE = blif_grammar::parser::token::TOKEN_ONE,
  TOKEN_indif = blif_grammar::parser::token::TOKEN_indif,
  TOKEN_ident = blif_grammar::parser::token::TOKEN_ident
};
}

%code {
#include "parse_blif.h"

#include "diagnostics.h"

#include <utility>

namespace {

// Tokens come from the current parser's scanner; without one the input is empty.
// A scanner that cannot go on gives the error token, which aborts the parse
// without a message. No token carries a value: the names are read from the
// scanner's text by the rule that takes them.
int yylex(blif_grammar::parser::value_type* /*value*/) {
  blifFlexLexer* lexer = pblif_parser->lexer;
  try {
    return lexer != nullptr ? lexer->yylex() : 0;
  } catch (const vorlisk::run_failure& failure) {
    pblif_parser->failure_status = failure.status;
    return blif_grammar::parser::token::YYerror;
  }
}

// Runs one model-building step; false when it ended the run, whose status is
// then kept for `parse`.
template <class Step>
bool model_step(Step step) {
  try {
    step();
    return true;
  } catch (const vorlisk::run_failure& failure) {
    pblif_parser->failure_status = failure.status;
    return false;
  }
}

void trace(int number, int alternative, const char* text) {
  if (pblif_parser->debug_stream != nullptr) {
    blif_debuger_law(number, alternative, text, pblif_parser->debug_mode, *pblif_parser->debug_stream);
  }
}

}  // namespace
}

%token END_OF_INPUT 0 "$end"
%token TOKEN_NL 258
%token TOKEN_model 259
%token TOKEN_inputs 260
%token TOKEN_outputs 261
%token TOKEN_latch 262
%token TOKEN_names 263
%token TOKEN_end 264
%token TOKEN_ZERO 265
%token TOKEN_ONE 266
%token TOKEN_indif 267
%token TOKEN_ident 268

%type <std::string> nom_declaration nom_circuit ident next_var actual_var initial_value /* a name or an initial value */
%type <std::list<std::string>> ident_list declaration_bool   /* names of a list, in file order */
%type <std::vector<std::string>> prod_list                   /* cover rows, in file order */
%type <std::string> prod value_list                           /* one cover row: its characters */
%type <char> value                                            /* one cover value: '0', '1' or '-' */

%%

boolean_automaton
  : start_marker nom_declaration input_declarations output_declarations equations_list TOKEN_end
      {
        trace(1, 1, "definition finale");
        if (!model_step([] { pblif_parser->end_model(); })) YYABORT;
      }
  ;

start_marker
  : %empty
      {
        if (pblif_parser->preparse_ok == 0) {
          pblif_parser->failure_status = 1;
          YYABORT;
        }
      }
  ;

nom_declaration
  : TOKEN_model nom_circuit
      { trace(2, 1, "definition nom declaration"); $$ = std::move($2); }
  ;

input_declarations
  : %empty
      { trace(3, 1, "definition liste inputs vide"); }
  | TOKEN_inputs ident_list
      { trace(3, 2, "definition liste inputs"); }
  ;

output_declarations
  : %empty
      { trace(4, 1, "definition liste output vide"); }
  | TOKEN_outputs ident_list
      { trace(4, 2, "definition liste output"); }
  ;

ident_list
  : ident
      { trace(5, 1, "creation liste ident"); $$.push_back(std::move($1)); }
  | ident_list ident
      { trace(5, 2, "ajout ident liste"); $$ = std::move($1); $$.push_back(std::move($2)); }
  ;

ident
  : TOKEN_ident
      {
        $$.assign(pblif_parser->lexer->YYText(), pblif_parser->lexer->YYLeng());
        trace(6, 1, $$.c_str());
      }
  ;

equations_list
  : %empty
      { trace(7, 1, "equation booleenne gen seule"); }
  | equations_list equation
      { trace(7, 2, "ajout equation gen liste"); }
  ;

equation
  : equation_latch
      { trace(8, 1, "equation de latch"); }
  | equation_bool
      { trace(8, 1, "equation boolenne"); }
  ;

equation_latch
  : TOKEN_latch next_var actual_var initial_value
      {
        trace(9, 1, "def equation latch");
        if (!model_step([&] { pblif_parser->define_latch($2, $3, $4); })) YYABORT;
      }
  ;

equation_bool
  : declaration_bool TOKEN_NL prod_list TOKEN_NL
      {
        trace(10, 1, "def equation bool");
        if (!model_step([&] { pblif_parser->define_cover($1, $3); })) YYABORT;
      }
  | declaration_bool TOKEN_NL
      {
        trace(10, 2, "def equation bool restreinte");
        std::vector<std::string> no_rows;
        if (!model_step([&] { pblif_parser->define_cover($1, no_rows); })) YYABORT;
      }
  ;

declaration_bool
  : TOKEN_names ident_list
      { trace(11, 1, "def declaration bool"); $$ = std::move($2); }
  ;

next_var
  : ident
      { trace(12, 1, "def var suivante"); $$ = std::move($1); }
  ;

actual_var
  : ident
      { trace(13, 1, "def var actuelle"); $$ = std::move($1); }
  ;

initial_value
  : TOKEN_ZERO
      { trace(14, 1, "valeur initiale 0"); $$ = "0"; }
  | TOKEN_ONE
      { trace(14, 2, "valeur initiale 1"); $$ = "1"; }
  ;

prod_list
  : prod
      { trace(15, 1, "premier produit"); $$.push_back(std::move($1)); }
  | prod_list TOKEN_NL prod
      { trace(15, 2, "OR produit"); $$ = std::move($1); $$.push_back(std::move($3)); }
  ;

prod
  : value_list
      { trace(16, 1, "produit"); $$ = std::move($1); }
  ;

value_list
  : value
      { trace(17, 1, " liste de var a 1 element"); $$.push_back($1); }
  | value_list value
      { trace(17, 2, " add var liste"); $$ = std::move($1); $$.push_back($2); }
  ;

value
  : TOKEN_ZERO
      { trace(18, 1, "operateur ``0 logique''"); $$ = '0'; }
  | TOKEN_ONE
      { trace(18, 2, "operateur ``1 logique''"); $$ = '1'; }
  | TOKEN_indif
      { trace(18, 3, "indiferent detecte :"); $$ = '-'; }
  ;

nom_circuit
  : ident
      { trace(19, 1, "nom circuit"); $$ = std::move($1); }
  ;

%%

// A syntax error: its message, as the reporting helper writes it.
void blif_grammar::parser::error(const std::string& message) { bliferror(message.c_str()); }

int blifparse() {
  blif_grammar::parser grammar;
  return grammar.parse();
}
