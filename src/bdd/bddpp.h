// The BDD engine: reduced ordered binary decision diagrams with complemented
// else edges over named variables.
//
// One `bddpp_manager` owns the variables, every node and the unique table that
// makes each node exist once. A `bdd` is a value handle (manager, sign, node)
// that counts its reference on the node. A node nobody refers to (no handle,
// no parent) stays until a collection, which only runs when the caller asks
// for one at a point where it holds its nodes through handles alone. Within one manager two handles denote the same
// function exactly when they are equal member by member.
//
// Diagnostics are written to standard error, one line per message, each line
// flushed. A fatal error writes its message and ends the run with status 1: it
// throws vorlisk::run_failure, which the caller of the run catches.
#ifndef VORLISK_BDDPP_H
#define VORLISK_BDDPP_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class bddpp_manager;
class bdd_node;
class bdd;
struct bddpp_internals;  // node storage, support sets and computed table (bddpp_internal.h)

// Sorted variable ids of a sub-diagram. Nodes share equal sets: the manager
// interns them, so a node holds a pointer to its set.
using bdd_support = std::vector<long>;

// The literals of a product, as (variable index, value) pairs in increasing
// index order: value 1 a positive literal, 0 a negative one.
using bdd_literal_list = std::vector<std::pair<long, int>>;

// The support set of a node, read like a pointer to it (`*n->support`,
// `n->support->size()`). It is computed the first time it is read, from the
// nodes below (those whose set is known give it), and kept: nodes never
// change. Only the nodes asked for keep a set, so a diagram costs the sets
// of the functions asked about, not one per node below them.
class bdd_support_ref {
 public:
  const bdd_support* get() const { return set_ != nullptr ? set_ : compute(); }
  const bdd_support& operator*() const { return *get(); }
  const bdd_support* operator->() const { return get(); }
  operator const bdd_support*() const { return get(); }

 private:
  const bdd_support* compute() const;
  mutable const bdd_support* set_ = nullptr;  // the interned set once computed
};

// Packed unique-table key of a node: (var << 41) | (then.global_id << 21) |
// (else.global_id << 1) | (link == 1). Only shown by `Bdd_stats`: lookups in
// the unique table compare the node's identity, which stays exact at any size.
// var -1 or -3 gives -1 or -3. A child with a negative global id is fatal.
int64_t bdd_node_signature(long var, int link, bdd_node* then_node, bdd_node* else_node);

// One node: if var then [then_node] else else_link_type.[else_node].
class bdd_node {
 public:
  // Stores the fields, mark and local_id at 0. For var_id >= 0 it computes the
  // signature and, with a manager, enters the unique table; the support set
  // is computed when first read.
  bdd_node(bddpp_manager* manager, long global_id, long var_id, int refs, int else_link_type, bdd_node* then_node,
           bdd_node* else_node);
  bdd_node(const bdd_node&) = delete;
  bdd_node& operator=(const bdd_node&) = delete;
  // Releases the references held on both children (var_id >= 0).
  ~bdd_node();

  static constexpr std::uint32_t no_slot = UINT32_MAX;

  // Structural self-check: 1 when the node and its sub-diagram are sound.
  int is_correct() const;

  bddpp_manager* manager;    // owning manager
  int64_t signature;         // packed key (see bdd_node_signature); -1 for the constant node
  long var_id;               // id of the node's variable; -1 for the constant node
  bdd_support_ref support;   // ids of every variable below, own included; empty for the constant node
  long local_id;             // number given by the last Bdd_incremental_id pass
  long global_id;            // creation number in the manager: 1 for the constant node, then 2, 3, ...
  int mark;                  // visited flag of traversals, 0 or 1
  int refs;                  // handles and parent nodes pointing at the node
  int else_link_type;        // sign of the else edge: 1 normal, -1 inverse
  std::uint32_t arena_slot;  // slot number in the manager's node storage; no_slot outside it
  bdd_node* then_node;       // child for variable = 1; null for the constant node
  bdd_node* else_node;       // child for variable = 0; null for the constant node
};

