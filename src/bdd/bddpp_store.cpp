// Manager, variables and node store: handles, nodes, the hash-consing
// constructor, marks and numbering (the tables are in bddpp_tables.cpp).
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <type_traits>
#include <iostream>
#include <unordered_set>

#include "bddpp.h"
#include "bddpp_internal.h"
#include "stop_request.h"

// ---------------------------------------------------------------------------
// Diagnostics

void bdd_report(std::string_view line) { vorlisk::report_line(line); }

void bdd_fatal(std::initializer_list<std::string> lines) { vorlisk::fatal(lines); }

static_assert(std::is_standard_layout<bdd_node>::value, "a node's support member finds its node by offset");

namespace {

// Support sets of nodes built without a manager; they live as long as the process.
bdd_support_pool& loose_support_pool() {
  static bdd_support_pool pool;
  return pool;
}

}  // namespace

// ---------------------------------------------------------------------------
// Nodes

int64_t bdd_node_signature(long var, int link, bdd_node* then_node, bdd_node* else_node) {
  if (var == -1 || var == -3) return var;
  if (then_node == nullptr || then_node->global_id < 0)
    bdd_fatal({"ERROR in bdd_node_signature(): then node have a bad global id!"});
  if (else_node == nullptr || else_node->global_id < 0)
    bdd_fatal({"ERROR in bdd_node_signature(): else node have a bad global id!"});
  const std::uint64_t key = ((static_cast<std::uint64_t>(var) & 0x7FFFFFu) << 41) |
                            (static_cast<std::uint64_t>(then_node->global_id) << 21) |
                            (static_cast<std::uint64_t>(else_node->global_id) << 1) | (link == 1 ? 1u : 0u);
  return static_cast<int64_t>(key);
}

bdd_node::bdd_node(bddpp_manager* manager_, long global_id_, long var_id_, int refs_, int else_link_type_,
                   bdd_node* then_node_, bdd_node* else_node_)
    : manager(manager_),
      signature(-1),
      var_id(var_id_),
      support(),
      local_id(0),
      global_id(global_id_),
      mark(0),
      refs(refs_),
      else_link_type(else_link_type_),
      arena_slot(no_slot),
      then_node(then_node_),
      else_node(else_node_) {
  if (var_id < 0) {
    signature = var_id;
    return;
  }
  signature = bdd_node_signature(var_id, else_link_type, then_node, else_node);
  if (manager != nullptr) manager->Map_integrate(this);
}

bdd_node::~bdd_node() {
  if (var_id < 0) return;
  // A manager destroying all its nodes needs no count: a child may be gone.
  if (manager != nullptr && manager->internals->tearing_down) return;
  if (then_node != nullptr) --then_node->refs;
  if (else_node != nullptr) --else_node->refs;
  // A node destroyed before its manager leaves the unique table, and no
  // remembered result may name it any more.
  if (manager != nullptr) {
    manager->unique_table.erase(this);
    manager->internals->computed.clear();
    manager->internals->triples.clear();
  }
}

namespace {

// The node holding a support member (nodes are standard-layout).
const bdd_node* holder_of(const bdd_support_ref* support) {
  return reinterpret_cast<const bdd_node*>(reinterpret_cast<const char*>(support) - offsetof(bdd_node, support));
}

}  // namespace

const bdd_support* bdd_support_ref::compute() const {
  const bdd_node* holder = holder_of(this);
  bdd_support_pool& pool = holder->manager != nullptr ? holder->manager->internals->supports : loose_support_pool();
  if (holder->var_id < 0) {
    set_ = pool.empty();
    return set_;
  }
  // The variables of the nodes below, each node met once; a node whose set
  // is known lends it instead of being walked. A vector of pending nodes
  // stands for the recursion, since a diagram may be thousands of variables
  // deep.
  bdd_support ids;
  pool.begin_pass();
  pool.first_visit(holder);
  std::vector<const bdd_node*> pending{holder};
  while (!pending.empty()) {
    const bdd_node* node = pending.back();
    pending.pop_back();
    if (node->var_id < 0) continue;
    if (node != holder && node->support.set_ != nullptr) {
      ids.insert(ids.end(), node->support.set_->begin(), node->support.set_->end());
      continue;
    }
    ids.push_back(node->var_id);
    for (const bdd_node* child : {node->then_node, node->else_node}) {
      if (child != nullptr && pool.first_visit(child)) pending.push_back(child);
    }
  }
  // A walk down a product meets its variables in order.
  if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  // Kept at its size: the sets of a long diagram's nodes may be many.
  ids.shrink_to_fit();
  set_ = pool.intern(std::move(ids));
  return set_;
}

