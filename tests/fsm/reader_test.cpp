// The OC5 and tessel files read back: small readers parse what the writers
// produce and run it on every input valuation; each state must then behave
// as the machine's own transitions say (target and emitted outputs). A writer
// that drifts from its own format fails here even when its golden file is
// regenerated.
#include "FSM.h"
#include "machine_builder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using fsm_test::machine_case;
using valuation = std::map<std::string, bool>;

// What a state does under one valuation.
struct reaction {
  int target = 0;                 // 0 when no transition applies
  std::set<std::string> emitted;  // names of the emitted outputs
};

bool operator==(const reaction& a, const reaction& b) { return a.target == b.target && a.emitted == b.emitted; }

std::ostream& operator<<(std::ostream& os, const reaction& r) {
  os << "goto " << r.target << " emitting";
  for (const std::string& name : r.emitted) os << " " << name;
  return os;
}

// The reaction the machine description prescribes.
reaction expected_reaction(const machine_case& c, int state, const valuation& values) {
  reaction r;
  int matches = 0;
  for (const auto& t : c.transitions) {
    if (t.from == state && fsm_test::evaluate(fsm_test::parse_sop(t.condition), values)) {
      r.target = t.to;
      r.emitted = fsm_test::product_names(t.actions);
      ++matches;
    }
  }
  EXPECT_LE(matches, 1) << "overlapping conditions in the test machine " << c.name;
  return r;
}

// Every valuation of the machine's inputs.
std::vector<valuation> all_valuations(const machine_case& c) {
  std::vector<valuation> result;
  const std::size_t n = c.inputs.size();
  for (unsigned bits = 0; bits < (1u << n); ++bits) {
    valuation v;
    for (std::size_t j = 0; j < n; ++j) v[c.inputs[j].second] = (bits >> j) & 1u;
    result.push_back(v);
  }
  return result;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// --- OC5 -----------------------------------------------------------------------

// One parsed state body: emitted action numbers, then a target or a test.
struct oc5_node {
  std::vector<int> emitted;
  int target = -1;  // leaf target; -1 for a test
  int test = -1;    // action number of the tested input
  std::unique_ptr<oc5_node> present, absent;
};

class oc5_body_parser {
 public:
  explicit oc5_body_parser(const std::string& text) : text_(text) {}

  // Parses the whole body; null when it is malformed.
  std::unique_ptr<oc5_node> parse_all() {
    auto node = parse();
    if (node == nullptr || pos_ != text_.size()) return nullptr;
    return node;
  }

 private:
  bool number(int& n) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ == start) return false;
    n = std::stoi(text_.substr(start, pos_ - start));
    return true;
  }
  bool literal(const std::string& s) {
    if (text_.compare(pos_, s.size(), s) != 0) return false;
    pos_ += s.size();
    return true;
  }
  std::unique_ptr<oc5_node> parse() {
    auto node = std::make_unique<oc5_node>();
    while (true) {
      if (literal("<")) {
        if (!number(node->target) || !literal(">")) return nullptr;
        return node;
      }
      int n = 0;
      if (!number(n)) return nullptr;
      if (literal(" (")) {
        node->test = n;
        node->present = parse();
        if (node->present == nullptr || !literal(") (")) return nullptr;
        node->absent = parse();
        if (node->absent == nullptr || !literal(")")) return nullptr;
        return node;
      }
      if (!literal(" ")) return nullptr;
      node->emitted.push_back(n);
    }
  }

  const std::string& text_;
  std::size_t pos_ = 0;
};

struct oc5_module {
  std::string name;
  std::vector<std::string> input_names;   // by signal number
  std::vector<std::string> output_names;  // by output number
  std::map<int, std::string> actions;     // action number -> text before the number
  int states = -1;
  int startpoint = -1;
  std::map<int, std::unique_ptr<oc5_node>> bodies;  // by state number
};

