// Input sensitivity of a state: the split of the input space into classes
// under each of which every equation of the circuit has one value, so that one
// reaction per class describes the whole class.
//
// Each equation is first restricted to the state and to the values of the
// equations the state makes constant (found by three-valued evaluation until
// nothing changes); those equations drop out. Candidate classes are then examined breadth first: the equations are
// taken in late-date order (each after the equations it reads) and each is
// valued under the candidate and the values already found; the first equation
// that is not constant over the candidate cuts it in two with an implicant.
// The work is traced on standard error, always.
#include "b_automaton.h"
#include "b_automaton_internal.h"
#include "diagnostics.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

// One equation of the working copy, in examination order.
struct examined_equation {
  bdd right;     // right member, restricted to the state
  long defined;  // index of the variable it defines; -1 when none
};

// f restricted by the literals of `values` (the cofactor by the cube they
// stand for); f itself when it reads none of them.
bdd restricted(bddpp_manager* manager, const bdd& f, const std::vector<int>& values) {
  if (f.node() == manager->one_node) return f;
  bool shared = false;
  for (const long id : *f.node()->support) {
    if (values[static_cast<std::size_t>(manager->index_of_id[static_cast<std::size_t>(id)])] != 2) {
      shared = true;
      break;
    }
  }
  if (!shared) return f;
  int sign = 1;
  bdd_node* node = manager->Bdd_cube_reduce(f.link_type(), f.node(), values.data(), sign);
  return bdd(manager, sign, node);
}

using vorlisk::trace_line;

// Sets the wood's `shared_manager` flag while the guard lives, so that a copy
// taken meanwhile shares the manager, and puts the old value back after, also
// when the run ends inside.
class shared_manager_scope {
 public:
  explicit shared_manager_scope(Bddexpressionwood& wood) : wood_(wood), saved_(wood.shared_manager) {
    wood_.shared_manager = 1;
  }
  shared_manager_scope(const shared_manager_scope&) = delete;
  shared_manager_scope& operator=(const shared_manager_scope&) = delete;
  ~shared_manager_scope() { wood_.shared_manager = saved_; }

 private:
  Bddexpressionwood& wood_;
  int saved_;
};

using literal_list = bdd_literal_list;

// A candidate class with its text as the trace writes it ("+", ".", "!",
// mode 2). The trace shows a class when it is queued, taken and retained; its
// text is computed once. A class that is a product of literals (nearly every
// one) also keeps its literals in index order: its halves and its context
// are made from them, and its text is theirs. The function of a product cut
// from a product is made only when it is asked for: most candidates are cut
// again, and their halves need only the literals.
struct candidate {
  // Without `traced` the text is left empty: the trace is not written.
  candidate(bddpp_manager* manager, bdd f, bool traced) : cls(std::move(f)) {
    product = manager->Bdd_cube_literal_list(cls, literals);
    if (!product) literals.clear();
    if (traced) text = manager->Print_sop_to_String("+", ".", "!", "", cls, 2);
  }
  // The product of `cube`, literals in index order without repetition, at
  // least one, its text made from `texts`.
  candidate(literal_list cube, const bdd_literal_texts& texts, bool traced)
      : product(true), literals(std::move(cube)) {
    if (traced) texts.put(text, literals);
  }
  // The class as a function.
  const bdd& function(bddpp_manager* manager) {
    if (cls.node() == nullptr) cls = manager->Bdd_cube_from_literals(literals);
    return cls;
  }
  bdd cls;  // empty for a product whose function is not made yet
  bool product;
  literal_list literals;
  std::string text;
  // For a product cut from a product: its examination may start at the
  // equation `resume_at` of the order, the equations before it having the
  // values `earlier` (in order).
  std::size_t resume_at = 0;
  std::shared_ptr<const std::vector<signed char>> earlier;
};

