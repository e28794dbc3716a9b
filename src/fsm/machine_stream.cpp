// The flow of the machine to several sinks, and the merge of the
// class-by-class machine into the compact one.
#include "machine_stream.h"

#include <algorithm>

void machine_stream::state_begins(int number, const state_value& value) {
  for (machine_sink* sink : sinks_) sink->state_begins(number, value);
}

void machine_stream::transition(int target, const reaction& r) {
  for (machine_sink* sink : sinks_) sink->transition(target, r);
}

void machine_stream::state_ends() {
  for (machine_sink* sink : sinks_) sink->state_ends();
}

void machine_stream::state_explored_in_part() {
  for (machine_sink* sink : sinks_) sink->state_explored_in_part();
}

void machine_stream::machine_cut(std::size_t found, std::size_t left, std::size_t in_part) {
  for (machine_sink* sink : sinks_) sink->machine_cut(found, left, in_part);
}

void machine_stream::exploration_ends() {
  for (machine_sink* sink : sinks_) sink->exploration_ends();
}

void machine_stream::forget_kept() {
  for (machine_sink* sink : sinks_) sink->forget_kept();
}

breadth_first_order::breadth_first_order(std::size_t states, std::size_t start) : number_(states, 0) {
  if (start < states) number_of(start);
}

int breadth_first_order::number_of(std::size_t state) {
  int& number = number_[state];
  if (number == 0) {
    order_.push_back(state);
    number = static_cast<int>(order_.size());
  }
  return number;
}

bool breadth_first_order::next(std::size_t& state) {
  if (taken_ == order_.size()) return false;
  state = order_[taken_++];
  return true;
}

compact_merger::compact_merger(bddpp_manager& manager, machine_sink& out) : manager_(manager), out_(out) {}

void compact_merger::state_begins(int number, const state_value& value) {
  const std::size_t at = static_cast<std::size_t>(number - 1);
  if (values_.size() <= at) {
    values_.resize(at + 1);
    names_.resize(at + 1);
    merged_.resize(at + 1);
  }
  values_[at] = value;
  names_[at] = value.name();
  position_.clear();
}

void compact_merger::transition(int target, const reaction& r) {
  std::vector<merged>& out = merged_.back();
  const auto [where, fresh] = position_.emplace(std::make_pair(target, r.actions.node()), out.size());
  if (fresh) {
    out.push_back({target, r.actions, condition_of(manager_, r), r.columns});
  } else {
    merged& m = out[where->second];
    m.condition = manager_.Bdd_or(m.condition, condition_of(manager_, r));
  }
}

void compact_merger::state_ends() { position_.clear(); }

void compact_merger::state_explored_in_part() { in_part_ = values_.size(); }

void compact_merger::machine_cut(std::size_t found, std::size_t left, std::size_t in_part) {
  cut_ = true;
  cut_found_ = found;
  cut_left_ = left;
  cut_in_part_ = in_part;
}

void compact_merger::exploration_ends() {
  // The successors found in ascending name order get the next numbers.
  breadth_first_order numbers(values_.size(), 0);
  reaction r;
  for (std::size_t from = 0; numbers.next(from);) {
    std::vector<merged>& edges = merged_[from];
    std::sort(edges.begin(), edges.end(), [&](const merged& a, const merged& b) {
      return compact_precedes(names_[static_cast<std::size_t>(a.target - 1)], a.columns,
                              names_[static_cast<std::size_t>(b.target - 1)], b.columns);
    });
    out_.state_begins(numbers.number_of(from), values_[from]);
    for (merged& e : edges) {
      const std::size_t target = static_cast<std::size_t>(e.target - 1);
      r.next = values_[target];
      r.actions = e.actions;
      r.condition = e.condition;
      r.columns = e.columns;
      out_.transition(numbers.number_of(target), r);
    }
    if (from + 1 == in_part_) out_.state_explored_in_part();
    out_.state_ends();
    // Its diagrams may go.
    edges = std::vector<merged>();
  }
  if (cut_) out_.machine_cut(cut_found_, cut_left_, cut_in_part_);
  out_.exploration_ends();
}
