// Cubes and literal vectors, one satisfying cube, three-valued evaluation,
// restriction by a cube, by a literal vector or by any context, and the
// elimination of one variable.
//
// Restriction answers a sub-diagram met again from a memo (the computed table
// for a cube, a table of the call for a bare literal vector), and evaluation
// remembers the value of each node of the call: a repeated sub-call would only
// find nodes that already exist, so no numbering changes.
#include <algorithm>
#include <functional>
#include <iostream>
#include <unordered_map>
#include <vector>

#include "bddpp.h"
#include "bddpp_internal.h"
#include "bddpp_cube_internal.h"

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
    if (sign == 1) bdd_fatal({"ERROR in  bddpp_manager::Bdd_node_to_literals() :", "constant 1 is not a literal ..."});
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
// node: find(n, edge&) and keep(n, edge). The depth-first walk keeps its
// pending nodes on an explicit stack, so a diagram of any depth is restricted
// without deep recursion; results are built in the same order as by the
// recursive definition (then side, else side, node).
template <class Memo>
bdd_edge restrict_walk(bddpp_manager& m, bdd_node* root, const int* v, Memo& memo) {
  struct pending {
    bdd_node* n;
    int stage;    // 0: no child done, 1: first child done, 2: both sides of an absent variable done
    bdd_edge r1;  // the then side, for an absent variable
  };
  std::vector<pending> stack;
  bdd_edge ret = 0;
  // Answers n at once (into ret) when it can, or stacks it and returns false.
  auto enter = [&](bdd_node* n) {
    if (n == nullptr) bdd_fatal({null_function_message});
    if (n == m.one_node || index_in(m, n) < 0) {
      ret = make_edge(n, 1);
      return true;
    }
    if (memo.find(n, ret)) return true;
    stack.push_back({n, 0, 0});
    return false;
  };
  if (enter(root)) return ret;
  while (!stack.empty()) {
    const std::size_t top = stack.size() - 1;
    bdd_node* n = stack[top].n;
    const long i = index_in(m, n);
    if (stack[top].stage == 0) {
      stack[top].stage = 1;
      if (!enter(v[i] == 1 || v[i] == 2 ? n->then_node : n->else_node)) continue;
    }
    if (stack[top].stage == 1 && v[i] == 2) {
      stack[top].stage = 2;
      stack[top].r1 = ret;
      if (!enter(n->else_node)) continue;
    }
    bdd_edge result;
    if (stack[top].stage == 1) {
      result = ret;
      if (v[i] != 1 && n->else_link_type != 1) result = edge_not(result);
    } else {
      const bdd_edge r1 = stack[top].r1;
      const bdd_edge r2 = n->else_link_type != 1 ? edge_not(ret) : ret;
      if (r1 == r2) {
        result = r1;
      } else {
        int sign = 1;
        bdd_node* node = m.Find_or_create_bdd_node(i, edge_sign(r1), edge_sign(r2), edge_node(r1), edge_node(r2), sign);
        result = make_edge(node, sign);
      }
    }
    if (edge_node(result) != nullptr) memo.keep(n, result);
    stack.pop_back();
    ret = result;
  }
  return ret;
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
  bool find(const bdd_node* n, bdd_edge& result) const { return table.lookup(make_edge(n, 1), cube_word, result); }
  void keep(const bdd_node* n, bdd_edge result) { table.insert(make_edge(n, 1), cube_word, result); }
};

// Value of sign.[n] under v: 0, 1, or 2 when it depends on an absent entry.
// Values of [n] met at an absent entry are remembered in `memo`. Both sides
// of an absent entry are evaluated, the then side first, unless the then side
// already varies; the nodes waiting for their second side are kept on an
// explicit stack.
struct eval_pending {
  bdd_node* n;  // node of an absent entry
  int sign;     // sign under which it was reached
  int stage;    // 0: no side done, 1: then side done
  int t;        // value of the then side
};

