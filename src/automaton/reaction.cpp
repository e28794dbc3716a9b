// The value of an explicit state and the condition of a reaction.
#include "reaction.h"

#include "bddpp_factors.h"

#include <algorithm>

void state_value::assign(const int* values, int count, int known) {
  label_.clear();
  text_.resize(static_cast<std::size_t>(count > 0 ? count : 0));
  for (int k = 0; k < count; ++k) {
    const int value = k < known ? values[k] : 2;
    text_[static_cast<std::size_t>(k)] = value == 0 ? '0' : value == 1 ? '1' : '2';
  }
}

void state_value::put(int* values) const {
  for (std::size_t k = 0; k < text_.size(); ++k) {
    const char c = text_[k];
    values[k] = c == '0' ? 0 : c == '1' ? 1 : 2;
  }
}

std::string state_value::name() const {
  if (!label_.empty()) return label_;
  if (text_.empty()) return "s";
  std::string name = text_;
  for (char& c : name) {
    if (c != '0' && c != '1') c = '-';
  }
  return name;
}

bdd condition_of(bddpp_manager& manager, const reaction& r) {
  if (r.condition.node() != nullptr) return r.condition;
  if (r.literals != nullptr) return manager.Bdd_cube_from_literals(*r.literals);
  return Bdd_product_of_factors(manager, r.factors);
}

std::string emitted_columns(bddpp_manager& manager, const std::vector<long>& columns, const bdd& actions) {
  std::string text(columns.size(), '0');
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c] >= 0 && manager.Variable_awaited(actions, columns[c]) != 0) text[c] = '1';
  }
  return text;
}
