// Implicants and sum-of-products covers: one implicant of a function, the
// ternary expansion tree `Tdd`, prime and essential implicants, and the three
// cover algorithms selected by `Bdd_sop`.
//
// The `Tdd` class is the plain expansion: one tree node per path, the
// implicants gathered in one list by the replace-first-implied rule. The
// manager's members give the same lists much faster:
//
// - The expansion is kept as a graph with one node per distinct sub-function,
//   built in the order the tree would be built, so the same conjunctions are
//   computed in the same order (a repeated one only finds existing nodes).
// - The list of the replace-first-implied rule is simulated on literal bit
//   sets. A sub-function met under a prefix that no earlier list entry
//   contains adds exactly its own list, shifted by the prefix (no earlier
//   entry can imply one of its cubes, so none is ever replaced): that list is
//   computed once per sub-function. Elsewhere the expansion is followed with
//   the entries that can still be replaced. Disjunctions of many cubes over
//   distinct variables keep most entries replaceable to the end: there the
//   work still grows exponentially with the number of cubes, far more slowly
//   than the tree.
// - Of that list the pruning pass keeps exactly the prime implicants, each
//   once, in list order: a prime lands in an entry and never leaves it, and an
//   entry that ends on a non-prime cube always follows the entry of a prime
//   that the cube implies. So the pass is a primality test per entry.
// - Implication, equivalence and exclusion tests between cubes and covers are
//   answered on the cubes themselves (points counted in small spaces, an
//   index of literals and a tautology check otherwise) or by walking a
//   diagram. They build nothing: the disjunctions that the plain loops build
//   only to compare them with the function are not created, so nodes created
//   later get smaller numbers than they would after the plain loops. Every
//   node these members create, the plain algorithms create as well.
//
// The complement of a product of literals has its lists in closed form, so
// wide products (gates of thousands of inputs) need no expansion at all.
//
// The cube bit sets, the tautology check and the prime computation live in
// bddpp_cube_set.cpp, bddpp_tautology.cpp and bddpp_primes.cpp
// (bddpp_cover_internal.h).
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "bddpp.h"
#include "bddpp_cover_internal.h"
#include "bddpp_internal.h"
#include "bddpp_cube_internal.h"

using namespace bdd_cover;

namespace {

// ---------------------------------------------------------------------------
// Diagnostics

// The handle is a function of m: its manager and a node.
bool owned_by(const bddpp_manager* m, const bdd& f) { return f.manager_ref() == m && f.node() != nullptr; }

[[noreturn]] void report_foreign_handle(const char* where, const bdd& f) {
  bdd_fatal({bdd_text("ERROR in ", where, "():"),
             bdd_text("   bdd : ", f, ", is not allocated or associated with a bad BDD manager...")});
}

// One implicant, one literal per level: a TRUE cofactor ends the descent, a
// FALSE one sends it to the other side; otherwise it follows the cofactor with
// the smaller support (the then side on a tie). The descent is a loop; the
// literals met are then conjoined from the bottom up, each on top of the
// implicant of the cofactor below it.
bdd one_implicant(bddpp_manager& m, const bdd& f) {
  std::vector<bdd> literals;
  bdd g = f;
  bdd result;
  for (;;) {
    if (m.Bdd_is_tautology(g) != 0) {
      result = g;
      break;
    }
    if (m.Bdd_is_var(g) != 0) {
      result = m.Bdd_if(g);
      break;
    }
    if (m.Bdd_is_negvar(g) != 0) {
      result = m.Bdd_not(m.Bdd_if(g));
      break;
    }
    const bdd x = m.Bdd_if(g);
    const bdd then_part = m.Bdd_then(g);
    const bdd else_part = m.Bdd_else(g);
    if (m.Bdd_is_one_tautologic(then_part) != 0) {
      result = x;
      break;
    }
    if (m.Bdd_is_one_tautologic(else_part) != 0 && m.Bdd_is_zero_tautologic(then_part) == 0) {
      result = m.Bdd_not(x);
      break;
    }
    const bool take_else = m.Bdd_is_zero_tautologic(then_part) != 0 ||
                           (m.Bdd_is_zero_tautologic(else_part) == 0 &&
                            else_part.node()->support->size() < then_part.node()->support->size());
    literals.push_back(take_else ? m.Bdd_not(x) : x);
    g = take_else ? else_part : then_part;
  }
  for (auto l = literals.rbegin(); l != literals.rend(); ++l) result = m.Bdd_and(*l, result);
  return result;
}

// Whether f is the complement of a product of at least two literals (a sum
// of single literals over distinct variables).
bool is_complement_of_cube(bddpp_manager& m, const bdd& f) {
  return f.node() != m.one_node && m.Bdd_is_cube(f) == 0 && m.Bdd_is_cube(m.Bdd_not(f)) != 0;
}

// The cover of the complement f of a product of literals by its primes, the
// complements of the literals: the positive ones in increasing variable
// order, then the negative ones in decreasing order. This is the list of
// every cover algorithm for such an f: the depth-first expansion reaches the
// primes in this order, every prime is essential, and the expansion of the
// path cubes gives the same cubes in the same order. The function has only
// these primes, so the expansion tree, whose size doubles with each literal,
// is not needed to find them.
void complement_of_cube_cover(bddpp_manager& m, const bdd& f, std::list<bdd>& out) {
  out.clear();
  std::vector<long> negative;  // indexes of the product's positive literals
  for_each_cube_literal(m, m.Bdd_not(f), [&](long index, int value) {
    if (value == 0) {
      out.push_back(m.Bdd_var_by_index(index));
    } else {
      negative.push_back(index);
    }
  });
  for (auto i = negative.rbegin(); i != negative.rend(); ++i) out.push_back(m.Bdd_not(m.Bdd_var_by_index(*i)));
}
}  // namespace

