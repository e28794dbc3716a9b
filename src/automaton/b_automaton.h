// The boolean automaton of a circuit.
//
// `b_autom_dec` (declaration) fixes the variable names by role and creates the
// manager, the wood of equations and every variable in a fixed order: latch
// outputs (state variables), latch inputs (next-state variables), inputs,
// outputs, locals. `b_automaton` is built from a declaration once the wood
// holds the equations; it adds the initial latch values, dates the equations,
// evaluates one reaction on value vectors and splits the input space of a
// state into the classes under which the circuit reacts the same way.
//
// Value vectors hold one entry per variable index: 1 true, 0 false,
// 2 undetermined.
#ifndef VORLISK_B_AUTOMATON_H
#define VORLISK_B_AUTOMATON_H

#include "Bddexpression.h"
#include "bddpp.h"
#include "reaction.h"
#include "tuning.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct class_search_result;  // b_automaton_class_search.h
struct kept_search;          // b_automaton_kept_classes.h

class b_autom_dec {
 public:
  // Inputs, outputs and locals are created in ascending name order.
  b_autom_dec(std::list<std::string>& state_vars, std::list<std::string>& next_state_vars,
              std::set<std::string>& inputs, std::set<std::string>& outputs, std::set<std::string>& locals);
  // Inputs, outputs and locals are created in list order.
  b_autom_dec(std::list<std::string>& state_vars, std::list<std::string>& next_state_vars,
              std::list<std::string>& inputs, std::list<std::string>& outputs, std::list<std::string>& locals);
  b_autom_dec(const b_autom_dec&) = delete;
  b_autom_dec& operator=(const b_autom_dec&) = delete;
  // Destroys the wood, and with it the manager; an automaton built from the
  // declaration must be gone by then.
  ~b_autom_dec();

  bddpp_manager* manager_associe() const;    // the wood's manager
  Bddexpressionwood* wood_associee() const;  // the wood
  // Index of the variable `name`; -1 when there is none.
  long ident_associe(const std::string& name) const;

  std::vector<std::string> state_var_names;       // latch outputs, index order
  std::vector<std::string> next_state_var_names;  // latch inputs, same order as the latches
  std::vector<std::string> input_names;           // inputs, index order
  std::vector<std::string> output_names;          // outputs, index order
  std::vector<std::string> local_names;           // internal signals, index order
  int nb_state;                                   // number of latches (n)
  int nb_input;                                   // number of inputs (i)
  int nb_output;                                  // number of outputs (o)
  int nb_local;                                   // number of locals (l)
  std::unique_ptr<Bddexpressionwood> wood;        // the equations, over the wood's own manager
};

// One input class of a state and the outcome of the reaction under it, as
// b_automaton::class_outcomes hands it over: complete when it is handed,
// valid during the call only.
struct class_outcome {
  // The class as a function; an empty handle when `literals` stand for it.
  const bdd* function = nullptr;
  // The literals of the class when it is a product (pairs of a variable
  // index, ascending, and its value); null when it is none.
  const bdd_literal_list* literals = nullptr;
  // The latch values after the clock edge, entries 0 to the number of
  // latches - 1: 1, 0, or 2 for a latch left without value.
  const int* next_latches = nullptr;
  // The emitted outputs, as b_automaton::emitted_outputs gives them; the
  // sink may take them (move them out).
  bdd actions;
  // The reaction cannot be evaluated (the evaluation has shown why); the
  // members above are not set then.
  bool failed = false;
};

// Takes the records b_automaton::class_outcomes hands over, one by one.
class class_outcome_sink {
 public:
  virtual ~class_outcome_sink() = default;
  virtual void take(class_outcome& outcome) = 0;
};

class b_automaton {
 public:
  // `init` holds one initial value per latch, by state index (1, 0, or other:
  // none); a null `init` leaves every latch without initial value (2).
  b_automaton(b_autom_dec* dec, int* init, bdd assertion, bdd invariant);
  b_automaton(const b_automaton&) = delete;
  b_automaton& operator=(const b_automaton&) = delete;