// Reads the module; every line must be understood.
oc5_module read_oc5(const std::string& text) {
  static const std::regex module_line("module: (.*)");
  static const std::regex input_line(R"re((\d+): (?:input|sensor): (\S+) .*)re");
  static const std::regex output_line(R"re((\d+): output: (\S+) (\d+) pure:)re");
  static const std::regex action_line(R"re((\d+): (present: |output: |if: \?|NOT YET IMPLEMENTED)(\d+))re");
  static const std::regex state_line(R"re((\d+): (.*))re");
  static const std::regex count_line(R"re((states|startpoint): (\d+))re");
  oc5_module m;
  std::string section;
  for (const std::string& line : lines_of(text)) {
    std::smatch match;
    if (line.empty() || line.rfind("--", 0) == 0) continue;
    if (line == "end:") {
      section.clear();
      continue;
    }
    if (std::regex_match(line, match, module_line)) {
      m.name = match[1];
    } else if (line.rfind("signals: ", 0) == 0 || line.rfind("variables: ", 0) == 0 ||
               line.rfind("actions: ", 0) == 0 || line == "instances: 1") {
      section = line.substr(0, line.find(':'));
    } else if (std::regex_match(line, match, count_line)) {
      (match[1] == "states" ? m.states : m.startpoint) = std::stoi(match[2]);
      section = "states";
    } else if (section == "signals" && std::regex_match(line, match, input_line)) {
      EXPECT_EQ(std::stoi(match[1]), static_cast<int>(m.input_names.size())) << line;
      m.input_names.push_back(match[2]);
    } else if (section == "signals" && line == "NOT YET IMPLEMENTED") {
      m.input_names.push_back("?");  // an input of a kind the format cannot declare
    } else if (section == "signals" && std::regex_match(line, match, output_line)) {
      const int s = std::stoi(match[1]);
      EXPECT_EQ(s, std::stoi(match[3])) << line;
      EXPECT_EQ(s, static_cast<int>(m.input_names.size() + m.output_names.size())) << line;
      m.output_names.push_back(match[2]);
    } else if (section == "actions" && std::regex_match(line, match, action_line)) {
      EXPECT_EQ(match[1], match[3]) << line;
      m.actions[std::stoi(match[1])] = match[2];
    } else if (section == "states" && std::regex_match(line, match, state_line)) {
      auto body = oc5_body_parser(match[2]).parse_all();
      EXPECT_NE(body, nullptr) << "malformed state: " << line;
      m.bodies[std::stoi(match[1])] = std::move(body);
    } else if (section == "instances" || section == "variables" || line == "oc5:" || line == "endmodule:" ||
               line == "sink: 0" || line == "calls: 0") {
      continue;
    } else {
      ADD_FAILURE() << "line not understood: " << line;
    }
  }
  return m;
}

reaction run_oc5(const oc5_module& m, const oc5_node* node, const valuation& values) {
  reaction r;
  const int inputs = static_cast<int>(m.input_names.size());
  while (node != nullptr) {
    for (const int a : node->emitted) {
      EXPECT_EQ(m.actions.at(a), "output: ") << "action " << a << " emits nothing";
      if (a >= inputs && a - inputs < static_cast<int>(m.output_names.size())) {
        r.emitted.insert(m.output_names[a - inputs]);
      }
    }
    if (node->target >= 0) {
      r.target = node->target;
      return r;
    }
    EXPECT_TRUE(node->test >= 0 && node->test < inputs) << "test of action " << node->test;
    if (node->test < 0 || node->test >= inputs) return r;
    node = values.at(m.input_names[node->test]) ? node->present.get() : node->absent.get();
  }
  return r;
}

// --- tessel ----------------------------------------------------------------------

struct tessel_transition {
  int from, to;
  std::string label;
  std::vector<int> outputs;
};

struct tessel_automaton {
  std::string name;
  std::vector<std::string> inputs, outputs, states;
  int initial = -2;
  std::vector<tessel_transition> transitions;
};

std::vector<std::string> list_entries(const std::string& list, const std::string& separator) {
  std::vector<std::string> entries;
  if (list.empty()) return entries;
  std::size_t start = 0;
  for (std::size_t at; (at = list.find(separator, start)) != std::string::npos; start = at + separator.size()) {
    entries.push_back(list.substr(start, at - start));
  }
  entries.push_back(list.substr(start));
  for (std::string& e : entries) {
    EXPECT_EQ(e.size() > 6 ? e.substr(e.size() - 6) : e, ": bool") << e;
    e = e.substr(0, e.size() - 6);
  }
  return entries;
}

