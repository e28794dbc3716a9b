// The compact machine's two files: KISS2 (`<name>.kiss2`) and a Graphviz
// digraph (`<name>.dot`).
//
// The compact machine has one transition per (source state, successor
// state, emitted outputs), labelled with the set of input values that lead
// there. Its states are handed to `compact_machine_writer` one at a time in
// their final order, each with its transitions; the writer renders them at
// once into spool files (a machine may have millions of transitions) and
// writes each file whole at the end, when its header can give the counts.
//
// State names are the latch values in `.latch` order, "-" for a latch the
// state leaves free; a machine without latches has the one state "s".
// Conditions are written as irredundant sums of products: one KISS2 row per
// product, and in the digraph the products joined with "+", the literals
// with "." and "!" before a negated input, "1" for the constant true. A
// condition that is a product of functions of disjoint inputs is covered by
// the products of its factors' covers, so the rows do not depend on how the
// condition was found.
#ifndef VORLISK_FSM_COMPACT_H
#define VORLISK_FSM_COMPACT_H

#include "FSM_spool.h"
#include "bddpp.h"
#include "machine_stream.h"
#include "bddpp_factors.h"
#include "bddpp_isop.h"

#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The writer is a machine sink: it takes the states of the compact machine
// in number order, each with its transitions in the compact machine's order
// (compact_precedes), and writes the rows of each transition as it comes.
class compact_machine_writer : public machine_sink {
 public:
  // `inputs` and `outputs` are the names in the order of the circuit's
  // `.inputs` and `.outputs` lines; conditions are read by those names.
  // Only the files asked for are rendered.
  compact_machine_writer(bddpp_manager* manager, std::vector<std::string> inputs, std::vector<std::string> outputs,
                         bool kiss, bool dot);
  compact_machine_writer(const compact_machine_writer&) = delete;
  compact_machine_writer& operator=(const compact_machine_writer&) = delete;

  // A condition held as factors is read from them; the emitted outputs are
  // the reaction's columns.
  void state_begins(int number, const state_value& value) override;
  void transition(int target, const reaction& r) override;
  void state_ends() override;
  // The files of a cut machine say so: a comment line before the head of
  // the KISS2 file, a label on the digraph. A state explored in part is
  // named by a second comment line, and drawn dashed and named in the label.
  void state_explored_in_part() override;
  void machine_cut(std::size_t found, std::size_t left, std::size_t in_part) override;
  // The files say what machine they hold when it is not the whole
  // circuit's: a comment line at the head of the KISS2 file, a label on the
  // digraph (before the cut's, when both are given).
  void machine_note(std::string note) { note_ = std::move(note); }
  void exploration_ends() override {}
  void forget_kept() override { forget_covers(); }

  // The KISS2 input cubes of the transition by `r`, in the order of its
  // rows: what `transition` would write, for another writer of the same
  // machine.
  void input_cubes(const reaction& r, std::vector<std::string>& cubes);

  // The variables of the outputs, by column; -1 for a name without one.
  const std::vector<long>& output_columns() const { return output_columns_; }

  // The KISS2 file: .i, .o, .ilb, .ob, .p, .s, .r, one row per product, .e.
  void write_kiss(FSM_file& file);
  // The digraph named `graph_name`: one node per state, the start state
  // doubly circled, one edge per (source, successor).
  void write_dot(FSM_file& file, const std::string& graph_name);

  long rows() const { return rows_; }

  // The digraph's states and edges, and whether no layout program draws it
  // in seconds: more than `drawable_states` states or `drawable_edges`
  // edges (measured with `dot -Tsvg`, FSM_dot.cpp). Edges are counted only
  // while the digraph is written.
  static constexpr std::size_t drawable_states = 2000;
  static constexpr std::size_t drawable_edges = 10000;
  std::size_t states() const { return states_; }
  std::size_t edges() const { return edges_; }
  bool too_large_to_draw() const { return states_ > drawable_states || edges_ > drawable_edges; }