int bdd_node::is_correct() const {
  if (manager == nullptr) return 0;
  if (var_id == -1) return 1;
  // Shared sub-diagrams are checked once.
  std::unordered_set<const bdd_node*> checked;
  std::vector<const bdd_node*> pending{this};
  while (!pending.empty()) {
    const bdd_node* node = pending.back();
    pending.pop_back();
    if (!checked.insert(node).second) continue;
    if (node->manager == nullptr) return 0;
    if (node->var_id == -1) continue;
    if (node->var_id < 0 || node->var_id >= node->manager->nb_vars) return 0;
    const long level = bdd_level(node);
    for (const bdd_node* child : {node->then_node, node->else_node}) {
      if (child == nullptr || child == node) return 0;
      if (child == node->manager->one_node) continue;
      if (bdd_level(child) <= level) return 0;
      pending.push_back(child);
    }
    if (node->signature < 0) return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Handles

bdd::bdd(bddpp_manager* manager, int link_type, bdd_node* node)
    : manager_(manager), link_type_(link_type), node_(node) {
  if (node_ != nullptr) ++node_->refs;
}

bdd::bdd(const bdd& other) : manager_(other.manager_), link_type_(other.link_type_), node_(other.node_) {
  if (node_ != nullptr) ++node_->refs;
}

bdd::bdd(bdd&& other) noexcept : manager_(other.manager_), link_type_(other.link_type_), node_(other.node_) {
  other.manager_ = nullptr;
  other.link_type_ = 0;
  other.node_ = nullptr;
}

bdd& bdd::operator=(const bdd& other) {
  if (other.node_ != nullptr) ++other.node_->refs;
  if (node_ != nullptr) --node_->refs;
  manager_ = other.manager_;
  link_type_ = other.link_type_;
  node_ = other.node_;
  return *this;
}

bdd& bdd::operator=(bdd&& other) noexcept {
  if (this != &other) {
    if (node_ != nullptr) --node_->refs;
    manager_ = other.manager_;
    link_type_ = other.link_type_;
    node_ = other.node_;
    other.manager_ = nullptr;
    other.link_type_ = 0;
    other.node_ = nullptr;
  }
  return *this;
}

bdd::~bdd() {
  if (node_ != nullptr) --node_->refs;
}

bool operator==(const bdd& f, const bdd& g) {
  return f.manager_ref() == g.manager_ref() && f.link_type() == g.link_type() && f.node() == g.node();
}

bool operator!=(const bdd& f, const bdd& g) { return !(f == g); }

std::size_t bdd_hash::operator()(const bdd& f) const {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(f.node());
  h = h * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<std::uintptr_t>(f.manager_ref());
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(f.link_type());
  return static_cast<std::size_t>(bdd_mix(h));
}

// ---------------------------------------------------------------------------
// Manager

namespace {

void size_variable_tables(bddpp_manager& m) {
  const auto size = static_cast<std::size_t>(m.max_vars);
  m.names.resize(size);
  m.var_nodes.resize(size, nullptr);
  m.index_of_id.resize(size, 0);
  m.id_of_index.resize(size, 0);
}

// The node of variable `id`: if id then TRUE else FALSE.
bdd_node* create_variable_node(bddpp_manager& m, long id) {
  bdd_node* node = m.internals->arena.create(&m, m.next_global_id, id, 0, -1, m.one_node, m.one_node);
  ++m.next_global_id;
  return node;
}

}  // namespace

bddpp_manager::bddpp_manager() : internals(new bddpp_internals) {
  size_variable_tables(*this);
  one_node = internals->arena.create(this, 1, -1, 1, 1, nullptr, nullptr);
}

bddpp_manager::bddpp_manager(bddpp_manager* other) : internals(new bddpp_internals) {
  if (other != nullptr) {
    name_to_id = other->name_to_id;
    nb_vars = other->nb_vars;
    max_vars = other->max_vars;
  }
  size_variable_tables(*this);
  one_node = internals->arena.create(this, 1, -1, 1, 1, nullptr, nullptr);
  for (long i = 0; i < nb_vars; ++i) {
    const auto at = static_cast<std::size_t>(i);
    names[at] = other->names[at];
    var_nodes[at] = create_variable_node(*this, i);
    index_of_id[at] = other->index_of_id[at];
    id_of_index[at] = other->id_of_index[at];
  }
}

bddpp_manager::~bddpp_manager() {
  internals->tearing_down = true;
  internals->arena.destroy_all();
}

bdd_node* bddpp_manager::New_node_var_last(const std::string& name) {
  if (nb_vars >= max_vars) {
    max_vars *= 2;
    size_variable_tables(*this);
  }
  const auto known = name_to_id.find(name);
  if (known != name_to_id.end()) return var_nodes[static_cast<std::size_t>(known->second)];
  const long n = nb_vars;
  const auto at = static_cast<std::size_t>(n);
  names[at] = name;
  name_to_id[name] = n;
  var_nodes[at] = create_variable_node(*this, n);
  index_of_id[at] = n;
  id_of_index[at] = n;
  ++nb_vars;
  return var_nodes[at];
}

bdd bddpp_manager::New_var_last(const std::string& name) { return bdd(this, 1, New_node_var_last(name)); }

bdd bddpp_manager::Bdd_var_by_id(long id) {
  if (id < 0 || id >= nb_vars) {
    bdd_report(bdd_text("calling bddpp_manager::Bdd_var_by_id() with id= ", id, " :out of range!"));
    return Bdd_zero();
  }
  return bdd(this, 1, var_nodes[static_cast<std::size_t>(id)]);
}

bdd bddpp_manager::Bdd_var_by_index(long index) {
  if (index == -1) return Bdd_one();
  if (index < 0 || index >= nb_vars) {
    bdd_report(bdd_text("calling bddpp_manager::Bdd_var_by_index() with index= ", index, " :out of range!"));
    return bdd();
  }
  return bdd(this, 1, var_nodes[static_cast<std::size_t>(id_of_index[static_cast<std::size_t>(index)])]);
}

bdd bddpp_manager::Bdd_var_by_name(const std::string& name) {
  const auto known = name_to_id.find(name);
  if (known == name_to_id.end()) return Bdd_zero();
  return bdd(this, 1, var_nodes[static_cast<std::size_t>(known->second)]);
}

long bddpp_manager::Index_var_by_name(const std::string& name) const {
  const auto known = name_to_id.find(name);
  if (known == name_to_id.end()) return -1;
  return index_of_id[static_cast<std::size_t>(known->second)];
}

std::string bddpp_manager::Name_var_by_index(long index) const {
  if (index < 0 || index >= nb_vars) return "?";
  return names[static_cast<std::size_t>(id_of_index[static_cast<std::size_t>(index)])];
}

bdd bddpp_manager::Bdd_one() { return bdd(this, 1, one_node); }

bdd bddpp_manager::Bdd_zero() { return bdd(this, -1, one_node); }

bdd_node* bddpp_manager::Find_or_create_bdd_node(long index, int then_sign, int else_sign, bdd_node* then_node,
                                                 bdd_node* else_node, int& sign) {
  const int link = then_sign * else_sign;
  // A complemented then edge moves onto the result: then edges stay regular.
  sign *= then_sign;
  if (index == -1) return one_node;
  if (index < -1 || index >= nb_vars) return nullptr;
  if (then_node == nullptr || else_node == nullptr) return nullptr;
  if (then_node == one_node && else_node == one_node) {
    if (link == 1) return one_node;
    return var_nodes[static_cast<std::size_t>(id_of_index[static_cast<std::size_t>(index)])];
  }
  const long then_index = bdd_level(then_node);
  const long else_index = bdd_level(else_node);
  const bool then_violates = index >= then_index && then_index >= 0;
  if (then_violates || (index >= else_index && else_index >= 0)) {
    bdd_report("FATAL ERROR: Bad call of bddpp_manager::Find_or_create_bdd_node():");
    if (then_violates)
      bdd_report(bdd_text("  index ", index, " is not less than its then node index (", then_index, ")"));
    else
      bdd_report(bdd_text("  index ", index, " is not less than its else node index (", else_index, ")"));
    return nullptr;
  }
  // An operation may run for long on nodes that all exist already: the stop
  // request is heeded at each node it asks for, not only at those it makes.
  if (stop_on_request && vorlisk::stop_requested()) throw bdd_store_full{};
  const long id = id_of_index[static_cast<std::size_t>(index)];
  bdd_node* found = unique_table.find(id, link, then_node, else_node);
  if (found != nullptr) return found;
  if (stop_at_nodes != 0 && unique_table.size() >= stop_at_nodes) throw bdd_store_full{};
  bdd_node* created = internals->arena.create(this, next_global_id, id, 0, link, then_node, else_node);
  ++next_global_id;
  ++then_node->refs;
  ++else_node->refs;
  internals->computed.fit(unique_table.size());
  return created;
}

void bddpp_manager::Map_integrate(bdd_node* node) { unique_table.integrate(node); }

void bddpp_manager::Bdd_clear_marks(bdd_node* node) {
  // Every node below is cleared once, however many paths reach it.
  std::unordered_set<bdd_node*> seen;
  std::vector<bdd_node*> pending{node};
  while (!pending.empty()) {
    bdd_node* n = pending.back();
    pending.pop_back();
    if (n == nullptr || !seen.insert(n).second) continue;
    n->mark = 0;
    const long index = n->manager != nullptr && n->var_id >= 0 ? bdd_level(n) : -1;
    if (index >= 0 && index < nb_vars) {
      pending.push_back(n->else_node);
      pending.push_back(n->then_node);
    }
  }
}

void bddpp_manager::Bdd_global_clear_marks() {
  one_node->mark = 0;
  unique_table.for_each([](bdd_node* n) { n->mark = 0; });
}

long bddpp_manager::Bdd_incremental_id(bdd_node* node, long first) {
  // Pre-order, then child first: the else child waits under the then child's
  // whole sub-diagram. A vector stands for the recursion, since a diagram may
  // be thousands of variables deep.
  std::vector<bdd_node*> pending{node};
  long next = first;
  while (!pending.empty()) {
    bdd_node* n = pending.back();
    pending.pop_back();
    if (n == nullptr) {
      bdd_report("Warning: call bddpp_manager::Bdd_incremental_id() with null reference!");
      continue;
    }
    if (n->mark != 0) continue;
    n->mark = 1;
    n->local_id = next;
    ++next;
    if (n->var_id < 0) continue;
    pending.push_back(n->else_node);
    pending.push_back(n->then_node);
  }
  return next;
}

void bddpp_manager::Bdd_safe_point() {
  if (unique_table.size() <= internals->collect_above) return;
  Bdd_collect_garbage();
  // The next collection waits until the store has doubled again.
  internals->collect_above = std::max(bddpp_internals::collect_floor, 2 * unique_table.size());
}

std::size_t bddpp_manager::Bdd_collect_garbage() {
  ++gc_calls;
  // The unreferenced nodes first, then those whose last parent they were.
  std::vector<bdd_node*> dead;
  const auto collectable = [this](const bdd_node* n) {
    return n->refs <= 0 && n->arena_slot != bdd_node::no_slot && n->var_id >= 0 &&
           n != var_nodes[static_cast<std::size_t>(n->var_id)];
  };
  unique_table.for_each([&](bdd_node* n) {
    if (collectable(n)) dead.push_back(n);
  });
  std::vector<bdd_node*> reclaimed;
  while (!dead.empty()) {
    bdd_node* n = dead.back();
    dead.pop_back();
    unique_table.erase(n);
    for (bdd_node* child : {n->then_node, n->else_node}) {
      if (--child->refs == 0 && collectable(child)) dead.push_back(child);
    }
    n->var_id = bdd_node_arena::reclaimed;
    reclaimed.push_back(n);
  }
  internals->computed.forget_reclaimed();
  internals->triples.forget_reclaimed();
  for (bdd_node* n : reclaimed) internals->arena.release(n);
  return reclaimed.size();
}

std::string bddpp_manager::Bdd_version() const { return "4.7"; }
