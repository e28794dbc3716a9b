// Sum-of-products text of functions: one product per cube of a cover, with
// separators, negation marks and name decorations chosen by the caller.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "bddpp.h"
#include "bddpp_internal.h"
#include "bddpp_cube_internal.h"

namespace {

// The literals of a cube of m as (index, value) pairs in index order, read
// along its single path. False when the handle is not a well-formed cube of m:
// the literal vector then tells (and warns) how it is read.
bool cube_literals(const bddpp_manager& m, const bdd& c, std::vector<std::pair<long, int>>& literals) {
  literals.clear();
  if (c.manager_ref() != &m) return false;
  const int sign =
      for_each_cube_literal(m, c, [&](long index, int value) { literals.emplace_back(index, value); });
  return sign == 1;
}

}  // namespace

std::string bddpp_manager::Print_product_to_String_pref_suff(const char* and_sep, const char* not_open,
                                                             const char* not_close, const bdd& cube,
                                                             const char* prefix, const char* suffix) {
  if (Bdd_is_zero_tautologic(cube) != 0) return "0";
  if (Bdd_is_one_tautologic(cube) != 0) return "1";
  std::vector<std::pair<long, int>> literals;
  if (!cube_literals(*this, cube, literals)) {
    std::vector<int> v(static_cast<std::size_t>(nb_vars));
    Bdd_to_literals(cube, v.data());
    for (long i = 0; i < nb_vars; ++i)
      if (v[static_cast<std::size_t>(i)] != 2) literals.emplace_back(i, v[static_cast<std::size_t>(i)]);
  }
  std::string text;
  bool first = true;
  for (const auto& [index, value] : literals) {
    if (!first) text += and_sep;
    first = false;
    if (value == 0) text += not_open;
    text += prefix;
    text += Name_var_by_index(index);
    text += suffix;
    if (value == 0) text += not_close;
  }
  return text;
}

std::string bddpp_manager::Print_product_to_String(const char* and_sep, const char* not_open,
                                                   const char* not_close, const bdd& cube) {
  return Print_product_to_String_pref_suff(and_sep, not_open, not_close, cube, "", "");
}

std::string bddpp_manager::Print_sop_to_String_pref_suff(const char* or_sep, const char* and_sep,
                                                         const char* not_open, const char* not_close,
                                                         const bdd& f, const char* prefix, const char* suffix,
                                                         int mode) {
  std::list<bdd> cover;
  Bdd_sop(f, cover, mode);
  if (cover.empty()) return "0";
  std::string text;
  bool first = true;
  for (const bdd& cube : cover) {
    if (!first) text += or_sep;
    first = false;
    text += Print_product_to_String_pref_suff(and_sep, not_open, not_close, cube, prefix, suffix);
  }
  return text;
}

std::string bddpp_manager::Print_sop_to_String(const char* or_sep, const char* and_sep, const char* not_open,
                                               const char* not_close, const bdd& f, int mode) {
  return Print_sop_to_String_pref_suff(or_sep, and_sep, not_open, not_close, f, "", "", mode);
}

void bddpp_manager::Print_sop(const char* or_sep, const char* and_sep, const char* not_open,
                              const char* not_close, std::ostream& os, const bdd& f, int mode) {
  os << Print_sop_to_String(or_sep, and_sep, not_open, not_close, f, mode);
}

void Print_debug_bdd(std::ostream& os, const bdd& f) {
  bddpp_manager* m = f.manager_ref();
  if (m == nullptr) {
    // A handle without manager: the same fault as a cover of a foreign handle.
    bdd_fatal({"ERROR in bddpp_manager::Bdd_sop():",
               bdd_text("   bdd : ", f, ", is not allocated or associated with a bad BDD manager...")});
  }
  m->Print_sop(" + ", " . ", "!", "", os, f, 0);
}
