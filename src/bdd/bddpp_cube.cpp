// Cubes and literal vectors, one satisfying cube, three-valued evaluation,
// restriction by a cube, by a literal vector or by any context, and the
// elimination of one variable.
//
// Restriction answers a sub-diagram met again from a memo (the computed table
// for a cube, a table of the call for a bare literal vector), and evaluation
// remembers the value of each node of the call: a repeated sub-call would only
// find nodes that already exist, so no numbering changes.
#include <algorithm>
#include <iostream>
#include <unordered_map>
#include <vector>

#include "bddpp.h"
#include "bddpp_internal.h"

namespace {

constexpr const char* null_function_message = "Error in Bdd_cube_reduce(): bdd has a Null pointer!";

// The index of a node's variable in `m`, or -1 when the node has no known
// variable there (a constant, a foreign or broken node).
long index_in(const bddpp_manager& m, const bdd_node* n) {
  const long index = bdd_level(n);
  return index >= 0 && index < m.nb_vars ? index : -1;
}

// Writes the literal vector of sign.[n] into v; returns false when a warning
// said that sign.[n] is not a cube.
bool node_to_literals(bddpp_manager& m, int sign, bdd_node* n, int* v) {
  std::fill(v, v + m.nb_vars, 2);
  if (n == nullptr) {
    bdd_report("Warning: bddpp_manager::Bdd_node_to_literals() call with a NULL bdd node !");
    return false;
  }
  if (n == m.one_node) {
    if (sign == 1)
      bdd_fatal({"ERROR in  bddpp_manager::Bdd_node_to_literals() :", "constant 1 is not a literal ..."});
    return true;
  }
  bool cube = true;
  while (n != m.one_node) {
    const long i = index_in(m, n);
    if (i < 0) break;
    if (n->then_node == m.one_node && n->else_node == m.one_node) {
      v[i] = sign == 1 ? 1 : 0;
      break;
    }
    if (n->then_node == m.one_node) {
      if (sign != -1) {
        bdd_report("Warning 1: Bddpp_manager::Bdd_node_to_literals() not used with a cube ...");
        cube = false;
      }
      v[i] = 0;
      sign *= n->else_link_type;
      n = n->else_node;
      continue;
    }
    if (n->else_node != m.one_node) {
      bdd_report("Warning 2: Bddpp_manager::Bdd_node_to_literals() not used with a cube ...");
      cube = false;
    } else if (sign * n->else_link_type != -1) {
      bdd_report("Warning 3: Bddpp_manager::Bdd_node_to_literals() not used with a cube ...");
      cube = false;
    }
    v[i] = 1;
    n = n->then_node;
  }
  return cube;
}

// Restriction of [n] by the literal vector v, as an edge (the sign of a
// restriction follows the sign of its operand). `Memo` remembers results by
// node: find(n, edge&) and keep(n, edge).
template <class Memo>
bdd_edge restrict_rec(bddpp_manager& m, bdd_node* n, const int* v, Memo& memo) {
  if (n == nullptr) bdd_fatal({null_function_message});
  if (n == m.one_node) return make_edge(n, 1);
  const long i = index_in(m, n);
  if (i < 0) return make_edge(n, 1);
  bdd_edge result;
  if (memo.find(n, result)) return result;
  if (v[i] == 1) {
    result = restrict_rec(m, n->then_node, v, memo);
  } else if (v[i] != 2) {
    result = restrict_rec(m, n->else_node, v, memo);
    if (n->else_link_type != 1) result = edge_not(result);
  } else {
    const bdd_edge r1 = restrict_rec(m, n->then_node, v, memo);
    bdd_edge r2 = restrict_rec(m, n->else_node, v, memo);
    if (n->else_link_type != 1) r2 = edge_not(r2);
    if (r1 == r2) {
      result = r1;
    } else {
      int sign = 1;
      bdd_node* node = m.Find_or_create_bdd_node(i, edge_sign(r1), edge_sign(r2), edge_node(r1),
                                                 edge_node(r2), sign);
      result = make_edge(node, sign);
    }
  }
  if (edge_node(result) != nullptr) memo.keep(n, result);
  return result;
}

// Memo of one restriction by a bare literal vector: the manager's call memo.
struct call_memo {
  explicit call_memo(bdd_call_memo& memo) : table(memo) { table.begin(); }
  bdd_call_memo& table;
  bool find(const bdd_node* n, bdd_edge& result) const { return table.find(n, result); }
  void keep(const bdd_node* n, bdd_edge result) { table.keep(n, result); }
};

// Memo of restrictions by one cube: the manager's computed table.
struct cube_memo {
  bdd_computed_table& table;
  std::uintptr_t cube_word;
  bool find(const bdd_node* n, bdd_edge& result) const {
    return table.lookup(make_edge(n, 1), cube_word, result);
  }
  void keep(const bdd_node* n, bdd_edge result) { table.insert(make_edge(n, 1), cube_word, result); }
};

// Value of sign.[n] under v: 0, 1, or 2 when it depends on an absent entry.
// Values of [n] met at an absent entry are remembered in `memo`.
int eval_rec(bddpp_manager& m, int sign, bdd_node* n, const int* v, bdd_call_memo& memo) {
  for (;;) {
    if (n != nullptr && n == m.one_node) return sign == 1 ? 1 : 0;
    const long i = n != nullptr && n->manager != nullptr ? index_in(m, n) : -1;
    if (i < 0) bdd_fatal({"error in bddpp_manager::Bdd_eval(): unknown bdd type ..."});
    if (v[i] == 2) {
      int value;
      bdd_edge remembered;
      if (memo.find(n, remembered)) {
        value = static_cast<int>(remembered);
      } else {
        const int t = eval_rec(m, 1, n->then_node, v, memo);
        const int e = eval_rec(m, n->else_link_type, n->else_node, v, memo);
        value = t != e ? 2 : e;
        memo.keep(n, static_cast<bdd_edge>(value));
      }
      if (value == 2 || sign == 1) return value;
      return 1 - value;
    }
    if (v[i] == 1) {
      n = n->then_node;
    } else {
      sign *= n->else_link_type;
      n = n->else_node;
    }
  }
}

}  // namespace