  bddpp_manager* manager_associe() const;
  int nb_state_vars() const;
  int nb_inputs() const;
  int nb_outputs() const;
  int nb_locals() const;
  // Name of input k; "?" and a message when out of range.
  std::string nom_input(int k) const;
  // Name of output k; "?" and a message when out of range.
  std::string nom_output(int k) const;
  // Marks the next-state and output equations with user type 1.
  void keep_outputs_registers_equations();
  // Dates the equations; returns the slots caught in a combinational cycle.
  std::list<int> sort();

  // Writes the initial state (initial latch values, 2 elsewhere) into v;
  // returns the number of variables.
  int etat_init(int* v);
  // Evaluates one reaction from src into dst; with report set, a failure is
  // shown in a message box. Returns 1 on success, 0 on failure.
  int evaluation_etat_suivant(int* src, int report, int* dst);
  // The input classes of a state, in the order they are found.
  std::list<bdd> old_sensibilite_entrees(bdd state);
  // The input classes of the state whose latch values are `latches`
  // (entries 0 to nb_state_vars() - 1; a value other than 0 or 1 leaves the
  // latch free), each handed to `sink` with the outcome of its reaction:
  // the classes old_sensibilite_entrees(state_cube(latches)) gives, in the
  // same order and with the same trace, and the outcomes
  // evaluation_etat_suivant gives from fill_reaction_vector of each class
  // (whose warnings about a class that is no product follow the trace).
  // Records may be handed while the analysis goes on, its trace going on
  // after them: `sink` writes nothing on standard output or standard error.
  // A reaction that cannot be evaluated is shown in a message box and
  // handed as a failure, the last record of the state.
  void class_outcomes(const int* latches, class_outcome_sink& sink);
  // The same classes and trace, found on a copy of the whole wood reduced
  // under the state. The analysis above restricts each equation on its own
  // and takes this path only for a wood holding equations it does not handle
  // (abstract ones, or ones outside the slots in use); the tests hold the two
  // against each other.
  std::list<bdd> sensitivity_by_wood_copy(bdd state);
  // Whether a candidate class cut from a product resumes its examination at
  // the equation that cut it, from the values found before it, rather than
  // from the first equation. Both give the same classes and trace (the
  // equations before the cut keep their values over a part of the
  // candidate); the tests hold them against each other.
  bool resume_after_cut = true;
  // Bytes of equation values a state keeps for the reactions of its classes
  // (one per varying equation and class that is a product). A state with
  // more classes keeps the values of the first ones; the reactions of the
  // others are evaluated again from their literals, to the same values.
  std::size_t kept_values_bytes = tuning_bounds{}.kept_values_bytes;
  // Bytes of the searches of input classes kept from state to state: a
  // state whose varying equations restrict to the same functions as those
  // of a state searched before takes that search's classes and values
  // instead of searching again (0: every state is searched). Not used
  // while the search is traced.
  std::size_t kept_searches_bytes = tuning_bounds{}.kept_searches_bytes;

  // --- states, classes and value vectors, for the exploration ---------------

