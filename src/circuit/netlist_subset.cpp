// From a netlist of the whole language to the netlist of the subset: the
// checks of a synchronous circuit, the names in the escaped form, and the
// buffers and constants the subset needs, so that the circuit is built as
// the default reader builds it for a file of the subset; and the messages of
// the readers that fill such netlists.
//
// Where the subset has no answer, a buffer is added: a latch whose input is
// an input or an output reads the signal "OUTPUT$next" (its output's name
// with a tag), which copies it; an output that is also an input is the
// signal "NAME$out", which copies the input. A signal that is read and
// driven by nothing is the constant 0.
#include "netlist_subset.h"

#include "bddpp_names.h"
#include "diagnostics.h"
#include "formspp.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using place = source_place;
using latch = netlist_latch;
using cover = netlist_cover;

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

enum class driver : std::uint8_t { none, input, cover, latch };

const char* kind_text(latch_kind kind) {
  switch (kind) {
    case latch_kind::rising:
      return "rising edge (re)";
    case latch_kind::falling:
      return "falling edge (fe)";
    case latch_kind::active_high:
      return "level-sensitive (ah)";
    case latch_kind::active_low:
      return "level-sensitive (al)";
    case latch_kind::asynchronous:
      return "asynchronous (as)";
    case latch_kind::plain:
      break;
  }
  return "plain";
}

class subset_maker {
 public:
  explicit subset_maker(const netlist& net)
      : net_(net), driven_(net.names.size(), driver::none), driver_index_(net.names.size(), 0) {}

  netlist run() {
    find_drivers();
    const signal_id clock = check_latches();
    make(clock);
    return std::move(sub_);
  }

 private:
  std::string name(signal_id id) const { return std::string(net_.names[id]); }

  signal_id cover_output(const cover& c) const { return net_.cover_signals[c.first_signal + c.inputs]; }

  // Who drives `id` besides the construct at `where`.
  [[noreturn]] void refuse_second_driver(const place& where, signal_id id) const {
    std::string first;
    const std::uint32_t k = driver_index_[id];
    switch (driven_[id]) {
      case driver::input:
        first = "as an input of the model";
        break;
      case driver::cover:
        first = "by the .names at " + place_text(net_.covers[k].where);
        break;
      case driver::latch:
        first = "by the .latch at " + place_text(net_.latches[k].where);
        break;
      case driver::none:
        break;
    }
    refuse_input(where, "the signal " + quoted(net_.names[id]) + " is driven twice: here, and " + first);
  }

  void find_drivers() {
    for (const signal_id id : net_.inputs) driven_[id] = driver::input;
    for (std::size_t k = 0; k < net_.covers.size(); ++k) {
      const signal_id out = cover_output(net_.covers[k]);
      if (driven_[out] != driver::none) refuse_second_driver(net_.covers[k].where, out);
      driven_[out] = driver::cover;
      driver_index_[out] = static_cast<std::uint32_t>(k);
    }
    for (std::size_t k = 0; k < net_.latches.size(); ++k) {
      const signal_id out = net_.latches[k].output;
      if (driven_[out] != driver::none) refuse_second_driver(net_.latches[k].where, out);
      driven_[out] = driver::latch;
      driver_index_[out] = static_cast<std::uint32_t>(k);
    }
  }

  // One clock domain: edge-triggered latches on one edge and one control, or
  // latches without type. Returns the control, or no_signal.
  signal_id check_latches() const {
    const latch* edge = nullptr;
    const latch* controlled = nullptr;
    for (const latch& l : net_.latches) {
      if (l.kind == latch_kind::active_high || l.kind == latch_kind::active_low || l.kind == latch_kind::asynchronous) {
        refuse_input(l.where, "the latch " + quoted(net_.names[l.output]) + " is " + kind_text(l.kind) +
                                  ": only latches triggered on one clock edge (re or fe, one control for all) "
                                  "or without type are accepted");
      }
      if (l.kind != latch_kind::plain) {
        if (edge != nullptr && edge->kind != l.kind) {
          refuse_input(l.where, "the latch " + quoted(net_.names[l.output]) + " is triggered on the " +
                                    kind_text(l.kind) + ", the latch " + quoted(net_.names[edge->output]) + " at " +
                                    place_text(edge->where) + " on the " + kind_text(edge->kind) +
                                    ": the machine has one clock edge");
        }
        edge = &l;
      }
      if (l.control != no_signal) {
        if (controlled != nullptr && controlled->control != l.control) {
          refuse_input(l.where, "the latch " + quoted(net_.names[l.output]) + " is clocked by " +
                                    quoted(net_.names[l.control]) + ", the latch " +
                                    quoted(net_.names[controlled->output]) + " at " + place_text(controlled->where) +
                                    " by " + quoted(net_.names[controlled->control]) + ": the machine has one clock");
        }
        controlled = &l;
      }
    }
    return controlled != nullptr ? controlled->control : no_signal;
  }

