// Boolean operations: conjunction and disjunction, the operations composed
// from them, cofactors, literal and constant tests, dependency queries,
// projection on the first variables and rebuilding in another manager.
//
// Conjunction is the one recursive worker; disjunction runs it on
// complemented operands, which visits the same sub-problems in the same order
// and so creates the same nodes in the same order. Its results are kept in the
// manager's computed table: a repeated sub-problem would only find nodes that
// already exist, so answering it from the table changes no numbering.
#include <algorithm>
#include <iostream>
#include <unordered_map>

#include "bddpp.h"
#include "bddpp_internal.h"

namespace {

constexpr const char* and_null_message = "ERROR: call bddpp_manager::Bdd_and() with null reference";
constexpr const char* or_null_message = "ERROR: call bddpp_manager::Bdd_or() with null reference";

// The picture of an inconsistent result: the operands and the result
// numbered with one counter, dumped, then the manager's statistics.
[[noreturn]] void report_bad_result(bddpp_manager& m, int a, bdd_node* x, long lx, int b,
                                    bdd_node* y, long ly, int result_sign, bdd_node* result,
                                    long lr) {
  const bool disjunction = m.internals->disjunction;
  if (disjunction) {
    // The worker ran on complemented operands: show the disjunction's own.
    a = -a;
    b = -b;
    result_sign = -result_sign;
    bdd_report(bdd_text("INTERNAL ERROR in Bdd_or(): result has an index (", lr,
                        ") less than the operands (", lx, ") and (", ly, ")!"));
  } else {
    bdd_report(bdd_text("INTERNAL ERROR in Bdd_and(): result has an index (", lr,
                        ") less than the operands (", lx, " ) of x  and (", ly, ") of y!"));
  }
  m.Bdd_global_clear_marks();
  long next = m.Bdd_incremental_id(x, 0);
  next = m.Bdd_incremental_id(y, next);
  m.Bdd_incremental_id(result, next);
  m.Bdd_clear_marks(x);
  m.Bdd_clear_marks(y);
  m.Bdd_clear_marks(result);
  std::ostream& os = vorlisk::diagnostic_stream();
  os << std::endl << std::endl;
  os << "param1= " << (a == -1 ? "NOT" : "") << std::endl;
  m.Print_bdd_structure_loc(os, 5, x);
  if (!disjunction && x->is_correct() == 0) os << "BE CAREFUL: x is not correct!" << std::endl << std::endl;
  os << "param2=" << (b == -1 ? "NOT" : "") << std::endl;
  m.Print_bdd_structure_loc(os, 5, y);
  if (!disjunction && y->is_correct() == 0) os << "BE CAREFUL: y is not correct!" << std::endl << std::endl;
  os << "result=" << (result_sign == -1 ? "NOT" : "") << std::endl;
  m.Print_bdd_structure_loc(os, 5, result);
  os << std::endl;
  m.Bdd_stats(os);
  bdd_fatal({});
}

[[noreturn]] void report_null_operand(const bddpp_manager& m, const bdd_node* x, const bdd_node* y) {
  if (m.internals->disjunction) bdd_fatal({or_null_message});
  bdd_fatal({and_null_message, bdd_text("Bdd_and(", static_cast<const void*>(x), ",",
                                        static_cast<const void*>(y), ")")});
}

// Conjunction of two edges.
bdd_edge and_rec(bddpp_manager& m, bdd_edge f, bdd_edge g) {
  bdd_node* x = edge_node(f);
  bdd_node* y = edge_node(g);
  if (x == nullptr || y == nullptr) report_null_operand(m, x, y);
  const bdd_edge zero = make_edge(m.one_node, -1);
  if (x->var_id < 0) return edge_sign(f) == 1 ? g : zero;
  if (y->var_id < 0) return edge_sign(g) == 1 ? f : zero;
  if (x == y) return f == g ? f : zero;

  const std::uintptr_t key_f = std::min(f, g);
  const std::uintptr_t key_g = bdd_computed_table::second_word(bdd_op::conjunction, std::max(f, g));
  bdd_edge cached;
  if (m.internals->computed.lookup(key_f, key_g, cached)) return cached;

  const long lx = bdd_level(x);
  const long ly = bdd_level(y);
  const int a = edge_sign(f);
  const int b = edge_sign(g);
  long level;
  bdd_edge r1;
  bdd_edge r2;
  if (lx < ly) {
    r1 = and_rec(m, make_edge(x->then_node, a), g);
    r2 = and_rec(m, make_edge(x->else_node, a * x->else_link_type), g);
    level = lx;
  } else if (lx > ly) {
    r1 = and_rec(m, make_edge(y->then_node, b), f);
    r2 = and_rec(m, make_edge(y->else_node, b * y->else_link_type), f);
    level = ly;
  } else {
    r1 = and_rec(m, make_edge(x->then_node, a), make_edge(y->then_node, b));
    r2 = and_rec(m, make_edge(x->else_node, a * x->else_link_type),
                 make_edge(y->else_node, b * y->else_link_type));
    level = lx;
  }
  bdd_edge result;
  if (r1 == r2) {
    result = r1;
  } else {
    int sign = 1;
    bdd_node* node = m.Find_or_create_bdd_node(level, edge_sign(r1), edge_sign(r2), edge_node(r1),
                                               edge_node(r2), sign);
    if (node == nullptr) return make_edge(nullptr, sign);
    result = make_edge(node, sign);
  }
  const long lr = bdd_level(edge_node(result));
  if (lr != -1 && lr < lx && lr < ly)
    report_bad_result(m, a, x, lx, b, y, ly, edge_sign(result), edge_node(result), lr);
  m.internals->computed.insert(key_f, key_g, result);
  return result;
}

// Projection: f with the variables of index >= n replaced by TRUE below them.
bdd keep_first_rec(bddpp_manager& m, const bdd& f, long n) {
  bdd_node* node = f.node();
  if (node == nullptr) return bdd();
  if (node == m.one_node) return f.link_type() == 1 ? m.Bdd_one() : m.Bdd_zero();
  const long d = bdd_level(node);
  if (d >= n) return m.Bdd_one();
  const bdd_edge f_edge = make_edge(node, f.link_type());
  const std::uintptr_t key_g =
      bdd_computed_table::second_word(bdd_op::keep_first, static_cast<std::uintptr_t>(n) << 3);
  bdd_edge cached;
  if (m.internals->computed.lookup(f_edge, key_g, cached))
    return bdd(&m, edge_sign(cached), edge_node(cached));
  const bdd then_part = keep_first_rec(m, m.Bdd_then(f), n);
  const bdd else_part = keep_first_rec(m, m.Bdd_else(f), n);
  bdd result = m.Bdd_ite(1, d, then_part, else_part);
  if (result.node() != nullptr)
    m.internals->computed.insert(f_edge, key_g, make_edge(result.node(), result.link_type()));
  return result;
}

// The support set of a handle's node; empty, with a warning, for a
// handle of another manager.
const bdd_support* support_of(bddpp_manager& m, const bdd& f) {
  if (f.manager_ref() != &m) {
    bdd_report("Warning: call  bddpp_manager::set_of_index_depend_on() with a bad manager");
    return m.internals->supports.empty();
  }
  if (f.node() == nullptr) return m.internals->supports.empty();
  return f.node()->support.get();
}

}  // namespace

