// The reactions of a state whose latches and outputs read many inputs: its
// partition walked depth first, each reaction handed over as soon as its
// block is final.
#include "b_automaton_compact.h"

#include "b_automaton.h"
#include "stop_request.h"

#include <functional>

void compact_reactions::stream_reactions(reaction_sink& sink) {
  const std::vector<value_of> values = latch_and_output_values();
  std::vector<bdd> splitters;
  std::vector<std::size_t> value_position;
  distinct_splitters(values, splitters, value_position);

  // Depth first over the values in the compact machine's order, 0 before 1:
  // the leaves come in that order, each block final when it is reached. A
  // block is kept as its factors, functions of pairwise disjoint inputs that
  // do not decompose further: a splitter cuts only the product of the
  // factors that share inputs with it, and the factors of each part are
  // those of that cut product beside the others. The cuts are thus made on
  // small functions, and the factors are those the writer covers. What is
  // kept is the path from the top to the block at hand.
  std::vector<signed char> bits(splitters.size(), -1);  // by splitter: 1 inside, 0 outside, -1 not cut yet
  emitted_key_.assign(circuit_.output_vars.size(), '0');
  next_values_.resize(static_cast<std::size_t>(nb_state_));
  read_by_splitter_.assign(m_->index_of_id.size(), 0);
  bdd_literal_list emitted_literals;
  const auto value = [&](std::size_t at) -> int {
    const value_of& v = values[at];
    if (v.constant != -1) return v.constant;
    return (bits[value_position[at]] == 1) == (v.function.link_type() == 1) ? 1 : 0;
  };
  const auto hand = [&](const std::vector<bdd>& factors) {
    for (int k = 0; k < nb_state_; ++k) next_values_[static_cast<std::size_t>(k)] = value(static_cast<std::size_t>(k));
    record_.next.assign(next_values_.data(), nb_state_, nb_state_);
    for (std::size_t o = 0; o < circuit_.output_vars.size(); ++o) {
      emitted_key_[o] = value(static_cast<std::size_t>(nb_state_) + o) == 1 ? '1' : '0';
    }
    // Few sets of outputs are emitted: each product is made once.
    auto actions = actions_of_emitted_.find(emitted_key_);
    if (actions == actions_of_emitted_.end()) {
      emitted_literals.clear();
      std::string columns(circuit_.output_columns.size(), '0');
      for (std::size_t o = 0; o < circuit_.output_vars.size(); ++o) {
        if (emitted_key_[o] != '1') continue;
        emitted_literals.emplace_back(circuit_.output_vars[o], 1);
        for (const std::size_t c : columns_of_output_[o]) columns[c] = '1';
      }
      if (actions_of_emitted_.size() > (std::size_t{1} << 16)) actions_of_emitted_.clear();
      actions =
          actions_of_emitted_.emplace(emitted_key_, emitted{automaton_.actions_of(emitted_literals), columns}).first;
    }
    record_.actions = actions->second.actions;
    record_.columns = actions->second.columns;
    record_.factors.clear();
    if (factors.size() == 1) {
      record_.condition = factors.front();
    } else if (factors.empty()) {
      record_.condition = m_->Bdd_one();
    } else {
      record_.factors = factors;
      if (conditions_) {
        record_.condition = Bdd_product_of_factors(*m_, factors);
      } else {
        record_.condition = bdd();
      }
    }
    hand_record(sink);
    // The blocks handed over are dead once the sink has them.
    m_->Bdd_safe_point();
  };
  const auto reads_marked = [&](const bdd& f) {
    for (const long id : bdd_support_ids(f)) {
      if (read_by_splitter_[static_cast<std::size_t>(id)] != 0) return true;
    }
    return false;
  };
  const std::function<void(std::size_t, const std::vector<bdd>&)> descend = [&](std::size_t level,
                                                                                const std::vector<bdd>& block) {
    // Every call has a reaction to hand over or a block to cut.
    if (vorlisk::stop_here()) return;
    // The values already known over the block do not cut it.
    const auto known = [&](std::size_t at) { return values[at].constant != -1 || bits[value_position[at]] != -1; };
    while (level < sorted_values_.size() && known(sorted_values_[level])) ++level;
    if (level == sorted_values_.size()) {
      hand(block);
      return;
    }
    const std::size_t at = sorted_values_[level];
    const std::size_t p = value_position[at];
    const bdd& splitter = splitters[p];
    // The factors the splitter shares inputs with, as one product; the others.
    for (const long id : bdd_support_ids(splitter)) read_by_splitter_[static_cast<std::size_t>(id)] = 1;
    bdd cut = m_->Bdd_one();
    std::vector<bdd> others;
    for (const bdd& g : block) {
      if (reads_marked(g)) {
        cut = m_->Bdd_and(cut, g);
      } else {
        others.push_back(g);
      }
    }
    for (const long id : bdd_support_ids(splitter)) read_by_splitter_[static_cast<std::size_t>(id)] = 0;
    const bdd inside = m_->Bdd_and(cut, splitter);
    const auto take = [&](signed char bit, const std::vector<bdd>& part) {
      bits[p] = bit;
      descend(level + 1, part);
    };
    if (m_->Bdd_is_zero_tautologic(inside)) {
      take(0, block);
    } else if (inside == cut) {
      take(1, block);
    } else {
      const auto part_of = [&](const bdd& f) {
        std::vector<bdd> part = others;
        for (const bdd& g : factor_maker_.factors(f)) part.push_back(g);
        return part;
      };
      // The value 0 first: outside a positive function, inside a negative one.
      if (values[at].function.link_type() == 1) {
        take(0, part_of(m_->Bdd_and(cut, m_->Bdd_not(splitter))));
        take(1, part_of(inside));
      } else {
        take(1, part_of(inside));
        take(0, part_of(m_->Bdd_and(cut, m_->Bdd_not(splitter))));
      }
    }
    bits[p] = -1;
  };
  descend(0, {});
  record_ = reaction{};
}
