// Reading BLIF files into models (-full): lines, words, directives and cover
// rows, and the files that `.search` lines name.
#include "full_blif.h"

#include "diagnostics.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

namespace full_blif {

namespace {

// Directives that carry no logic: timing, physical data, attributes, clock
// declarations. Any directive whose name begins with ".default_" is one too.
const char* const ignored_directives[] = {".area",           ".delay",         ".wire_load_slope",
                                          ".wire",           ".input_arrival", ".output_required",
                                          ".input_required", ".input_drive",   ".output_drive",
                                          ".output_load",    ".input_load",    ".max_input_load",
                                          ".latch_order",    ".code",          ".cycle",
                                          ".clock_event",    ".clock",         ".cname",
                                          ".attr",           ".param",         ".spec",
                                          ".no_merge",       ".onehot"};

const char* const yosys_recipe = "synth -flatten; dffunmap; abc -g AND,NAND,OR,NOR,XOR,XNOR,MUX; opt_clean; write_blif";

// Control characters count as blanks too, so the carriage return of a CRLF line separates words
// instead of sticking to the last one. The parameter is unsigned so that bytes of 0x80 and above
// compare greater than a space and stay part of words.
bool is_blank(unsigned char c) { return c <= ' ' || c == 0x7F; }

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The folder part of a file name, with its slash; empty for none.
std::string folder_of(const std::string& file_name) {
  // "lib/top.blif" gives "lib/"; a name without a slash gives "", so the result can be put before
  // another name as it is.
  const std::size_t slash = file_name.rfind('/');
  return slash == std::string::npos ? std::string() : file_name.substr(0, slash + 1);
}

// Reads the files of a library one after the other: the first one, then
// each file a `.search` line names, once each.
class library_reader {
 public:
  library_reader(library& lib, std::ostream& echo) : lib_(lib), echo_(echo) {}

  void read_first(const std::string& file_name, std::istream& input) {
    remember(file_name);
    lib_.files.push_back(file_name);
    load(&input, place{&lib_.files.back(), 0}, "the file");
    read_file(0, true);
    while (!searched_.empty()) {
      const auto [file_name_of, where] = searched_.front();
      searched_.erase(searched_.begin());
      lib_.files.push_back(file_name_of);
      // Only a plain file: a device or a pipe could give text without end,
      // and a pipe could wait for a writer.
      load(nullptr, where, ".search: the file " + quoted(file_name_of));
      read_file(lib_.files.size() - 1, false);
    }
  }

 private:
  // A file already read (or queued) is not read again: `.search` lines may
  // name each other.
  bool remember(const std::string& file_name) {
    // Two spellings of one path, or a link and its target, resolve to the same key. When the path
    // cannot be resolved the plain name serves as key, and a missing file is refused later, when
    // its turn in the queue comes.
    char* resolved = realpath(file_name.c_str(), nullptr);
    const std::string key = resolved != nullptr ? std::string(resolved) : file_name;
    std::free(resolved);
    return known_files_.insert(key).second;
  }

  // The text of the last file of the library, read from the disk or, when
  // that file is no plain file, from `input`; one that cannot be read is
  // refused at `where`, its message beginning with `subject`.
  void load(std::istream* input, const place& where, const std::string& subject) {
    lib_.texts.emplace_back();
    switch (lib_.texts.back().load(lib_.files.back(), input)) {
      case file_text::load_status::loaded:
        return;
      case file_text::load_status::cannot_open:
        refuse(where, subject + " cannot be opened");
      case file_text::load_status::folder:
        refuse(where, subject + " cannot be read: it is a folder");
      case file_text::load_status::not_plain:
        refuse(where, subject + " cannot be read: it is no plain file (a pipe or a device)");
      case file_text::load_status::too_long:
        refuse(where, subject + " cannot be read: a pipe or a device that gives more than " +
                          std::to_string(file_text::stream_limit) + " bytes");
      case file_text::load_status::read_error:
        refuse(where, subject + " cannot be read");
    }
  }

