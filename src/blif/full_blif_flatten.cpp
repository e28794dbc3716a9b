// Flattening (-full): the first model of a library with every model its
// `.subckt` lines instantiate, recursively, as one netlist. Covers and
// latches keep the order of their lines; a `.subckt` line puts those of its
// instance at its place.
#include "full_blif.h"

#include <algorithm>
#include <string>

namespace full_blif {

namespace {

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

const char* const yosys_cell_hint =
    ": a Yosys internal cell, which the file does not define; write the BLIF with "
    "\"synth -flatten; dffunmap; abc -g AND,NAND,OR,NOR,XOR,XNOR,MUX; opt_clean; write_blif\"";

// The model a `.subckt` line names; refuses an unknown model and a black box.
std::size_t model_of_line(const library& lib, const instance_line& line) {
  const auto found = lib.model_of_name.find(line.model);
  if (found == lib.model_of_name.end()) {
    if (!line.model.empty() && line.model[0] == '$') {
      refuse(line.where, "unknown model " + quoted(line.model) + yosys_cell_hint);
    }
    refuse(line.where,
           "unknown model " + quoted(line.model) + ": no .model of that name in the file or in the files it searches");
  }
  if (lib.models[found->second].black_box) {
    refuse(line.where, "the model " + quoted(line.model) + " is a black box (.blackbox): its logic is unknown");
  }
  return found->second;
}

// The number of signals, cover signals and latches of the flattened first
// model, at most `bound` + 1; refuses an unknown model and a model that
// instantiates itself, at the line that does it.
std::size_t expanded_size(const library& lib, std::size_t bound) {
  const std::size_t over = bound + 1;
  std::vector<std::size_t> size(lib.models.size(), 0);
  std::vector<char> state(lib.models.size(), 0);  // 0 not met, 1 being counted, 2 counted
  struct step {
    std::size_t model;
    std::size_t next_line;
  };
  std::vector<step> stack{{0, 0}};
  state[0] = 1;
  while (!stack.empty()) {
    step& top = stack.back();
    const model& m = lib.models[top.model];
    if (top.next_line < m.instances.size()) {
      const instance_line& line = m.instances[top.next_line++];
      const std::size_t sub = model_of_line(lib, line);
      if (state[sub] == 1) {
        refuse(line.where, "the model " + quoted(line.model) + " is instantiated inside itself");
      }
      if (state[sub] == 0) {
        state[sub] = 1;
        stack.push_back({sub, 0});
      }
      continue;
    }
    std::size_t total = m.signals.size() + m.body.cover_signals.size() + m.body.latches.size();
    for (const instance_line& line : m.instances) {
      total = std::min(over, total + size[lib.model_of_name.at(line.model)]);
    }
    size[top.model] = std::min(over, total);
    state[top.model] = 2;
    stack.pop_back();
  }
  return size[0];
}

// One instance being flattened: its model, the global number of each of its
// signals, and how far its lines have been taken.
struct frame {
  const model* m;
  std::vector<signal_id> global;
  std::string prefix;  // instance path, ending with "/"; empty for the first model
  std::size_t next_instance = 0;
  std::size_t covers_done = 0;
  std::size_t latches_done = 0;
};

class flattener {
 public:
  flattener(library& lib, netlist& net) : lib_(lib), net_(net) {}

  void run() {
    model& first = lib_.models[0];
    if (first.instances.empty()) {
      // Its signals keep their numbers: its tables are the netlist's.
      net_.names = first.signals.take_names();
      net_.inputs = first.body.inputs;
      net_.outputs = first.body.outputs;
      net_.cover_signals = std::move(first.body.cover_signals);
      net_.covers = std::move(first.body.covers);
      net_.latches = std::move(first.body.latches);
      return;
    }
    instantiate_all();
  }