// The unique table of a manager: every node except the constant node, found by
// its identity (variable id, then child, else child, else link type), so that
// each node exists once. Open addressing; each slot keeps the hash of its
// node's identity, so that probing and growing read no node.
class bdd_unique_table {
 public:
  // The node with this identity; null when there is none.
  bdd_node* find(long var_id, int else_link_type, const bdd_node* then_node, const bdd_node* else_node) const;
  // Enters the node, replacing the node of the same identity if there is one.
  void integrate(bdd_node* node);
  // Removes the entry of the node's identity when it holds this very node.
  void erase(const bdd_node* node);
  // Forgets every node, keeping the room made for them.
  void clear();
  // Number of nodes held.
  std::size_t size() const { return count_; }
  // Calls visit(bdd_node*) for every node held, in no particular order.
  template <class Visit>
  void for_each(Visit visit) const {
    for (const slot& s : slots_) {
      if (s.node != nullptr) visit(s.node);
    }
  }

 private:
  struct slot {
    bdd_node* node = nullptr;  // null: empty
    std::uint64_t hash = 0;    // hash of the node's identity
  };
  static std::uint64_t hash_of(long var_id, int else_link_type, const bdd_node* then_node, const bdd_node* else_node);
  static bool holds(const bdd_node* node, long var_id, int else_link_type, const bdd_node* then_node,
                    const bdd_node* else_node);
  void place(bdd_node* node, std::uint64_t hash);
  void grow();

  std::vector<slot> slots_;  // size a power of two
  std::size_t count_ = 0;    // nodes held
  // The empty slot where the last unsuccessful find stopped, and the hash it
  // looked for: entering that very node next needs no second probe.
  mutable std::size_t miss_slot_ = 0;
  mutable std::uint64_t miss_hash_ = 0;
  mutable const bdd_node* miss_then_ = nullptr;
};

// Value handle on a function: link_type.[node], link_type 1 (normal) or -1
// (inverse); a default handle is null (no manager, link type 0, no node).
class bdd {
 public:
  bdd() = default;
  bdd(bddpp_manager* manager, int link_type, bdd_node* node);
  bdd(const bdd& other);
  bdd(bdd&& other) noexcept;
  bdd& operator=(const bdd& other);
  bdd& operator=(bdd&& other) noexcept;
  ~bdd();

  bddpp_manager* manager_ref() const { return manager_; }
  int link_type() const { return link_type_; }
  bdd_node* node() const { return node_; }

 private:
  bddpp_manager* manager_ = nullptr;
  int link_type_ = 0;
  bdd_node* node_ = nullptr;
};

// Member-wise equality: same manager, same sign, same node.
bool operator==(const bdd& f, const bdd& g);
bool operator!=(const bdd& f, const bdd& g);

// Hash of a handle, for hash tables keyed on functions of one manager.
struct bdd_hash {
  std::size_t operator()(const bdd& f) const;
};

// Debug text of a handle: "adr manager= ..., link type =1, adr node= ..., node signature: ...".
std::ostream& operator<<(std::ostream& os, const bdd& f);

// The function f of manager `from`, rebuilt in manager `to` variable by
// variable index. Within one manager it returns f itself.
bdd Bdd_isomorphe(bddpp_manager* to, bddpp_manager* from, bdd f);

// Sum-of-products text of f on its own manager (" + ", " . ", "!", mode 0).
void Print_debug_bdd(std::ostream& os, const bdd& f);

// Ternary expansion tree of a function: then, else and consensus children.
class Tdd {
 public:
  Tdd(bddpp_manager* m, bdd f);
  Tdd(const Tdd&) = delete;
  Tdd& operator=(const Tdd&) = delete;
  ~Tdd();

  // Collects implicant cubes below this node, each conjoined with `prefix`.
  void Bdd_implicants_loc(const bdd& prefix, std::list<bdd>& out);
  // The prime implicants of the tree's function.
  void Bdd_prime_implicants(std::list<bdd>& out);

  bddpp_manager* manager = nullptr;      // manager of the functions
  bdd label;                             // leaf: its constant; inner node: positive literal of the top variable
  std::unique_ptr<Tdd> then_child;       // expansion of the positive cofactor; null at a leaf
  std::unique_ptr<Tdd> else_child;       // expansion of the negative cofactor
  std::unique_ptr<Tdd> consensus_child;  // expansion of the conjunction of both cofactors
};