// The literals of both products, in index order; false when two of them are
// complementary (the product is FALSE).
bool merge_literals(const literal_list& a, const literal_list& b, literal_list& merged) {
  merged.clear();
  merged.reserve(a.size() + b.size());
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && a[i].first < b[j].first)) {
      merged.push_back(a[i++]);
    } else if (i == a.size() || b[j].first < a[i].first) {
      merged.push_back(b[j++]);
    } else {
      if (a[i].second != b[j].second) return false;
      merged.push_back(a[i++]);
      ++j;
    }
  }
  return true;
}

// The values found so far, as a literal vector over the variable indexes: the
// context under which the next equation is reduced. `empty` records that the
// context became contradictory (an equation valued against a literal of the
// candidate), which only a combinational cycle can bring about; the context is
// then FALSE, and reducing under FALSE leaves a function unchanged.
struct context_literals {
  std::vector<int> values;
  bool empty = false;
  std::vector<std::size_t> set;  // the entries of `values` that are not 2

  void reset(bddpp_manager* manager, const literal_list& cube) {
    // Only the entries set since the last reset go back to 2: a candidate
    // sets few of them, and there is one candidate per cut.
    const std::size_t count = static_cast<std::size_t>(manager->nb_vars);
    if (values.size() != count) {
      values.assign(count, 2);
    } else {
      for (const std::size_t i : set) values[i] = 2;
    }
    set.clear();
    empty = false;
    for (const auto& [index, value] : cube) put(static_cast<std::size_t>(index), value);
  }

  void conjoin(long index, int value) {
    if (index < 0) return;
    const int entry = values[static_cast<std::size_t>(index)];
    if (entry == 2) put(static_cast<std::size_t>(index), value);
    else if (entry != value) empty = true;
  }

  void put(std::size_t index, int value) {
    if (values[index] == 2) set.push_back(index);
    values[index] = value;
  }

  // 0 or 1 when f reduced under the context is that constant, else 2.
  int value(bddpp_manager* manager, const bdd& f) const {
    if (empty) {
      if (manager->Bdd_is_tautology(f) == 0) return 2;
      return manager->Bdd_is_one_tautologic(f) != 0 ? 1 : 0;
    }
    return manager->Bdd_eval_for_literal(f, values.data());
  }

  // f restricted by the context (the cofactor by the cube it stands for).
  bdd reduce(bddpp_manager* manager, const bdd& f) const {
    return empty ? f : restricted(manager, f, values);
  }
};

class class_search {
 public:
  // `texts` are the texts of the literals of the manager's variables, as
  // the trace writes them ("." and "!").
  class_search(bddpp_manager* manager, std::vector<examined_equation> order, const bdd_literal_texts& texts,
               bool resume = false)
      : manager_(manager), order_(std::move(order)), texts_(texts), resume_(resume),
        traced_(vorlisk::trace_wanted()) {}

  // The classes; with `products` (empty), for each class its literals when
  // it is a product, and a product's function only when it was made on the
  // way (an empty handle otherwise: its literals stand for it); with
  // `found`, for each class that is a product, where its values start in
  // found->values (else npos): the value of each equation of the order over
  // the class, in that order.
  std::list<bdd> run(std::vector<std::optional<literal_list>>* products = nullptr,
                     std::vector<std::size_t>* starts = nullptr, std::vector<char>* found = nullptr) {
    std::list<bdd> classes;
    std::list<candidate> queue;
    queue.emplace_back(manager_, manager_->Bdd_one(), traced_);
    while (!queue.empty()) {
      candidate m = std::move(queue.front());
      queue.pop_front();
      if (traced_) trace_line({"---> ", std::to_string(queue.size()), ": ", m.text});
      if (examine(m, queue)) {
        if (traced_) trace_line({"Adding :", m.text});
        classes.push_back(products != nullptr && m.product ? m.cls : m.function(manager_));
        if (starts != nullptr) {
          // Over a product every equation has the value its context holds.
          starts->push_back(m.product ? found->size() : std::string::npos);
          if (m.product) {
            const std::size_t start = found->size();
            found->resize(start + order_.size());
            char* values = found->data() + start;
            for (const examined_equation& step : order_) {
              *values++ = static_cast<char>(context_.values[static_cast<std::size_t>(step.defined)]);
            }
          }
        }
        if (products != nullptr) {
          products->push_back(m.product ? std::optional<literal_list>(std::move(m.literals)) : std::nullopt);
        }
      }
    }
    return classes;
  }

