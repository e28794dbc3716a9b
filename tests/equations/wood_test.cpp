// The wood: slots, growth, registration and replacement, the n-th equation,
// registration errors, abstract equations and deep copies.
#include "Bddexpression.h"
#include "wood_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using wood_test::declare;
using wood_test::define;
using wood_test::equation;
using wood_test::expect_exact_structure;
using wood_test::slot;
using wood_test::var;

namespace {

TEST(Wood, EmptyWoodHasOneSlotAndReportsEveryEquationNumber) {
  Bddexpressionwood wood;
  EXPECT_EQ(wood.capacity, 1);
  EXPECT_EQ(wood.Nb_bdd_vars(), 0);
  EXPECT_EQ(wood.exp_number(), 0);
  EXPECT_EQ(wood.Nb_level(), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(wood.exp(0), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR in Bddexpressionwood::exp(): 0 bad number ...\npossible: {}\n");
}

TEST(Wood, InitialCapacityIsTheSmallestPowerOfTwoHoldingTheManagersVariables) {
  const struct {
    int variables;
    int capacity;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {17, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variables);
    auto* m = new bddpp_manager();
    for (int k = 0; k < c.variables; ++k) m->New_var_last("v" + std::to_string(k));
    Bddexpressionwood wood(m);
    EXPECT_EQ(wood.manager, m);
    EXPECT_FALSE(wood.shares_manager());
    EXPECT_EQ(wood.capacity, c.capacity);
    EXPECT_EQ(wood.Nb_bdd_vars(), c.variables);
    EXPECT_EQ(wood.exp_table.size(), static_cast<std::size_t>(c.capacity));
  }
}

TEST(Wood, GrowingPastTheCapacityKeepsSlotsDependenciesAndLateDates) {
  Bddexpressionwood wood;
  const auto v = declare(wood, {"a", "b", "c", "d"});
  bddpp_manager& m = *wood.manager;
  ASSERT_EQ(wood.capacity, 4);
  Bddexpression* c = define(wood, "c", m.Bdd_and(v[0], v[1]));
  Bddexpression* d = define(wood, "d", m.Bdd_not(v[2]));
  wood.late_dates[slot(wood, "c")] = 6;

  const bdd e = wood.New_var_last("e");
  EXPECT_EQ(e, m.Bdd_var_by_index(4));
  EXPECT_EQ(wood.capacity, 8);
  EXPECT_EQ(wood.Nb_bdd_vars(), 5);
  EXPECT_EQ(wood.Exp_table()[2].get(), c);
  EXPECT_EQ(wood.Exp_table()[3].get(), d);
  EXPECT_EQ(wood.Exp_table()[4].get(), nullptr);
  EXPECT_EQ(c->dependances, (std::set<int>{0, 1}));
  EXPECT_EQ(d->dependances, (std::set<int>{2}));
  EXPECT_EQ(wood.late_dates[2], 6);
  EXPECT_EQ(wood.late_dates[4], 0);
  expect_exact_structure(wood);

  // A name the manager knows creates nothing.
  EXPECT_EQ(wood.New_var_last("b"), v[1]);
  EXPECT_EQ(wood.Nb_bdd_vars(), 5);
}

TEST(Wood, ASecondDefinitionReplacesTheFirstAndItsReverseEntries) {
  Bddexpressionwood wood;
  const auto v = declare(wood, {"x", "y", "z", "a", "b"});
  bddpp_manager& m = *wood.manager;
  define(wood, "a", m.Bdd_and(v[0], v[1]));
  define(wood, "b", v[3]);
  Bddexpression* second = define(wood, "a", m.Bdd_or(v[1], v[2]));

  EXPECT_EQ(wood.exp_number(), 2);
  EXPECT_EQ(equation(wood, "a"), second);
  EXPECT_TRUE(wood.reverse_dependances[0].empty());
  EXPECT_EQ(wood.reverse_dependances[1], (std::set<int>{3}));
  EXPECT_EQ(wood.reverse_dependances[2], (std::set<int>{3}));
  EXPECT_EQ(wood.reverse_dependances[3], (std::set<int>{4}));
  expect_exact_structure(wood);

  // The same object registered again changes nothing.
  wood.learn_expression(second);
  EXPECT_EQ(wood.exp_number(), 2);
  EXPECT_EQ(equation(wood, "a"), second);
  expect_exact_structure(wood);
}

TEST(Wood, ConstantEquationReadsNothing) {
  Bddexpressionwood wood;
  declare(wood, {"x", "k"});
  Bddexpression* k = define(wood, "k", wood.manager->Bdd_zero());
  EXPECT_TRUE(k->dependances.empty());
  EXPECT_EQ(k->set_of_index_used_variables(), (std::set<int>{1}));
  EXPECT_TRUE(wood.reverse_dependances[0].empty());
  EXPECT_TRUE(wood.reverse_dependances[1].empty());
}

TEST(Wood, EquationsComeOutInSlotOrderWhateverTheOrderOfRegistration) {
  Bddexpressionwood wood;
  const auto v = declare(wood, {"x", "a", "b", "c"});
  Bddexpression* c = define(wood, "c", v[0]);
  Bddexpression* a = define(wood, "a", v[0]);
  Bddexpression* b = define(wood, "b", v[1]);
  EXPECT_EQ(wood.exp(0), a);
  EXPECT_EQ(wood.exp(1), b);
  EXPECT_EQ(wood.exp(2), c);
  for (const int bad : {3, -1}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(wood.exp(bad), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR in Bddexpressionwood::exp(): " + std::to_string(bad) + " bad number ...\npossible: {1,2,3}\n");
  }
}

TEST(Wood, DatesGivenAtConstructionAreStoredAfterRegistration) {
  Bddexpressionwood wood;
  const auto v = declare(wood, {"x", "a", "b"});
  auto* a = new Bddexpression("a", &wood, v[1], v[0], 0, 7);
  EXPECT_EQ(wood.late_dates[1], 7);
  EXPECT_EQ(a->getLateDate(), 7);
  // Registration saw the slot's former late date, so the wood is still undated.
  EXPECT_EQ(wood.Nb_level(), 0);
  auto* b = new Bddexpression("b", &wood, v[2], v[1], 3, 0);
  EXPECT_EQ(b->early_date, 3);
  EXPECT_EQ(wood.Nb_level(), 3);
  // Redefining a registers the new one against the late date 7 left in the slot.
  new Bddexpression("a", &wood, v[1], v[0], 0, 0);
  EXPECT_EQ(wood.Nb_level(), 7);
  EXPECT_EQ(wood.late_dates[1], 0);
  b->setLateDate(4);
  EXPECT_EQ(wood.late_dates[2], 4);
}

TEST(Wood, RegistrationRefusesEquationsWithoutAUsableLeftMember) {
  Bddexpressionwood other;
  declare(other, {"p", "q", "r", "s"});
  Bddexpression* far = define(other, "s", other.manager->Bdd_one());

  Bddexpressionwood wood;
  declare(wood, {"x", "y"});
  bddpp_manager& m = *wood.manager;
  const std::string header = "INTERNAL ERROR in Bddexpressionwood::learn_expression():\n";

  testing::internal::CaptureStderr();
  wood.learn_expression(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), header + "no expression !!!\n\n");

  // Refused equations stay their creator's, and their late date goes nowhere.
  testing::internal::CaptureStderr();
  const Bddexpression constant("t", &wood, m.Bdd_one(), m.Bdd_one(), 0, 5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), header + "no left member in expression\n\n");

  testing::internal::CaptureStderr();
  const Bddexpression unset("u", &wood, bdd(), m.Bdd_one(), 0, 5);
  const std::string unset_err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(unset_err.find("Error in bddpp_manager::Bdd_if_index(): bad Bdd manager or bdd not "
                           "initialized!\n"),
            0u)
      << unset_err;
  EXPECT_NE(unset_err.find(header + "no left member in expression\n\n"), std::string::npos);

  // Slot 3 of the other wood's manager does not exist here.
  testing::internal::CaptureStderr();
  wood.learn_expression(far);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), header + "bdd variable doesn't exist in Bdd manager\n\n");

