// The run of -controllers: the latch groups and their kinds, the machine of
// each controller, the table on standard output and the report file.
//
// The reachable values of every group come from one computation of the
// reachable states of the whole circuit; when it gives up at its bounds,
// each group's values are computed on the circuit of the latches it depends
// on, while the time given to the run's reachable sets lasts.
#include "latch_machine.h"

#include "b_automaton.h"
#include "circuit.h"
#include "diagnostics.h"
#include "latch_groups.h"
#include "output_files.h"
#include "vorlisk.h"

#include <chrono>
#include <sstream>

namespace vorlisk {

namespace {

// Time the fallbacks to each group's own circuit may take in all.
constexpr double group_reach_seconds = 30;
// Transitions past which the machine of a controller is cut, as by a budget of
// states: the table is a survey, and a group of every latch of a large
// circuit may have millions.
constexpr std::size_t survey_transitions = std::size_t{1} << 16;

std::string padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

}  // namespace

int run_controllers(const command_line& request, whole_circuit& whole) {
  b_automaton& a = *whole.read.automaton;
  const auto start = std::chrono::steady_clock::now();
  // Each group's values on the circuit of the latches it depends on, while
  // the time lasts.
  const reached_projector by_group = [&](const std::vector<std::vector<int>>& sets) {
    std::vector<reached_projection> values(sets.size());
    const reach_bounds full = whole.bounds;
    for (std::size_t s = 0; s < sets.size(); ++s) {
      // The values of a group that depends on every latch were given up already.
      if (latch_cone(whole, sets[s]).size() == whole.latch_names.size()) continue;
      const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (spent > group_reach_seconds) break;
      whole.bounds.seconds = std::min(full.seconds, group_reach_seconds - spent);
      values[s] = reachable_values(whole, {sets[s]}).front();
    }
    whole.bounds = full;
    return values;
  };

  struct machine_figures {
    std::string states = "-";
    std::string transitions = "-";
    std::string minimal = "-";
  };
  std::vector<latch_group> groups;
  std::vector<machine_figures> figures;
  int status = 0;
  std::size_t controllers = 0;
  const auto analyse = [&](const reached_projector& reached) {
    groups = latch_groups(a, whole.functions, whole.latch_names, reached);
    figures.assign(groups.size(), machine_figures{});
    // The machine of each controller, checked, its files written when asked.
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (groups[g].kind != group_kind::controller) continue;
      ++controllers;
      const std::string name = request.base_name + ".controller" + std::to_string(g + 1);
      latch_machine_request asked;
      asked.latches.assign(whole.latch_names.size(), 0);
      for (const int k : groups[g].latches) asked.latches[static_cast<std::size_t>(k)] = 1;
      asked.graph_name = name;
      asked.kiss_name = name + ".kiss2";
      asked.dot_name = name + ".dot";
      asked.kiss = request.kiss;
      asked.dot = request.dot;
      asked.minimize = request.minimize;
      asked.count_minimal = request.max_states == 0;
      asked.max_states = request.max_states;
      asked.max_transitions = survey_transitions;
      asked.lines = false;
      const reached_projection values = reached({latches_seen_by(whole, asked.latches, {})}).front();
      // Without its reachable values, a controller's machine may be that of
      // a large circuit with every hidden value: it is not explored.
      if (!values.known) continue;
      asked.reached = &values;
      const latch_machine_outcome outcome = run_latch_machine(whole, asked);
      if (outcome.status != 0) status = outcome.status;
      if (!outcome.confirmed) continue;
      figures[g].states = std::to_string(outcome.states);
      figures[g].transitions = std::to_string(outcome.transitions);
      output_text("CONFIRMED: GROUP " + std::to_string(g + 1) + ", " + figures[g].states + " STATES AND " +
                  figures[g].transitions + " TRANSITIONS ARE " + (outcome.cut ? "" : "THE ") +
                  (outcome.reachable ? "REACHABLE " : "") + "STEPS OF THE CIRCUIT ON ITS LATCHES" +
                  (outcome.cut ? " (CUT)\n" : "\n"));
      if (outcome.cut) {
        figures[g].transitions = "cut";
      } else {
        if (outcome.minimal != 0) figures[g].minimal = std::to_string(outcome.minimal);
        if (groups[g].values.empty() && outcome.reachable) groups[g].values = figures[g].states;
      }
    }
  };
  // The reachable states of the whole circuit once, projected on every group.
  std::vector<long> identity;
  for (int k = 0; k < a.nb_state_vars(); ++k) identity.push_back(k);
  if (!with_reached_projections(a, whole.bounds, a.manager_associe(), identity, analyse)) analyse(by_group);

  // The table.
  std::string table = "CONTROLLERS: " + std::to_string(controllers) + " OF " + std::to_string(groups.size()) + " GROUPS\n";
  table += padded("GROUP", 7) + padded("KIND", 20) + padded("LATCHES", 9) + padded("REACHABLE STATES", 18) +
           padded("TRANSITIONS", 13) + padded("MINIMAL STATES", 16) + "NAME\n";
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const latch_group& group = groups[g];
    table += padded(std::to_string(g + 1), 7) + padded(kind_name(group.kind), 20) +
             padded(std::to_string(group.latches.size()), 9) + padded(group.values.empty() ? "-" : group.values, 18) +
             padded(figures[g].transitions, 13) + padded(figures[g].minimal, 16) + group.name + "\n";
  }
  output_text(table);

  // The report: one line per group, tab-separated.
  {
    output_files files(error_discarded());
    files.write(request.controllers_name, [&](FSM_file& file) {
      std::ostream& os = file.stream();
      os << "# group\tkind\treachable\tlatches\n";
      for (std::size_t g = 0; g < groups.size(); ++g) {
        os << g + 1 << '\t' << kind_name(groups[g].kind) << '\t' << (groups[g].values.empty() ? "-" : groups[g].values) << '\t';
        for (std::size_t j = 0; j < groups[g].latches.size(); ++j) {
          os << (j == 0 ? "" : " ") << whole.latch_names[static_cast<std::size_t>(groups[g].latches[j])];
        }
        os << '\n';
      }
    });
    if (!files.finish()) status = 1;
  }
  return status;
}

}  // namespace vorlisk