 private:
  // Values every equation under the candidate m. Returns true when all are
  // constant over m, or when m cannot be cut; otherwise queues the two halves
  // of m and returns false.
  bool examine(candidate& m, std::list<candidate>& queue) {
    // A product m joins the context, and reducing under it is exact. Any
    // other m stays apart: an equation is then reduced under the values found
    // so far only and compared with m as a whole, because a reduction under a
    // context that is not a product may look constant while the function still
    // varies across the context.
    context_.reset(manager_, m.literals);
    std::size_t first = 0;
    if (m.resume_at > 0) {
      // m lies inside the candidate whose examination stopped there, and
      // holds its literals: over m the equations before keep the constant
      // values they had over it (the values of a function over a product
      // narrow as literals join it). Their values join the context as they
      // would, one by one; a contradiction makes the context FALSE, where
      // the examination from the first equation values the equations
      // another way, so it is taken instead.
      for (std::size_t k = 0; k < m.resume_at; ++k) context_.conjoin(order_[k].defined, (*m.earlier)[k]);
      if (context_.empty) {
        context_.reset(manager_, m.literals);
      } else {
        first = m.resume_at;
      }
    }
    for (std::size_t at = first; at < order_.size(); ++at) {
      const examined_equation& step = order_[at];
      // Most equations are constant under the context: the three-valued
      // value says so without building the reduced function, which is
      // needed only for a cut.
      int value = context_.value(manager_, step.right);
      if (value == 2) {
        const bdd reduced = context_.reduce(manager_, step.right);
        if (m.product) return !cut(m, reduced, at, queue);
        const bdd inside = manager_->Bdd_and(reduced, m.cls);
        if (manager_->Bdd_is_zero_tautologic(inside)) {
          value = 0;
        } else if (inside == m.cls) {
          value = 1;
        } else {
          return !cut(m, inside, at, queue);
        }
      }
      context_.conjoin(step.defined, value);
    }
    return true;
  }

  // Splits m with an implicant of l, the part of m where the equation holds,
  // and returns true. Returns false, queueing nothing, when the implicant
  // does not split m (m lies wholly inside it or outside it): only a
  // combinational cycle brings that about (the context is contradictory and l
  // is a literal m already holds), and queueing m again would examine it
  // again in the same way, without end. The caller then retains m.
  bool cut(candidate& m, const bdd& l, std::size_t at, std::list<candidate>& queue) {
    // The debug form of l (as Print_debug_bdd writes it).
    if (traced_) {
      trace_line({"evaluation impossible pour: ", manager_->Print_sop_to_String(" + ", " . ", "!", "", l, 0)});
    }
    const bdd c = manager_->Bdd_one_implicant(l);
    literal_list implicant;
    if (m.product && manager_->Bdd_cube_literal_list(c, implicant)) return cut_product(m, c, implicant, at, queue);
    // The halves m.c and m.!c.
    const bdd& whole = m.function(manager_);
    const bdd halves[] = {manager_->Bdd_and(c, whole), manager_->Bdd_and(manager_->Bdd_not(c), whole)};
    if (halves[0] == whole || halves[1] == whole) return false;
    for (const bdd& half : halves) {
      if (manager_->Bdd_is_zero_tautologic(half)) continue;  // holds no input combination
      queue_half(queue, candidate(manager_, half, traced_), 0, nullptr);
    }
    return true;
  }