bdd bddpp_manager::Bdd_not(const bdd& f) { return bdd(this, -f.link_type(), f.node()); }

bdd_node* bddpp_manager::Bdd_and(int a, bdd_node* x, int b, bdd_node* y, int& sign) {
  internals->disjunction = false;
  if (x == nullptr || y == nullptr) report_null_operand(*this, x, y);
  const bdd_edge r = and_rec(*this, make_edge(x, a), make_edge(y, b));
  sign = edge_sign(r);
  return edge_node(r);
}

bdd_node* bddpp_manager::Bdd_or(int a, bdd_node* x, int b, bdd_node* y, int& sign) {
  if (x == nullptr || y == nullptr) bdd_fatal({or_null_message});
  internals->disjunction = true;
  const bdd_edge r = and_rec(*this, make_edge(x, -a), make_edge(y, -b));
  internals->disjunction = false;
  sign = -edge_sign(r);
  return edge_node(r);
}

bdd bddpp_manager::Bdd_and(const bdd& f, const bdd& g) {
  int sign = 1;
  bdd_node* node = Bdd_and(f.link_type(), f.node(), g.link_type(), g.node(), sign);
  return bdd(this, sign, node);
}

bdd bddpp_manager::Bdd_or(const bdd& f, const bdd& g) {
  int sign = 1;
  bdd_node* node = Bdd_or(f.link_type(), f.node(), g.link_type(), g.node(), sign);
  return bdd(this, sign, node);
}