  // Entries of a value vector: one per declared name, and at least one per
  // variable of the manager (a name with two roles is one variable).
  std::size_t value_vector_size() const;
  // The state held in `values`: the cube of the latch values, entries 0 to
  // nb_state_vars() - 1 (TRUE when no latch has the value 0 or 1).
  bdd state_cube(const int* values) const;
  // Writes into `values` (at least one entry per variable) the vector of
  // input_class ∧ state: the latch values of the state and the input values
  // the class fixes, 2 elsewhere. A class that is not a product gives one
  // satisfying path of the conjunction (its warnings go to standard error).
  void fill_reaction_vector(const bdd& input_class, const bdd& state, std::vector<int>& values) const;
  // The same for the state state_cube(latches).
  void fill_reaction_vector(const bdd& input_class, const int* latches, std::vector<int>& values) const;
  // The same for a class that is the product of `literals`, when
  // latch_values_suffice().
  void fill_reaction_vector(const bdd_literal_list& literals, const int* latches, std::vector<int>& values) const;
  // The same into a vector that holds 2 at every entry, and back: writes 2
  // again over the entries the first wrote, so that the next class needs no
  // full pass over the vector.
  void put_reaction_literals(const bdd_literal_list& literals, const int* latches, int* values) const;
  void clear_reaction_literals(const bdd_literal_list& literals, int* values) const;
  // The same for the classes of one state, into a vector that holds the
  // state's latches (put_reaction_literals of no literal) and 2 at every
  // other entry: only the literals are written and written back. A class
  // has no literal on a latch the state fixes (the equations it is cut by
  // are restricted to the state), and a free latch holds 2.
  void put_class_literals(const bdd_literal_list& literals, int* values) const;
  void clear_class_literals(const bdd_literal_list& literals, int* values) const;
  // Whether latch values stand for a state as well as its cube does: each
  // latch is a variable of the manager (every latch k < nb_vars), so that
  // different values give different cubes. Otherwise the functions above
  // that take latch values build the cube.
  bool latch_values_suffice() const { return nb_state <= wood->manager->nb_vars; }
  // Number of latches whose values tell states apart: those that are
  // variables of the manager (every latch when latch_values_suffice()).
  // A state value leaves the others free.
  int known_latches() const;
  // The initial state: the initial latch values.
  state_value initial_state();
  // The actions of the reaction from `current` to `next`: the product, in
  // variable-index order, of the output variables at 1 (an output that is
  // also a latch output is read from `current`); FALSE when none is at 1.
  bdd emitted_outputs(const int* current, const int* next) const;
  // The actions of a reaction that emits the outputs of `emitted` (pairs of
  // an output variable's index, ascending, and 1): their product; FALSE
  // when there is none.
  bdd actions_of(const bdd_literal_list& emitted) const;
  // Drops the actions emitted_outputs keeps by the outputs they emit.
  void forget_kept_actions() const { actions_by_outputs_.clear(); }
  // The circuit as its dated equations give it, derived once after sort()
  // and shared by the reaction, the input analysis, the compact producer and
  // the explicit count: the orders of the equations, the variable each
  // defines, the sources of the latches' next values, and the inputs and
  // outputs by variable. Built on first use; `sort()` drops it, and so does a
  // change of the number of dates, slots, variables or equations. (Whoever
  // changes the equations dates them again with `sort()`.)
  struct dated_circuit {
    bool built = false;
    std::array<int, 4> key{};       // nb_level, nb_bdd_vars, nb_vars, number of equations
    std::list<int> earliest;        // the wood's earliest_sort()
    std::vector<int> latest;        // the wood's latest_sort()
    std::vector<long> next_source;  // by latch: index of the variable named by its next-state name
    // For the per-state analysis: whether every equation is a plain one (in
    // a slot in use, with a right member of the manager), the slots in early
    // order, and by slot the slots whose equation reads it.
    bool plain = false;
    std::vector<int> earliest_slots;
    std::vector<std::vector<int>> readers;
    // Whether a reaction may start from what the analysis of its state
    // found: the wood is plain, the early order puts every equation after
    // the equations it reads (no cycle), and no equation defines a latch
    // output or an input.
    bool layered = false;
    // The equations in early order (`earliest`) and, by position in it, the
    // index of the variable each defines (-1 when its left member is none).
    std::vector<int> order;
    std::vector<long> defined;
    std::vector<char> is_input;        // by variable index: 1 for an input
    std::vector<char> has_equation;    // by variable index: 1 when an equation defines it
    std::vector<long> output_vars;     // indexes, ascending, of the variables named like an output
    std::vector<long> output_columns;  // output_columns()
    // The first variables of the manager are the latch outputs, one per
    // latch and in latch order, as the reactions read them.
    bool latches_first = false;
  };
  // The dated circuit of the wood as it stands now.
  const dated_circuit& dated();
  // The variables of the outputs by column of the machine's files: the
  // `.outputs` order (output_order), or the automaton's own when the circuit
  // gives none; -1 for a name without variable.
  std::vector<long> output_columns() const;
  // Indexes, ascending, of the variables that the conditions of the
  // machine may read besides the inputs: the free signals. Such a signal is
  // read by an equation, is no input, and either no equation defines it or
  // its equation lies on a combinational cycle, so that no evaluation gives
  // it a value before it is read and the input classes split by it as by an
  // input. A latch output is one when its latch may take a value that
  // nothing determines (its next-state variable is neither an input nor
  // defined, or is the output of such a latch): a state that leaves it free
  // is split by it. The machine's inputs are the inputs, then these.
  std::vector<long> free_variables() const;