  // cut() of a product m by a product c, whose literals are `implicant`.
  // The half m.c is the product of the literals of both, and so is m.!c when
  // c is a single literal; both are made from the literals. m.c is m when
  // the literals of c are all m's (m.!c is then FALSE), and FALSE when one
  // contradicts m (m.!c is then m): neither splits m.
  bool cut_product(candidate& m, const bdd& c, const literal_list& implicant, std::size_t at,
                   std::list<candidate>& queue) {
    literal_list inside;
    if (!merge_literals(m.literals, implicant, inside) || inside.size() == m.literals.size()) return false;
    // The values of the equations before the cut, for the halves that are
    // products: they resume there.
    std::shared_ptr<const std::vector<signed char>> earlier;
    if (resume_ && !context_.empty && at > 0) {
      auto values = std::make_shared<std::vector<signed char>>(at);
      for (std::size_t k = 0; k < at; ++k) {
        const long defined = order_[k].defined;
        (*values)[k] = static_cast<signed char>(
            defined < 0 ? 2 : context_.values[static_cast<std::size_t>(defined)]);
      }
      earlier = std::move(values);
    }
    queue_half(queue, candidate(std::move(inside), texts_, traced_), at, earlier);
    if (implicant.size() == 1) {
      // The literal of c is not in m (m.c would be m), so m.!c adds its
      // complement to m.
      literal_list outside;
      merge_literals(m.literals, {{implicant[0].first, 1 - implicant[0].second}}, outside);
      queue_half(queue, candidate(std::move(outside), texts_, traced_), at, earlier);
    } else {
      // Not FALSE: m does not hold every literal of c.
      const bdd outside = manager_->Bdd_and(manager_->Bdd_not(c), m.function(manager_));
      queue_half(queue, candidate(manager_, outside, traced_), 0, nullptr);
    }
    return true;
  }

  void queue_half(std::list<candidate>& queue, candidate half, std::size_t resume_at,
                  const std::shared_ptr<const std::vector<signed char>>& earlier) {
    if (earlier) {
      half.resume_at = resume_at;
      half.earlier = earlier;
    }
    queue.push_back(std::move(half));
    if (traced_) trace_line({"   empilement de ", queue.back().text});
  }

  bddpp_manager* manager_;
  std::vector<examined_equation> order_;
  const bdd_literal_texts& texts_;
  bool resume_;
  bool traced_;  // the trace is written: candidates have their texts
  context_literals context_;
};

}  // namespace

std::list<bdd> b_automaton::old_sensibilite_entrees(bdd state) {
  bddpp_manager* manager = wood->manager;
  const wood_orders& orders = current_orders();
  // The literals of the state; restricting by a constant leaves a function
  // unchanged. A state that is no product is left to the copy of the wood.
  last_state_.valid = false;
  std::vector<int> values(static_cast<std::size_t>(manager->nb_vars), 2);
  if (!manager->Bdd_is_tautology(state)) {
    if (!orders.plain || manager->Bdd_is_cube(state) == 0) return sensitivity_by_wood_copy(state);
    manager->Bdd_to_literals(state, values.data());
  } else if (!orders.plain) {
    return sensitivity_by_wood_copy(state);
  }
  return classes_under(std::move(values));
}

std::list<bdd> b_automaton::input_classes_of(const int* latches,
                                             std::vector<std::optional<bdd_literal_list>>* products) {
  bddpp_manager* manager = wood->manager;
  if (products != nullptr) products->clear();
  if (!latch_values_suffice() || !current_orders().plain) return old_sensibilite_entrees(state_cube(latches));
  last_state_.valid = false;
  std::vector<int> values(static_cast<std::size_t>(manager->nb_vars), 2);
  put_latches(latches, values.data());
  return classes_under(std::move(values), products);
}

