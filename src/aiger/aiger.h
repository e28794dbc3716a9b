// The AIGER reader: an And-Inverter Graph in the ASCII (`aag`) or binary
// (`aig`) form of AIGER 1.9, read as a circuit.
//
// Two steps, one file each:
// - `parse_graph` (aiger_parse.cpp) reads the header "aag M I L O A [B C J
//   F]" or "aig ...", the inputs, the latches with their reset values, the
//   outputs, the bad-state, constraint, justice and fairness sections (read
//   and ignored), the AND gates (three literals a line in the ASCII form,
//   two deltas of variable length in the binary form), the symbol table and
//   the comment section (ignored). It checks every literal against M, each
//   variable defined once, every literal read defined, and the AND gates of
//   the ASCII form acyclic.
// - `graph_netlist` (aiger_netlist.cpp) makes the netlist of the graph: an
//   input, a latch and an output per entry, named by the symbol table, and a
//   two-input cover per AND gate (a '0' in its rows for an inverted literal).
//   Unnamed signals get the names `i<k>`, `l<k>`, `o<k>` (input, latch,
//   output k, from 0); an AND gate and every other signal made for a
//   literal is `a<literal>` ("a6" the gate of left side 6, "a7" its
//   complement, "a0" and "a1" the constants). A name a symbol takes is never
//   given to another signal: a generated name that a symbol holds gets "'"
//   appended until it is free. An output that is the plain literal of an
//   AND gate no earlier output names names that gate; an output named as the
//   signal of its literal (an input, a latch, an earlier output) is that
//   signal; any other output is a buffer cover of its literal.
// The netlist of the subset is then made as for the whole BLIF language
// (netlist_subset.h: escaped names, buffers) and its circuit built.
//
// Every refusal shows one message, "FILE:LINE: what" or, in the binary part
// of a binary file and after it, "FILE: byte N: what" (N from 0), in an
// alert box and on standard error, and ends the run with status 1
// (vorlisk::run_failure) before anything is built. The graph points into
// the text, which its reader keeps.
#ifndef VORLISK_AIGER_H
#define VORLISK_AIGER_H

#include "circuit.h"
#include "netlist.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace aiger {

// The most variables (M) read: as many as the whole-language reader's
// flattened elements.
inline constexpr std::uint32_t max_variables = std::uint32_t{1} << 26;

// The most bytes read from a file, a pipe or a device.
inline constexpr std::size_t max_file_bytes = std::size_t{1} << 30;

// Where a construct begins: a line from 1, or a byte offset from 0 where
// lines have no meaning (the binary AND gates and what follows them).
struct place {
  std::uint32_t line = 0;  // 0: no line, see `byte`
  std::uint64_t byte = 0;
};

// What defines a variable: its kind and its position among its kind.
enum class definition : std::uint8_t { none, input, latch, gate };

struct latch_line {
  std::uint32_t literal;  // the latch's own (even) literal
  std::uint32_t next;     // the literal of its next value
  std::uint32_t reset;    // 0, 1, or `literal` for a latch without initial value
};

struct and_gate {
  std::uint32_t lhs;  // even
  std::uint32_t rhs0;
  std::uint32_t rhs1;
};

// One name of the symbol table.
struct symbol {
  std::string_view name;  // not empty; any byte but a line feed
  place where;
};

// The definition of each variable by number, in a table as long as M + 1
// when the file is large enough to define that many, else in a hash map:
// the memory follows the file, whatever its header declares.
class variable_table {
 public:
  void reset(std::uint32_t max_variable, bool dense);
  // The kind and position of `variable`; {none, 0} when nothing defines it.
  std::pair<definition, std::uint32_t> get(std::uint32_t variable) const;
  void set(std::uint32_t variable, definition kind, std::uint32_t position);

 private:
  std::vector<std::uint32_t> dense_;  // kind << 30 | position; 0: none
  std::unordered_map<std::uint32_t, std::uint32_t> sparse_;
  bool is_dense_ = true;
};

struct graph {
  const std::string* file = nullptr;  // the file as named, for the messages
  bool binary = false;
  std::uint32_t max_variable = 0;  // M
  std::uint32_t bad = 0;           // B, C, J, F: read and ignored
  std::uint32_t constraints = 0;
  std::uint32_t justice = 0;
  std::uint32_t fairness = 0;
  std::vector<std::uint32_t> inputs;  // their literals, in order
  std::vector<latch_line> latches;
  std::vector<std::uint32_t> outputs;  // their literals, in order
  std::vector<and_gate> gates;
  std::uint32_t gates_line = 0;     // the line of gate 0 in the ASCII form
  std::vector<symbol> input_names;  // by position; an empty name: none
  std::vector<symbol> latch_names;
  std::vector<symbol> output_names;
  variable_table variables;

  // The line that defines input, latch, output or gate `k`: each section
  // holds one line per entry. A binary file's inputs are on its header
  // line, its gates at no line (line 0).
  place input_place(std::size_t k) const;
  place latch_place(std::size_t k) const;
  place output_place(std::size_t k) const;
  place gate_place(std::size_t k) const;
};

// Shows "FILE:LINE: text" or "FILE: byte N: text" and ends the run with
// status 1.
[[noreturn]] void refuse(const graph& g, const place& where, const std::string& text);

// The whole text of `input` (the file `file_name` opened), up to
// max_file_bytes; refuses a longer one, and one whose first bytes are no
// AIGER header (before reading on: a device may give bytes without end).
std::string read_text(const std::string& file_name, std::istream& input);

// Reads `text`, the whole file named `file_name` (kept by the caller, as
// is the text), into `g`. Refusals end the run with status 1. Writes one
// line on standard error when the file has bad-state, constraint, justice
// or fairness sections.
void parse_graph(std::string_view text, const std::string& file_name, graph& g);

// The netlist of `g`, with names as the symbol table gives them (or
// generated); its names point into the graph's text and into itself.
// Refuses a name given to two signals.
netlist graph_netlist(const graph& g);

}  // namespace aiger

// The whole AIGER reader on one file: the text of `input` (the file
// `file_name` opened), the graph, its netlist, the netlist of the subset
// and its circuit. A refusal ends the run with status 1. With `kept`, the
// netlist of the subset the circuit is built from is copied there, owning
// its texts (owned_netlist).
std::unique_ptr<circuit> read_aiger(const std::string& file_name, std::istream& input, netlist* kept = nullptr);

#endif