// ---------------------------------------------------------------------------
// The plain ternary expansion tree

Tdd::Tdd(bddpp_manager* m, bdd f) : manager(m) {
  if (m == nullptr) {
    bdd_report("in Tdd::Tdd() : error: bdd manager not yet created !");
    return;
  }
  if (!owned_by(m, f)) report_foreign_handle("Tdd::Tdd", f);
  if (f.node() == m->one_node) {
    label = f;
    return;
  }
  label = m->Bdd_if(f);
  const bdd then_part = m->Bdd_then(f);
  const bdd else_part = m->Bdd_else(f);
  then_child = std::make_unique<Tdd>(m, then_part);
  else_child = std::make_unique<Tdd>(m, else_part);
  consensus_child = std::make_unique<Tdd>(m, m->Bdd_and(then_part, else_part));
}

Tdd::~Tdd() = default;

void Tdd::Bdd_implicants_loc(const bdd& prefix, std::list<bdd>& out) {
  if (manager == nullptr) return;
  if (manager->Bdd_is_zero_tautologic(label) != 0) return;
  if (manager->Bdd_is_one_tautologic(label) != 0) {
    for (bdd& e : out) {
      if (manager->Bdd_imply(e, prefix) != 0) {
        e = prefix;
        return;
      }
    }
    out.push_back(prefix);
    return;
  }
  if (then_child == nullptr) return;
  then_child->Bdd_implicants_loc(manager->Bdd_and(prefix, label), out);
  else_child->Bdd_implicants_loc(manager->Bdd_and(prefix, manager->Bdd_not(label)), out);
  consensus_child->Bdd_implicants_loc(prefix, out);
}

void Tdd::Bdd_prime_implicants(std::list<bdd>& out) {
  out.clear();
  if (manager == nullptr) return;
  std::list<bdd> collected;
  Bdd_implicants_loc(manager->Bdd_one(), collected);
  for (auto k = collected.begin(); k != collected.end(); ++k) {
    for (auto j = std::next(k); j != collected.end(); ++j) {
      if (manager->Bdd_imply(*j, *k) != 0) *j = manager->Bdd_zero();
    }
  }
  for (const bdd& c : collected)
    if (manager->Bdd_is_zero_tautologic(c) == 0) out.push_back(c);
}

// ---------------------------------------------------------------------------
// Implicants

bdd bddpp_manager::Bdd_one_implicant(const bdd& f) {
  if (!owned_by(this, f)) report_foreign_handle("bddpp_manager::Bdd_one_implicant", f);
  return one_implicant(*this, f);
}

void bddpp_manager::Bdd_prime_implicants(const bdd& f, std::list<bdd>& out) {
  if (!owned_by(this, f)) report_foreign_handle("bddpp_manager::Bdd_prime_implicants", f);
  out.clear();
  if (f.node() == one_node) {
    out.push_back(f);
    return;
  }
  if (is_complement_of_cube(*this, f)) {
    complement_of_cube_cover(*this, f, out);
    return;
  }
  const cube_space space(*this, f);
  const cube_list primes = prime_cubes(*this, space, f);
  for (std::size_t i = 0; i < primes.size(); ++i) out.push_back(cube_to_bdd(*this, space, primes.at(i)));
}

void bddpp_manager::Bdd_essential_implicants(const bdd& f, std::list<bdd>& essential, std::list<bdd>& others) {
  if (!owned_by(this, f)) report_foreign_handle("bddpp_manager::Bdd_essential_implicants", f);
  essential.clear();
  others.clear();
  if (f.node() == one_node) {
    // The only prime is f; the others' disjunction is FALSE.
    (Bdd_is_zero_tautologic(f) != 0 ? others : essential).push_back(f);
    return;
  }
  if (is_complement_of_cube(*this, f)) {
    complement_of_cube_cover(*this, f, essential);
    return;
  }
  const cube_space space(*this, f);
  const cube_list primes = prime_cubes(*this, space, f);
  std::vector<bool> is_essential;
  split_essential(space, primes, is_essential);
  for (std::size_t i = 0; i < primes.size(); ++i)
    (is_essential[i] ? essential : others).push_back(cube_to_bdd(*this, space, primes.at(i)));
}

// ---------------------------------------------------------------------------
// Covers

