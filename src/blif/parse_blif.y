/* BLIF grammar: one model of the accepted subset.
 *
 * The parser reaches its parser object through `pblif_parser` and pulls its
 * tokens from that object's scanner. Actions stay thin: the model is built by
 * the parser object's `define_latch`, `define_cover` and `end_model`. Every
 * completed rule writes its trace line when the trace is on.
 *
 * A failure that ends the run (a failed pre-parse, an over-long cover row, a
 * scanner that cannot read) does not leave the parser by an exception: its
 * status is kept in the parser object's `failure_status` and the parse is
 * aborted, so that the parser releases the values on its stack; `parse` then
 * ends the run with that status.
 */
%define api.prefix {blif}
%define parse.error verbose

%code requires {
#include <list>
#include <string>
}

%code {
#include "parse_blif.h"

#include "diagnostics.h"

#include <utility>

namespace {

// Tokens come from the current parser's scanner; without one the input is empty.
// A scanner that cannot go on gives the error token, which aborts the parse
// without a message.
int bliflex() {
  blifFlexLexer* lexer = pblif_parser->lexer;
  try {
    return lexer != nullptr ? lexer->yylex() : 0;
  } catch (const vorlisk::run_failure& failure) {
    pblif_parser->failure_status = failure.status;
    return BLIFerror;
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

%union {
  std::string* text;                  /* a name or an initial value */
  std::list<std::string>* names;      /* names of a list, in file order */
  std::list<int>* row;                /* one cover row: 0, 1, 2 for "-" */
  std::list<std::list<int>>* rows;    /* cover rows, in file order */
  int value;                          /* one cover value */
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

%type <text> nom_declaration nom_circuit ident next_var actual_var initial_value
%type <names> ident_list declaration_bool
%type <rows> prod_list
%type <row> prod value_list
%type <value> value

%destructor { delete $$; } <text> <names> <rows> <row>

%%

boolean_automaton
  : start_marker nom_declaration input_declarations output_declarations equations_list TOKEN_end
      {
        trace(1, 1, "definition finale");
        delete $2;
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
      { trace(2, 1, "definition nom declaration"); $$ = $2; }
  ;

input_declarations
  : %empty
      { trace(3, 1, "definition liste inputs vide"); }
  | TOKEN_inputs ident_list
      { trace(3, 2, "definition liste inputs"); delete $2; }
  ;

output_declarations
  : %empty
      { trace(4, 1, "definition liste output vide"); }
  | TOKEN_outputs ident_list
      { trace(4, 2, "definition liste output"); delete $2; }
  ;

ident_list
  : ident
      { trace(5, 1, "creation liste ident"); $$ = new std::list<std::string>{std::move(*$1)}; delete $1; }
  | ident_list ident
      { trace(5, 2, "ajout ident liste"); $1->push_back(std::move(*$2)); delete $2; $$ = $1; }
  ;

ident
  : TOKEN_ident
      {
        $$ = new std::string(pblif_parser->lexer->YYText(), pblif_parser->lexer->YYLeng());
        trace(6, 1, $$->c_str());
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
        const bool done = model_step([&] { pblif_parser->define_latch(*$2, *$3, *$4); });
        delete $2; delete $3; delete $4;
        if (!done) YYABORT;
      }
  ;

equation_bool
  : declaration_bool TOKEN_NL prod_list TOKEN_NL
      {
        trace(10, 1, "def equation bool");
        const bool done = model_step([&] { pblif_parser->define_cover(*$1, *$3); });
        delete $1; delete $3;
        if (!done) YYABORT;
      }
  | declaration_bool TOKEN_NL
      {
        trace(10, 2, "def equation bool restreinte");
        std::list<std::list<int>> no_rows;
        const bool done = model_step([&] { pblif_parser->define_cover(*$1, no_rows); });
        delete $1;
        if (!done) YYABORT;
      }
  ;

declaration_bool
  : TOKEN_names ident_list
      { trace(11, 1, "def declaration bool"); $$ = $2; }
  ;

next_var
  : ident
      { trace(12, 1, "def var suivante"); $$ = $1; }
  ;

actual_var
  : ident
      { trace(13, 1, "def var actuelle"); $$ = $1; }
  ;

initial_value
  : TOKEN_ZERO
      { trace(14, 1, "valeur initiale 0"); $$ = new std::string("0"); }
  | TOKEN_ONE
      { trace(14, 2, "valeur initiale 1"); $$ = new std::string("1"); }
  ;

prod_list
  : prod
      {
        trace(15, 1, "premier produit");
        $$ = new std::list<std::list<int>>;
        $$->push_back(std::move(*$1));
        delete $1;
      }
  | prod_list TOKEN_NL prod
      { trace(15, 2, "OR produit"); $1->push_back(std::move(*$3)); delete $3; $$ = $1; }
  ;

prod
  : value_list
      { trace(16, 1, "produit"); $$ = $1; }
  ;

value_list
  : value
      { trace(17, 1, " liste de var a 1 element"); $$ = new std::list<int>{$1}; }
  | value_list value
      { trace(17, 2, " add var liste"); $1->push_back($2); $$ = $1; }
  ;

value
  : TOKEN_ZERO
      { trace(18, 1, "operateur ``0 logique''"); $$ = 0; }
  | TOKEN_ONE
      { trace(18, 2, "operateur ``1 logique''"); $$ = 1; }
  | TOKEN_indif
      { trace(18, 3, "indiferent detecte :"); $$ = 2; }
  ;

nom_circuit
  : ident
      { trace(19, 1, "nom circuit"); $$ = $1; }
  ;

%%