int eval_walk(bddpp_manager& m, int sign, bdd_node* n, const int* v, bdd_call_memo& memo) {
  // The walk runs once per equation of every reaction: its stack keeps its
  // room from one walk to the next.
  thread_local std::vector<eval_pending> stack;
  stack.clear();
  int ret = 0;
  auto signed_value = [](int value, int s) { return value == 2 || s == 1 ? value : 1 - value; };
  // Walks down sign.[n] through the given entries; answers (into ret) at a
  // constant or a remembered node, or stacks the absent node met and returns false.
  auto descend = [&](int s, bdd_node* node) {
    for (;;) {
      if (node != nullptr && node == m.one_node) {
        ret = s == 1 ? 1 : 0;
        return true;
      }
      const long i = node != nullptr && node->manager != nullptr ? index_in(m, node) : -1;
      if (i < 0) bdd_fatal({"error in bddpp_manager::Bdd_eval(): unknown bdd type ..."});
      if (v[i] == 2) {
        bdd_edge remembered;
        if (memo.find(node, remembered)) {
          ret = signed_value(static_cast<int>(remembered), s);
          return true;
        }
        stack.push_back(eval_pending{node, s, 0, 0});
        return false;
      }
      if (v[i] == 1) {
        node = node->then_node;
      } else {
        s *= node->else_link_type;
        node = node->else_node;
      }
    }
  };
  if (descend(sign, n)) return ret;
  while (!stack.empty()) {
    const std::size_t top = stack.size() - 1;
    bdd_node* node = stack[top].n;
    if (stack[top].stage == 0) {
      stack[top].stage = 1;
      if (!descend(1, node->then_node)) continue;
    }
    if (stack[top].stage == 1) {
      stack[top].stage = 2;
      stack[top].t = ret;
      // A then branch that varies makes the node vary: its else branch
      // cannot change that, and is not walked.
      if (ret != 2 && !descend(node->else_link_type, node->else_node)) continue;
    }
    const int value = stack[top].t != ret ? 2 : ret;
    memo.keep(node, static_cast<bdd_edge>(value));
    const int s = stack[top].sign;
    stack.pop_back();
    ret = signed_value(value, s);
  }
  return ret;
}

}  // namespace

int bddpp_manager::Bdd_is_cube(const bdd& f) {
  return for_each_cube_literal(*this, f, [](long, int) {}) != 0 ? 1 : 0;
}

bool bddpp_manager::Bdd_cube_into_literals(const bdd& f, int* v) {
  if (f.manager_ref() != this) return false;
  return for_each_cube_literal(*this, f, [v](long index, int value) { v[index] = value; }) == 1;
}

bool bddpp_manager::Bdd_cube_literal_list(const bdd& f, std::vector<std::pair<long, int>>& literals) {
  if (f.manager_ref() != this) return false;
  return for_each_cube_literal(*this, f, [&](long index, int value) { literals.emplace_back(index, value); }) == 1;
}

void bddpp_manager::Bdd_to_literals(const bdd& f, int* v) { node_to_literals(*this, f.link_type(), f.node(), v); }

void bddpp_manager::Bdd_node_to_literals(int sign, bdd_node* node, int* v) { node_to_literals(*this, sign, node, v); }

bdd bddpp_manager::Literals_to_bdd(const int* v) {
  // The conjunction of the literals, made from the last one up: each is one
  // node on top of the product of those after it (conjoining them from the
  // first would walk the whole product so far for each literal).
  std::vector<std::pair<long, int>> literals;
  for (long i = 0; i < nb_vars; ++i) {
    if (v[i] == 0 || v[i] == 1) literals.emplace_back(i, v[i]);
  }
  return Bdd_cube_from_literals(literals);
}