  // --- lines and words --------------------------------------------------------

  // Cuts the next logical line, from `at`, into words: comments dropped,
  // lines ended by a backslash joined to the next. False at the end of the
  // text. `line_` is the number of the line's first physical line.
  bool next_line(std::string_view text, std::size_t& at) {
    words_.clear();
    // A text that ends with a newline gives no extra empty line, because `at` already stands at
    // its end.
    if (at >= text.size()) return false;
    line_ = next_line_number_;
    for (;;) {
      // Without a newline `find` gives npos, which the minimum turns into the end of the text, so
      // an unterminated last line is read too.
      const std::size_t end_of_line = std::min(text.find('\n', at), text.size());
      // Remembered so that the backslash test below looks at words of this physical line alone.
      // After `a\\` one backslash is cut and `a\` remains; an empty next line must not take that
      // remainder for another continuation.
      const std::size_t words_before = words_.size();
      std::size_t i = at;
      while (i < end_of_line) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A `#` also ends a word it touches, and a backslash inside the comment does not join
        // lines.
        if (c == '#') break;
        if (is_blank(c)) {
          // Blanks other than space and tab, such as a carriage return or form feed, are copied to
          // the echo stream. Those inside a comment are not, since the loop has stopped by then.
          if (c != ' ' && c != '\t') echo_.put(static_cast<char>(c));
          ++i;
          continue;
        }
        const std::size_t start = i;
        while (i < end_of_line && !is_blank(static_cast<unsigned char>(text[i])) && text[i] != '#') ++i;
        words_.emplace_back(text.data() + start, i - start);
        // Resized rather than appended to: this list is neither cleared with `words_` nor
        // shortened when a lone backslash is dropped, so stale entries are cut here before the new
        // end is stored.
        word_ends_.resize(words_.size());
        word_ends_.back() = i;
      }
      at = end_of_line < text.size() ? end_of_line + 1 : text.size();
      ++next_line_number_;
      // A backslash that ends the line, alone or after a word, joins the next line.
      bool continued = false;
      // The last word is tested, not the last character, so blanks or a comment after the
      // backslash do not prevent the join.
      if (words_.size() > words_before && words_.back().back() == '\\') {
        std::string_view& last = words_.back();
        last.remove_suffix(1);
        if (last.empty()) words_.pop_back();
        continued = true;
      }
      // A backslash on the last line of the text has nothing to join and simply ends the line. The
      // result is true even when no words were found; read_file skips such lines.
      if (!continued || at >= text.size()) return true;
    }
  }

  // --- models -------------------------------------------------------------------

  place here() const { return place{&lib_.files[file_], line_}; }

  [[noreturn]] void refuse_here(const std::string& text) const { refuse(here(), text); }

  void open_model(std::string_view name) {
    // A new `.model` also ends a model that had no `.end`. This must come before the table grows,
    // since `model_` points into it.
    close_model();
    lib_.models.emplace_back();
    model_ = &lib_.models.back();
    // The estimate counts the directives of the whole file, so it is made once, for the first
    // model, and not repeated for later ones.
    if (models_in_file_ == 0) reserve_for_file(*model_);
    model_->name = name;
    model_->where = here();
    ++models_in_file_;
    // An unnamed model gets no entry by name, so several files may each hold one without clashing.
    if (!name.empty()) {
      // On a duplicate, emplace keeps the earlier entry and `known` points to it, which gives the
      // place of the first definition for the message.
      const auto [known, added] = lib_.model_of_name.emplace(name, lib_.models.size() - 1);
      if (!added) {
        refuse_here("the model " + quoted(name) + " is defined twice (first at " +
                    place_text(lib_.models[known->second].where) + ")");
      }
    }
  }

  // Ends the model being read and its cover, and points its covers at
  // their rows, which no longer move.
  void close_model() {
    end_cover();
    if (model_ != nullptr) {
      for (cover& c : model_->body.covers) c.values = model_->row_values.data() + c.first_value;
    }
    model_ = nullptr;
    in_exdc_ = false;
  }

