// The machine written while it is explored, and the files it goes through.
//
// `FSM_stream` takes the states of an exploration one by one, in number
// order, and the outgoing transitions of each one by one. It writes at once
// what the files say about a transition (the row of the listing, the tessel
// line) into spools; past some number of transitions, it hands them instead
// to a thread that writes them while the exploration goes on: the texts that
// need the diagrams are made first (the literals of a product stay
// literals), so that the thread only puts pieces together. It keeps the
// transition for the state's decision tree, in a few bytes when its
// condition is a product; once the state ends the tree is written (in the
// listing and in the OC5 automaton) into spools: by the same thread once it
// has started, from the texts of the state's actions, when every condition
// is a product, else at once, once the thread has caught up. It keeps
// nothing per transition from one state to the next but what waits for the
// thread (a few batches). Once the exploration is over it writes each file:
// the head, which holds the counts, then the spooled parts, then the tail.
// The files are byte for byte those the in-memory machine (FSM) writes.
//
// The diagnostics of that work (decision trees, writers) are held in spools
// too and reach standard error where those of the in-memory machine would:
// the tree diagnostics once the exploration is over, those of a file while
// the file is written, none for a file that cannot be created.
//
// The spools and the output files are those of FSM_spool.h.
#ifndef VORLISK_FSM_STREAM_H
#define VORLISK_FSM_STREAM_H

#include "FSM.h"
#include "FSM_spool.h"
#include "bddpp.h"
#include "bin_tree.h"
#include "machine_stream.h"

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace fsm_internal {
struct machine_heading;
struct oc5_tables;
class transition_texts;
class product_rows;
class part_writer;
}  // namespace fsm_internal

// The files a streamed machine is written to, by name; "" for a format that
// is not asked for. Its spools go beside them.
struct FSM_stream_files {
  std::string doc;     // the readable listing
  std::string oc;      // the OC5 automaton
  std::string tessel;  // the tessel automaton
};

// The machine is also a machine sink: the flow of an exploration goes to
// begin_state, add_transition, end_state and end_exploration.
class FSM_stream : public machine_sink {
 public:
  // A machine without state yet, with the same arguments as FSM's
  // constructor but its transitions.
  FSM_stream(bddpp_manager* manager, std::string name, int initial, int final, const std::list<FSM_input>& inputs,
             const std::list<std::string>& actions, const FSM_stream_files& asked);
  FSM_stream(const FSM_stream&) = delete;
  FSM_stream& operator=(const FSM_stream&) = delete;
  ~FSM_stream() override;

  // Takes state `state`, the one after the state taken before (1 first),
  // with every transition leaving it, in order. Builds its decision tree and
  // spools its parts of the files asked for. `products`, when it is not
  // empty, holds by transition the literals of its condition when that is a
  // product (none otherwise): the texts and the tree are made from them.
  void add_state(int state, const std::vector<FSM_transition>& transitions,
                 const std::vector<std::optional<bdd_literal_list>>& products = {});
  // The same, a transition at a time: begin_state, then add_transition for
  // each transition in order, then end_state. `literals`, when given, are
  // those of t's condition, a product (which t may hold as an empty handle).
  // The transitions whose conditions are products are kept in a few bytes
  // each until the state ends.
  void begin_state(int state);
  void add_transition(const FSM_transition& t, const bdd_literal_list* literals = nullptr);
  void end_state();
  // After the last state: builds the tree of state 0 and writes the held
  // diagnostics of the decision trees on standard error.
  void end_exploration();

  void state_begins(int number, const state_value&) override { begin_state(number); }
  // The transition's literals, when it has them, stand for its condition;
  // a condition held as factors is built.
  void transition(int target, const reaction& r) override;
  void state_ends() override { end_state(); }
  void exploration_ends() override { end_exploration(); }

  // The parts are written on the caller's thread up to transition `number`
  // (counted from 0), then on a thread of their own. The thread shortens a
  // run by a third or more from some fifty thousand transitions on, but adds
  // 5 to 10% to its processor time at every size: by default it takes over
  // at `thread_from_default`, past which a run lasts half a second or more.
  // Set before the first state.
  static constexpr int thread_from_default = 1 << 19;
  void write_on_thread_from(int number) { thread_from = number; }

  // Each writes one whole file on `file`, which must be open, and writes the
  // held diagnostics of its parts on standard error.
  void write_doc(FSM_file& file);
  void write_oc5(FSM_file& file);
  void write_tessel(FSM_file& file);

 private:
  // A spooled part of a file and the diagnostics held while it was written.
  struct part {
    explicit part(const std::string& place) : text(place), diagnostics(place) {}
    FSM_spool text;
    FSM_spool diagnostics;
  };

  fsm_internal::machine_heading heading() const;
  // Keeps the transitions of the state being taken in `kept` and
  // `kept_products` from now on, those kept in `rows` first.
  void keep_whole();
  // Copies the part into `file`, then writes its diagnostics.
  void put_part(FSM_file& file, part& p);
  // Reports the overlaps of the trees the writer has written.
  void report_written_overlaps();
  // Spools the rows and lines written on this thread, then starts the writer.
  void start_writer();
  // Spools the rows and lines written on this thread so far.
  void put_texts();
  // Waits until the writer has spooled everything, and spools what was
  // written on this thread.
  void finish_parts();

  bddpp_manager* manager;                                 // the run's manager, not owned
  std::string name;                                       // machine name
  std::vector<FSM_input> inputs;                          // inputs in the given order
  std::vector<std::string> actions;                       // action (output) names in the given order
  int initial_state;                                      // initial state number
  int final_state;                                        // final state number; 0 for none
  int transitions_number = 0;                             // transitions taken so far
  int states_number = 0;                                  // highest state number used, plus one; 0 for none
  int last_state = 0;                                     // the state taken last
  std::unique_ptr<fsm_internal::oc5_tables> oc5;          // signal tables, when the OC5 file is asked
  std::unique_ptr<BTree<FSM_dec_node>> state_0;           // tree of state 0, after the exploration
  std::unique_ptr<FSM_spool> tree_diagnostics;            // held while the trees are built
  std::unique_ptr<part> doc_rows;                         // the listing's transition rows
  std::unique_ptr<part> doc_states;                       // the listing's states and trees
  std::unique_ptr<part> oc5_states;                       // the OC5 states
  std::unique_ptr<part> tessel_lines;                     // the tessel transition lines
  std::unique_ptr<fsm_internal::transition_texts> texts;  // kept texts of conditions and actions
  // The transitions of the state being taken, for its tree: in `rows` while
  // every condition so far is a product that fits them, else all in `kept`
  // and `kept_products`.
  std::unique_ptr<fsm_internal::product_rows> rows;
  bool whole = false;  // the transitions of the state are in `kept`
  std::vector<FSM_transition> kept;
  std::vector<std::optional<bdd_literal_list>> kept_products;
  std::string doc_text;                   // rows of the listing not spooled yet, before the writer starts
  std::string tessel_text;                // tessel lines not spooled yet, before the writer starts
  int thread_from = thread_from_default;  // the transition from which the writer writes the parts
  // Writes the parts into their spools on a thread of its own once started;
  // null when no file is asked.
  std::unique_ptr<fsm_internal::part_writer> writer;
};

#endif