// Thrown by an operation that reaches the manager's stop_at_nodes, or that
// finds the run's stop request raised while the manager stops on it
// (bdd_stop_on_request).
struct bdd_store_full {};

class bddpp_manager {
 public:
  // Empty manager: no variable, capacity 16, the constant node, next global id 2.
  bddpp_manager();
  // New manager with the variables of `other` (names, ids, order) and no other node.
  explicit bddpp_manager(bddpp_manager* other);
  bddpp_manager(const bddpp_manager&) = delete;
  bddpp_manager& operator=(const bddpp_manager&) = delete;
  ~bddpp_manager();

  // --- variables and the node store -------------------------------------

  // Positive literal of the variable `name`, created at the end of the order when new.
  bdd New_var_last(const std::string& name);
  bdd_node* New_node_var_last(const std::string& name);
  // (1, var node) for 0 <= id < nb_vars; otherwise a message and FALSE.
  bdd Bdd_var_by_id(long id);
  // Positive literal at position index; TRUE for -1; otherwise a message and a null handle.
  bdd Bdd_var_by_index(long index);
  // Positive literal of the variable `name`; FALSE, silently, for an unknown name.
  bdd Bdd_var_by_name(const std::string& name);
  // Index of the variable `name`; -1 for an unknown name.
  long Index_var_by_name(const std::string& name) const;
  // Name of the variable at position index (0 <= index < nb_vars).
  std::string Name_var_by_index(long index) const;
  bdd Bdd_one();
  bdd Bdd_zero();
  // The unique node of: if (variable at index) then then_sign.[then] else
  // else_sign.[else]; the sign correction is folded into `sign`.
  bdd_node* Find_or_create_bdd_node(long index, int then_sign, int else_sign, bdd_node* then_node, bdd_node* else_node,
                                    int& sign);
  // Enters the node into the unique table, replacing an equal node.
  void Map_integrate(bdd_node* node);
  void Bdd_clear_marks(bdd_node* node);
  void Bdd_global_clear_marks();
  // Numbers the unmarked nodes below `node` in pre-order from `first`; returns the next number.
  long Bdd_incremental_id(bdd_node* node, long first);
  std::string Bdd_version() const;
  // A point where every node the caller still needs is held by a handle:
  // collects the unreferenced nodes when the store has grown enough since the
  // last collection.
  void Bdd_safe_point();
  // Reclaims now every node nobody refers to, except the constant and the
  // variable nodes; returns how many. Global ids are never given again, and
  // remembered results naming a reclaimed node are forgotten.
  std::size_t Bdd_collect_garbage();

  // --- diagnostic dumps --------------------------------------------------

  void Print_bdd_structure(std::ostream& os, const bdd& f);
  void Print_bdd_structure_loc(std::ostream& os, int indent, bdd_node* node);
  void Print_bdd_global_structure_loc(std::ostream& os, int indent, bdd_node* node);
  // Writes c count times; nothing when count <= 0.
  void Chars(char c, int count, std::ostream& os) const;
  void Bdd_stats(std::ostream& os);

  // --- boolean operations ------------------------------------------------