bdd bddpp_manager::Bdd_ite(const bdd& f, const bdd& g, const bdd& h) {
  const bdd when_true = Bdd_and(f, g);
  const bdd when_false = Bdd_and(Bdd_not(f), h);
  return Bdd_or(when_true, when_false);
}

bdd bddpp_manager::Bdd_ite(int sign, long index, const bdd& g, const bdd& h) {
  bdd_node* node = nullptr;
  if (index == -1) {
    node = one_node;
  } else if (index >= 0 && index < nb_vars) {
    node = var_nodes[static_cast<std::size_t>(id_of_index[static_cast<std::size_t>(index)])];
  } else {
    bdd_report("ERROR: abnormal index in bddpp_manager::Bdd_ite()");
  }
  return Bdd_ite(bdd(this, sign, node), g, h);
}

bdd bddpp_manager::Bdd_xor(const bdd& f, const bdd& g) {
  const bdd only_f = Bdd_and(f, Bdd_not(g));
  const bdd only_g = Bdd_and(Bdd_not(f), g);
  return Bdd_or(only_f, only_g);
}

bdd bddpp_manager::Bdd_xnor(const bdd& f, const bdd& g) { return Bdd_not(Bdd_xor(f, g)); }

int bddpp_manager::Bdd_equiv(const bdd& f, const bdd& g) {
  return Bdd_is_one_tautologic(Bdd_xnor(f, g));
}

int bddpp_manager::Bdd_imply(const bdd& f, const bdd& g) {
  return Bdd_is_one_tautologic(Bdd_or(Bdd_not(f), g));
}

int bddpp_manager::Bdds_excl(const bdd& f, const bdd& g) {
  return Bdd_is_zero_tautologic(Bdd_and(f, g));
}

bdd bddpp_manager::Bdd_then(const bdd& f) {
  if (f.node() == nullptr) return bdd();
  if (f.node()->var_id < 0) bdd_fatal({"ERROR in Bdd_then(): calling with a tautologic function!"});
  return bdd(this, f.link_type(), f.node()->then_node);
}

bdd bddpp_manager::Bdd_else(const bdd& f) {
  if (f.node() == nullptr) return bdd();
  if (f.node()->var_id < 0) bdd_fatal({"ERROR in Bdd_else(): calling with a tautologic function!"});
  return bdd(this, f.link_type() * f.node()->else_link_type, f.node()->else_node);
}

bdd bddpp_manager::Bdd_if(const bdd& f) {
  const long level = bdd_level(f.node());
  if (level >= 0 && level < nb_vars) return Bdd_var_by_index(level);
  bdd_report("");
  bdd_report(bdd_text("calling bddpp_manager::Bdd_if() with bdd index= ", level, " :out of range!"));
  return Bdd_zero();
}

long bddpp_manager::Bdd_if_index(const bdd& f) {
  if (f.manager_ref() != this) {
    bdd_report("Error in bddpp_manager::Bdd_if_index(): bad Bdd manager or bdd not initialized!");
    return -3;
  }
  return bdd_level(f.node());
}

int bddpp_manager::Bdd_is_var(const bdd& f) const {
  const bdd_node* n = f.node();
  return n != nullptr && n != one_node && n->then_node == one_node && n->else_node == one_node &&
         n->else_link_type == -1 && f.link_type() == 1;
}

int bddpp_manager::Bdd_is_negvar(const bdd& f) const {
  const bdd_node* n = f.node();
  return n != nullptr && n != one_node && n->then_node == one_node && n->else_node == one_node &&
         n->else_link_type == -1 && f.link_type() == -1;
}

int bddpp_manager::Bdd_is_tautology(const bdd& f, int v) const {
  return v != 0 ? Bdd_is_one_tautologic(f) : Bdd_is_zero_tautologic(f);
}

