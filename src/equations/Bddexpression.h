// The equation network of one circuit.
//
// `Bddexpression` is one equation `variable = function` over the variables of
// a BDD manager. `Bddexpressionwood` (the wood) holds the equations of one
// circuit, one slot per variable index, with the reverse dependencies of every
// variable, the dates of the equations and the two evaluation orders, and
// simplifies its equations under a context. The wood owns its equations, and
// its manager with the woods copied over the same manager.
#ifndef VORLISK_BDDEXPRESSION_H
#define VORLISK_BDDEXPRESSION_H

#include "bddpp.h"

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Bddexpressionwood;

class Bddexpression {
 public:
  // Builds the equation `left = right` and registers it in `wood`, then writes
  // `late` as the late date of its slot. With a null wood the equation is
  // abstract: both members are null handles and nothing is registered.
  Bddexpression(std::string name, Bddexpressionwood* wood, bdd left, bdd right, long early, long late);
  // Copy of `source` for `wood`, its members rebuilt in the wood's manager;
  // not registered (the copying wood places it in its slot).
  Bddexpression(Bddexpressionwood* wood, Bddexpression& source);
  // Copy of `source` for a wood over the same manager: the members and the
  // dependency set are taken as they stand (rebuilding them would give the
  // same values). Not registered either.
  struct same_manager_copy {};
  Bddexpression(Bddexpressionwood* wood, const Bddexpression& source, same_manager_copy);
  Bddexpression(const Bddexpression&) = delete;
  Bddexpression& operator=(const Bddexpression&) = delete;
  ~Bddexpression();

  void setUserType(int type);
  int getUserType() const;
  // dependances := indexes of the variables the right member reads (not for an abstract equation).
  void internal_build_dependances();
  // Brings the wood's tables up to the manager's variables, then rebuilds dependances.
  void build_normal_dependances();
  // dependances plus the index of the left member.
  std::set<int> set_of_index_used_variables() const;
  // Late date of the equation's slot; 0 without a wood or a valid left member.
  long getLateDate() const;
  // Writes the late date of the equation's slot; a message without a wood.
  void setLateDate(long date);

  Bddexpressionwood* wood;    // wood the equation belongs to; null for an abstract equation
  std::string name;           // signal name given by the creator
  bdd left_member;            // the defined variable, as its positive literal
  int abstraction;            // 1 when built without a wood (members are null handles)
  bdd right_member;           // the function defining the variable
  std::set<int> dependances;  // indexes of the variables read by right_member
  int early_date;             // longest chain of equations from the free variables
  int user_type;              // owner's mark; 1 on next-state and output equations of an automaton
};

class Bddexpressionwood {
 public:
  // Empty wood over a new manager of its own.
  Bddexpressionwood();
  // Empty wood over `m`, which the wood owns from now on (a new manager of
  // its own when m is null).
  explicit Bddexpressionwood(bddpp_manager* m);
  // Deep copy over a copy of the source's manager: the two woods are
  // independent. A null source gives an empty wood over a new manager.
  explicit Bddexpressionwood(Bddexpressionwood* source);
  // The tag of the copy that borrows the source's manager.
  struct same_manager_t {};
  static constexpr same_manager_t same_manager{};
  // Deep copy over the source's own manager, whose ownership the two woods
  // then share: the manager lives while either of them does.
  Bddexpressionwood(const Bddexpressionwood& source, same_manager_t);
  Bddexpressionwood(const Bddexpressionwood&) = delete;
  // Releases the equations, then becomes a deep copy of `source`: over the
  // source's manager when the source shares it with another wood, otherwise
  // over a copy of it. The manager the wood had goes once no wood uses it.
  Bddexpressionwood& operator=(const Bddexpressionwood& source);
  // Releases the equations, then the manager when no other wood uses it.
  ~Bddexpressionwood();

  // Whether another wood works over the same manager.
  bool shares_manager() const { return manager_owner.use_count() > 1; }

  // --- equations and slots ------------------------------------------------

  // Positive literal of the variable `name`, created at the end of the order when new.
  bdd New_var_last(const std::string& name);
  // Grows the slot tables up to the manager's variable count.
  void update_bdd_vars();
  // Registers `e` (made with new) in the slot of its left member, replacing
  // and destroying an older equation; the wood owns it from then on. A
  // refused equation (messages on standard error) stays its creator's.
  void learn_expression(Bddexpression* e);
  // The n-th equation in ascending slot order; null and a message when out of range.
  Bddexpression* exp(int n);
  int exp_number() const;
  // Equation of each variable index (null where none), owned by the wood.
  const std::vector<std::unique_ptr<Bddexpression>>& Exp_table() const;
  int Nb_bdd_vars() const;
  int Nb_level() const;
  // Rebuilds every dependency set and every reverse set from scratch.
  void internal_global_build_dependances();

  // --- dates and orders -----------------------------------------------------

  // Dates every equation unless already dated (nb_level non-zero); returns
  // nb_level. A cycle stops the dates once nb_level passes twice the
  // variable count.
  long compute_dates();
  // Raises the early date of slot x to d, then its readers' to d + 1, depth first.
  void early_propagation(long x, long d);
  // Raises the late date of slot x to d, then its variables' to d + 1, depth first.
  void late_propagation(long x, long d);
  // Slots holding an equation, by increasing early date, ties by slot.
  std::list<int> earliest_sort() const;
  // Slots holding an equation, by decreasing late date, ties by slot.
  std::list<int> latest_sort() const;
  // Slots whose dates betray a combinational cycle, ascending.
  std::list<int> loop_detection();

  // --- reduction --------------------------------------------------------------

  // Simplifies every right member under the context c, then propagates constants.
  void reduce_expressions(bdd c, std::list<int>& kept_types);
  void reduce_expressions(bdd c);
  // Substitutes constant equations into their readers until nothing changes;
  // removes them unless their user type is listed in kept_types.
  void constants_propagation(std::list<int>& kept_types);
  void constants_propagation();
  // 1 when, after constant propagation, every remaining equation is constant.
  int global_tautology();

  // --- data -------------------------------------------------------------------

  // Owns the manager, alone or with the woods copied over the same manager.
  std::shared_ptr<bddpp_manager> manager_owner;
  bddpp_manager* manager;                                 // manager of every BDD of the wood: manager_owner's
  std::set<int> exp_indices;                              // slots holding an equation, ascending
  int nb_bdd_vars;                                        // slots in use: the manager's nb_vars at the last update
  int capacity;                                           // allocated slots: a power of two, at most 2^29
  std::vector<std::unique_ptr<Bddexpression>> exp_table;  // equation of each slot, owned; null where none
  std::vector<std::set<int>> reverse_dependances;         // slots whose equation reads each variable
  std::vector<int> late_dates;                            // late date of each slot
  int nb_level;                                           // dates in use; 0 while the wood is not dated
};

#endif