  bdd Bdd_not(const bdd& f);
  bdd Bdd_and(const bdd& f, const bdd& g);
  bdd_node* Bdd_and(int a, bdd_node* x, int b, bdd_node* y, int& sign);
  bdd Bdd_or(const bdd& f, const bdd& g);
  bdd_node* Bdd_or(int a, bdd_node* x, int b, bdd_node* y, int& sign);
  bdd Bdd_ite(const bdd& f, const bdd& g, const bdd& h);
  bdd Bdd_ite(int sign, long index, const bdd& g, const bdd& h);
  bdd Bdd_xor(const bdd& f, const bdd& g);
  bdd Bdd_xnor(const bdd& f, const bdd& g);
  int Bdd_equiv(const bdd& f, const bdd& g);
  int Bdd_imply(const bdd& f, const bdd& g);
  int Bdds_excl(const bdd& f, const bdd& g);
  bdd Bdd_then(const bdd& f);
  bdd Bdd_else(const bdd& f);
  bdd Bdd_if(const bdd& f);
  long Bdd_if_index(const bdd& f);
  int Bdd_is_var(const bdd& f) const;
  int Bdd_is_negvar(const bdd& f) const;
  int Bdd_is_tautology(const bdd& f, int v) const;
  int Bdd_is_tautology(const bdd& f) const;
  int Bdd_is_one_tautologic(const bdd& f) const;
  int Bdd_is_zero_tautologic(const bdd& f) const;
  int Bdd_node_depends_on(bdd_node* x, bdd_node* v);
  int Bdd_depends_on(const bdd& f, const bdd& v);
  int Variable_awaited(const bdd& f, long index);
  std::set<long> set_of_id_depend_on(const bdd& f);
  std::set<long> set_of_index_depend_on(const bdd& f);
  // v[i] = 1 when f depends on the variable at index i, else 0, for every index.
  void Present_variables(const bdd& f, int* v);
  int exists_common_variables(const bdd& f, const bdd& g);
  // f with every variable of index >= n existentially removed.
  bdd Bdd_keep_first_variables(const bdd& f, long n);

  // --- cubes, literal vectors and restriction ----------------------------

  int Bdd_is_cube(const bdd& f);
  void Bdd_to_literals(const bdd& f, int* v);
  // When f is a product of literals (TRUE included), writes its literals into
  // v and returns true; the other entries keep their values. Otherwise
  // returns false, without a warning; v may then hold some literals of f.
  bool Bdd_cube_into_literals(const bdd& f, int* v);
  // The same for a product, its literals as (variable index, value) pairs
  // in index order, appended to `literals`.
  bool Bdd_cube_literal_list(const bdd& f, std::vector<std::pair<long, int>>& literals);
  void Bdd_node_to_literals(int sign, bdd_node* node, int* v);
  bdd Literals_to_bdd(const int* v);
  // The cube of the literals, given as (variable index, value) pairs: value 1
  // a positive literal, 0 a negative one, any other value skipped. They are
  // conjoined from the highest index up, literals of one index in the given
  // order: each literal above the cube so far is one node put on top of it.
  // Returns TRUE for no literal, FALSE for complementary ones. Creates only
  // the nodes of the cube's suffixes.
  bdd Bdd_cube_from_literals(const std::vector<std::pair<long, int>>& literals);
  int Bdd_OneSat(bdd_node* node, int sign, int* v);
  bdd Bdd_satisfy(const bdd& f);
  // Three-valued value of f under v: 0, 1, or 2 when it depends on absent entries.
  int Bdd_eval_for_literal(const bdd& f, const int* v);
  bdd Bdd_cube_reduce(const bdd& f, const bdd& c);
  bdd_node* Bdd_cube_reduce(int a, bdd_node* n, int b, bdd_node* m, int& sign);
  bdd_node* Bdd_cube_reduce(int a, bdd_node* n, const int* v, int& sign);
  bdd Bdd_exist(const bdd& f, const bdd& x);
  bdd Bdd_reduce(const bdd& f, const bdd& c);

  // --- sum-of-products text ----------------------------------------------

  // The product of the literals, (variable index, value) pairs, in the
  // given order: names joined by and_sep, a negative literal between
  // not_open and not_close, each name between prefix and suffix.
  std::string Print_literals_to_String(const char* and_sep, const char* not_open, const char* not_close,
                                       const std::vector<std::pair<long, int>>& literals, const char* prefix = "",
                                       const char* suffix = "") const;
  // The same text appended to `text`.
  void Put_literals(std::string& text, const char* and_sep, const char* not_open, const char* not_close,
                    const std::vector<std::pair<long, int>>& literals, const char* prefix = "",
                    const char* suffix = "") const;
  std::string Print_product_to_String_pref_suff(const char* and_sep, const char* not_open, const char* not_close,
                                                const bdd& cube, const char* prefix, const char* suffix);
  std::string Print_product_to_String(const char* and_sep, const char* not_open, const char* not_close,
                                      const bdd& cube);
  std::string Print_sop_to_String_pref_suff(const char* or_sep, const char* and_sep, const char* not_open,
                                            const char* not_close, const bdd& f, const char* prefix, const char* suffix,
                                            int mode);
  std::string Print_sop_to_String(const char* or_sep, const char* and_sep, const char* not_open, const char* not_close,
                                  const bdd& f, int mode);
  void Print_sop(const char* or_sep, const char* and_sep, const char* not_open, const char* not_close, std::ostream& os,
                 const bdd& f, int mode);