  // Room for what the first model of a file will likely hold, from the
  // number of its directive lines: a flat file has one model, and its
  // tables then grow without copies. Room never written costs no memory.
  void reserve_for_file(model& m) const {
    const std::string_view text = lib_.texts[file_].view();
    std::size_t directives = !text.empty() && text[0] == '.' ? 1 : 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
      if (at + 1 < text.size() && text[at + 1] == '.') ++directives;
    }
    m.body.covers.reserve(directives);
    m.signals.reserve(directives + directives / 4);
    m.body.cover_signals.reserve(text.size() / 4);
    m.row_values.reserve(text.size() / 2);
  }

  model& current_model(std::string_view directive) {
    // A directive ahead of the first `.model` of a file opens an unnamed model. Once the file has
    // had a model, the same situation means that `.end` closed it, and the line is refused.
    if (model_ == nullptr) {
      if (models_in_file_ > 0) {
        refuse_here(std::string(directive) + " after .end: a model begins with .model");
      }
      open_model(std::string_view());
    }
    return *model_;
  }

  void end_cover() { cover_ = nullptr; }

  // Needs an open model; the directive handlers get theirs from current_model first, which sees to
  // that.
  signal_id signal(std::string_view name) { return model_->signals.find_or_add(name); }

  // --- directives ---------------------------------------------------------------

  void directive(bool first_file) {
    const std::string_view keyword = words_[0];
    if (in_exdc_) {
      // The external don't-care network lasts until the model's `.end`.
      if (keyword == ".end") end_model(first_file);
      return;
    }
    end_cover();
    if (keyword == ".model") {
      open_model(words_.size() > 1 ? words_[1] : std::string_view());
    } else if (keyword == ".end") {
      end_model(first_file);
    } else if (keyword == ".search") {
      search();
    } else if (keyword == ".inputs" || keyword == ".outputs") {
      model& m = current_model(keyword);
      std::vector<signal_id>& list = keyword == ".inputs" ? m.body.inputs : m.body.outputs;
      for (std::size_t k = 1; k < words_.size(); ++k) list.push_back(signal(words_[k]));
    } else if (keyword == ".names") {
      names(current_model(keyword));
    } else if (keyword == ".latch") {
      latch_line(current_model(keyword));
    } else if (keyword == ".subckt") {
      subckt(current_model(keyword));
    } else if (keyword == ".conn") {
      conn(current_model(keyword));
    } else if (keyword == ".exdc") {
      current_model(keyword);
      in_exdc_ = true;
    } else if (keyword == ".blackbox") {
      current_model(keyword).black_box = true;
    } else if (keyword == ".gate" || keyword == ".mlatch") {
      refuse_here(std::string(keyword) +
                  " instantiates a cell of a technology library, which the file does not hold: "
                  "not accepted (write the logic as .names covers and .latch lines)");
    } else if (keyword == ".start_kiss") {
      refuse_here(".start_kiss holds a state table instead of logic: not accepted");
    } else if (!ignored(keyword)) {
      refuse_here("unknown directive " + std::string(keyword));
    }
  }

  static bool ignored(std::string_view keyword) {
    if (keyword.substr(0, 9) == ".default_") return true;
    for (const char* name : ignored_directives) {
      if (keyword == name) return true;
    }
    return false;
  }

  void end_model(bool first_file) {
    if (first_file && !end_seen_) {
      end_seen_ = true;
      // Compares the offset just past the word `.end` with the text's length, so a single newline
      // after it already counts as text. Later `.end` lines of the file do not change the answer.
      lib_.text_after_end = word_ends_[0] < lib_.texts[file_].view().size();
    }
    if (model_ == nullptr && models_in_file_ > 0) refuse_here(".end without .model");
    // A file whose first directive is `.end` still yields one model, empty and unnamed.
    if (model_ == nullptr) open_model(std::string_view());
    close_model();
  }