 private:
  void instantiate_all() {
    const model& root = lib_.models[0];
    net_.names.reserve(root.signals.size());
    net_.cover_signals.reserve(root.body.cover_signals.size());
    net_.covers.reserve(root.body.covers.size());
    net_.latches.reserve(root.body.latches.size());
    std::vector<frame> stack(1);
    frame& top = stack.back();
    top.m = &root;
    top.global.resize(root.signals.size());
    for (signal_id id = 0; id < root.signals.size(); ++id) top.global[id] = add_signal(root.signals.name(id));
    for (const signal_id id : root.body.inputs) net_.inputs.push_back(top.global[id]);
    for (const signal_id id : root.body.outputs) net_.outputs.push_back(top.global[id]);
    while (!stack.empty()) {
      frame& f = stack.back();
      const model& m = *f.m;
      if (f.next_instance < m.instances.size()) {
        const instance_line& line = m.instances[f.next_instance++];
        take_lines(f, line.covers_before, line.latches_before);
        frame child = instantiate(f, line, f.next_instance);
        stack.push_back(std::move(child));
        continue;
      }
      take_lines(f, m.body.covers.size(), m.body.latches.size());
      stack.pop_back();
    }
  }

  signal_id add_signal(std::string_view name) {
    net_.names.push_back(name);
    return static_cast<signal_id>(net_.names.size() - 1);
  }

  // The covers and latches of `f` before the given counts, not taken yet.
  void take_lines(frame& f, std::size_t covers_end, std::size_t latches_end) {
    const model& m = *f.m;
    for (; f.covers_done < covers_end; ++f.covers_done) {
      cover c = m.body.covers[f.covers_done];
      const std::size_t first = c.first_signal;
      c.first_signal = net_.cover_signals.size();
      for (std::size_t k = 0; k <= c.inputs; ++k)
        net_.cover_signals.push_back(f.global[m.body.cover_signals[first + k]]);
      net_.covers.push_back(c);
    }
    for (; f.latches_done < latches_end; ++f.latches_done) {
      latch l = m.body.latches[f.latches_done];
      l.input = f.global[l.input];
      l.output = f.global[l.output];
      if (l.control != no_signal) l.control = f.global[l.control];
      net_.latches.push_back(l);
    }
  }

  // The instance of a `.subckt` line of `parent`, the `number`-th of its model.
  frame instantiate(const frame& parent, const instance_line& line, std::size_t number) {
    const model& sub = lib_.models[model_of_line(lib_, line)];
    frame child;
    child.m = &sub;
    child.prefix = parent.prefix + std::string(line.model) + "#" + std::to_string(number) + "/";
    child.global.assign(sub.signals.size(), no_signal);
    // 1 for an input port, 2 for an output port, 3 for both.
    std::vector<char> port(sub.signals.size(), 0);
    for (const signal_id id : sub.body.inputs) port[id] |= 1;
    for (const signal_id id : sub.body.outputs) port[id] |= 2;
    const model& m = *parent.m;
    for (std::size_t b = line.first_binding; b < line.first_binding + line.bindings; ++b) {
      const binding& bound = m.bindings[b];
      const signal_id formal = sub.signals.find(bound.formal);
      if (formal == no_signal || port[formal] == 0) {
        refuse(line.where, "the model " + quoted(line.model) + " has no port " + quoted(bound.formal));
      }
      if (child.global[formal] != no_signal) {
        refuse(line.where, "the port " + quoted(bound.formal) + " of " + quoted(line.model) + " is bound twice");
      }
      child.global[formal] = parent.global[bound.actual];
    }
    for (const signal_id id : sub.body.inputs) {
      if (child.global[id] == no_signal) {
        refuse(line.where, "the input " + quoted(sub.signals.name(id)) + " of " + quoted(line.model) + " is not bound");
      }
    }
    for (signal_id id = 0; id < sub.signals.size(); ++id) {
      if (child.global[id] != no_signal) continue;
      child.global[id] = net_.add_name(child.prefix + std::string(sub.signals.name(id)));
    }
    return child;
  }

  library& lib_;
  netlist& net_;
};

}  // namespace

void flatten(library& lib, netlist& net, std::size_t max_elements) {
  if (lib.models.empty()) refuse(place{&lib.files.front(), 1}, "the file holds no model");
  if (expanded_size(lib, max_elements) > max_elements) {
    refuse(lib.models[0].where, "the flattened circuit would hold more than " + std::to_string(max_elements) +
                                    " signals, cover signals and latches");
  }
  flattener(lib, net).run();
}

}  // namespace full_blif