  // --- implicants and covers ---------------------------------------------

  bdd Bdd_one_implicant(const bdd& f);
  void Bdd_prime_implicants(const bdd& f, std::list<bdd>& out);
  void Bdd_essential_implicants(const bdd& f, std::list<bdd>& essential, std::list<bdd>& others);
  void Bdd_sop(const bdd& f, std::list<bdd>& out, int mode);
  void Bdd_sop_0(const bdd& f, std::list<bdd>& out);
  void Bdd_sop_1(const bdd& f, std::list<bdd>& out);
  void Bdd_sop_2(const bdd& f, std::list<bdd>& out);

  // --- data ----------------------------------------------------------------

  long nb_vars = 0;                                  // number of declared variables
  long max_vars = 16;                                // capacity of the per-variable tables; doubled when full
  long next_global_id = 2;                           // global id of the next node
  std::vector<std::string> names;                    // variable names, by id
  std::vector<bdd_node*> var_nodes;                  // node of each variable, by id
  std::vector<long> index_of_id;                     // order position of each variable, by id
  std::vector<long> id_of_index;                     // variable at each order position
  std::unordered_map<std::string, long> name_to_id;  // variable lookup by name
  bdd_unique_table unique_table;                     // every node except the constant node
  long gc_calls = 0;                                 // node-collection passes
  // When not 0, making a node while the store holds that many throws
  // bdd_store_full: an operation that would outgrow it stops there. The
  // nodes it made stay collectable.
  std::size_t stop_at_nodes = 0;
  // While true, asking for a node once the run's stop request is raised
  // (stop_request.h) throws bdd_store_full too; set by bdd_stop_on_request.
  bool stop_on_request = false;
  bdd_node* one_node = nullptr;  // the constant node (TRUE with link type 1)
  // Engine-owned storage: the nodes themselves (addresses never move), the
  // interned support sets and the computed table of the operations.
  std::unique_ptr<bddpp_internals> internals;
};

// The texts of the literals of a manager's variables with one set of
// separators, made once: the text of a product is then one copy per
// literal, the same text Put_literals gives.
class bdd_literal_texts {
 public:
  // The texts of the literals of the variables `m` has now.
  bdd_literal_texts(const bddpp_manager& m, const char* and_sep, const char* not_open, const char* not_close);
  // Whether the texts are those of every variable of `m` (a manager only
  // ever adds variables).
  bool covers(const bddpp_manager& m) const { return count_ == m.nb_vars; }
  // The texts kept in `kept` for `m`, made there with these separators
  // when there are none yet or they do not cover `m`.
  static const bdd_literal_texts& kept_for(std::optional<bdd_literal_texts>& kept, const bddpp_manager& m,
                                           const char* and_sep, const char* not_open, const char* not_close) {
    if (!kept || !kept->covers(m)) kept.emplace(m, and_sep, not_open, not_close);
    return *kept;
  }
  // Appends the product of `literals` to `text`, as Put_literals would.
  void put(std::string& text, const std::vector<std::pair<long, int>>& literals) const;

 private:
  // The text of a literal: its piece of `bytes_`.
  std::string_view literal(long index, int value) const;

  long count_;  // variables covered
  std::string and_sep_;
  std::string bytes_;                // every literal text, one after the other
  std::vector<std::size_t> starts_;  // by 2 * index + (value == 0): start in bytes_; then "?", "!?", the end
};

// ---------------------------------------------------------------------------
// Quantification, relational product, renaming and exact counting
// (bddpp_quant.cpp). Each operation takes functions of one manager and keeps
// its results in the manager's table of three-operand results, so that a
// sub-problem met again, in the same call or a later one, is answered at
// once. None collects garbage: the caller holds its results through handles
// before its next safe point.