  std::vector<std::string> state_var_names;  // copied from the declaration
  std::vector<std::string> next_state_var_names;
  std::vector<std::string> input_names;
  std::vector<std::string> output_names;
  std::vector<std::string> local_names;
  int nb_state;   // number of latches
  int nb_input;   // number of inputs
  int nb_output;  // number of outputs
  int nb_local;   // number of locals
  // nb_dates, assertion and invariant are read by no code of the run; they
  // stay part of the automaton for its other users (tests, tools).
  int nb_dates;                     // the wood's nb_level after sort(); 0 before
  Bddexpressionwood* wood;          // the declaration's wood, borrowed: the declaration outlives the automaton
  std::vector<int> initial_values;  // initial value of each latch, by state index
  bdd assertion;                    // condition given by the builder (the BLIF front end passes TRUE)
  bdd invariant;                    // second condition (the BLIF front end passes FALSE)
  // The ports as the circuit lists them, for the files that follow its
  // order: the names of its `.inputs` and `.outputs` lines, each once
  // (empty when the circuit gives none: the automaton's order holds then).
  std::vector<std::string> input_order;
  std::vector<std::string> output_order;

 private:
  // What the reaction and the input sensitivity need from the dated wood that
  // does not depend on the state: both evaluation orders and the variable that
  // gives each latch its next value. Built on first use; `sort()` drops them,
  // and so does a change of the number of dates, slots, variables or
  // equations. (Whoever changes the equations dates them again with `sort()`.)
  // What the analysis of the last state found, for the reactions from that
  // state: its latch values, the values of the equations it makes constant,
  // and the other equations restricted to it, both in early order.
  struct analysed_state {
    bool valid = false;
    std::vector<int> latches;
    std::vector<std::pair<int, int>> constants;  // (slot, value)
    std::vector<std::pair<int, bdd>> varying;    // (slot, restricted right member)
    std::vector<int> examined_slots;             // the varying slots, late-date order
    // The start of every reaction from a class: by variable, the value of a
    // constant, varying_mark for a varying equation (its value is the class's)
    // and source_mark for the others, which keep the value of the source
    // vector; those others, in index order.
    static constexpr signed char varying_mark = 3;
    static constexpr signed char source_mark = 2;
    std::vector<signed char> base;
    std::vector<int> from_source;
    // The entries the outcome of a reaction reads (outcome_of_taken_class),
    // each with the variable whose value it takes.
    struct outcome_entry {
      int entry;
      int variable;
    };
    std::vector<outcome_entry> outcome;
  };
  // Makes last_state_.base, from_source and outcome from its constants and
  // examined slots, for a manager of `count` variables.
  void make_reaction_base(std::size_t count);
  // A class handed over by the class search, with the values over it by
  // variable (class_taker_with_values).
  using taker_with_values = std::function<void(const bdd&, const bdd_literal_list&, const int*)>;
  // The input classes under the literal vector `values` of a state that is a
  // product (or TRUE), for plain orders: old_sensibilite_entrees past the
  // state's literals. With `take`, as class_outcomes needs them: each class
  // that is a product comes with its literals, and when the orders are
  // layered the first classes, while they are products, are handed to
  // `take` instead, and the others that are products keep their values
  // (within kept_values_bytes).
  class_search_result classes_under(std::vector<int> values, const taker_with_values* take);
  // What classes_under gives with `take`, from a search kept: each class it
  // handed over is handed to `take` again, with the values over it by
  // variable, and the rest is given back as it gave it.
  class_search_result taken_again(const kept_search& kept, const taker_with_values& take);
  // The reaction of class k of what classes_under gave for the state
  // analysed last (src: fill_reaction_vector of the class), as
  // evaluation_etat_suivant(src, 1, dst) gives it: from the values the
  // search kept of the class when it kept them.
  int reaction_of_returned_class(const class_search_result& found, std::size_t k, int* src, int* dst);
  // The reaction of a class handed over by the search of the state analysed
  // last, from src (the state's latches and the class's literals) and the
  // values over the class by variable: as evaluation_etat_suivant(src, 1,
  // dst) gives it.
  int reaction_of_taken_class(int* src, const int* values, int* dst);
  // The same, when only the outcome of the reaction is read: the latch
  // values after the clock edge (entries 0 to nb_state - 1) and the outputs
  // past them are those reaction_of_taken_class writes; the other entries
  // of dst may be left as they were.
  int outcome_of_taken_class(int* src, const int* values, int* dst);
  // dst as the full evaluation from src writes it, from the values of the
  // varying equations over a class of the analysed state (late-date order),
  // when src holds that state; false, writing nothing, otherwise.
  bool reaction_from_class_values(const int* src, const char* values, int* dst);
  // Whether a reaction from src may start from what the analysis of its
  // state found: src holds the state analysed last.
  bool from_analysed_state(const int* src) const;
  // emitted_outputs(current, next), written over `actions`.
  void put_emitted_outputs(const int* current, const int* next, bdd& actions) const;
  // Writes the latch values 0 and 1 of `latches` into `values` (entries 0
  // to nb_state - 1), as the literals of the state's cube; other entries
  // are left alone.
  void put_latches(const int* latches, int* values) const;
  // Whether the orders were made for the wood as it stands now
  // (b_automaton_internal.h).
  inline bool orders_match_wood() const;
  // Indexes, ascending, of the variables named like an output.
  std::vector<long> find_output_vars() const;

