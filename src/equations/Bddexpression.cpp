// One equation `variable = function`: construction, copies, dependency set
// and the late date kept by the wood.
#include "Bddexpression.h"

#include "Bddexpression_internal.h"
#include "diagnostics.h"

#include <utility>

namespace equations_internal {

void error_line(const std::string& text) { vorlisk::report_line(text); }

void fatal_lines(const char* first, const char* second) { vorlisk::fatal({first, second}); }

std::string format_index_set(const std::set<int>& indexes) {
  std::string text = "{";
  for (auto it = indexes.begin(); it != indexes.end(); ++it) {
    if (it != indexes.begin()) text += ",";
    text += std::to_string(*it);
  }
  return text + "}";
}

long slot_of(const Bddexpressionwood& wood, const bdd& f) {
  if (wood.manager == nullptr || f.manager_ref() != wood.manager || f.node() == nullptr) return -3;
  return wood.manager->Bdd_if_index(f);
}

}  // namespace equations_internal

using equations_internal::slot_of;

namespace {

// f rebuilt in manager `to` from its own manager; a null handle stays null.
bdd transfer(bddpp_manager* to, const bdd& f) {
  if (f.node() == nullptr) return bdd();
  return Bdd_isomorphe(to, f.manager_ref(), f);
}

}  // namespace

Bddexpression::Bddexpression(std::string name_, Bddexpressionwood* wood_, bdd left, bdd right, long early, long late)
    : wood(wood_), name(std::move(name_)), abstraction(1), early_date(static_cast<int>(early)), user_type(0) {
  if (wood == nullptr) return;
  abstraction = 0;
  left_member = std::move(left);
  right_member = std::move(right);
  build_normal_dependances();
  wood->learn_expression(this);
  // Written after registration, so that registering sees the slot's former late date.
  const long slot = slot_of(*wood, left_member);
  if (slot >= 0 && slot < wood->nb_bdd_vars) wood->late_dates[slot] = static_cast<int>(late);
}

Bddexpression::Bddexpression(Bddexpressionwood* wood_, Bddexpression& source)
    : wood(wood_),
      name(source.name),
      abstraction(1),
      dependances(source.dependances),
      early_date(source.early_date),
      user_type(source.user_type) {
  if (wood != nullptr && wood->manager != nullptr) {
    abstraction = source.abstraction;
    left_member = transfer(wood->manager, source.left_member);
    if (abstraction == 0) right_member = transfer(wood->manager, source.right_member);
  }
  if (wood != nullptr) build_normal_dependances();
}

Bddexpression::Bddexpression(Bddexpressionwood* wood_, const Bddexpression& source, same_manager_copy)
    : wood(wood_),
      name(source.name),
      left_member(source.left_member),
      abstraction(source.abstraction),
      dependances(source.dependances),
      early_date(source.early_date),
      user_type(source.user_type) {
  if (abstraction == 0) right_member = source.right_member;
}

Bddexpression::~Bddexpression() = default;

void Bddexpression::setUserType(int type) { user_type = type; }

int Bddexpression::getUserType() const { return user_type; }

void Bddexpression::internal_build_dependances() {
  if (abstraction != 0 || wood == nullptr || wood->manager == nullptr) return;
  const std::set<long> support = wood->manager->set_of_index_depend_on(right_member);
  dependances.clear();
  for (const long index : support) dependances.insert(dependances.end(), static_cast<int>(index));
}

void Bddexpression::build_normal_dependances() {
  if (wood != nullptr) wood->update_bdd_vars();
  internal_build_dependances();
}

std::set<int> Bddexpression::set_of_index_used_variables() const {
  std::set<int> used = dependances;
  if (wood != nullptr) {
    const long slot = slot_of(*wood, left_member);
    if (slot >= 0) used.insert(static_cast<int>(slot));
  }
  return used;
}

long Bddexpression::getLateDate() const {
  if (wood == nullptr) return 0;
  const long slot = slot_of(*wood, left_member);
  if (slot < 0 || slot >= wood->nb_bdd_vars) return 0;
  return wood->late_dates[slot];
}

void Bddexpression::setLateDate(long date) {
  if (wood == nullptr) {
    equations_internal::error_line(equations_internal::late_date_without_wood);
    return;
  }
  const long slot = slot_of(*wood, left_member);
  if (slot >= 0 && slot < wood->nb_bdd_vars) wood->late_dates[slot] = static_cast<int>(date);
}
