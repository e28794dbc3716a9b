// The reader of KISS2 state tables: the directives and rows of a file, line
// by line, into a kiss_file; the machine is made of it in kiss_table.cpp.
#include "kiss_machine.h"

#include "diagnostics.h"
#include "formspp.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

// `text` as a message shows it: printable ASCII as it is, any other byte as
// "\xHH".
std::string visible(std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += digits[byte >> 4];
      shown += digits[byte & 15];
    }
  }
  return shown;
}

class table_reader {
 public:
  table_reader(const std::string& file_name, kiss_file& file) : file_name_(file_name), file_(file) {
    file_.file_name = file_name;
  }

  void read(std::istream& input) {
    std::string line;
    while (std::getline(input, line)) {
      ++line_;
      // A byte-order mark at the start of the file, as some editors write.
      if (line_ == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
      words_of(line);
      if (words_.empty()) continue;
      if (ended_) refuse_here("\"" + std::string(words_[0]) + "\" after .e: only comments may follow the end");
      if (words_[0][0] == '.') {
        directive();
      } else {
        row();
      }
    }
    finish();
  }

 private:
  [[noreturn]] void refuse(std::size_t line, const std::string& text) const {
    const std::string message =
        visible(file_name_ + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + text);
    vorlisk::report_line(message);
    fl_show_Salert(message);
    vorlisk::stop_run(1);
  }
  [[noreturn]] void refuse_here(const std::string& text) const { refuse(line_, text); }

  // The words of a line: runs of characters other than blanks; `#` begins
  // a comment; carriage returns and other control characters are blanks.
  void words_of(const std::string& line) {
    words_.clear();
    text_ = line;
    const std::size_t comment = text_.find('#');
    if (comment != std::string::npos) text_.erase(comment);
    std::size_t at = 0;
    while (at < text_.size()) {
      while (at < text_.size() && static_cast<unsigned char>(text_[at]) <= ' ') ++at;
      const std::size_t start = at;
      while (at < text_.size() && static_cast<unsigned char>(text_[at]) > ' ') ++at;
      if (at > start) words_.emplace_back(text_.data() + start, at - start);
    }
  }

  // A whole number of a directive; refused otherwise.
  std::size_t number(std::string_view directive) const {
    if (words_.size() != 2) refuse_here(std::string(directive) + " needs one number");
    const std::string_view word = words_[1];
    if (word.empty() || word.size() > 9 ||
        !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      refuse_here(std::string(directive) + " needs a whole number, not \"" + std::string(word) + "\"");
    }
    return static_cast<std::size_t>(std::stoul(std::string(word)));
  }

  void once(bool& seen, std::string_view directive) const {
    if (seen) refuse_here(std::string(directive) + " is given twice");
    seen = true;
  }

  // The names of `.ilb` or `.ob`: as many as `.i` or `.o` says, each once.
  void names(std::string_view directive, bool counted, std::size_t count, std::vector<std::string>& into) {
    if (!counted) refuse_here(std::string(directive) + " before " + (directive == ".ilb" ? ".i" : ".o"));
    if (words_.size() - 1 != count) {
      refuse_here(std::string(directive) + " names " + std::to_string(words_.size() - 1) + " signals, " +
                  (directive == ".ilb" ? ".i" : ".o") + " says " + std::to_string(count));
    }
    into.clear();
    for (std::size_t k = 1; k < words_.size(); ++k) {
      const std::string name(words_[k]);
      if (!names_.insert(name).second) refuse_here("the name \"" + name + "\" is given twice");
      into.push_back(name);
    }
  }

  void directive() {
    const std::string_view keyword = words_[0];
    if (keyword == ".i") {
      once(has_i_, ".i");
      inputs_ = number(".i");
    } else if (keyword == ".o") {
      once(has_o_, ".o");
      outputs_ = number(".o");
    } else if (keyword == ".p") {
      once(has_p_, ".p");
      rows_said_ = number(".p");
      p_line_ = line_;
    } else if (keyword == ".s") {
      once(has_s_, ".s");
      states_said_ = number(".s");
      s_line_ = line_;
    } else if (keyword == ".r") {
      once(has_r_, ".r");
      if (words_.size() != 2) refuse_here(".r needs one state");
      if (words_[1] == "*") refuse_here(".r needs a state, not *");
      file_.reset = state(words_[1]);
    } else if (keyword == ".ilb") {
      once(has_ilb_, ".ilb");
      names(".ilb", has_i_, inputs_, file_.inputs);
    } else if (keyword == ".ob") {
      once(has_ob_, ".ob");
      names(".ob", has_o_, outputs_, file_.outputs);
    } else if (keyword == ".e" || keyword == ".end") {
      if (words_.size() != 1) refuse_here(std::string(keyword) + " takes nothing after it");
      ended_ = true;
    } else {
      refuse_here("unknown directive " + std::string(keyword) +
                  ": a state table has .i .o .p .s .r .ilb .ob, rows and .e");
    }
  }

  // The number of state `name`, given at its first mention.
  int state(std::string_view name) {
    const auto [where, fresh] = state_numbers_.emplace(std::string(name), static_cast<int>(file_.states.size()));
    if (fresh) {
      file_.states.emplace_back(name);
      file_.named_at.push_back(line_);
    }
    return where->second;
  }

  // A cube of `count` characters from `allowed`.
  void check_plane(std::string_view word, std::size_t count, std::string_view what) const {
    if (word.size() != count) {
      refuse_here("the " + std::string(what) + " \"" + std::string(word) + "\" has " + std::to_string(word.size()) +
                  " characters, the table has " + std::to_string(count) + " " + std::string(what) + "s");
    }
    for (const char c : word) {
      if (c != '0' && c != '1' && c != '-') {
        refuse_here("the " + std::string(what) + " \"" + std::string(word) + "\" holds '" + std::string(1, c) +
                    "': only 0, 1 and - are allowed");
      }
    }
  }

  void row() {
    if (!has_i_ || !has_o_) refuse_here("a row before .i and .o");
    const std::size_t expected = (inputs_ > 0 ? 1 : 0) + 2 + (outputs_ > 0 ? 1 : 0);
    if (words_.size() != expected) {
      refuse_here("a row of " + std::to_string(words_.size()) + " words, the table's rows have " +
                  std::to_string(expected) + (inputs_ > 0 ? " (input cube, " : " (") + "present state, next state" +
                  (outputs_ > 0 ? ", outputs)" : ")"));
    }
    std::size_t w = 0;
    kiss_row r;
    r.line = line_;
    if (inputs_ > 0) {
      check_plane(words_[w], inputs_, "input cube");
      r.inputs = std::string(words_[w++]);
    }
    const std::string_view present = words_[w++];
    const std::string_view next = words_[w++];
    r.present = present == "*" ? -1 : state(present);
    r.next = next == "*" ? -1 : state(next);
    if (outputs_ > 0) {
      check_plane(words_[w], outputs_, "output");
      r.outputs = std::string(words_[w]);
    }
    file_.rows.push_back(std::move(r));
  }

  void finish() {
    if (!has_i_ || !has_o_) refuse(line_, std::string("no ") + (has_i_ ? ".o" : ".i") + ": this is no state table");
    if (file_.states.empty()) refuse(line_, "the table has no state");
    // Names the file does not give.
    if (!has_ilb_) {
      for (std::size_t k = 0; k < inputs_; ++k) file_.inputs.push_back("i" + std::to_string(k));
    }
    if (!has_ob_) {
      for (std::size_t k = 0; k < outputs_; ++k) file_.outputs.push_back("o" + std::to_string(k));
    }
    if (!has_ilb_ || !has_ob_) {
      std::unordered_set<std::string> seen(file_.inputs.begin(), file_.inputs.end());
      for (const std::string& name : file_.outputs) {
        if (!seen.insert(name).second) refuse(1, "the output \"" + name + "\" is named like an input");
      }
    }
    // Counts that do not match are said, not refused: the rows are the table.
    if (has_p_ && rows_said_ != file_.rows.size()) {
      vorlisk::report_line(visible(file_name_ + ":" + std::to_string(p_line_) + ": .p says " +
                                   std::to_string(rows_said_) + " rows, the table has " +
                                   std::to_string(file_.rows.size())));
    }
    if (has_s_ && states_said_ != file_.states.size()) {
      vorlisk::report_line(visible(file_name_ + ":" + std::to_string(s_line_) + ": .s says " +
                                   std::to_string(states_said_) + " states, the table has " +
                                   std::to_string(file_.states.size())));
    }
  }

  const std::string& file_name_;
  kiss_file& file_;
  std::size_t line_ = 0;
  std::string text_;                     // the line being read, without its comment
  std::vector<std::string_view> words_;  // its words, into text_
  bool has_i_ = false, has_o_ = false, has_p_ = false, has_s_ = false, has_r_ = false;
  bool has_ilb_ = false, has_ob_ = false, ended_ = false;
  std::size_t inputs_ = 0, outputs_ = 0, rows_said_ = 0, states_said_ = 0;
  std::size_t p_line_ = 0, s_line_ = 0;
  std::unordered_set<std::string> names_;  // of .ilb and .ob
  std::unordered_map<std::string, int> state_numbers_;
};

}  // namespace

std::unique_ptr<kiss_machine> read_kiss_machine(const std::string& file_name, std::istream& input,
                                                bddpp_manager& manager) {
  auto machine = std::make_unique<kiss_machine>();
  table_reader(file_name, machine->file).read(input);
  machine->table = make_machine_table(machine->file, manager);
  return machine;
}

std::unique_ptr<kiss_machine> read_kiss_machine(const std::string& file_name, std::istream& input) {
  auto owned = std::make_unique<bddpp_manager>();
  bddpp_manager& manager = *owned;
  std::unique_ptr<kiss_machine> machine = read_kiss_machine(file_name, input, manager);
  machine->table.owned = std::move(owned);
  return machine;
}