  void search() {
    if (words_.size() != 2) refuse_here(".search needs one file name");
    std::string name(words_[1]);
    // Relative names start from the folder of the file holding the line: `.search cells.blif` in
    // "lib/top.blif" means "lib/cells.blif".
    if (name[0] != '/') name = folder_of(lib_.files[file_]) + name;
    // Queued, not read at once, because the members describing the current file, line and model
    // serve one file at a time.
    if (remember(name)) searched_.push_back({name, here()});
  }

  void names(model& m) {
    if (words_.size() < 2) refuse_here(".names needs at least its output");
    cover c{};
    c.first_signal = m.body.cover_signals.size();
    c.inputs = static_cast<std::uint32_t>(words_.size() - 2);
    c.rows = 0;
    c.first_value = m.row_values.size();
    c.values = nullptr;
    c.where = here();
    for (std::size_t k = 1; k < words_.size(); ++k) m.body.cover_signals.push_back(signal(words_[k]));
    m.body.covers.push_back(c);
    cover_ = &m.body.covers.back();
  }

  // One row of the cover being read: its values, blanks left out. A row
  // without output value is an ON row, and so is one with "-"; a shorter
  // input plane leaves its last inputs free.
  void row() {
    model& m = *model_;
    cover& c = *cover_;
    const std::size_t width = c.inputs + std::size_t{1};
    std::size_t count = 0;
    for (const std::string_view word : words_) {
      for (const char v : word) {
        if (v != '0' && v != '1' && v != '-') {
          refuse_here("a row of the cover of " +
                      quoted(m.signals.name(m.body.cover_signals[c.first_signal + c.inputs])) + " holds \"" +
                      std::string(1, v) + "\": only 0, 1 and - are accepted");
        }
        ++count;
      }
    }
    if (count > width) {
      refuse_here("a row of the cover of " + quoted(m.signals.name(m.body.cover_signals[c.first_signal + c.inputs])) +
                  " has " + std::to_string(count) + " values for " + std::to_string(c.inputs) +
                  " inputs and the output");
    }
    const std::size_t start = m.row_values.size();
    m.row_values.append(width, '-');
    std::size_t k = 0;
    for (const std::string_view word : words_) {
      for (const char v : word) m.row_values[start + k++] = v;
    }
    char& output = m.row_values[start + c.inputs];
    output = count == width && output == '0' ? '0' : '1';
    if (c.rows > 0 && m.row_values[c.first_value + c.inputs] != output) {
      refuse_here("the cover of " + quoted(m.signals.name(m.body.cover_signals[c.first_signal + c.inputs])) +
                  " mixes ON rows (output 1) and OFF rows (output 0)");
    }
    ++c.rows;
  }

  // Leaves `value` as it was when the word is refused.
  static bool initial_value(std::string_view word, std::uint8_t& value) {
    if (word.size() != 1 || word[0] < '0' || word[0] > '3') return false;
    value = static_cast<std::uint8_t>(word[0] - '0');
    return true;
  }

  void latch_line(model& m) {
    const std::size_t count = words_.size() - 1;
    if (count < 2 || count > 5) {
      refuse_here(".latch: " + std::to_string(count) + " words; INPUT OUTPUT [TYPE CONTROL] [INIT] expected");
    }
    latch l{};
    l.input = signal(words_[1]);
    l.output = signal(words_[2]);
    l.control = no_signal;
    l.kind = latch_kind::plain;
    l.initial = 3;
    l.where = here();
    if (count == 3 && !initial_value(words_[3], l.initial)) {
      refuse_here(".latch: \"" + std::string(words_[3]) +
                  "\" is no initial value (0, 1, 2 or 3), and a latch type needs its control");
    }
    if (count >= 4) {
      static const std::pair<const char*, latch_kind> kinds[] = {{"re", latch_kind::rising},
                                                                 {"fe", latch_kind::falling},
                                                                 {"ah", latch_kind::active_high},
                                                                 {"al", latch_kind::active_low},
                                                                 {"as", latch_kind::asynchronous}};
      bool known = false;
      for (const auto& [word, kind] : kinds) {
        if (words_[3] == word) {
          l.kind = kind;
          known = true;
        }
      }
      if (!known) refuse_here(".latch: type \"" + std::string(words_[3]) + "\"; re, fe, ah, al or as expected");
      if (words_[4] != "NIL") l.control = signal(words_[4]);
      if (count == 5 && !initial_value(words_[5], l.initial)) {
        refuse_here(".latch: \"" + std::string(words_[5]) + "\" is no initial value (0, 1, 2 or 3)");
      }
    }
    m.body.latches.push_back(l);
  }

