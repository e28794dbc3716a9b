// Reading an AIGER file into its graph: the header, the sections of
// literals, the AND gates of either form, the symbol table and the comment
// section; the checks of literals, definitions and cycles.
#include "aiger.h"

#include "diagnostics.h"
#include "netlist_subset.h"

#include <string>

namespace aiger {

namespace {

const char* const header_text =
    "the file must begin with the header \"aag M I L O A\" (ASCII form) or \"aig M I L O A\" (binary form), "
    "the numbers separated by one space, with up to four more numbers B C J F";

const char* kind_text(definition kind) {
  switch (kind) {
    case definition::input:
      return "input";
    case definition::latch:
      return "latch";
    case definition::gate:
      return "AND gate";
    case definition::none:
      break;
  }
  return "nothing";
}

// A byte as a message shows it.
std::string shown(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return "the end of the file";
  if (text[pos] == '\n') return "the end of the line";
  return "\"" + std::string(1, text[pos]) + "\"";
}

std::string plural(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

class parser {
 public:
  parser(std::string_view text, graph& g) : text_(text), g_(g) {}

  void run() {
    read_header();
    if (g_.binary) {
      read_binary_interface();
    } else {
      read_ascii_interface();
    }
    read_properties();
    if (g_.binary) {
      read_binary_gates();
    } else {
      read_ascii_gates();
      check_reads();
      check_cycles();
    }
    read_symbols();
  }

 private:
  place here() const { return lines_ ? place{line_, pos_} : place{0, pos_}; }
  [[noreturn]] void fail(const std::string& text) const { refuse(g_, here(), text); }
  [[noreturn]] void fail_at(const place& where, const std::string& text) const { refuse(g_, where, text); }

  bool at_end() const { return pos_ >= text_.size(); }

  // The numbers of the line that begins here, separated by one space and
  // ended by a line feed (or the end of the file); `what` names the line in
  // the messages. Between `fewest` and `most` numbers.
  void numbers_line(std::size_t fewest, std::size_t most, const std::string& what) {
    numbers_.clear();
    line_read_ = here();
    for (;;) {
      if (at_end() || text_[pos_] < '0' || text_[pos_] > '9') {
        fail("expected a number in " + what + ", found " + shown(text_, pos_));
      }
      std::uint64_t n = 0;
      const std::size_t first = pos_;
      while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') {
        n = n * 10 + static_cast<std::uint64_t>(text_[pos_] - '0');
        if (n > 0xFFFFFFFFu) {
          fail("the number " + std::string(text_.substr(first, pos_ + 1 - first)) + "... in " + what +
               " is too large (at most 4294967295)");
        }
        ++pos_;
      }
      numbers_.push_back(static_cast<std::uint32_t>(n));
      if (numbers_.size() > most) fail(what + " holds more than " + plural(most, "number", "numbers"));
      if (!at_end() && text_[pos_] == ' ') {
        ++pos_;
        continue;
      }
      if (at_end() || text_[pos_] == '\n') break;
      fail("expected a space or the end of the line in " + what + ", found " + shown(text_, pos_));
    }
    if (numbers_.size() < fewest) fail(what + " holds fewer than " + plural(fewest, "number", "numbers"));
    if (!at_end()) ++pos_;
    ++line_;
  }

  // The line that begins here, entry `k` of the `count` of a section.
  void section_line(std::size_t fewest, std::size_t most, const char* entry, const char* entries, std::uint64_t k,
                    std::uint64_t count) {
    if (at_end()) {
      fail("the file ends after " + std::to_string(k) + " of the " + plural(count, entry, entries) +
           " the header declares");
    }
    numbers_line(fewest, most, "the line of " + std::string(entry) + " " + std::to_string(k));
  }

  // The checks of the numbers of the line read last.
  void check_literal(std::uint32_t literal, const std::string& what) const {
    if (literal / 2 > g_.max_variable) {
      fail_at(line_read_, "the literal " + std::to_string(literal) + " of " + what +
                              " is out of range: M = " + std::to_string(g_.max_variable) + " allows literals up to " +
                              std::to_string(2 * std::uint64_t{g_.max_variable} + 1));
    }
  }

  // Defines the variable of the even, non-constant `literal`.
  void define(std::uint32_t literal, definition kind, std::uint32_t k, const std::string& what) {
    if (literal % 2 != 0 || literal < 2) {
      fail_at(line_read_,
              "the literal " + std::to_string(literal) + " of " + what + " must be even and not a constant (0 or 1)");
    }
    check_literal(literal, what);
    const auto [earlier, position] = g_.variables.get(literal / 2);
    if (earlier != definition::none) {
      const place at = earlier == definition::input   ? g_.input_place(position)
                       : earlier == definition::latch ? g_.latch_place(position)
                                                      : g_.gate_place(position);
      fail_at(line_read_, "the variable " + std::to_string(literal / 2) + " (literal " + std::to_string(literal) +
                              ") is defined twice: by " + what + " here, and by " + kind_text(earlier) + " " +
                              std::to_string(position) + " on line " + std::to_string(at.line));
    }
    g_.variables.set(literal / 2, kind, k);
  }

  void read_header() {
    const std::string_view start = text_.substr(0, 4);
    if (start != "aag " && start != "aig ") {
      fail(text_.empty() ? std::string("the file is empty: ") + header_text : std::string(header_text));
    }
    g_.binary = start == "aig ";
    pos_ = 4;
    numbers_line(5, 9, "the header");
    if (numbers_[0] > max_variables) {
      fail_at(place{1, 0}, "M = " + std::to_string(numbers_[0]) + ": at most " + std::to_string(max_variables) +
                               " variables are read");
    }
    g_.max_variable = numbers_[0];
    counts_.assign(numbers_.begin() + 1, numbers_.end());
    counts_.resize(8, 0);
    g_.bad = counts_[4];
    g_.constraints = counts_[5];
    g_.justice = counts_[6];
    g_.fairness = counts_[7];
    const std::uint64_t defined = std::uint64_t{counts_[0]} + counts_[1] + counts_[3];
    if (g_.binary && defined != g_.max_variable) {
      fail_at(place{1, 0}, "in the binary form M must be I + L + A: M = " + std::to_string(g_.max_variable) +
                               ", I + L + A = " + std::to_string(defined));
    }
    // A defined variable takes at least two bytes of an ASCII file: a table
    // by variable is kept when the file could define most of them.
    g_.variables.reset(g_.max_variable, g_.binary || g_.max_variable <= text_.size() + 1024);
  }

  // Room for at most `count` entries that each take two bytes of the file.
  template <class T>
  void reserve(std::vector<T>& entries, std::uint64_t count) const {
    entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, (text_.size() - pos_) / 2 + 1)));
  }

  void read_ascii_interface() {
    const std::uint32_t inputs = counts_[0];
    const std::uint32_t latches = counts_[1];
    reserve(g_.inputs, inputs);
    for (std::uint32_t k = 0; k < inputs; ++k) {
      section_line(1, 1, "input", "inputs", k, inputs);
      g_.inputs.push_back(numbers_[0]);
      define(numbers_[0], definition::input, k, "input " + std::to_string(k));
    }
    reserve(g_.latches, latches);
    for (std::uint32_t k = 0; k < latches; ++k) {
      section_line(2, 3, "latch", "latches", k, latches);
      const latch_line l{numbers_[0], numbers_[1], numbers_.size() > 2 ? numbers_[2] : 0};
      const std::string what = "latch " + std::to_string(k);
      define(l.literal, definition::latch, k, what);
      add_latch(l, what);
    }
    read_outputs();
  }

  void read_binary_interface() {
    const std::uint32_t inputs = counts_[0];
    const std::uint32_t latches = counts_[1];
    g_.inputs.reserve(inputs);
    for (std::uint32_t k = 0; k < inputs; ++k) {
      g_.inputs.push_back(2 * (k + 1));
      g_.variables.set(k + 1, definition::input, k);
    }
    reserve(g_.latches, latches);
    for (std::uint32_t k = 0; k < latches; ++k) {
      section_line(1, 2, "latch", "latches", k, latches);
      const latch_line l{2 * (inputs + k + 1), numbers_[0], numbers_.size() > 1 ? numbers_[1] : 0};
      g_.variables.set(inputs + k + 1, definition::latch, k);
      add_latch(l, "latch " + std::to_string(k));
    }
    read_outputs();
  }

  void add_latch(const latch_line& l, const std::string& what) {
    check_literal(l.next, what);
    if (l.reset != 0 && l.reset != 1 && l.reset != l.literal) {
      fail_at(line_read_, "the reset value " + std::to_string(l.reset) + " of " + what +
                              " must be 0, 1, or the latch's own literal " + std::to_string(l.literal) +
                              " (no initial value)");
    }
    g_.latches.push_back(l);
  }

  void read_outputs() {
    const std::uint32_t outputs = counts_[2];
    reserve(g_.outputs, outputs);
    for (std::uint32_t k = 0; k < outputs; ++k) {
      section_line(1, 1, "output", "outputs", k, outputs);
      check_literal(numbers_[0], "output " + std::to_string(k));
      g_.outputs.push_back(numbers_[0]);
    }
  }

  // The bad-state, constraint, justice and fairness sections: read, their
  // literals checked, and ignored.
  void read_properties() {
    const auto literals = [&](std::uint64_t count, const char* entry, const char* entries) {
      for (std::uint64_t k = 0; k < count; ++k) {
        section_line(1, 1, entry, entries, k, count);
        check_literal(numbers_[0], std::string(entry) + " " + std::to_string(k));
      }
    };
    literals(g_.bad, "bad-state property", "bad-state properties");
    literals(g_.constraints, "invariant constraint", "invariant constraints");
    std::uint64_t justice_literals = 0;
    for (std::uint32_t k = 0; k < g_.justice; ++k) {
      section_line(1, 1, "justice property", "justice properties", k, g_.justice);
      justice_literals += numbers_[0];
    }
    literals(justice_literals, "justice literal", "justice literals");
    literals(g_.fairness, "fairness constraint", "fairness constraints");
  }

  void read_ascii_gates() {
    const std::uint32_t gates = counts_[3];
    g_.gates_line = line_;
    reserve(g_.gates, gates);
    for (std::uint32_t k = 0; k < gates; ++k) {
      section_line(3, 3, "AND gate", "AND gates", k, gates);
      const and_gate a{numbers_[0], numbers_[1], numbers_[2]};
      const std::string what = "AND gate " + std::to_string(k);
      define(a.lhs, definition::gate, k, what);
      check_literal(a.rhs0, what);
      check_literal(a.rhs1, what);
      g_.gates.push_back(a);
    }
  }

  // One number of the binary gates: 7 bits a byte, the lowest first, the
  // high bit set on every byte but the last.
  std::uint32_t delta(std::uint32_t k, std::uint32_t gates) {
    std::uint64_t x = 0;
    for (int shift = 0;; shift += 7) {
      if (at_end()) {
        fail("the file ends inside AND gate " + std::to_string(k) + " (" + std::to_string(k) + " of the " +
             plural(gates, "AND gate", "AND gates") + " the header declares are read)");
      }
      if (shift > 28) fail("a delta of AND gate " + std::to_string(k) + " takes more than 5 bytes");
      const auto byte = static_cast<unsigned char>(text_[pos_++]);
      x |= std::uint64_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80u) == 0) break;
    }
    if (x > 0xFFFFFFFFu) fail("a delta of AND gate " + std::to_string(k) + " does not fit in 32 bits");
    return static_cast<std::uint32_t>(x);
  }

  void read_binary_gates() {
    lines_ = false;
    const std::uint32_t gates = counts_[3];
    const std::uint32_t first = counts_[0] + counts_[1] + 1;
    reserve(g_.gates, gates);
    for (std::uint32_t k = 0; k < gates; ++k) {
      const std::size_t start = pos_;
      const std::uint32_t lhs = 2 * (first + k);
      const std::uint32_t delta0 = delta(k, gates);
      const std::uint32_t delta1 = delta(k, gates);
      const std::string gate = "AND gate " + std::to_string(k) + " (literal " + std::to_string(lhs) + ")";
      if (delta0 == 0 || delta0 > lhs) {
        fail_at(place{0, start}, gate + ": its first delta is " + std::to_string(delta0) +
                                     ": the left side is the next variable, and its inputs must come before it "
                                     "(0 < delta0 <= " +
                                     std::to_string(lhs) + ")");
      }
      const std::uint32_t rhs0 = lhs - delta0;
      if (delta1 > rhs0) {
        fail_at(place{0, start}, gate + ": its second delta " + std::to_string(delta1) +
                                     " is more than its first input " + std::to_string(rhs0));
      }
      g_.gates.push_back(and_gate{lhs, rhs0, rhs0 - delta1});
      g_.variables.set(first + k, definition::gate, k);
    }
  }

  // Every literal read by a latch, an output or a gate is a constant or a
  // defined variable (the binary form defines every variable).
  void check_reads() const {
    const auto check = [&](std::uint32_t literal, const place& where, const std::string& what) {
      if (literal < 2 || g_.variables.get(literal / 2).first != definition::none) return;
      fail_at(where, "the literal " + std::to_string(literal) + " read by " + what +
                         " is undefined: no input, "
                         "latch or AND gate defines the variable " +
                         std::to_string(literal / 2));
    };
    for (std::size_t k = 0; k < g_.latches.size(); ++k) {
      check(g_.latches[k].next, g_.latch_place(k), "latch " + std::to_string(k));
    }
    for (std::size_t k = 0; k < g_.outputs.size(); ++k) {
      check(g_.outputs[k], g_.output_place(k), "output " + std::to_string(k));
    }
    for (std::size_t k = 0; k < g_.gates.size(); ++k) {
      check(g_.gates[k].rhs0, g_.gate_place(k), "AND gate " + std::to_string(k));
      check(g_.gates[k].rhs1, g_.gate_place(k), "AND gate " + std::to_string(k));
    }
  }

  // The AND gates of the ASCII form may come in any order, and must not
  // depend on themselves: a walk depth first from each gate, with a stack
  // of its own.
  void check_cycles() const {
    std::vector<std::uint8_t> state(g_.gates.size(), 0);  // 0 not met, 1 on the walk, 2 done
    std::vector<std::pair<std::uint32_t, int>> walk;      // gate, inputs looked at
    const auto gate_of = [&](std::uint32_t literal) -> std::int64_t {
      const auto [kind, position] = g_.variables.get(literal / 2);
      return literal >= 2 && kind == definition::gate ? std::int64_t{position} : -1;
    };
    for (std::uint32_t root = 0; root < g_.gates.size(); ++root) {
      if (state[root] != 0) continue;
      walk.emplace_back(root, 0);
      state[root] = 1;
      while (!walk.empty()) {
        auto& [gate, looked] = walk.back();
        if (looked == 2) {
          state[gate] = 2;
          walk.pop_back();
          continue;
        }
        const and_gate& a = g_.gates[gate];
        const std::int64_t next = gate_of(looked++ == 0 ? a.rhs0 : a.rhs1);
        if (next < 0 || state[static_cast<std::size_t>(next)] == 2) continue;
        const auto n = static_cast<std::uint32_t>(next);
        if (state[n] == 1) {
          fail_at(g_.gate_place(n), "the AND gate " + std::to_string(g_.gates[n].lhs) +
                                        " depends on itself: the AND gates must be acyclic");
        }
        state[n] = 1;
        walk.emplace_back(n, 0);
      }
    }
  }

  // Lines "i<position> name", "l..." and "o..." name the inputs, latches and
  // outputs; "b", "c", "j" and "f" lines name properties and are skipped; a
  // line "c" begins the comments, which run to the end of the file.
  void read_symbols() {
    while (!at_end()) {
      const char type = text_[pos_];
      if (type == 'c' && (pos_ + 1 == text_.size() || text_[pos_ + 1] == '\n')) return;
      const place at = here();
      const std::string_view kinds = "ilobcjf";
      if (kinds.find(type) == std::string_view::npos || pos_ + 1 >= text_.size() || text_[pos_ + 1] < '0' ||
          text_[pos_ + 1] > '9') {
        fail(
            "expected a symbol (\"i0 name\": i, l, o, b, c, j or f, a position, one space and the name) or "
            "the line \"c\" that begins the comments, found " +
            shown(text_, pos_));
      }
      ++pos_;
      std::uint64_t position = 0;
      while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') {
        position = std::min<std::uint64_t>(position * 10 + static_cast<std::uint64_t>(text_[pos_] - '0'),
                                           std::uint64_t{1} << 40);
        ++pos_;
      }
      if (at_end() || text_[pos_] != ' ') {
        fail("expected one space between the position and the name of a symbol, found " + shown(text_, pos_));
      }
      ++pos_;
      const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
      const std::string_view name = text_.substr(pos_, end - pos_);
      pos_ = end < text_.size() ? end + 1 : end;
      ++line_;
      if (type == 'i') add_symbol(g_.input_names, g_.inputs.size(), position, name, at, "input", "inputs");
      if (type == 'l') add_symbol(g_.latch_names, g_.latches.size(), position, name, at, "latch", "latches");
      if (type == 'o') add_symbol(g_.output_names, g_.outputs.size(), position, name, at, "output", "outputs");
    }
  }

  void add_symbol(std::vector<symbol>& names, std::size_t count, std::uint64_t position, std::string_view name,
                  const place& at, const char* entry, const char* entries) const {
    const std::string what = std::string(entry) + " " + std::to_string(position);
    if (position >= count) {
      fail_at(at, "the symbol names " + what + ", and the file has " + plural(count, entry, entries));
    }
    if (name.empty()) fail_at(at, "the name of " + what + " is empty");
    if (names.empty()) names.resize(count);
    symbol& s = names[static_cast<std::size_t>(position)];
    if (!s.name.empty()) {
      fail_at(at, what + " is named twice: \"" + std::string(s.name) + "\" at " +
                      (s.where.line != 0 ? "line " + std::to_string(s.where.line)
                                         : "byte " + std::to_string(s.where.byte)) +
                      ", and \"" + std::string(name) + "\" here");
    }
    s = symbol{name, at};
  }

  std::string_view text_;
  graph& g_;
  std::size_t pos_ = 0;
  std::uint32_t line_ = 1;
  bool lines_ = true;                   // places are lines; byte offsets from the binary gates on
  std::vector<std::uint32_t> numbers_;  // of the line read last
  place line_read_;                     // and its place
  std::vector<std::uint32_t> counts_;   // I L O A B C J F
};

}  // namespace