  EXPECT_EQ(wood.exp_number(), 0);
  EXPECT_EQ(wood.exp_table[0], nullptr);
  EXPECT_EQ(wood.exp_table[1], nullptr);
  EXPECT_EQ(wood.late_dates[0], 0);
  EXPECT_EQ(wood.late_dates[1], 0);
  EXPECT_EQ(other.exp_number(), 1);
}

TEST(Wood, AbstractEquationHasNoMembersAndNoLateDate) {
  Bddexpression e("free", nullptr, bdd(), bdd(), 2, 9);
  EXPECT_EQ(e.abstraction, 1);
  EXPECT_EQ(e.left_member, bdd());
  EXPECT_EQ(e.right_member, bdd());
  EXPECT_EQ(e.early_date, 2);
  EXPECT_EQ(e.getLateDate(), 0);
  e.internal_build_dependances();
  EXPECT_TRUE(e.dependances.empty());
  testing::internal::CaptureStderr();
  e.setLateDate(3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "internal error in Bddexpression::setLateDate(): no wood found!\n");
}

TEST(Wood, GlobalRebuildDropsStaleReverseEntries) {
  Bddexpressionwood wood;
  const auto v = declare(wood, {"x", "y", "a", "b"});
  define(wood, "a", wood.manager->Bdd_and(v[0], v[1]));
  define(wood, "b", v[2]);
  wood.reverse_dependances[0].insert(3);
  wood.reverse_dependances[1].clear();
  wood.internal_global_build_dependances();
  expect_exact_structure(wood);
}