  void subckt(model& m) {
    if (words_.size() < 2) refuse_here(".subckt needs a model name");
    instance_line line{};
    line.model = words_[1];
    line.first_binding = m.bindings.size();
    line.covers_before = m.body.covers.size();
    line.latches_before = m.body.latches.size();
    line.where = here();
    for (std::size_t k = 2; k < words_.size(); ++k) {
      const std::string_view word = words_[k];
      const std::size_t equal = word.find('=');
      if (equal == 0 || equal == std::string_view::npos || equal + 1 == word.size() ||
          word.find('=', equal + 1) != std::string_view::npos) {
        refuse_here(".subckt: \"" + std::string(word) + "\" is no binding FORMAL=ACTUAL");
      }
      m.bindings.push_back({word.substr(0, equal), signal(word.substr(equal + 1))});
    }
    line.bindings = static_cast<std::uint32_t>(m.bindings.size() - line.first_binding);
    m.instances.push_back(line);
  }

  // `.conn A B`: B is a buffer of A.
  void conn(model& m) {
    if (words_.size() != 3) refuse_here(".conn needs two signals");
    cover c{};
    c.first_signal = m.body.cover_signals.size();
    c.inputs = 1;
    c.rows = 1;
    c.first_value = m.row_values.size();
    c.values = nullptr;
    c.where = here();
    m.body.cover_signals.push_back(signal(words_[1]));
    m.body.cover_signals.push_back(signal(words_[2]));
    m.row_values += "11";
    m.body.covers.push_back(c);
  }

  // --- one file -------------------------------------------------------------------

  void read_file(std::size_t file, bool first_file) {
    // State of the previous file must not leak into this one. `end_seen_` and `known_files_` are
    // left alone, as they concern the whole library.
    file_ = file;
    model_ = nullptr;
    cover_ = nullptr;
    in_exdc_ = false;
    models_in_file_ = 0;
    next_line_number_ = 1;
    const std::string_view text = lib_.texts[file].view();
    std::size_t at = 0;
    while (next_line(text, at)) {
      // Empty and comment lines do not end a cover, so they may stand between its rows.
      if (words_.empty()) continue;
      if (words_[0][0] == '.') {
        directive(first_file);
      } else if (in_exdc_) {
        continue;
      } else if (cover_ != nullptr) {
        row();
      } else {
        refuse_here("\"" + std::string(words_[0]) + "\" begins no directive and follows no .names line");
      }
    }
    // The last model may lack its `.end`; without this call its covers would keep null `values`.
    close_model();
  }

  library& lib_;
  std::ostream& echo_;
  std::set<std::string> known_files_;
  std::vector<std::pair<std::string, place>> searched_;  // files still to read, with the line naming each
  std::size_t file_ = 0;
  std::uint32_t line_ = 0;
  std::uint32_t next_line_number_ = 1;
  // Views into the file's text, replaced by the next call of next_line.
  std::vector<std::string_view> words_;
  std::vector<std::size_t> word_ends_;  // by word: offset past its end in the text
  model* model_ = nullptr;
  cover* cover_ = nullptr;
  bool in_exdc_ = false;
  bool end_seen_ = false;
  // Tells "no model yet" from "after .end", both of which leave `model_` null.
  int models_in_file_ = 0;
};

}  // namespace

void read_library(library& lib, const std::string& file_name, std::istream& input, std::ostream& echo) {
  library_reader(lib, echo).read_first(file_name, input);
}

}  // namespace full_blif
