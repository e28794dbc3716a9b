// The BLIF front end of the subset: the parser object and the grammar's
// entry points.
//
// `class_blif_parser` first reads the file word by word (`preparse`), checks
// that inputs, outputs and latch inputs do not clash and fixes the variables
// of the circuit. `parse` then runs the grammar on the tokens of its scanner:
// each `.names` block becomes a cover of the parser's netlist, each `.latch`
// line a latch, and `.end` builds the circuit of the netlist (circuit.h). The
// parser object owns the netlist and the circuit until its creator takes the
// circuit; the scanner belongs to its creator. The grammar works on the
// object designated by `pblif_parser`, so one parse runs at a time.
#ifndef VORLISK_PARSE_BLIF_H
#define VORLISK_PARSE_BLIF_H

#include "circuit.h"
#include "lex_blif.h"
#include "netlist.h"

#include <fstream>
#include <list>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Bddexpression;
class Bddexpressionwood;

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
  // do not clash, fixes the variables of the netlist. Every clash is shown in
  // an alert box and written to standard error. A file that cannot be opened
  // reports nothing. Returns 1; the outcome is in `preparse_ok`.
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

  // Fixes the variables (latch outputs, latch inputs, inputs, outputs,
  // locals) of the netlist.
  void declare_signals(std::list<std::string>& state_names, std::list<std::string>& next_state_names,
                       std::set<std::string>& inputs, std::set<std::string>& outputs, std::set<std::string>& locals);
  // `.latch next state value`: a latch of the netlist, whose initial value is
  // 0 for "0" and 1 otherwise.
  void define_latch(const std::string& next_state, const std::string& state, const std::string& value);
  // `.names` block: a cover of the netlist, defining the last name. A row with
  // more values than names, in a block whose last name is a variable, is
  // shown in an alert box and ends the run with status 1.
  void define_cover(std::list<std::string>& names, std::vector<std::string>& rows);
  // `.end`: builds the circuit of the netlist, writes "parsing terminated
  // ..." on standard error and clears preparse_ok.
  void end_model();
  // Releases the netlist and the circuit built so far.
  void release_model();

  int preparse_ok;                        // 1 when the last pre-parse passed and fixed the variables
  int failure_status;                     // status of the failure that aborted the last parse; 0 for none
  int debug_mode;                         // 1: the grammar writes its rule trace to debug_stream
  std::fstream* debug_stream;             // receives the rule trace; set by parse
  blifFlexLexer* lexer;                   // the scanner the grammar reads from; owned by the creator
  netlist net;                            // what the pre-parse and the grammar read
  std::unique_ptr<circuit> built;         // built at `.end`; null before
  std::vector<std::string> input_order;   // names of the `.inputs` line as written, each once
  std::vector<std::string> output_order;  // names of the `.outputs` line as written, each once

 private:
  // The signal named `name`, numbered at its first use.
  signal_id signal(const std::string& name);
  std::unordered_map<std::string, signal_id> signal_of_;
  std::unordered_set<std::string> declared_;  // every name the variables hold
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
// `parse` does; after 0 the circuit is `parser.built`.
int read_blif(class_blif_parser& parser, const std::string& file_name, std::istream& input, std::ostream& echo,
              std::fstream& trace, int debug);

// One `.names` block: the names of its line and its cover rows.
class class_equation_blif {
 public:
  class_equation_blif() = default;
  class_equation_blif(const class_equation_blif&) = default;

  void add_vars(std::list<std::string>& names);  // vars := a copy of names
  void add_pla(std::vector<std::string>& rows);  // pla := rows, taken from `rows` (left empty)

  // Registers `output = function of the cover` in `wood` and returns the
  // equation, which the wood owns. Null when the output has no variable in
  // the wood's manager (nothing registered). A row with more values than
  // names is shown in an alert box and ends the run with status 1.
  Bddexpression* bddexpression_convert(Bddexpressionwood* wood);

  // The rows as a netlist cover holds them: one character per name, the
  // input plane ('0', '1', '-') then '0' for an OFF row and '1' for an ON
  // row; a row shorter than the line leaves its last inputs free and is an
  // ON row. A row with more values than names is shown in an alert box and
  // ends the run with status 1.
  std::string cover_rows() const;

  std::list<std::string> vars;   // names of the `.names` line; the last one is the output
  std::vector<std::string> pla;  // cover rows, each as its characters '0', '1' and '-'
};

// Writes `message` and a line end to standard error and shows it in an alert box.
void bliferror(const char* message);

// With `debug` 1, writes one trace line to `out`: the number, ",alternative"
// when the alternative is not 1, " --> ", the text, a line end.
void blif_debuger_law(int number, int alternative, const char* text, int debug, std::ostream& out);

#endif