void bddpp_manager::Bdd_sop(const bdd& f, std::list<bdd>& out, int mode) {
  if (!owned_by(this, f)) report_foreign_handle("bddpp_manager::Bdd_sop", f);
  // Every mode covers a product of literals by the product itself: it is its
  // own only prime, its own only path to TRUE, and no literal of it can go.
  if (f.node() != one_node && Bdd_is_cube(f) != 0) {
    out.clear();
    out.push_back(f);
    return;
  }
  switch (mode) {
    case 1:
      Bdd_sop_1(f, out);
      break;
    case 2:
      Bdd_sop_2(f, out);
      break;
    default:
      Bdd_sop_0(f, out);
      break;
  }
}

void bddpp_manager::Bdd_sop_0(const bdd& f, std::list<bdd>& out) {
  if (!owned_by(this, f)) report_foreign_handle("bddpp_manager::Bdd_sop_0", f);
  out.clear();
  if (Bdd_is_one_tautologic(f) != 0) {
    out.push_back(f);
    return;
  }
  bdd rest = f;
  while (Bdd_is_zero_tautologic(rest) == 0) {
    bdd d = Bdd_satisfy(rest);
    rest = Bdd_and(rest, Bdd_not(d));
    out.push_back(std::move(d));
  }
}

void bddpp_manager::Bdd_sop_1(const bdd& f, std::list<bdd>& out) {
  if (!owned_by(this, f)) report_foreign_handle("bddpp_manager::Bdd_sop_1", f);
  out.clear();
  if (f.node() == one_node) {
    out.push_back(f);
    return;
  }
  if (is_complement_of_cube(*this, f)) {
    complement_of_cube_cover(*this, f, out);
    return;
  }
  std::list<bdd> paths;
  Bdd_sop_0(f, paths);
  const cube_space space(*this, f);
  const std::size_t w = space.words;
  cube_list cubes(w);
  std::vector<bool> expanded;
  // Expansion: drop each literal, in variable order, while the cube still implies f.
  cube_walk walk(*this, space);
  std::vector<word> smaller(2 * w);
  for (const bdd& path : paths) {
    word* c = cubes.push_empty();
    bdd_to_cube(*this, space, path, c);
    bool changed = false;
    for (int p = 0; p < space.positions(); ++p) {
      if (!has_literal(c, w, p)) continue;
      std::copy(c, c + 2 * w, smaller.begin());
      clear_literal(smaller.data(), w, p);
      if (walk.implies(smaller.data(), f)) {
        std::copy(smaller.begin(), smaller.end(), c);
        changed = true;
      }
    }
    expanded.push_back(changed);
  }
  // Redundancy: the entries always cover f, so the others cover f exactly
  // when they cover the entry.
  cube_set alive(cubes, space);
  for (std::size_t k = 0; k < cubes.size(); ++k) alive.add(k);
  std::vector<bool> removed(cubes.size(), false);
  for (std::size_t k = 0; k < cubes.size(); ++k) {
    removed[k] = alive.covers(cubes.at(k), k);
    if (removed[k]) alive.remove(k);
  }
  std::size_t k = 0;
  for (const bdd& path : paths) {
    if (!removed[k]) out.push_back(expanded[k] ? cube_to_bdd(*this, space, cubes.at(k)) : path);
    ++k;
  }
}

void bddpp_manager::Bdd_sop_2(const bdd& f, std::list<bdd>& out) {
  if (!owned_by(this, f)) report_foreign_handle("bddpp_manager::Bdd_sop_2", f);
  out.clear();
  if (f.node() == one_node) {
    // TRUE is its own essential prime; FALSE has no essential one. No cover is shorter.
    if (Bdd_is_one_tautologic(f) != 0) out.push_back(f);
    return;
  }
  if (is_complement_of_cube(*this, f)) {
    complement_of_cube_cover(*this, f, out);
    return;
  }
  const cube_space space(*this, f);
  const cube_list primes = prime_cubes(*this, space, f);
  std::vector<bool> essential;
  split_essential(space, primes, essential);
  std::vector<bdd> handles;
  for (std::size_t i = 0; i < primes.size(); ++i) handles.push_back(cube_to_bdd(*this, space, primes.at(i)));
  cube_set chosen(primes, space);
  bdd covered = Bdd_zero();
  auto choose = [&](std::size_t i) {
    out.push_back(handles[i]);
    covered = Bdd_or(handles[i], covered);
    chosen.add(i);
  };
  for (std::size_t i = 0; i < primes.size(); ++i)
    if (essential[i]) choose(i);
  // Disjoint phase: each search for the first other prime apart from the
  // cover resumes where the last one stopped, since the cover only grows.
  for (std::size_t i = 0; i < primes.size() && covered != f; ++i)
    if (!essential[i] && !chosen.meets(primes.at(i))) choose(i);
  // Then every other prime that adds a point, from the front, until f is covered.
  for (std::size_t i = 0; i < primes.size() && covered != f; ++i)
    if (!essential[i] && !chosen.covers(primes.at(i), primes.size())) choose(i);
  if (out.size() <= 1) return;  // no cover is shorter
  std::list<bdd> short_cover;
  Bdd_sop_1(f, short_cover);
  if (short_cover.size() < out.size()) out.swap(short_cover);
}