  // The reaction from the last analysed state, when `src` holds that state
  // and every equation gets a value: dst as the full evaluation writes it.
  bool reaction_from_analysed_state(const int* src, int* dst) const;
  // The clock edge: each latch takes the value of its next-state variable.
  void clock_edge(int* dst);

  dated_circuit orders_;
  analysed_state last_state_;
  // Working storage of the per-state analysis, kept from state to state:
  // the restricted right members by slot (empty between analyses).
  std::vector<bdd> restricted_members_;
  // The searches kept (kept_searches_bytes), made at the first search, and
  // the room of the values by variable they hand over.
  std::shared_ptr<class kept_classes> kept_searches_;
  std::vector<int> kept_taken_values_;
  bdd_literal_list kept_taken_literals_;
  std::vector<int> next_latches_;  // clock_edge's room for the next latch values
  // class_outcomes' room, kept from state to state: the source vector of a
  // reaction (the state's latches, the class's literals, 2 elsewhere) and its
  // result.
  std::vector<int> outcome_source_;
  std::vector<int> outcome_next_;
  // The texts of the literals in the trace of the class search, once made.
  std::optional<bdd_literal_texts> class_texts_;
  std::vector<long> output_vars_;  // find_output_vars() at construction
  // The cubes state_cube() made, by latch values ('0', '1', '2' each).
  mutable std::unordered_map<std::string, bdd> state_cubes_;
  mutable std::string state_key_;  // the key being looked up, kept for its room
  // The actions emitted_outputs made, by the set of outputs at 1 (bit k:
  // output k of output_vars_), when there are at most 64 outputs; at most
  // kept_actions_bound of them.
  mutable std::unordered_map<std::uint64_t, bdd> actions_by_outputs_;
  static constexpr std::size_t kept_actions_bound = 1024;
};

#endif
