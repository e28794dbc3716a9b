// The BLIF front end: the parser object, the grammar's entry points and the
// conversion of `.names` covers into equations.
//
// `class_blif_parser` first reads the file word by word (`preparse`), checks
// that inputs, outputs and latch inputs do not clash and creates the
// declaration, which fixes every variable. `parse` then runs the grammar on the
// tokens of its scanner: each `.names` block becomes an equation of the
// declaration's wood, each `.latch` line records its initial value, and `.end`
// builds the automaton. The parser object owns the declaration and the
// automaton; the scanner belongs to its creator. The grammar works on the
// object designated by `pblif_parser`, so one parse runs at a time.
#ifndef VORLISK_PARSE_BLIF_H
#define VORLISK_PARSE_BLIF_H

#include "lex_blif.h"

#include <fstream>
#include <list>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

class b_autom_dec;
class b_automaton;
class Bddexpression;
class Bddexpressionwood;

// Destroys what the model building made. Defined with the model building
// (blif_model), so that the grammar needs neither the declaration nor the
// automaton.
struct blif_model_deleter {
  void operator()(b_autom_dec* declaration) const;
  void operator()(b_automaton* automaton) const;
};

class class_blif_parser {
 public:
  // Every member 0 or null; the new object becomes the current parser.
  class_blif_parser();
  class_blif_parser(const class_blif_parser&) = delete;
  class_blif_parser& operator=(const class_blif_parser&) = delete;
  // Releases the automaton and the declaration (with its wood and manager);
  // no longer the current parser.
  ~class_blif_parser();

  // Reads the named file word by word, checks the signal sets and, when they
  // do not clash, creates the declaration and `initial_values`. Every clash is
  // shown in an alert box and written to standard error. A file that cannot be
  // opened reports nothing. Returns 1; the outcome is in `preparse_ok`.
  int preparse(const char* filename);

  // Runs the grammar on the tokens of `lexer`, with the rule trace written to
  // `trace` when `debug` is 1. Returns 0 when the model was accepted, 1 after a
  // syntax error (every list of the grammar is left-recursive, so its stack
  // holds a dozen entries at most and never runs out). Ends the run
  // (throws vorlisk::run_failure, after the parser has released its stack)
  // with status 1 when the pre-parse failed or a cover row is too long, and
  // with status 2 when the scanner cannot read its input.
  int parse(std::fstream& trace, int debug);

  // --- model building, called by the pre-parse and the grammar --------------

  // Creates the declaration (variables: latch outputs, latch inputs, inputs,
  // outputs, locals) and one initial value 0 per latch.
  void declare_signals(std::list<std::string>& state_names, std::list<std::string>& next_state_names,
                       std::set<std::string>& inputs, std::set<std::string>& outputs,
                       std::set<std::string>& locals);
  // `.latch next state value`: stores the initial value ("0" or "1") at the
  // index of the state variable; nothing when that index is not a latch's.
  void define_latch(const std::string& next_state, const std::string& state, const std::string& value);
  // `.names` block: adds the equation of the last name to the wood.
  void define_cover(std::list<std::string>& names, std::vector<std::string>& rows);
  // `.end`: builds the automaton from the declaration and the initial values,
  // writes "parsing terminated ..." on standard error and clears preparse_ok.
  void end_model();
  // Releases the automaton and the declaration built so far.
  void release_model();

  int preparse_ok;             // 1 when the last pre-parse passed and built the declaration
  int failure_status;          // status of the failure that aborted the last parse; 0 for none
  int debug_mode;              // 1: the grammar writes its rule trace to debug_stream
  std::fstream* debug_stream;  // receives the rule trace; set by parse
  blifFlexLexer* lexer;        // the scanner the grammar reads from; owned by the creator
  std::unique_ptr<b_autom_dec, blif_model_deleter> declaration;  // built by the pre-parse; null before
  std::unique_ptr<b_automaton, blif_model_deleter> automaton;    // built at `.end`; null before;
                                                                 // reads the declaration
  std::vector<int> initial_values;  // initial value of each latch, by state index (0 or 1)
  std::vector<std::string> input_order;   // names of the `.inputs` line as written, each once
  std::vector<std::string> output_order;  // names of the `.outputs` line as written, each once
};

// The current parser object, the one the grammar works on.
extern class_blif_parser* pblif_parser;

// The grammar proper, on `pblif_parser`: 0 accepted, 1 syntax error.
int blifparse();

// The whole front end on one file: the pre-parse of `file_name`, then the
// grammar on the tokens of a scanner that reads `input` (restarted at its
// current position) and echoes the characters it does not recognise into
// `echo`, with the rule trace to `trace` when `debug` is 1. The scanner lives
// for this call only. Returns what `parse` returns, and ends the run as
// `parse` does; after 0 the automaton is `parser.automaton`.
int read_blif(class_blif_parser& parser, const std::string& file_name, std::istream& input,
              std::ostream& echo, std::fstream& trace, int debug);

// Writes `message` and a line end to standard error and shows it in an alert box.
void bliferror(const char* message);

// With `debug` 1, writes one trace line to `out`: the number, ",alternative"
// when the alternative is not 1, " --> ", the text, a line end.
void blif_debuger_law(int number, int alternative, const char* text, int debug, std::ostream& out);

// One `.names` block: the names of its line and its cover rows.
class class_equation_blif {
 public:
  class_equation_blif() = default;
  class_equation_blif(const class_equation_blif&) = default;

  void add_vars(std::list<std::string>& names);         // vars := a copy of names
  void add_pla(std::vector<std::string>& rows);         // pla := rows, taken from `rows` (left empty)

  // Registers `output = function of the cover` in `wood` and returns the
  // equation, which the wood owns. Null when the output has no variable in
  // the wood's manager (nothing registered). A row with more values than
  // names is shown in an alert box and ends the run with status 1.
  Bddexpression* bddexpression_convert(Bddexpressionwood* wood);

  std::list<std::string> vars;     // names of the `.names` line; the last one is the output
  std::vector<std::string> pla;    // cover rows, each as its characters '0', '1' and '-'
};

#endif