  // Drops the covers and decompositions kept for later states, so that
  // their diagrams can be collected.
  void forget_covers();

 private:
  // One product of a condition's cover: its KISS2 input cube, and its
  // literals by increasing variable index when the digraph is written. The
  // cube is kept as its literals' columns: a row is as wide as the inputs,
  // and one transition may have as many products as there are inputs.
  struct product {
    std::vector<std::pair<int, char>> cells;  // (column, '0' or '1') by increasing column; '-' elsewhere
    bdd_isop_cube literals;
  };
  // Whether the KISS2 row of a comes before that of b.
  static bool row_precedes(const product& a, const product& b);
  // Writes the products over the first entries of `out` (never shrunk) and
  // returns their number.
  // The condition is `condition`, or the product of `factors` when they are given.
  std::size_t products_of(const bdd& condition, const std::vector<bdd>& factors, std::vector<product>& out);
  // The cover of one factor of a condition, with the factor's top variable.
  struct factor_cover {
    long top;
    std::vector<bdd_isop_cube> cubes;
  };
  using factor_covers = std::vector<std::shared_ptr<const factor_cover>>;
  const factor_covers& covers_of(const bdd& g);
  std::string condition_text(const std::vector<product>& products, std::size_t count) const;
  // Sorts the first `count` products into `sorted_rows_`, in the order of their KISS2 rows.
  void sort_rows(std::size_t count);
  // The rows of a state: its name, then each transition as it comes, then its end.
  void begin_rows(int number, const std::string& name);
  void put_transition(int target, const reaction& r);
  void end_rows();
  std::string actions_text(const bdd& actions);
  void make_labels();
  std::string label_of(long index) const;

  bddpp_manager* manager_;
  std::vector<std::string> inputs_;
  std::vector<std::string> outputs_;
  std::vector<int> column_of_index_;            // by variable index: column in `inputs_`, -1 for none
  std::vector<long> output_columns_;            // by column of `outputs_`: its variable, -1 for none
  int state_ = 0;                               // the state being taken
  std::string state_name_;                      // and its name
  int open_target_ = 0;                         // successor of the digraph edge being labelled; 0 for none
  int target_ = 0;                              // the successor of the transition written last
  std::string target_name_;                     // and its name
  std::vector<product> products_;               // of the transition being written, their room kept
  std::vector<const product*> sorted_rows_;     // its products in the order of their KISS2 rows
  std::string row_;                             // one KISS2 input cube, all '-' between two rows
  std::vector<const factor_cover*> covers_at_;  // the covers of its factors, by top variable
  std::vector<std::size_t> chosen_;             // by cover: the cube of the product being made
  std::string kiss_text_;                       // rows not spooled yet
  std::string dot_text_;                        // digraph edges not spooled yet
  // By variable index: the name as a digraph label shows it; empty when
  // every label is the variable's name.
  std::vector<std::string> label_of_index_;
  bool kiss_;
  bool dot_;
  std::size_t states_ = 0;                // the highest state number met
  std::string first_name_;                // the name of state 1
  std::vector<std::string> state_names_;  // by state number - 1, when the digraph is written
  long rows_ = 0;
  std::size_t edges_ = 0;                 // of the digraph
  std::string cut_;                       // how the machine is cut; empty when it is whole
  std::string note_;                      // what machine it is; empty for the whole circuit's
  int in_part_ = 0;                       // the state explored in part; 0 for none
  std::string in_part_name_;              // and its name
  std::unique_ptr<FSM_spool> kiss_rows_;  // in the system's temporary folder
  std::unique_ptr<FSM_spool> dot_edges_;
  bdd_isop_maker isop_;  // the products of the conditions' factors
  bdd_factor_maker factor_maker_;
  std::unordered_map<bdd, factor_covers, bdd_hash> covers_of_;  // of a condition or a factor of one
  std::unordered_map<bdd, std::shared_ptr<const factor_cover>, bdd_hash> cover_of_factor_;
};

#endif