tessel_automaton read_tessel(const std::string& text) {
  static const std::regex name_re(R"re(^Name: (\S+) : 0;\n)re");
  static const std::regex input_re(R"re(\nInput: ([^;]*);\n\n)re");
  static const std::regex output_re(R"re(\nOutput: ([^;]*);\nLocal: )re");
  static const std::regex state_re(R"re(NS: "(state\d+)" 1 1 : -1 : ([,;])\n)re");
  static const std::regex initial_re(R"re(\nFrom: -1  To: (-?\d+) By: 0\.0, 0\.0 : 0\.0 0\.0 "" / ,\n)re");
  static const std::regex transition_re(R"re(\nFrom: (-?\d+) To: (-?\d+) By: 2\.0, 0\.0 2\.0,2\.0 : 2\.0 1\.0 )re"
                                        R"re("([^"]*)" / ((?:\d+ )*)([,;])(?=\n))re");
  tessel_automaton t;
  std::smatch match;
  EXPECT_TRUE(std::regex_search(text, match, name_re));
  t.name = match[1];
  EXPECT_TRUE(std::regex_search(text, match, input_re));
  t.inputs = list_entries(match[1], ",\n");
  EXPECT_TRUE(std::regex_search(text, match, output_re));
  t.outputs = list_entries(match[1], ", \n");
  for (std::sregex_iterator it(text.begin(), text.end(), state_re), end; it != end; ++it) {
    t.states.push_back((*it)[1]);
  }
  EXPECT_TRUE(std::regex_search(text, match, initial_re));
  t.initial = std::stoi(match[1]);
  std::string last_separator = ",";  // the initial line ends with ","
  for (std::sregex_iterator it(text.begin(), text.end(), transition_re), end; it != end; ++it) {
    tessel_transition tr{std::stoi((*it)[1]), std::stoi((*it)[2]), (*it)[3], {}};
    std::istringstream outs((*it)[4]);
    for (int k; outs >> k;) tr.outputs.push_back(k);
    EXPECT_EQ(last_separator, ",") << "a transition follows the last one";
    last_separator = (*it)[5];
    t.transitions.push_back(tr);
  }
  if (!t.transitions.empty()) {
    EXPECT_EQ(last_separator, ";");
  }
  return t;
}

bool tessel_label_holds(const std::string& label, const valuation& values) {
  if (label == "tick") return true;
  std::string sop;
  for (std::size_t start = 0;;) {
    const std::size_t at = label.find(" or ", start);
    std::string product = label.substr(start, at - start);
    for (std::size_t a; (a = product.find(" and ")) != std::string::npos;) {
      product.replace(a, 5, ".");
    }
    for (std::size_t a; (a = product.find("not ")) != std::string::npos;) {
      product.replace(a, 4, "!");
    }
    sop += (sop.empty() ? "" : "+") + product;
    if (at == std::string::npos) break;
    start = at + 4;
  }
  return fsm_test::evaluate(fsm_test::parse_sop(sop), values);
}

// The reaction of machine state `state` read from the tessel transitions;
// several matching lines are reported.
reaction run_tessel(const tessel_automaton& t, int state, const valuation& values) {
  reaction r;
  int matches = 0;
  for (const tessel_transition& tr : t.transitions) {
    if (tr.from != state - 1 || !tessel_label_holds(tr.label, values)) continue;
    ++matches;
    r.target = tr.to + 1;
    for (const int k : tr.outputs) {
      EXPECT_TRUE(k >= 0 && k < static_cast<int>(t.outputs.size())) << "output " << k;
      if (k >= 0 && k < static_cast<int>(t.outputs.size())) r.emitted.insert(t.outputs[k]);
    }
  }
  EXPECT_LE(matches, 1) << "several transitions of state " << state << " apply";
  return r;
}

std::vector<std::string> input_names(const machine_case& c) {
  std::vector<std::string> names;
  for (const auto& input : c.inputs) names.push_back(input.second);
  return names;
}

// The input signals OC5 can declare: pure and bool inputs; others read "?".
std::vector<std::string> oc5_input_names(const machine_case& c) {
  std::vector<std::string> names;
  for (const auto& input : c.inputs) {
    const bool declared = input.first == pure_input || input.first == bool_input;
    names.push_back(declared ? input.second : "?");
  }
  return names;
}

// Names in the escaped form that -full gives the names of real files
// ("v8.4", "[33]", "q[0]", "o.1"): the readers must take them as they are.
const machine_case escaped_names = {
    "escaped_names",
    {"q$5B0$5D", "d", "v8$2E4", "$5B33$5D", "o$2E1"},
    {{pure_input, "v8$2E4"}, {pure_input, "$5B33$5D"}},
    {"o$2E1"},
    {{1, 2, "v8$2E4.$5B33$5D", "o$2E1"}, {1, 1, "!v8$2E4+!$5B33$5D", "0"}, {2, 1, "1", "o$2E1"}}};

// A machine cut at a budget of states: states 2 and 3 were found but not
// explored, so they have no transition (and an empty tree).
const machine_case cut_machine = {"cut",
                                  {"s", "d", "a", "b", "x"},
                                  {{pure_input, "a"}, {pure_input, "b"}},
                                  {"x"},
                                  {{1, 2, "a", "x"}, {1, 3, "!a.b", "0"}, {1, 1, "!a.!b", "x"}}};

// A machine cut inside state 1, explored in part: its transitions are those
// found before the stop, and under !a.!b it has none (its leaf goes to 0).
const machine_case explored_in_part = {"explored_in_part",
                                       {"s", "d", "a", "b", "x"},
                                       {{pure_input, "a"}, {pure_input, "b"}},
                                       {"x"},
                                       {{1, 2, "a", "x"}, {1, 3, "!a.b", "0"}}};

// Machines whose trees test inputs only (the readers resolve tests by input).
std::vector<const machine_case*> readable_machines() {
  std::vector<const machine_case*> result;
  for (const machine_case& c : fsm_test::golden_machines()) {
    if (c.name != "free_latch_input") result.push_back(&c);
  }
  result.push_back(&escaped_names);
  result.push_back(&cut_machine);
  result.push_back(&explored_in_part);
  return result;
}

TEST(ReadBack, OC5StatesReactAsTheMachine) {
  for (const machine_case* c : readable_machines()) {
    SCOPED_TRACE(c->name);
    const auto built = fsm_test::build_machine(*c);
    std::ostringstream os;
    testing::internal::CaptureStderr();
    built.fsm->OC5_put(os);
    testing::internal::GetCapturedStderr();
    const oc5_module m = read_oc5(os.str());
    EXPECT_EQ(m.name, c->name);
    EXPECT_EQ(m.input_names, oc5_input_names(*c));
    EXPECT_EQ(m.output_names, c->outputs);
    EXPECT_EQ(m.startpoint, 1);
    const int states = built.fsm->states_number;
    EXPECT_EQ(m.states, states);
    EXPECT_EQ(static_cast<int>(m.bodies.size()), states);
    for (int s = 0; s < states; ++s) {
      ASSERT_TRUE(m.bodies.count(s) && m.bodies.at(s) != nullptr) << "state " << s;
      for (const valuation& v : all_valuations(*c)) {
        EXPECT_EQ(run_oc5(m, m.bodies.at(s).get(), v), expected_reaction(*c, s, v)) << "state " << s;
      }
    }
  }
}

TEST(ReadBack, TesselTransitionsReactAsTheMachine) {
  for (const machine_case* c : readable_machines()) {
    SCOPED_TRACE(c->name);
    const auto built = fsm_test::build_machine(*c);
    std::ostringstream os;
    built.fsm->SCT_put(os);
    const tessel_automaton t = read_tessel(os.str());
    EXPECT_EQ(t.name, c->name);
    EXPECT_EQ(t.inputs, input_names(*c));
    EXPECT_EQ(t.outputs, c->outputs);
    EXPECT_EQ(t.initial, 0);
    const int states = built.fsm->states_number;
    ASSERT_EQ(static_cast<int>(t.states.size()), states);
    for (int s = 0; s < states; ++s) EXPECT_EQ(t.states[s], "state" + std::to_string(s));
    EXPECT_EQ(t.transitions.size(), c->transitions.size());
    for (int s = 0; s < states; ++s) {
      for (const valuation& v : all_valuations(*c)) {
        EXPECT_EQ(run_tessel(t, s, v), expected_reaction(*c, s, v)) << "state " << s;
      }
    }
  }
}

}  // namespace