std::list<bdd> b_automaton::classes_under(std::vector<int> values,
                                          std::vector<std::optional<bdd_literal_list>>* products) {
  bddpp_manager* manager = wood->manager;
  const wood_orders& orders = current_orders();
  trace_line("call sensibilite_entrees()");

  // The equations the state makes constant, and those that become constant
  // once the values of others are known, until nothing changes: each is
  // evaluated in early order, and again when an equation it reads turns
  // constant after it (only a cycle brings that about). A constant's value
  // joins the literals unless the variable is a latch the state fixes.
  enum : char { unseen, varying, queued, constant };
  std::vector<char> status(static_cast<std::size_t>(wood->nb_bdd_vars), unseen);
  std::vector<int> again;
  const auto settle = [&](int slot) {
    const int value = manager->Bdd_eval_for_literal(wood->exp_table[slot]->right_member, values.data());
    if (value == 2) {
      status[slot] = varying;
      return;
    }
    status[slot] = constant;
    if (values[slot] == 2) values[slot] = value;
    for (const int reader : orders.readers[slot]) {
      if (status[reader] == varying) {
        status[reader] = queued;
        again.push_back(reader);
      }
    }
  };
  bool all_constant = true;
  for (const int slot : orders.earliest_slots) {
    settle(slot);
    while (!again.empty()) {
      const int reader = again.back();
      again.pop_back();
      settle(reader);
    }
  }
  // The varying equations restricted to the literals; what the reactions
  // from this state start from. The storage is emptied again on the way out.
  std::vector<bdd>& restricted_members = restricted_members_;
  if (restricted_members.size() < status.size()) restricted_members.resize(status.size());
  struct emptied_on_exit {
    std::vector<bdd>& members;
    const std::vector<int>& slots;
    ~emptied_on_exit() {
      for (const int slot : slots) members[static_cast<std::size_t>(slot)] = bdd();
    }
  } emptied{restricted_members, orders.earliest_slots};
  if (orders.layered) {
    last_state_.latches.assign(values.begin(), values.begin() + nb_state);
    last_state_.constants.clear();
    last_state_.varying.clear();
  }
  for (const int slot : orders.earliest_slots) {
    if (status[slot] == constant) {
      if (orders.layered) last_state_.constants.emplace_back(slot, values[slot]);
      continue;
    }
    all_constant = false;
    restricted_members[slot] = restricted(manager, wood->exp_table[slot]->right_member, values);
    if (orders.layered) last_state_.varying.emplace_back(slot, restricted_members[slot]);
  }
  last_state_.valid = orders.layered;
  if (all_constant) {
    // One class, TRUE, with no equation left to value.
    last_state_.examined_slots.clear();
    last_state_.class_values.assign(1, 0);
    last_state_.values.clear();
    if (products != nullptr) products->assign(1, bdd_literal_list());
    return {manager->Bdd_one()};
  }

  // The varying equations in late-date order.
  std::vector<examined_equation> order;
  order.reserve(orders.latest.size());
  last_state_.examined_slots.clear();
  for (const int slot : orders.latest) {
    if (status[slot] == constant) continue;
    order.push_back({restricted_members[slot], slot});
    last_state_.examined_slots.push_back(slot);
  }
  last_state_.class_values.clear();
  last_state_.values.clear();
  if (!class_texts_ || !class_texts_->covers(*manager)) class_texts_.emplace(*manager, ".", "!", "");
  class_search search(manager, std::move(order), *class_texts_, resume_after_cut);
  if (!orders.layered) return search.run(products);
  return search.run(products, &last_state_.class_values, &last_state_.values);
}

std::list<bdd> b_automaton::sensitivity_by_wood_copy(bdd state) {
  trace_line("call sensibilite_entrees()");

  bddpp_manager* manager = wood->manager;
  const wood_orders& orders = current_orders();
  std::list<bdd> classes;

  {
    const shared_manager_scope sharing(*wood);
    Bddexpressionwood copy(wood);
    copy.reduce_expressions(state);
    if (copy.global_tautology() != 0) {
      classes.push_back(manager->Bdd_one());
    } else {
      // The copy keeps the dates of the wood, so its late-date order is the
      // wood's with the equations the reduction removed left out.
      std::vector<examined_equation> order;
      order.reserve(orders.latest.size());
      for (const int slot : orders.latest) {
        const Bddexpression* e = automaton_equation_at(copy, slot);
        // An equation whose right member is no function of the manager has
        // no value to give.
        if (e == nullptr || slot >= copy.Nb_bdd_vars() || e->right_member.manager_ref() != manager ||
            e->right_member.node() == nullptr) {
          continue;
        }
        order.push_back({e->right_member, automaton_left_index(manager, *e)});
      }
      const bdd_literal_texts texts(*manager, ".", "!", "");
      classes = class_search(manager, std::move(order), texts).run();
    }
  }
  return classes;
}
