// The netlist of chosen latches, and netlists that own their texts.
#include "netlist_latches.h"

#include <string>
#include <utility>

netlist latch_netlist(const netlist& net, const latch_selection& chosen) {
  const std::size_t n = net.names.size();
  netlist out;
  out.names = net.names;
  out.cover_signals = net.cover_signals;

  // The role of each signal in the result.
  std::vector<char> is_input(n, 0);
  for (const signal_id id : net.inputs) is_input[id] = 1;
  std::vector<char> hidden_output(n, 0);  // 1: the output of a hidden latch that goes, 2: one that is an input
  for (std::size_t k = 0; k < net.latches.size(); ++k) {
    if (chosen.kept[k] != 0) continue;
    const signal_id id = net.latches[k].output;
    hidden_output[id] = chosen.as_input[k] != 0 ? 2 : 1;
  }
  out.inputs = net.inputs;
  for (std::size_t k = 0; k < net.latches.size(); ++k) {
    if (chosen.kept[k] == 0 && chosen.as_input[k] != 0) {
      out.inputs.push_back(net.latches[k].output);
      is_input[net.latches[k].output] = 1;
    }
  }

  // The covers that the kept latch inputs and outputs depend on, found from
  // them through the signals each cover defines.
  std::vector<std::vector<std::size_t>> covers_of(n);
  for (std::size_t c = 0; c < net.covers.size(); ++c) {
    const netlist_cover& cover = net.covers[c];
    covers_of[net.cover_signals[cover.first_signal + cover.inputs]].push_back(c);
  }
  std::vector<char> needed(n, 0);
  std::vector<char> cover_kept(net.covers.size(), 0);
  std::vector<signal_id> pending;
  const auto need = [&](signal_id id) {
    if (needed[id] == 0) {
      needed[id] = 1;
      pending.push_back(id);
    }
  };
  for (std::size_t k = 0; k < net.latches.size(); ++k) {
    if (chosen.kept[k] != 0) need(net.latches[k].input);
  }
  const auto after_of = [&](std::size_t o) { return o < chosen.output_after.size() ? chosen.output_after[o] : -1; };
  for (std::size_t o = 0; o < net.outputs.size(); ++o) {
    if (chosen.outputs[o] == 0) continue;
    const int latch = after_of(o);
    need(latch >= 0 ? net.latches[static_cast<std::size_t>(latch)].input : net.outputs[o]);
  }
  std::vector<signal_id> zero;  // hidden latch outputs read and not inputs
  while (!pending.empty()) {
    const signal_id id = pending.back();
    pending.pop_back();
    if (hidden_output[id] != 0) {
      if (hidden_output[id] == 1) zero.push_back(id);
      continue;
    }
    if (is_input[id] != 0) continue;
    for (const std::size_t c : covers_of[id]) {
      cover_kept[c] = 1;
      const netlist_cover& cover = net.covers[c];
      for (std::uint32_t j = 0; j < cover.inputs; ++j) need(net.cover_signals[cover.first_signal + j]);
    }
  }
  for (std::size_t c = 0; c < net.covers.size(); ++c) {
    if (cover_kept[c] != 0) out.covers.push_back(net.covers[c]);
  }
  for (const signal_id id : zero) out.add_cover({id}, std::string());

  // The latches and outputs, with the copies the subset needs.
  for (std::size_t k = 0; k < net.latches.size(); ++k) {
    if (chosen.kept[k] == 0) continue;
    netlist_latch l = net.latches[k];
    if (is_input[l.input] != 0) {
      const signal_id copy = out.add_name(std::string(out.names[l.output]) + "$next");
      out.add_cover({l.input, copy}, "11");
      l.input = copy;
    }
    out.latches.push_back(l);
  }
  for (std::size_t o = 0; o < net.outputs.size(); ++o) {
    if (chosen.outputs[o] == 0) continue;
    signal_id id = net.outputs[o];
    const int latch = after_of(o);
    if (latch >= 0) {
      const signal_id copy = out.add_name(std::string(out.names[id]) + "$later");
      out.add_cover({net.latches[static_cast<std::size_t>(latch)].input, copy}, "11");
      id = copy;
    } else if (is_input[id] != 0 && hidden_output[id] == 2) {
      const signal_id copy = out.add_name(std::string(out.names[id]) + "$out");
      out.add_cover({id, copy}, "11");
      id = copy;
    }
    out.outputs.push_back(id);
  }
  return out;
}

netlist owned_netlist(const netlist& net) {
  netlist out;
  out.names.reserve(net.names.size());
  for (const std::string_view name : net.names) {
    out.own_names.emplace_back(name);
    out.names.push_back(out.own_names.back());
  }
  out.inputs = net.inputs;
  out.outputs = net.outputs;
  out.cover_signals = net.cover_signals;
  out.covers = net.covers;
  for (netlist_cover& c : out.covers) {
    const std::size_t bytes = static_cast<std::size_t>(c.rows) * (c.inputs + 1);
    c.values = out.add_rows(bytes == 0 ? std::string() : std::string(c.values, bytes));
  }
  out.latches = net.latches;
  out.variables = net.variables;
  return out;
}
