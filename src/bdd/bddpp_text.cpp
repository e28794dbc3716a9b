// Sum-of-products text of functions: one product per cube of a cover, with
// separators, negation marks and name decorations chosen by the caller.
#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bddpp.h"
#include "bddpp_internal.h"
#include "bddpp_cube_internal.h"

std::string bddpp_manager::Print_product_to_String_pref_suff(const char* and_sep, const char* not_open,
                                                             const char* not_close, const bdd& cube, const char* prefix,
                                                             const char* suffix) {
  if (Bdd_is_zero_tautologic(cube) != 0) return "0";
  if (Bdd_is_one_tautologic(cube) != 0) return "1";
  // The literals along the cube's single path; a handle that is no
  // well-formed cube is read by the literal vector, which warns.
  std::vector<std::pair<long, int>> literals;
  if (!Bdd_cube_literal_list(cube, literals)) {
    literals.clear();
    std::vector<int> v(static_cast<std::size_t>(nb_vars));
    Bdd_to_literals(cube, v.data());
    for (long i = 0; i < nb_vars; ++i)
      if (v[static_cast<std::size_t>(i)] != 2) literals.emplace_back(i, v[static_cast<std::size_t>(i)]);
  }
  return Print_literals_to_String(and_sep, not_open, not_close, literals, prefix, suffix);
}

std::string bddpp_manager::Print_literals_to_String(const char* and_sep, const char* not_open, const char* not_close,
                                                    const std::vector<std::pair<long, int>>& literals,
                                                    const char* prefix, const char* suffix) const {
  std::string text;
  Put_literals(text, and_sep, not_open, not_close, literals, prefix, suffix);
  return text;
}

void bddpp_manager::Put_literals(std::string& text, const char* and_sep, const char* not_open, const char* not_close,
                                 const std::vector<std::pair<long, int>>& literals, const char* prefix,
                                 const char* suffix) const {
  static const std::string unknown = "?";
  const std::string_view and_text(and_sep), open_text(not_open), close_text(not_close), prefix_text(prefix),
      suffix_text(suffix);
  const auto name_of = [&](long index) -> const std::string& {
    return index >= 0 && index < nb_vars ? names[static_cast<std::size_t>(id_of_index[static_cast<std::size_t>(index)])]
                                         : unknown;
  };
  // The length first, then the bytes in place: a text is made for every
  // class and transition.
  std::size_t size = 0;
  for (const auto& [index, value] : literals) {
    size += name_of(index).size() + prefix_text.size() + suffix_text.size();
    if (value == 0) size += open_text.size() + close_text.size();
  }
  if (!literals.empty()) size += (literals.size() - 1) * and_text.size();
  const std::size_t start = text.size();
  text.resize(start + size);
  char* at = text.data() + start;
  const auto put = [&at](std::string_view part) {
    if (!part.empty()) std::memcpy(at, part.data(), part.size());
    at += part.size();
  };
  bool first = true;
  for (const auto& [index, value] : literals) {
    if (!first) put(and_text);
    first = false;
    if (value == 0) put(open_text);
    put(prefix_text);
    put(name_of(index));
    put(suffix_text);
    if (value == 0) put(close_text);
  }
}

bdd_literal_texts::bdd_literal_texts(const bddpp_manager& m, const char* and_sep, const char* not_open,
                                     const char* not_close)
    : count_(m.nb_vars), and_sep_(and_sep) {
  const auto add = [&](long index, int value) {
    starts_.push_back(bytes_.size());
    m.Put_literals(bytes_, "", not_open, not_close, {{index, value}});
  };
  for (long index = 0; index < count_; ++index) {
    add(index, 1);
    add(index, 0);
  }
  add(-1, 1);
  add(-1, 0);
  starts_.push_back(bytes_.size());
}

std::string_view bdd_literal_texts::literal(long index, int value) const {
  const std::size_t at =
      2 * static_cast<std::size_t>(index >= 0 && index < count_ ? index : count_) + (value == 0 ? 1 : 0);
  return std::string_view(bytes_).substr(starts_[at], starts_[at + 1] - starts_[at]);
}

void bdd_literal_texts::put(std::string& text, const std::vector<std::pair<long, int>>& literals) const {
  if (literals.empty()) return;
  std::size_t size = (literals.size() - 1) * and_sep_.size();
  for (const auto& [index, value] : literals) size += literal(index, value).size();
  const std::size_t start = text.size();
  text.resize(start + size);
  char* at = text.data() + start;
  bool first = true;
  for (const auto& [index, value] : literals) {
    if (!first) at = std::copy(and_sep_.begin(), and_sep_.end(), at);
    first = false;
    const std::string_view piece = literal(index, value);
    at = std::copy(piece.begin(), piece.end(), at);
  }
}

std::string bddpp_manager::Print_product_to_String(const char* and_sep, const char* not_open, const char* not_close,
                                                   const bdd& cube) {
  return Print_product_to_String_pref_suff(and_sep, not_open, not_close, cube, "", "");
}

std::string bddpp_manager::Print_sop_to_String_pref_suff(const char* or_sep, const char* and_sep, const char* not_open,
                                                         const char* not_close, const bdd& f, const char* prefix,
                                                         const char* suffix, int mode) {
  // A product of literals is its own cover in every mode: its text is that
  // of its literals, read along its single path.
  std::vector<std::pair<long, int>> literals;
  if (f.node() != one_node && Bdd_cube_literal_list(f, literals)) {
    return Print_literals_to_String(and_sep, not_open, not_close, literals, prefix, suffix);
  }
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

void bddpp_manager::Print_sop(const char* or_sep, const char* and_sep, const char* not_open, const char* not_close,
                              std::ostream& os, const bdd& f, int mode) {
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