int bddpp_manager::Bdd_is_cube(const bdd& f) {
  int sign = f.link_type();
  const bdd_node* n = f.node();
  if (n == nullptr) return 0;
  while (n != one_node) {
    if (n->then_node == one_node && sign == -1) {
      sign *= n->else_link_type;
      n = n->else_node;
    } else if (n->else_node == one_node && sign * n->else_link_type == -1) {
      n = n->then_node;
    } else {
      return 0;
    }
    if (n == nullptr) return 0;
  }
  return 1;
}

void bddpp_manager::Bdd_to_literals(const bdd& f, int* v) {
  node_to_literals(*this, f.link_type(), f.node(), v);
}

void bddpp_manager::Bdd_node_to_literals(int sign, bdd_node* node, int* v) {
  node_to_literals(*this, sign, node, v);
}

bdd bddpp_manager::Literals_to_bdd(const int* v) {
  bdd cube = Bdd_one();
  for (long i = 0; i < nb_vars; ++i) {
    if (v[i] == 0) {
      cube = Bdd_and(cube, Bdd_not(Bdd_var_by_index(i)));
    } else if (v[i] == 1) {
      cube = Bdd_and(cube, Bdd_var_by_index(i));
    }
  }
  return cube;
}

int bddpp_manager::Bdd_OneSat(bdd_node* node, int sign, int* v) {
  if (node == nullptr) bdd_fatal({"ERROR: call bddpp_manager::Bdd_OneSat() with null reference"});
  if (node == one_node) return sign == 1 ? 1 : 0;
  const long i = index_in(*this, node);
  if (i < 0) return 0;
  v[i] = 1;
  if (Bdd_OneSat(node->then_node, sign, v) == 1) return 1;
  v[i] = 0;
  return Bdd_OneSat(node->else_node, sign * node->else_link_type, v);
}

