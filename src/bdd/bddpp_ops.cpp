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
#include <vector>

#include "bddpp.h"
#include "bddpp_internal.h"

namespace {

constexpr const char* and_null_message = "ERROR: call bddpp_manager::Bdd_and() with null reference";
constexpr const char* or_null_message = "ERROR: call bddpp_manager::Bdd_or() with null reference";

// The picture of an inconsistent result: the operands and the result
// numbered with one counter, dumped, then the manager's statistics.
[[noreturn]] void report_bad_result(bddpp_manager& m, int a, bdd_node* x, long lx, int b, bdd_node* y, long ly,
                                    int result_sign, bdd_node* result, long lr) {
  const bool disjunction = m.internals->disjunction;
  if (disjunction) {
    // The worker ran on complemented operands: show the disjunction's own.
    a = -a;
    b = -b;
    result_sign = -result_sign;
    bdd_report(bdd_text("INTERNAL ERROR in Bdd_or(): result has an index (", lr, ") less than the operands (", lx,
                        ") and (", ly, ")!"));
  } else {
    bdd_report(bdd_text("INTERNAL ERROR in Bdd_and(): result has an index (", lr, ") less than the operands (", lx,
                        " ) of x  and (", ly, ") of y!"));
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
  bdd_fatal(
      {and_null_message, bdd_text("Bdd_and(", static_cast<const void*>(x), ",", static_cast<const void*>(y), ")")});
}

// Conjunction of two edges, without recursion on the call stack: a diagram
// may be thousands of variables deep. Each pending sub-problem is a frame
// (bdd_and_frame); the then branch is solved before the else branch, as a
// recursive descent would, so the nodes are created in the same order.
using and_frame = bdd_and_frame;

// The keys of (f, g) in the computed table, f and g in either order.
std::uintptr_t and_key_f(bdd_edge f, bdd_edge g) { return std::min(f, g); }
std::uintptr_t and_key_g(bdd_edge f, bdd_edge g) {
  return bdd_computed_table::second_word(bdd_op::conjunction, std::max(f, g));
}

// The answer of f AND g when a terminal case or the computed table gives
// it at once; otherwise a new frame for it and false.
inline bool and_start(bddpp_manager& m, bdd_edge f, bdd_edge g, bdd_edge& result, std::vector<and_frame>& stack) {
  bdd_node* x = edge_node(f);
  bdd_node* y = edge_node(g);
  if (x == nullptr || y == nullptr) report_null_operand(m, x, y);
  const bdd_edge zero = make_edge(m.one_node, -1);
  if (x->var_id < 0) {
    result = edge_sign(f) == 1 ? g : zero;
    return true;
  }
  if (y->var_id < 0) {
    result = edge_sign(g) == 1 ? f : zero;
    return true;
  }
  if (x == y) {
    result = f == g ? f : zero;
    return true;
  }
  if (m.internals->computed.lookup(and_key_f(f, g), and_key_g(f, g), result)) return true;
  stack.push_back(and_frame{f, g, 0, 0, bdd_level(x), bdd_level(y), 0});
  return false;
}

// The operands of one branch of a frame: the cofactors of the operand(s)
// at the top variable.
inline void and_branch(const and_frame& fr, bool then_branch, bdd_edge& f, bdd_edge& g) {
  const auto cofactor = [then_branch](bdd_edge e) {
    const bdd_node* n = edge_node(e);
    return then_branch ? make_edge(n->then_node, edge_sign(e))
                       : make_edge(n->else_node, edge_sign(e) * n->else_link_type);
  };
  if (fr.lx < fr.ly) {
    f = cofactor(fr.f);
    g = fr.g;
  } else if (fr.lx > fr.ly) {
    f = cofactor(fr.g);
    g = fr.f;
  } else {
    f = cofactor(fr.f);
    g = cofactor(fr.g);
  }
}

// The node of a frame whose two branches are known, checked and remembered.
bdd_edge and_finish(bddpp_manager& m, const and_frame& fr) {
  bdd_edge result;
  if (fr.r1 == fr.r2) {
    result = fr.r1;
  } else {
    int sign = 1;
    bdd_node* node = m.Find_or_create_bdd_node(std::min(fr.lx, fr.ly), edge_sign(fr.r1), edge_sign(fr.r2),
                                               edge_node(fr.r1), edge_node(fr.r2), sign);
    if (node == nullptr) return make_edge(nullptr, sign);
    result = make_edge(node, sign);
  }
  const long lr = bdd_level(edge_node(result));
  if (lr != -1 && lr < fr.lx && lr < fr.ly)
    report_bad_result(m, edge_sign(fr.f), edge_node(fr.f), fr.lx, edge_sign(fr.g), edge_node(fr.g), fr.ly,
                      edge_sign(result), edge_node(result), lr);
  m.internals->computed.insert(and_key_f(fr.f, fr.g), and_key_g(fr.f, fr.g), result);
  return result;
}

bdd_edge and_rec(bddpp_manager& m, bdd_edge f, bdd_edge g) {
  std::vector<and_frame>& stack = m.internals->and_stack;
  const std::size_t base = stack.size();
  bdd_edge result;
  if (and_start(m, f, g, result, stack)) return result;
  for (;;) {
    and_frame& fr = stack.back();
    if (fr.stage == 2) {
      result = and_finish(m, fr);
      stack.pop_back();
      if (stack.size() == base) return result;
      and_frame& parent = stack.back();
      (parent.stage == 1 ? parent.r1 : parent.r2) = result;
      continue;
    }
    ++fr.stage;
    const bool then_branch = fr.stage == 1;
    bdd_edge sub_f;
    bdd_edge sub_g;
    and_branch(fr, then_branch, sub_f, sub_g);
    // fr is not used after a push, which may move the frames.
    if (and_start(m, sub_f, sub_g, result, stack)) (then_branch ? fr.r1 : fr.r2) = result;
  }
}

// Projection: f with the variables of index >= n replaced by TRUE below them.
// Pending sub-problems are frames on a vector, not calls: a diagram may be
// thousands of variables deep. The then branch is solved first, as in a
// recursive descent, so the nodes are created in the same order.
struct keep_first_frame {
  bdd f;
  long level;     // index of f's top variable
  bdd then_part;  // projection of the then cofactor, once known
  bdd else_part;  // projection of the else cofactor, once known
  int stage = 0;  // branches started: 1 the then branch, 2 both
};

std::uintptr_t keep_first_key(long n) {
  return bdd_computed_table::second_word(bdd_op::keep_first, static_cast<std::uintptr_t>(n) << 3);
}

// The projection of f when a terminal case or the computed table gives it
// at once; otherwise a new frame for it and false.
bool keep_first_start(bddpp_manager& m, const bdd& f, long n, bdd& result, std::vector<keep_first_frame>& stack) {
  bdd_node* node = f.node();
  if (node == nullptr) {
    result = bdd();
    return true;
  }
  if (node == m.one_node) {
    result = f.link_type() == 1 ? m.Bdd_one() : m.Bdd_zero();
    return true;
  }
  const long d = bdd_level(node);
  if (d >= n) {
    result = m.Bdd_one();
    return true;
  }
  bdd_edge cached;
  if (m.internals->computed.lookup(make_edge(node, f.link_type()), keep_first_key(n), cached)) {
    result = bdd(&m, edge_sign(cached), edge_node(cached));
    return true;
  }
  stack.push_back(keep_first_frame{f, d, bdd(), bdd(), 0});
  return false;
}

bdd keep_first_rec(bddpp_manager& m, const bdd& f, long n) {
  std::vector<keep_first_frame> stack;
  bdd result;
  if (keep_first_start(m, f, n, result, stack)) return result;
  for (;;) {
    keep_first_frame& fr = stack.back();
    if (fr.stage == 2) {
      result = m.Bdd_ite(1, fr.level, fr.then_part, fr.else_part);
      if (result.node() != nullptr)
        m.internals->computed.insert(make_edge(fr.f.node(), fr.f.link_type()), keep_first_key(n),
                                     make_edge(result.node(), result.link_type()));
      stack.pop_back();
      if (stack.empty()) return result;
      keep_first_frame& parent = stack.back();
      (parent.stage == 1 ? parent.then_part : parent.else_part) = result;
      continue;
    }
    ++fr.stage;
    const bool then_branch = fr.stage == 1;
    const bdd cofactor = then_branch ? m.Bdd_then(fr.f) : m.Bdd_else(fr.f);
    // fr is not used after a push, which may move the frames.
    if (keep_first_start(m, cofactor, n, result, stack)) (then_branch ? fr.then_part : fr.else_part) = result;
  }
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

int bddpp_manager::Bdd_equiv(const bdd& f, const bdd& g) { return Bdd_is_one_tautologic(Bdd_xnor(f, g)); }

int bddpp_manager::Bdd_imply(const bdd& f, const bdd& g) { return Bdd_is_one_tautologic(Bdd_or(Bdd_not(f), g)); }

int bddpp_manager::Bdds_excl(const bdd& f, const bdd& g) { return Bdd_is_zero_tautologic(Bdd_and(f, g)); }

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

int bddpp_manager::Bdd_is_one_tautologic(const bdd& f) const { return f.node() == one_node && f.link_type() == 1; }

int bddpp_manager::Bdd_is_zero_tautologic(const bdd& f) const { return f.node() == one_node && f.link_type() == -1; }

int bddpp_manager::Bdd_node_depends_on(bdd_node* x, bdd_node* v) {
  if (x == nullptr || v == nullptr || x->manager != this || v->manager != this) {
    bdd_report("Error in bddpp_manager::Bdd_node_depends_on():  bad Bdd manager or bdd(s) not initialized!");
    return 0;
  }
  if (v->var_id == x->var_id) return 1;
  if (x == one_node) return 0;
  return std::binary_search(x->support->begin(), x->support->end(), v->var_id);
}

int bddpp_manager::Bdd_depends_on(const bdd& f, const bdd& v) { return Bdd_node_depends_on(f.node(), v.node()); }

int bddpp_manager::Variable_awaited(const bdd& f, long index) {
  if (index < 0 || index >= nb_vars) return 0;
  return Bdd_node_depends_on(f.node(),
                             var_nodes[static_cast<std::size_t>(id_of_index[static_cast<std::size_t>(index)])]);
}

std::set<long> bddpp_manager::set_of_id_depend_on(const bdd& f) {
  const bdd_support* support = support_of(*this, f);
  return std::set<long>(support->begin(), support->end());
}

std::set<long> bddpp_manager::set_of_index_depend_on(const bdd& f) {
  std::set<long> indexes;
  // Ids come in increasing order, and so do their indexes while the order
  // is that of creation: inserting at the end is then constant time.
  for (long id : *support_of(*this, f))
    indexes.insert(indexes.end(), id >= 0 && id < nb_vars ? index_of_id[static_cast<std::size_t>(id)] : id);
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
  // Each node of the source is rebuilt once, its then child before its else
  // child, so the rebuilt nodes are numbered in the order the per-path
  // rebuilding would create them. A vector of pending nodes stands for the
  // recursion: a diagram may be thousands of variables deep.
  std::unordered_map<const bdd_node*, bdd_node*> rebuilt;
  const auto known = [&](bdd_node* n, bdd_node*& copy) {
    if (n == nullptr) {
      copy = nullptr;
      return true;
    }
    if (n == from->one_node || n->var_id < 0) {
      copy = to->one_node;
      return true;
    }
    const auto done = rebuilt.find(n);
    if (done == rebuilt.end()) return false;
    copy = done->second;
    return true;
  };
  bdd_node* root = nullptr;
  if (!known(f.node(), root)) {
    std::vector<bdd_node*> pending{f.node()};
    while (!pending.empty()) {
      bdd_node* n = pending.back();
      bdd_node* then_node;
      bdd_node* else_node;
      if (!known(n->then_node, then_node)) {
        pending.push_back(n->then_node);
        continue;
      }
      if (!known(n->else_node, else_node)) {
        pending.push_back(n->else_node);
        continue;
      }
      pending.pop_back();
      // A node reached twice before its first rebuilding ends is rebuilt once.
      if (rebuilt.count(n) != 0) continue;
      int sign = 1;
      bdd_node* copy = to->Find_or_create_bdd_node(bdd_level(n), 1, n->else_link_type, then_node, else_node, sign);
      rebuilt.emplace(n, copy);
    }
    known(f.node(), root);
  }
  return bdd(to, f.link_type(), root);
}