// A set of variables of one manager, held as the product of their positive
// literals (TRUE for the empty set). The set names variables, not positions:
// it stays the same set when the order changes (Bdd_sift).
class bdd_var_set {
 public:
  bdd_var_set() = default;
  // The variables at `indexes` (in any order, repeats allowed). An index
  // outside 0 .. nb_vars - 1 is reported on standard error and left out.
  bdd_var_set(bddpp_manager& m, const std::vector<long>& indexes);

  const bdd& cube() const { return cube_; }  // product of the positive literals
  // Their indexes in the present order, ascending.
  std::vector<long> indexes() const;
  std::size_t size() const { return ids_.size(); }
  // Whether the variable at `index` is in the set.
  bool contains(long index) const;

 private:
  const bddpp_manager* manager_ = nullptr;
  bdd cube_;
  std::vector<long> ids_;  // variable ids, ascending
};

// f with the variables of `vars` existentially quantified: the function that
// is 1 where some values of those variables make f 1. A null handle for a
// null f or a function of another manager (with a message on standard error).
bdd Bdd_exists(bddpp_manager& m, const bdd& f, const bdd_var_set& vars);

// The relational product: Bdd_exists(m, f AND g, vars), computed without
// building f AND g (each sub-product is quantified as soon as it is known).
// A null handle, with a message, for a null operand or one of another manager.
bdd Bdd_and_exists(bddpp_manager& m, const bdd& f, const bdd& g, const bdd_var_set& vars);

// A renaming of variables: each listed variable `from` is replaced by the
// variable `to`; the others stay. Two variables may go to the same one (f
// then reads it twice). Variables are named by their index when the renaming
// is made and stay the same variables when the order changes. Each renaming
// has a serial number of its own under which the results are kept.
class bdd_renaming {
 public:
  // (from index, to index) pairs; a pair naming an index outside the
  // manager's variables is reported on standard error and left out.
  bdd_renaming(bddpp_manager& m, const std::vector<std::pair<long, long>>& pairs);

  // The index, in the present order, of the variable that the variable at
  // `index` becomes.
  long target(long index) const;
  std::uintptr_t serial() const { return serial_; }

 private:
  const bddpp_manager* manager_;
  std::vector<long> target_;  // by variable id: the id it becomes
  std::uintptr_t serial_;     // distinct for every renaming made in the process
};

// f with its variables renamed. When the renaming keeps the order of the
// variables f reads (the common case of current and next variables placed
// side by side), each node is relabelled in one pass; otherwise the result
// is built by if-then-else on the new variables. A null handle, with a
// message, for a null f or one of another manager.
bdd Bdd_rename(bddpp_manager& m, const bdd& f, const bdd_renaming& renaming);

// Grows the manager's tables of remembered results (conjunction and the
// three-operand operations) to at least `entries` each, up to their bound:
// for work on large functions made of few nodes, where a small table would
// have sub-problems computed again and again.
void Bdd_reserve_computed(bddpp_manager& m, std::size_t entries);

// Sifting (bddpp_reorder.cpp): moves each group of variables, the one with
// the most nodes first, through every position of the order and leaves it
// where the manager holds the fewest nodes; a move that makes the store grow
// by a fifth over the best size seen ends that direction. `groups` lists
// variable ids whose variables move together, in the order they have (a
// group whose variables are not consecutive in the order is taken apart);
// any other variable moves alone. At most about `max_swaps` exchanges of
// neighbouring levels are made. Every handle keeps its function; the
// manager's remembered results are forgotten. Call it where every node the
// caller still needs is held by a handle: it collects garbage first.
// Returns the number of nodes afterwards.
std::size_t Bdd_sift(bddpp_manager& m, const std::vector<std::vector<long>>& groups, std::size_t max_swaps);

// Number of nodes of f's diagram, the constant node included: 1 for a
// constant, 0 for a null handle.
std::size_t Bdd_node_count(const bdd& f);

// The exact number, in decimal, of the assignments of the variables of
// `over` that make f 1 (f must read no other variable): "0" for FALSE,
// 2^|over| for TRUE. An empty string, with a message on standard error,
// when f reads a variable outside `over`, is null or of another manager.
std::string Bdd_count_minterms(bddpp_manager& m, const bdd& f, const bdd_var_set& over);

#endif