namespace {

// The cube of literals given in decreasing index order (any value other than
// 0 and 1 skipped), built from the bottom up.
template <class Iterator>
bdd cube_from_decreasing(bddpp_manager& m, Iterator first, Iterator last) {
  bdd cube = m.Bdd_one();
  long above = m.nb_vars;  // every literal so far lies below this index
  for (; first != last; ++first) {
    const auto& [index, value] = *first;
    if (value != 0 && value != 1) continue;
    if (index >= 0 && index < above) {
      // The literal's variable comes before every variable of the cube: the
      // conjunction is the one node that tests it, the cube on one side and
      // FALSE on the other.
      int sign = 1;
      bdd_node* node = value == 1
                           ? m.Find_or_create_bdd_node(index, cube.link_type(), -1, cube.node(), m.one_node, sign)
                           : m.Find_or_create_bdd_node(index, -1, cube.link_type(), m.one_node, cube.node(), sign);
      cube = bdd(&m, sign, node);
      above = index;
    } else {
      const bdd literal = value == 1 ? m.Bdd_var_by_index(index) : m.Bdd_not(m.Bdd_var_by_index(index));
      cube = m.Bdd_and(literal, cube);
    }
  }
  return cube;
}

}  // namespace

bdd bddpp_manager::Bdd_cube_from_literals(const std::vector<std::pair<long, int>>& literals) {
  // Callers mostly give the literals in increasing index order: they are
  // then taken from the back, without a copy.
  using literal = std::pair<long, int>;
  const auto increasing = [](const literal& x, const literal& y) { return x.first < y.first; };
  if (std::adjacent_find(literals.begin(), literals.end(), std::not_fn(increasing)) != literals.end()) {
    std::vector<literal> decreasing(literals);
    std::stable_sort(decreasing.begin(), decreasing.end(),
                     [](const literal& x, const literal& y) { return x.first > y.first; });
    return cube_from_decreasing(*this, decreasing.begin(), decreasing.end());
  }
  return cube_from_decreasing(*this, literals.rbegin(), literals.rend());
}

// The then branch is tried first. It fails only when it is the constant
// FALSE (a reduced diagram has no other unsatisfiable edge), so the search
// is a single descent, a loop whatever the depth.
int bddpp_manager::Bdd_OneSat(bdd_node* node, int sign, int* v) {
  if (node == nullptr) bdd_fatal({"ERROR: call bddpp_manager::Bdd_OneSat() with null reference"});
  while (node != one_node) {
    const long i = index_in(*this, node);
    if (i < 0) return 0;
    bdd_node* then_node = node->then_node;
    if (then_node == nullptr) bdd_fatal({"ERROR: call bddpp_manager::Bdd_OneSat() with null reference"});
    if (then_node == one_node && sign == -1) {
      v[i] = 0;
      sign *= node->else_link_type;
      node = node->else_node;
      if (node == nullptr) bdd_fatal({"ERROR: call bddpp_manager::Bdd_OneSat() with null reference"});
    } else {
      v[i] = 1;
      node = then_node;
    }
  }
  return sign == 1 ? 1 : 0;
}

bdd bddpp_manager::Bdd_satisfy(const bdd& f) {
  // The literals of Bdd_OneSat's descent, in the order of the path, which is
  // the variable order: no vector over every variable.
  std::vector<std::pair<long, int>> literals;
  bdd_node* node = f.node();
  int sign = f.link_type();
  if (node == nullptr) bdd_fatal({"ERROR: call bddpp_manager::Bdd_OneSat() with null reference"});
  while (node != one_node) {
    const long i = index_in(*this, node);
    if (i < 0) break;
    bdd_node* then_node = node->then_node;
    if (then_node == nullptr) bdd_fatal({"ERROR: call bddpp_manager::Bdd_OneSat() with null reference"});
    if (then_node == one_node && sign == -1) {
      literals.emplace_back(i, 0);
      sign *= node->else_link_type;
      node = node->else_node;
      if (node == nullptr) bdd_fatal({"ERROR: call bddpp_manager::Bdd_OneSat() with null reference"});
    } else {
      literals.emplace_back(i, 1);
      node = then_node;
    }
  }
  return Bdd_cube_from_literals(literals);
}