bdd bddpp_manager::Bdd_satisfy(const bdd& f) {
  std::vector<int> v(static_cast<std::size_t>(nb_vars), 2);
  Bdd_OneSat(f.node(), f.link_type(), v.data());
  return Literals_to_bdd(v.data());
}

int bddpp_manager::Bdd_eval_for_literal(const bdd& f, const int* v) {
  bdd_call_memo& memo = internals->evaluation;
  memo.begin();
  return eval_rec(*this, f.link_type(), f.node(), v, memo);
}

bdd_node* bddpp_manager::Bdd_cube_reduce(int a, bdd_node* n, const int* v, int& sign) {
  if (n == nullptr) bdd_fatal({null_function_message});
  call_memo memo(internals->restriction);
  const bdd_edge r = restrict_rec(*this, n, v, memo);
  sign = a * edge_sign(r);
  return edge_node(r);
}

bdd_node* bddpp_manager::Bdd_cube_reduce(int a, bdd_node* n, int b, bdd_node* m, int& sign) {
  if (n == nullptr) bdd_fatal({null_function_message});
  sign = a;
  if (n == one_node) return n;
  if (m == nullptr) bdd_fatal({"Error in Bdd_cube_reduce(): assertion has a Null pointer!"});
  if (m == one_node) return n;
  const std::uintptr_t cube_word =
      bdd_computed_table::second_word(bdd_op::cube_restriction, make_edge(m, b));
  bdd_edge r;
  // A restriction by a cube that was computed before is answered at once,
  // without the literal vector.
  if (Bdd_is_cube(bdd(this, b, m)) != 0 && internals->computed.lookup(make_edge(n, 1), cube_word, r)) {
    sign = a * edge_sign(r);
    return edge_node(r);
  }
  std::vector<int>& v = internals->literals;
  v.resize(static_cast<std::size_t>(nb_vars));
  if (node_to_literals(*this, b, m, v.data())) {
    cube_memo memo{internals->computed, cube_word};
    r = restrict_rec(*this, n, v.data(), memo);
  } else {
    // The vector of a non-cube is the path its walk took: no shared memo.
    call_memo memo(internals->restriction);
    r = restrict_rec(*this, n, v.data(), memo);
  }
  sign = a * edge_sign(r);
  return edge_node(r);
}

bdd bddpp_manager::Bdd_cube_reduce(const bdd& f, const bdd& c) {
  int sign = 1;
  bdd_node* node = Bdd_cube_reduce(f.link_type(), f.node(), c.link_type(), c.node(), sign);
  return bdd(this, sign, node);
}

bdd bddpp_manager::Bdd_exist(const bdd& f, const bdd& x) {
  if (Bdd_is_var(x) == 0 && Bdd_is_negvar(x) == 0) return f;
  if (Bdd_depends_on(f, x) == 0) return f;
  const bdd when_false = Bdd_cube_reduce(f, Bdd_not(x));
  const bdd when_true = Bdd_cube_reduce(f, x);
  return Bdd_or(when_false, when_true);
}

bdd bddpp_manager::Bdd_reduce(const bdd& f, const bdd& c) {
  if (exists_common_variables(f, c) == 0) return f;
  if (Bdd_is_cube(c) != 0) return Bdd_cube_reduce(f, c);
  // The context splits into disjoint cubes, the then-first paths of what is
  // left of it; the result is the conjunction of the cofactors by them.
  bdd result = Bdd_one();
  bdd rest = c;
  while (Bdd_is_zero_tautologic(rest) == 0) {
    const bdd e = Bdd_satisfy(rest);
    if (Bdd_is_cube(e) == 0) {
      bdd_report("ERROR about !!!");
      Print_bdd_structure(vorlisk::diagnostic_stream(), e);
      bdd_fatal({});
    }
    result = Bdd_and(result, Bdd_cube_reduce(f, e));
    rest = Bdd_and(rest, Bdd_not(e));
  }
  return result;
}