void variable_table::reset(std::uint32_t max_variable, bool dense) {
  is_dense_ = dense;
  dense_.clear();
  sparse_.clear();
  if (dense) dense_.assign(std::size_t{max_variable} + 1, 0);
}

std::pair<definition, std::uint32_t> variable_table::get(std::uint32_t variable) const {
  std::uint32_t code = 0;
  if (is_dense_) {
    code = variable < dense_.size() ? dense_[variable] : 0;
  } else {
    const auto found = sparse_.find(variable);
    if (found != sparse_.end()) code = found->second;
  }
  return {static_cast<definition>(code >> 30), code & ((std::uint32_t{1} << 30) - 1)};
}

void variable_table::set(std::uint32_t variable, definition kind, std::uint32_t position) {
  const std::uint32_t code = static_cast<std::uint32_t>(kind) << 30 | position;
  if (is_dense_) {
    dense_[variable] = code;
  } else {
    sparse_[variable] = code;
  }
}

place graph::input_place(std::size_t k) const { return place{binary ? 1 : static_cast<std::uint32_t>(2 + k), 0}; }

place graph::latch_place(std::size_t k) const {
  return place{static_cast<std::uint32_t>(2 + (binary ? 0 : inputs.size()) + k), 0};
}

place graph::output_place(std::size_t k) const {
  return place{static_cast<std::uint32_t>(2 + (binary ? 0 : inputs.size()) + latches.size() + k), 0};
}

place graph::gate_place(std::size_t k) const {
  return place{binary ? 0 : static_cast<std::uint32_t>(gates_line + k), 0};
}

void refuse(const graph& g, const place& where, const std::string& text) {
  if (where.line != 0) refuse_input(source_place{g.file, where.line}, text);
  refuse_input(source_place{g.file, 0}, "byte " + std::to_string(where.byte) + ": " + text);
}

void parse_graph(std::string_view text, const std::string& file_name, graph& g) {
  g.file = &file_name;
  parser(text, g).run();
  if (g.bad + g.constraints + g.justice + g.fairness != 0) {
    vorlisk::report_line("vorlisk: the properties and constraints of the file are ignored: " +
                         plural(g.bad, "bad-state property", "bad-state properties") + ", " +
                         plural(g.constraints, "invariant constraint", "invariant constraints") + ", " +
                         plural(g.justice, "justice property", "justice properties") + ", " +
                         plural(g.fairness, "fairness constraint", "fairness constraints"));
  }
}

}  // namespace aiger