int bddpp_manager::Bdd_eval_for_literal(const bdd& f, const int* v) {
  // Under most vectors the walk follows one path down to the constant: it
  // needs neither the memo nor the stack until it meets an absent entry,
  // and from there on the value is that of the node it reached. A node that
  // is not one of this manager's, with a variable it knows, is left to the
  // walk as well.
  int sign = f.link_type();
  bdd_node* node = f.node();
  const long count = nb_vars;
  const long* const index_of = index_of_id.data();
  for (;;) {
    if (node != nullptr && node == one_node) return sign == 1 ? 1 : 0;
    if (node == nullptr || node->manager != this) break;
    const long id = node->var_id;
    if (id < 0 || id >= count) break;
    const long i = index_of[id];
    if (i < 0 || i >= count || v[i] == 2) break;
    if (v[i] == 1) {
      node = node->then_node;
    } else {
      sign *= node->else_link_type;
      node = node->else_node;
    }
  }
  bdd_call_memo& memo = internals->evaluation;
  memo.begin();
  return eval_walk(*this, sign, node, v, memo);
}

bdd_node* bddpp_manager::Bdd_cube_reduce(int a, bdd_node* n, const int* v, int& sign) {
  if (n == nullptr) bdd_fatal({null_function_message});
  call_memo memo(internals->restriction);
  const bdd_edge r = restrict_walk(*this, n, v, memo);
  sign = a * edge_sign(r);
  return edge_node(r);
}

bdd_node* bddpp_manager::Bdd_cube_reduce(int a, bdd_node* n, int b, bdd_node* m, int& sign) {
  if (n == nullptr) bdd_fatal({null_function_message});
  sign = a;
  if (n == one_node) return n;
  if (m == nullptr) bdd_fatal({"Error in Bdd_cube_reduce(): assertion has a Null pointer!"});
  if (m == one_node) return n;
  const std::uintptr_t cube_word = bdd_computed_table::second_word(bdd_op::cube_restriction, make_edge(m, b));
  bdd_edge r;
  // A restriction by a cube that was computed before is answered at once,
  // without the literal vector.
  if (Bdd_is_cube(bdd(this, b, m)) != 0 && internals->computed.lookup(make_edge(n, 1), cube_word, r)) {
    sign = a * edge_sign(r);
    return edge_node(r);
  }
  // The literal vector holds 2 for every variable between two calls: a cube
  // writes its own literals and takes them back, so a restriction costs the
  // cube's literals and the nodes walked, not the number of variables.
  std::vector<int>& v = internals->literals;
  if (v.size() < static_cast<std::size_t>(nb_vars)) v.resize(static_cast<std::size_t>(nb_vars), 2);
  std::vector<long>& written = internals->literal_indexes;
  written.clear();
  // Takes the entries back however the walk ends (it may stop on a full store).
  struct taken_back {
    std::vector<int>& v;
    std::vector<long>& written;
    bool all = false;
    ~taken_back() {
      if (all) {
        std::fill(v.begin(), v.end(), 2);
      } else {
        for (const long index : written) v[static_cast<std::size_t>(index)] = 2;
      }
    }
  } restore{v, written};
  const int cube_sign = for_each_cube_literal(*this, b, m, [&](long index, int value) {
    v[static_cast<std::size_t>(index)] = value;
    written.push_back(index);
  });
  if (cube_sign == 1) {
    cube_memo memo{internals->computed, cube_word};
    r = restrict_walk(*this, n, v.data(), memo);
  } else {
    // The vector of a non-cube is the path its walk took (with the warnings
    // saying so): no shared memo.
    restore.all = true;
    if (node_to_literals(*this, b, m, v.data())) {
      cube_memo memo{internals->computed, cube_word};
      r = restrict_walk(*this, n, v.data(), memo);
    } else {
      call_memo memo(internals->restriction);
      r = restrict_walk(*this, n, v.data(), memo);
    }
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