  // The netlist of the subset: the same signals named in the escaped form,
  // each input and output once (a clock that no latch input and no output
  // depends on is no input: flattened instances often copy it into logic
  // that nothing reads), the covers, then a constant 0 for each signal read
  // and driven by nothing, then the buffers of the subset: "OUTPUT$next" for
  // a latch whose input is an input or an output, "NAME$out" for an output
  // that is an input.
  void make(signal_id clock) {
    const std::size_t n = net_.names.size();
    sub_.names.resize(n);
    for (signal_id id = 0; id < n; ++id) {
      std::string escaped = escaped_name(net_.names[id]);
      if (escaped == net_.names[id]) {
        sub_.names[id] = net_.names[id];
      } else {
        sub_.own_names.push_back(std::move(escaped));
        sub_.names[id] = sub_.own_names.back();
      }
    }
    const bool clock_is_data = clock != no_signal && feeds_data(clock);
    std::vector<char> role(n, 0);  // 1 input, 2 output
    for (const signal_id id : net_.inputs) {
      if ((role[id] & 1) != 0 || (id == clock && !clock_is_data)) continue;
      role[id] |= 1;
      sub_.inputs.push_back(id);
    }
    std::vector<signal_id> outputs;
    for (const signal_id id : net_.outputs) {
      if ((role[id] & 2) != 0) continue;
      role[id] |= 2;
      outputs.push_back(id);
    }

    std::vector<std::pair<signal_id, signal_id>> buffers;  // (added signal, the signal it copies)
    std::string free_latches;
    for (const latch& l : net_.latches) {
      latch kept = l;
      kept.kind = latch_kind::plain;
      kept.control = no_signal;
      if ((role[l.input] & 3) != 0) {
        kept.input = sub_.add_name(std::string(sub_.names[l.output]) + "$next");
        buffers.emplace_back(kept.input, l.input);
      }
      sub_.latches.push_back(kept);
      if (l.initial > 1) free_latches += " " + name(l.output);
    }
    if (!free_latches.empty())
      vorlisk::report_line(visible_text("vorlisk: latches without initial value start at 0:" + free_latches));

    for (const signal_id id : outputs) {
      if ((role[id] & 1) != 0) {
        const signal_id copy = sub_.add_name(std::string(sub_.names[id]) + "$out");
        buffers.emplace_back(copy, id);
        sub_.outputs.push_back(copy);
      } else {
        sub_.outputs.push_back(id);
      }
    }

    sub_.cover_signals = net_.cover_signals;
    sub_.covers = net_.covers;
    // A signal that logic or a latch reads and that nothing drives is 0, as
    // the constant 0 of a cover without rows.
    std::string undriven;
    std::vector<char> constant(n, 0);
    const auto read_undriven = [&](signal_id id) {
      const bool clock_only = id == clock && !clock_is_data;
      if ((driven_[id] != driver::none && !clock_only) || (role[id] & 1) != 0 || constant[id] != 0) return;
      constant[id] = 1;
      sub_.add_cover({id}, std::string());
      if (id != clock) undriven += " " + name(id);
    };
    for (const cover& c : net_.covers) {
      for (std::size_t k = 0; k < c.inputs; ++k) read_undriven(net_.cover_signals[c.first_signal + k]);
    }
    for (const latch& l : net_.latches) read_undriven(l.input);
    if (!undriven.empty()) vorlisk::report_line(visible_text("vorlisk: signals without driver read as 0:" + undriven));
    for (const auto& [copy, source] : buffers) sub_.add_cover({source, copy}, "11");
  }

  // Whether a latch input or an output depends on `id` through covers.
  bool feeds_data(signal_id id) const {
    std::vector<char> seen(net_.names.size(), 0);
    std::vector<signal_id> stack;
    for (const latch& l : net_.latches) stack.push_back(l.input);
    for (const signal_id out : net_.outputs) stack.push_back(out);
    while (!stack.empty()) {
      const signal_id s = stack.back();
      stack.pop_back();
      if (seen[s] != 0) continue;
      seen[s] = 1;
      if (s == id) return true;
      if (driven_[s] != driver::cover) continue;
      const cover& c = net_.covers[driver_index_[s]];
      for (std::size_t k = 0; k < c.inputs; ++k) stack.push_back(net_.cover_signals[c.first_signal + k]);
    }
    return false;
  }

  const netlist& net_;
  std::vector<driver> driven_;
  std::vector<std::uint32_t> driver_index_;  // by signal: its cover or latch
  netlist sub_;
};

}  // namespace

std::string place_text(const source_place& where) {
  const std::string file = where.file != nullptr ? *where.file : std::string("?");
  return where.line == 0 ? file : file + ":" + std::to_string(where.line);
}

std::string visible_text(std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= ' ' && byte < 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += digits[byte >> 4];
      shown += digits[byte & 0xF];
    }
  }
  return shown;
}

void refuse_input(const source_place& where, const std::string& text) {
  // The texts of the messages are printable ASCII: only the names and words
  // of the files, and the names of the files, change.
  const std::string message = visible_text(place_text(where) + ": " + text);
  vorlisk::report_line(message);
  fl_show_Salert(message);
  vorlisk::stop_run(1);
}

netlist designed_netlist(const netlist& flat) { return subset_maker(flat).run(); }
