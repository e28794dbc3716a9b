// The circuit model: a synchronous circuit as a reader gives it, before any
// diagram is made.
//
// A netlist numbers its signals and names each; it lists the inputs and the
// outputs of the model as declared, the covers (`.names` blocks: a sum of
// products over some signals defining one more) and the latches, each in the
// order of the file. Every reader fills one (the BLIF reader of the subset,
// the reader of the whole language), transforms go from netlist to netlist
// (flattening, the checks and buffers that bring a whole-language netlist to
// the subset), and `build_circuit` (circuit.h) builds the automaton of a
// netlist of the subset.
//
// Names and rows may point into the texts a reader keeps (a mapped file):
// the reader keeps them while the netlist is used. What no reader text holds
// the netlist owns (`add_name`, `add_rows`).
#ifndef VORLISK_NETLIST_H
#define VORLISK_NETLIST_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using signal_id = std::uint32_t;
inline constexpr signal_id no_signal = 0xFFFFFFFFu;

// Where a construct begins: the file as it was named and a line number from
// 1; no file for a construct that no file holds.
struct source_place {
  const std::string* file = nullptr;  // owned by the reader
  std::uint32_t line = 0;
};

enum class latch_kind : std::uint8_t { plain, rising, falling, active_high, active_low, asynchronous };

struct netlist_latch {
  signal_id input;       // the latch input: its next value
  signal_id output;      // the latch output: its value, the state
  signal_id control;     // the clock; no_signal for none
  latch_kind kind;       // plain when the file gives no type
  std::uint8_t initial;  // 0, 1, 2 (don't care) or 3 (unknown)
  source_place where;
};

// One cover: its signals are `inputs` + 1 entries of the netlist's
// cover_signals from `first_signal`, the inputs then the defined signal; its
// rows are `rows` runs of `inputs` + 1 characters, the input plane ('0',
// '1', '-') then the value of the signal ('1' for an ON row, '0' for an OFF
// row). The signal is the sum of the ON rows, or the complement of the sum
// of the OFF rows when every row is one; without rows it is 0.
struct netlist_cover {
  std::size_t first_signal;
  std::uint32_t inputs;
  std::uint32_t rows;
  std::size_t first_value;  // where a reader keeps the rows while it reads
  const char* values;       // the rows
  source_place where;
};

// The variables of a circuit by role, as a reader's pass over the file
// fixes them: the latch outputs and the latch inputs in latch order (one
// entry per latch), and the inputs, outputs and other signals each in
// ascending byte order. A reader without such a pass leaves them to
// `build_circuit`, which derives them from the netlist the same way.
struct variable_order {
  std::list<std::string> state_names;
  std::list<std::string> next_state_names;
  std::vector<std::string> inputs;   // each once, ascending
  std::vector<std::string> outputs;  // each once, ascending
  std::vector<std::string> locals;   // each once, ascending
};

struct netlist {
  std::vector<std::string_view> names;  // by signal
  std::vector<signal_id> inputs;        // as declared, in order (repeats kept)
  std::vector<signal_id> outputs;       // as declared, in order (repeats kept)
  std::vector<signal_id> cover_signals;
  std::vector<netlist_cover> covers;   // in the order of the file
  std::vector<netlist_latch> latches;  // in the order of the file
  std::optional<variable_order> variables;

  // A new signal named `name`, which the netlist keeps.
  signal_id add_name(std::string name);
  // Renames `id` to `name`, which the netlist keeps.
  void rename(signal_id id, std::string name);
  // Keeps `rows` and returns where they are, for a cover's `values`.
  const char* add_rows(std::string rows);
  // A cover of `signals` (the inputs, then the defined signal) with `rows`,
  // kept by the netlist, appended.
  void add_cover(const std::vector<signal_id>& signals, std::string rows, source_place where = {});

  std::deque<std::string> own_names;  // the names the netlist keeps
  std::deque<std::string> own_rows;   // the rows the netlist keeps
};

#endif
