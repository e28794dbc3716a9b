// The pre-parse: collects the signal names of a BLIF file by role, checks that
// the roles that must not overlap do not, and creates the declaration, which
// fixes the variable order before the grammar runs.
#include "parse_blif.h"

#include "diagnostics.h"
#include "formspp.h"

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const io_clash_text = "PARSING ERROR: sets of inputs and outputs are not exclusive !";
const char* const latch_clash_text =
    "PARSING ERROR: sets of inputs-outputs and latch next variables are not exclusive !";
const char* const after_end_text = "preparsing file ...";

// Reads the words of a file: runs of characters between white space, with
// comments (from "#" to the end of the line) dropped and a lone backslash (a
// line continuation) skipped.
class word_reader {
 public:
  explicit word_reader(std::istream& in) : in_(in) {}

  // One attempt to read a word: true with the word, false when the file ends
  // first. An attempt that meets the end of the file ends the reading.
  bool next(std::string& word) {
    do {
      if (!read_word(word)) return false;
    } while (word == "\\");
    return true;
  }

  // True once an attempt has met the end of the file.
  bool ended() const { return ended_; }

 private:
  static bool is_white(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

  bool read_word(std::string& word) {
    word.clear();
    int c = in_.get();
    while (c != EOF && (is_white(c) || c == '#')) {
      if (c == '#') {
        while (c != EOF && c != '\n') c = in_.get();
      }
      if (c != EOF) c = in_.get();
    }
    if (c == EOF) {
      ended_ = true;
      return false;
    }
    while (c != EOF && !is_white(c) && c != '#') {
      word.push_back(static_cast<char>(c));
      c = in_.get();
    }
    if (c == EOF) {
      ended_ = true;
    } else {
      in_.unget();  // the white space or the comment belongs to the next attempt
    }
    return true;
  }

  std::istream& in_;
  bool ended_ = false;
};

// Where the pre-parse stands in the file.
enum class section { before_model, model, inputs, outputs, names, latch, after_end };

void report_clash(const char* kind, const std::string& name) {
  const std::string text = std::string(kind) + "\n --> Found Signal: \"" + name + "\"";
  vorlisk::report_line(text);
  fl_show_Salert(text);
}

bool is_cover_value(const std::string& word) {
  const char first = word[0];
  return (first >= '0' && first <= '9') || first == '-';
}

// The signals the pre-parse finds, by role.
struct signal_sets {
  std::set<std::string> inputs;
  std::set<std::string> outputs;
  std::list<std::string> state_names;  // latch outputs, one per `.latch` line
  std::set<std::string> state_set;
  std::list<std::string> next_state_names;  // latch inputs, one per `.latch` line
  std::set<std::string> next_state_set;
  std::set<std::string> locals;
  std::vector<std::string> input_order;   // the `.inputs` names as written, each once
  std::vector<std::string> output_order;  // the `.outputs` names as written, each once
};

// Reads the file word by word, section by section, into `sets`.
void read_signals(word_reader& reader, signal_sets& sets) {
  section where = section::before_model;
  std::string word;
  while (!reader.ended()) {
    const bool got = reader.next(word);
    if (where == section::after_end) {
      // Every attempt after `.end`, even the last one that finds only white
      // space, leaves a trace.
      vorlisk::report_line(after_end_text);
      continue;
    }
    if (!got) break;

    if (where == section::before_model) {
      if (word == ".model") where = section::model;
      continue;
    }
    // `.names` and `.end` lead to the same place from every section after
    // `.model`, `.latch` from all but the latch line itself.
    if (word == ".names") {
      where = section::names;
      continue;
    }
    if (word == ".end") {
      where = section::after_end;
      continue;
    }
    if (word == ".latch" && where != section::latch) {
      where = section::latch;
      continue;
    }
    switch (where) {
      case section::model:
        if (word == ".inputs") where = section::inputs;
        if (word == ".outputs") where = section::outputs;
        break;
      case section::inputs:
        if (word == ".outputs") {
          where = section::outputs;
        } else if (sets.inputs.insert(word).second) {
          sets.input_order.push_back(word);
        }
        break;
      case section::outputs:
        if (sets.outputs.insert(word).second) sets.output_order.push_back(word);
        break;
      case section::names:
        if (!is_cover_value(word) && sets.inputs.count(word) == 0 && sets.outputs.count(word) == 0 &&
            sets.state_set.count(word) == 0) {
          sets.locals.insert(word);
        }
        break;
      case section::latch: {
        // `.latch next state value`. A line cut short by the end of the file
        // records nothing, so both name lists keep one entry per latch.
        std::string state;
        if (reader.next(state)) {
          sets.next_state_names.push_back(word);
          sets.next_state_set.insert(word);
          sets.state_names.push_back(state);
          sets.state_set.insert(state);
          std::string initial_value;
          reader.next(initial_value);
        }
        where = section::names;
        break;
      }
      case section::before_model:
      case section::after_end:
        break;
    }
  }
  for (const std::string& name : sets.state_names) sets.locals.erase(name);
  for (const std::string& name : sets.next_state_names) sets.locals.erase(name);
}

}  // namespace

int class_blif_parser::preparse(const char* filename) {
  preparse_ok = 0;
  release_model();
  input_order.clear();
  output_order.clear();

  std::ifstream file(filename);
  if (!file.is_open()) return 1;
  word_reader reader(file);
  signal_sets sets;
  read_signals(reader, sets);
  input_order = sets.input_order;
  output_order = sets.output_order;
  const std::set<std::string>& inputs = sets.inputs;
  const std::set<std::string>& outputs = sets.outputs;

  bool io_clash = false;
  for (const std::string& name : inputs) {
    if (outputs.count(name) != 0) {
      report_clash(io_clash_text, name);
      io_clash = true;
    }
  }
  if (io_clash) return 1;

  preparse_ok = 1;
  for (const std::string& name : sets.next_state_names) {
    if (inputs.count(name) != 0 || outputs.count(name) != 0) {
      report_clash(latch_clash_text, name);
      preparse_ok = 0;
    }
  }
  if (preparse_ok == 1) {
    declare_signals(sets.state_names, sets.next_state_names, sets.inputs, sets.outputs, sets.locals);
  }
  return 1;
}