// A source wood with equations, user types and dates.
void fill_source(Bddexpressionwood& wood) {
  const auto v = declare(wood, {"x", "y", "a", "b", "c"});
  bddpp_manager& m = *wood.manager;
  define(wood, "a", m.Bdd_or(v[0], m.Bdd_not(v[1])));
  define(wood, "b", m.Bdd_and(v[2], v[1]))->setUserType(1);
  define(wood, "c", m.Bdd_one());
  wood.compute_dates();
}

void expect_same_slots(const Bddexpressionwood& copy, const Bddexpressionwood& source) {
  EXPECT_EQ(copy.nb_bdd_vars, source.nb_bdd_vars);
  EXPECT_EQ(copy.capacity, source.capacity);
  EXPECT_EQ(copy.nb_level, source.nb_level);
  EXPECT_EQ(copy.exp_indices, source.exp_indices);
  for (int x = 0; x < source.nb_bdd_vars; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(copy.reverse_dependances[x], source.reverse_dependances[x]);
    EXPECT_EQ(copy.late_dates[x], source.late_dates[x]);
    const Bddexpression* s = source.exp_table[x].get();
    const Bddexpression* e = copy.exp_table[x].get();
    ASSERT_EQ(e == nullptr, s == nullptr);
    if (e == nullptr) continue;
    EXPECT_NE(e, s);
    EXPECT_EQ(e->wood, &copy);
    EXPECT_EQ(e->name, s->name);
    EXPECT_EQ(e->abstraction, 0);
    EXPECT_EQ(e->dependances, s->dependances);
    EXPECT_EQ(e->early_date, s->early_date);
    EXPECT_EQ(e->user_type, s->user_type);
    // Rebuilt in the source's manager, each member is the source's own function.
    EXPECT_EQ(Bdd_isomorphe(source.manager, copy.manager, e->left_member), s->left_member);
    EXPECT_EQ(Bdd_isomorphe(source.manager, copy.manager, e->right_member), s->right_member);
  }
}

TEST(WoodCopy, SharedManagerCopyHasEqualFunctionsAndLeavesTheSourceIntact) {
  Bddexpressionwood source;
  fill_source(source);
  auto copy = std::make_unique<Bddexpressionwood>(source, Bddexpressionwood::same_manager);
  EXPECT_EQ(copy->manager, source.manager);
  EXPECT_TRUE(copy->shares_manager());
  expect_same_slots(*copy, source);
  EXPECT_EQ(equation(*copy, "b")->right_member, equation(source, "b")->right_member);
  const long nodes = source.manager->next_global_id;
  copy.reset();

  // The manager and the source's equations live on.
  bddpp_manager& m = *source.manager;
  EXPECT_EQ(m.next_global_id, nodes);
  EXPECT_EQ(m.Bdd_and(equation(source, "a")->right_member, var(source, "x")), var(source, "x"));
  expect_exact_structure(source);
}

TEST(WoodCopy, SharedCopyCatchesUpWithVariablesCreatedSince) {
  Bddexpressionwood source;
  fill_source(source);
  source.manager->New_var_last("late");
  Bddexpressionwood copy(source, Bddexpressionwood::same_manager);
  EXPECT_EQ(copy.Nb_bdd_vars(), 6);
  EXPECT_EQ(source.Nb_bdd_vars(), 5);
  EXPECT_EQ(copy.exp_table[5], nullptr);
  expect_exact_structure(copy);
}

TEST(WoodCopy, OwnManagerCopyIsIndependentOfTheSource) {
  auto source = std::make_unique<Bddexpressionwood>();
  fill_source(*source);
  Bddexpressionwood copy(source.get());
  EXPECT_NE(copy.manager, source->manager);
  EXPECT_FALSE(copy.shares_manager());
  expect_same_slots(copy, *source);
  source.reset();

  bddpp_manager& m = *copy.manager;
  EXPECT_EQ(m.Name_var_by_index(2), "a");
  EXPECT_EQ(equation(copy, "b")->right_member, m.Bdd_and(m.Bdd_var_by_name("a"), m.Bdd_var_by_name("y")));
  expect_exact_structure(copy);
}

TEST(WoodCopy, AssignmentReplacesTheTargetWithACopy) {
  Bddexpressionwood source;
  fill_source(source);
  Bddexpressionwood target;
  declare(target, {"only"});
  define(target, "only", target.manager->Bdd_one());

  target = source;
  EXPECT_NE(target.manager, source.manager);
  expect_same_slots(target, source);
  target = target;
  expect_same_slots(target, source);
}

TEST(WoodCopy, AssigningASharingCopyToTheOwnerKeepsTheManagerAlive) {
  Bddexpressionwood owner;
  fill_source(owner);
  bddpp_manager* m = owner.manager;
  auto sharing = std::make_unique<Bddexpressionwood>(owner, Bddexpressionwood::same_manager);
  equation(*sharing, "c")->setUserType(4);

  owner = *sharing;
  sharing.reset();
  EXPECT_EQ(owner.manager, m);
  EXPECT_FALSE(owner.shares_manager());
  EXPECT_EQ(equation(owner, "c")->getUserType(), 4);
  expect_exact_structure(owner);
}

}  // namespace