int bddpp_manager::Bdd_is_tautology(const bdd& f) const {
  return Bdd_is_one_tautologic(f) || Bdd_is_zero_tautologic(f);
}

int bddpp_manager::Bdd_is_one_tautologic(const bdd& f) const {
  return f.node() == one_node && f.link_type() == 1;
}

int bddpp_manager::Bdd_is_zero_tautologic(const bdd& f) const {
  return f.node() == one_node && f.link_type() == -1;
}

int bddpp_manager::Bdd_node_depends_on(bdd_node* x, bdd_node* v) {
  if (x == nullptr || v == nullptr || x->manager != this || v->manager != this) {
    bdd_report(
        "Error in bddpp_manager::Bdd_node_depends_on():  bad Bdd manager or bdd(s) not initialized!");
    return 0;
  }
  if (v->var_id == x->var_id) return 1;
  if (x == one_node) return 0;
  return std::binary_search(x->support->begin(), x->support->end(), v->var_id);
}

int bddpp_manager::Bdd_depends_on(const bdd& f, const bdd& v) {
  return Bdd_node_depends_on(f.node(), v.node());
}

int bddpp_manager::Variable_awaited(const bdd& f, long index) {
  if (index < 0 || index >= nb_vars) return 0;
  return Bdd_node_depends_on(
      f.node(), var_nodes[static_cast<std::size_t>(id_of_index[static_cast<std::size_t>(index)])]);
}

std::set<long> bddpp_manager::set_of_id_depend_on(const bdd& f) {
  const bdd_support* support = support_of(*this, f);
  return std::set<long>(support->begin(), support->end());
}

std::set<long> bddpp_manager::set_of_index_depend_on(const bdd& f) {
  std::set<long> indexes;
  for (long id : *support_of(*this, f))
    indexes.insert(id >= 0 && id < nb_vars ? index_of_id[static_cast<std::size_t>(id)] : id);
  return indexes;
}

void bddpp_manager::Present_variables(const bdd& f, int* v) {
  std::fill(v, v + nb_vars, 0);
  for (long id : *support_of(*this, f)) {
    if (id >= 0 && id < nb_vars) v[index_of_id[static_cast<std::size_t>(id)]] = 1;
  }
}

int bddpp_manager::exists_common_variables(const bdd& f, const bdd& g) {
  const bdd_support* a = support_of(*this, f);
  const bdd_support* b = support_of(*this, g);
  if (a == b) return a->empty() ? 0 : 1;
  auto i = a->begin();
  auto j = b->begin();
  while (i != a->end() && j != b->end()) {
    if (*i < *j) {
      ++i;
    } else if (*j < *i) {
      ++j;
    } else {
      return 1;
    }
  }
  return 0;
}

bdd bddpp_manager::Bdd_keep_first_variables(const bdd& f, long n) { return keep_first_rec(*this, f, n); }

bdd Bdd_isomorphe(bddpp_manager* to, bddpp_manager* from, bdd f) {
  if (to == from) return f;
  if (to == nullptr || f.node() == nullptr) return bdd();
  if (from == nullptr || f.node() == from->one_node) return bdd(to, f.link_type(), to->one_node);
  // Each node of the source is rebuilt once; the rebuilt nodes are numbered
  // in the order the per-path rebuilding would create them.
  std::unordered_map<const bdd_node*, bdd_node*> rebuilt;
  struct rebuild {
    bddpp_manager* to;
    bddpp_manager* from;
    std::unordered_map<const bdd_node*, bdd_node*>& rebuilt;
    bdd_node* operator()(bdd_node* n) {
      if (n == nullptr) return nullptr;
      if (n == from->one_node || n->var_id < 0) return to->one_node;
      const auto done = rebuilt.find(n);
      if (done != rebuilt.end()) return done->second;
      bdd_node* then_node = (*this)(n->then_node);
      bdd_node* else_node = (*this)(n->else_node);
      int sign = 1;
      bdd_node* copy =
          to->Find_or_create_bdd_node(bdd_level(n), 1, n->else_link_type, then_node, else_node, sign);
      rebuilt.emplace(n, copy);
      return copy;
    }
  };
  return bdd(to, f.link_type(), rebuild{to, from, rebuilt}(f.node()));
}
