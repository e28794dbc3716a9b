// The machine written state by state: its parts spooled while the states
// come, its files assembled once the exploration is over.
#include "FSM_stream.h"
#include "FSM_sections.h"
#include "FSM_tree_internal.h"
#include "diagnostics.h"

#include <cassert>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

using fsm_internal::machine_heading;

namespace {

// Runs `work` with the lines the diagnostics write on standard error going
// to `held`, which writes them later, where the in-memory machine writes
// them; what the run kept for standard error before stays kept, it comes
// before them. When a fatal error ends the run during the work, the lines of
// the work (the last of them say why the run ends) go out at once; when the
// memory runs out, they are dropped: the run never reaches their place.
template <class Work>
void hold_diagnostics_now(FSM_spool& held, Work work) {
  const std::uint64_t from = held.size();
  try {
    // What the held spool throws reaches the work's caller.
    const vorlisk::held_diagnostics holding(held.stream());
    work();
  } catch (const vorlisk::run_failure&) {
    held.put_to(vorlisk::diagnostic_stream(), from);
    throw;
  }
}

// The same, once what the run keeps for its streams has been written if it
// has waited long enough.
template <class Work>
void hold_diagnostics(FSM_spool& held, Work work) {
  vorlisk::flush_if_due();
  hold_diagnostics_now(held, work);
}

// The bytes written on a stream appended to a string, each write whole or
// not at all: when the memory runs out (or the run ends) while the string
// grows, no piece of a line is left behind.
class string_sink : public std::streambuf {
 public:
  explicit string_sink(std::string& text) : text_(text) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text_.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int_type overflow(int_type ch) override {
    if (!traits_type::eq_int_type(ch, traits_type::eof())) text_.push_back(traits_type::to_char_type(ch));
    return traits_type::not_eof(ch);
  }

 private:
  std::string& text_;
};

// Runs `work` with the lines the diagnostics write on standard error going
// to `lines`, to be written later where they belong; as hold_diagnostics
// does, a fatal error sends them out at once.
void capture_diagnostics(std::string& lines, const std::function<void()>& work) {
  std::string text;
  string_sink sink(text);
  std::ostream held(&sink);
  // As a spool's stream: what its buffer throws (the lack of memory, the
  // end of the run) reaches the run.
  held.exceptions(std::ios::badbit);
  try {
    const vorlisk::held_diagnostics holding(held);
    work();
  } catch (const vorlisk::run_failure&) {
    vorlisk::diagnostic_stream() << text;
    throw;
  }
  lines = std::move(text);
}

// The tree of a state from its transitions, as the in-memory machine builds it.
std::unique_ptr<BTree<FSM_dec_node>> tree_of(bddpp_manager* manager, int state,
                                             const std::vector<FSM_transition>& transitions,
                                             const std::vector<std::optional<bdd_literal_list>>& products) {
  std::vector<const FSM_transition*> leaving;
  leaving.reserve(transitions.size());
  for (const FSM_transition& t : transitions) leaving.push_back(&t);
  const int vars_number = manager != nullptr ? static_cast<int>(manager->nb_vars) : 0;
  return fsm_internal::state_decision_tree(manager, state, vars_number, leaving, products);
}

}  // namespace

namespace fsm_internal {

// The parts of the files that the exploration hands over, put together and
// spooled on a thread of their own: the rows of the listing, the lines of
// the tessel file, and the decision trees of the states whose conditions
// are all products (in the listing and in the OC5 automaton). The
// exploration's thread makes, for each transition, every text that needs
// the diagrams or the diagnostics (the texts of a condition that is not a
// product, of the actions, of the emitted outputs), keeps a product as its
// literals, and for each such state the texts of its actions with the lines
// their making writes for standard error; it hands all of it over by
// batches. The thread writes the rows, the lines and the trees from them, in
// order, with literal texts of its own; the overlaps its trees find go back
// to the exploration, which reports them. The bytes of the spools are those
// the machine would give written one after the other; the thread touches no
// diagram and calls no diagnostic.
class part_writer {
 public:
  // The spools the thread writes; any may be null.
  struct spools {
    FSM_spool* rows;              // the listing's transition rows
    FSM_spool* lines;             // the tessel lines
    FSM_spool* doc_trees;         // the listing's states and trees
    FSM_spool* doc_diagnostics;   // and the lines of standard error held while they are written
    FSM_spool* oc5_trees;         // the OC5 states
    FSM_spool* oc5_diagnostics;
  };

  // The transitions are those of a machine of `manager`; `tables` are its
  // OC5 tables when the OC5 trees are written. The thread starts with start().
  part_writer(bddpp_manager* manager, const spools& out, const oc5_tables* tables)
      : manager_(manager), out_(out), tables_(tables) {}
  part_writer(const part_writer&) = delete;
  part_writer& operator=(const part_writer&) = delete;
  // Stops the thread; what it was not given yet, or has not written, is lost.
  ~part_writer() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
      dropping_ = true;
    }
    work_ready_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // Starts the thread: from now on the parts go through it. What was
  // written into the spools before comes first.
  void start() {
    assert(!started_);
    started_ = true;
    thread_ = std::thread([this] { work(); });
  }
  // Whether the thread has been started (it may have been stopped since).
  bool started() const { return started_; }

  // Whether it writes the trees of the states (on the thread once started).
  bool writes_trees() const { return out_.doc_trees != nullptr || out_.oc5_trees != nullptr; }

  // Transition `number`, t; `literals` as for doc_put_transition. The texts
  // are made as doc_put_transition and tessel_put_transition make them,
  // through hold(spool, make) with the diagnostics spool of each file.
  template <class Hold>
  void add(int number, const FSM_transition& t, transition_texts& texts, const bdd_literal_list* literals,
           Hold hold, FSM_spool* doc_held, FSM_spool* tessel_held) {
    if (out_.rows == nullptr && out_.lines == nullptr) return;
    batch& b = filling();
    row r;
    r.number = number;
    r.pre = t.pre_state;
    r.post = t.post_state;
    r.product = literals != nullptr && !literals->empty() && put_codes(b, *literals, r);
    if (r.product) {
      if (!b.readable && out_.rows != nullptr) b.readable = literal_texts(readable_, texts.readable_literals());
      if (!b.label && out_.lines != nullptr) b.label = literal_texts(label_, texts.label_literals());
    }
    if (out_.rows != nullptr) {
      hold(*doc_held, [&] {
        if (!r.product) {
          r.condition = put(b, [&](std::string& text) { texts.put_readable(text, t, literals); });
        }
        r.actions = put(b, [&](std::string& text) { text += texts.readable(t, false); });
      });
    }
    if (out_.lines != nullptr) {
      hold(*tessel_held, [&] {
        if (!r.product) {
          r.label = put(b, [&](std::string& text) { texts.put_label(text, t, literals); });
        }
        r.emitted = put(b, [&](std::string& text) { text += texts.emitted(t); });
      });
    }
    b.rows.push_back(r);
    if (full(b)) hand_over();
  }

  // The tree of `state` from its product rows, whose actions are made into
  // `texts` (with `vars_number` variables, as product_tree takes them).
  void add_tree(int state, int vars_number, std::unique_ptr<product_rows> rows, product_tree_texts texts) {
    batch& b = filling();
    b.tree_rows += rows->size();
    texts.names = &variable_names();
    b.trees.push_back(std::make_unique<tree>(tree{state, vars_number, std::move(rows), std::move(texts), names_}));
    if (full(b)) hand_over();
  }

  // The same before the thread has started: the tree is written at once,
  // by the code the thread runs; gives its overlaps.
  std::vector<std::pair<int, int>> write_tree_now(int state, int vars_number, const product_rows& rows,
                                                  product_tree_texts texts) {
    assert(!started_);
    texts.names = &variable_names();
    return put_tree(state, vars_number, rows, texts);
  }

  // An empty store of product rows: one the thread has written, or a new one.
  // What a tree handed over holds is let go here, by the thread that made
  // it: the memory goes back where it came from.
  std::unique_ptr<product_rows> spare_rows() {
    std::unique_ptr<tree> written;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!written_.empty()) {
        written = std::move(written_.back());
        written_.pop_back();
      }
    }
    if (!written) return std::make_unique<product_rows>();
    written->rows->clear();
    return std::move(written->rows);
  }

  // Calls report(state, overlaps) for the trees written since the last
  // call that have overlaps, in state order.
  template <class Report>
  void take_overlaps(Report report) {
    std::deque<std::pair<int, std::vector<std::pair<int, int>>>> found;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      found.swap(overlaps_);
    }
    for (const auto& [state, overlaps] : found) report(state, overlaps);
  }

  // Hands over what is filled and waits until the thread has written
  // everything. What it threw is thrown here.
  void drain() {
    if (filling_ && !filling_->empty()) hand_over();
    std::unique_lock<std::mutex> lock(mutex_);
    room_ready_.wait(lock, [&] { return (waiting_.empty() && !busy_) || failed_; });
    if (failed_) rethrow(lock);
  }

  // Hands over what is left, waits until the thread has written everything
  // into the spools, and stops it; nothing once it is stopped. What it threw
  // is thrown here.
  void finish() {
    if (!thread_.joinable()) return;
    if (filling_ && !filling_->empty()) hand_over();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    work_ready_.notify_one();
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  // A piece of the texts of a batch.
  struct text_ref {
    std::size_t at = 0;
    std::size_t size = 0;
  };
  struct row {
    int number = 0;
    int pre = 0;
    int post = 0;
    bool product = false;         // the condition is the product of the literals, at least one
    std::size_t literals_at = 0;  // the literals of a product, in the batch's
    std::size_t literals_size = 0;
    text_ref condition;           // the listing's text of a condition that is not a product
    text_ref actions;             // the listing's text of the actions
    text_ref label;               // the tessel label of a condition that is not a product
    text_ref emitted;             // the tessel list of the emitted outputs
  };
  struct tree {
    int state;
    int vars_number;
    std::unique_ptr<product_rows> rows;
    product_tree_texts texts;
    std::shared_ptr<const std::vector<std::string>> names;  // what texts.names points to
  };
  struct batch {
    std::vector<row> rows;
    std::vector<std::uint16_t> codes;  // the literals of the rows' products
    std::string texts;
    std::shared_ptr<const bdd_literal_texts> readable;  // the literal texts of the rows' products
    std::shared_ptr<const bdd_literal_texts> label;
    std::vector<std::unique_ptr<tree>> trees;  // written after the rows; null once written
    std::size_t tree_rows = 0;   // the rows of the trees
    bool empty() const { return rows.empty() && trees.empty(); }
    void clear() {
      rows.clear();
      codes.clear();
      texts.clear();
      readable.reset();
      label.reset();
      trees.clear();
      tree_rows = 0;
    }
  };

  // A batch holds this many transitions at most (rows, or rows of trees), or
  // about this many bytes of texts, and this many batches wait for the
  // thread at most: the exploration waits for the thread when it is ahead
  // by that much, so the memory stays bounded.
  static constexpr std::size_t batch_rows = 4096;
  static constexpr std::size_t batch_text_bytes = std::size_t{1} << 20;
  static constexpr std::size_t batch_trees = 64;
  static constexpr std::size_t batches_waiting = 4;

  static bool full(const batch& b) {
    return b.rows.size() >= batch_rows || b.texts.size() >= batch_text_bytes || b.tree_rows >= batch_rows ||
           b.trees.size() >= batch_trees;
  }

  // The copy of `texts` the thread reads, made again when the manager has
  // more variables.
  std::shared_ptr<const bdd_literal_texts> literal_texts(std::shared_ptr<const bdd_literal_texts>& copy,
                                                         const bdd_literal_texts& texts) const {
    if (copy == nullptr || !copy->covers(*manager_)) copy = std::make_shared<const bdd_literal_texts>(texts);
    return copy;
  }

  // The listing's names of the variables, by index, made again when the
  // manager has more variables.
  const std::vector<std::string>& variable_names() {
    const long count = manager_ != nullptr ? manager_->nb_vars : 0;
    if (names_ == nullptr || static_cast<long>(names_->size()) != count) {
      auto names = std::make_shared<std::vector<std::string>>();
      for (long j = 0; j < count; ++j) names->push_back(manager_->Name_var_by_index(j));
      names_ = std::move(names);
    }
    return *names_;
  }

  // Keeps the literals of a product in the batch as 2 * index + value on 16
  // bits; false, keeping nothing, when one does not fit.
  static bool put_codes(batch& b, const bdd_literal_list& literals, row& r) {
    r.literals_at = b.codes.size();
    r.literals_size = literals.size();
    for (const auto& [index, value] : literals) {
      if (index < 0 || index >= (1L << 15) || (value != 0 && value != 1)) {
        b.codes.resize(r.literals_at);
        return false;
      }
      b.codes.push_back(static_cast<std::uint16_t>(2 * index + value));
    }
    return true;
  }

  template <class Put>
  static text_ref put(batch& b, Put put_text) {
    text_ref ref;
    ref.at = b.texts.size();
    put_text(b.texts);
    ref.size = b.texts.size() - ref.at;
    return ref;
  }

  batch& filling() {
    if (!filling_) {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (spare_.empty()) {
        filling_ = std::make_unique<batch>();
      } else {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    return *filling_;
  }

  [[noreturn]] void rethrow(std::unique_lock<std::mutex>& lock) {
    // The thread has stopped; what it threw reaches the exploration now.
    const std::exception_ptr failure = failure_;
    lock.unlock();
    std::rethrow_exception(failure);
  }

  void hand_over() {
    std::unique_lock<std::mutex> lock(mutex_);
    room_ready_.wait(lock, [&] { return waiting_.size() < batches_waiting || failed_; });
    if (failed_) rethrow(lock);
    waiting_.push_back(std::move(filling_));
    lock.unlock();
    work_ready_.notify_one();
  }

  void work() {
    std::string doc_text;
    std::string tessel_text;
    std::vector<std::pair<long, int>> literals;
    bool dropped = false;
    for (;;) {
      std::unique_ptr<batch> b;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_ready_.wait(lock, [&] { return !waiting_.empty() || closing_; });
        dropped = dropping_;
        if (dropped || (waiting_.empty() && closing_)) break;
        b = std::move(waiting_.front());
        waiting_.pop_front();
        busy_ = true;
      }
      room_ready_.notify_one();
      try {
        write_rows(*b, doc_text, tessel_text, literals);
        for (std::unique_ptr<tree>& t : b->trees) write_tree(t);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex_);
        failure_ = std::current_exception();
        failed_ = true;
        busy_ = false;
        room_ready_.notify_one();
        return;
      }
      b->clear();
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        spare_.push_back(std::move(b));
        busy_ = false;
      }
      room_ready_.notify_one();
    }
    if (dropped) return;
    try {
      if (out_.rows != nullptr) put_text(out_.rows->stream(), doc_text);
      if (out_.lines != nullptr) put_text(out_.lines->stream(), tessel_text);
    } catch (...) {
      failure_ = std::current_exception();
    }
  }

  void write_rows(const batch& b, std::string& doc_text, std::string& tessel_text,
                  std::vector<std::pair<long, int>>& literals) const {
    const auto text = [&](const text_ref& ref) { return std::string_view(b.texts).substr(ref.at, ref.size); };
    for (const row& r : b.rows) {
      if (r.product) {
        literals.clear();
        for (std::size_t k = r.literals_at; k < r.literals_at + r.literals_size; ++k) {
          literals.emplace_back(static_cast<long>(b.codes[k] >> 1), static_cast<int>(b.codes[k] & 1));
        }
      }
      if (out_.rows != nullptr) {
        doc_put_row(
            doc_text, r.number, r.pre, r.post,
            [&](std::string& line) {
              if (r.product) {
                b.readable->put(line, literals);
              } else {
                line += text(r.condition);
              }
            },
            [&](std::string& line) { line += text(r.actions); });
        put_when_large(out_.rows->stream(), doc_text);
      }
      if (out_.lines != nullptr) {
        tessel_put_line(
            tessel_text, r.number, r.pre, r.post,
            [&](std::string& line) {
              if (r.product) {
                line += '"';
                b.label->put(line, literals);
                line += '"';
              } else {
                line += text(r.label);
              }
            },
            [&](std::string& line) { line += text(r.emitted); });
        put_when_large(out_.lines->stream(), tessel_text);
      }
    }
  }

  // Without a manager: the tree reads the texts, never the diagrams. The
  // tree goes back to the exploration, with its rows to fill again.
  void write_tree(std::unique_ptr<tree>& t) {
    std::vector<std::pair<int, int>> overlaps = put_tree(t->state, t->vars_number, *t->rows, t->texts);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!overlaps.empty()) overlaps_.emplace_back(t->state, std::move(overlaps));
    written_.push_back(std::move(t));
  }

  // Writes the tree of `state` from its rows and `texts` into the spools of
  // the trees; gives its overlaps.
  std::vector<std::pair<int, int>> put_tree(int state, int vars_number, const product_rows& rows,
                                            const product_tree_texts& texts) const {
    product_tree walked(nullptr, state, vars_number, rows);
    if (out_.doc_trees != nullptr) walked.put_doc(out_.doc_trees->stream(), out_.doc_diagnostics->stream(), texts);
    if (out_.oc5_trees != nullptr) {
      walked.put_oc5(out_.oc5_trees->stream(), out_.oc5_diagnostics->stream(), *tables_, texts);
    }
    return walked.overlaps();
  }

  bddpp_manager* manager_;
  const spools out_;
  const oc5_tables* tables_;
  std::unique_ptr<batch> filling_;  // the batch the exploration fills
  std::shared_ptr<const bdd_literal_texts> readable_;  // the last copies handed over
  std::shared_ptr<const bdd_literal_texts> label_;
  std::shared_ptr<const std::vector<std::string>> names_;

  std::mutex mutex_;  // guards what follows
  std::condition_variable work_ready_;
  std::condition_variable room_ready_;
  std::deque<std::unique_ptr<batch>> waiting_;  // handed over, not written yet
  std::vector<std::unique_ptr<batch>> spare_;   // written, to be filled again
  std::vector<std::unique_ptr<tree>> written_;  // trees written, for the exploration to let go
  std::deque<std::pair<int, std::vector<std::pair<int, int>>>> overlaps_;  // by state, not taken yet
  bool busy_ = false;      // the thread is writing a batch
  bool closing_ = false;   // no batch comes any more
  bool dropping_ = false;  // the batches left are not written
  bool failed_ = false;    // the thread has stopped on failure_
  std::exception_ptr failure_;
  bool started_ = false;   // the thread has been started
  std::thread thread_;
};

}  // namespace fsm_internal

FSM_stream::FSM_stream(bddpp_manager* manager, std::string name, int initial, int final,
                       const std::list<FSM_input>& inputs, const std::list<std::string>& actions,
                       const FSM_stream_files& asked)
    : manager(manager),
      name(std::move(name)),
      inputs(array_convert(inputs)),
      actions(array_convert(actions)),
      initial_state(initial),
      final_state(final) {
  std::string place;
  for (const std::string* file : {&asked.doc, &asked.oc, &asked.tessel}) {
    if (place.empty()) place = *file;
  }
  tree_diagnostics = std::make_unique<FSM_spool>(place);
  texts = std::make_unique<fsm_internal::transition_texts>(this->manager, this->actions);
  if (!asked.doc.empty()) {
    doc_rows = std::make_unique<part>(asked.doc);
    doc_states = std::make_unique<part>(asked.doc);
  }
  if (!asked.oc.empty()) {
    oc5_states = std::make_unique<part>(asked.oc);
    oc5 = std::make_unique<fsm_internal::oc5_tables>(fsm_internal::oc5_make_tables(heading()));
  }
  if (!asked.tessel.empty()) tessel_lines = std::make_unique<part>(asked.tessel);
  // The listing's text of a condition is made just before its label.
  texts->share_covers(doc_rows && tessel_lines);
  if (doc_rows || oc5_states || tessel_lines) {
    const auto text = [](const std::unique_ptr<part>& p) { return p ? &p->text : nullptr; };
    const auto diagnostics = [](const std::unique_ptr<part>& p) { return p ? &p->diagnostics : nullptr; };
    writer = std::make_unique<fsm_internal::part_writer>(
        this->manager,
        fsm_internal::part_writer::spools{text(doc_rows), text(tessel_lines), text(doc_states),
                                          diagnostics(doc_states), text(oc5_states), diagnostics(oc5_states)},
        oc5.get());
  }
}

FSM_stream::~FSM_stream() = default;


fsm_internal::machine_heading FSM_stream::heading() const {
  const int vars_number = manager != nullptr ? static_cast<int>(manager->nb_vars) : 0;
  return {manager,       name,          inputs,        actions,    vars_number,
          transitions_number, states_number, initial_state, final_state};
}

void FSM_stream::add_state(int state, const std::vector<FSM_transition>& transitions,
                           const std::vector<std::optional<bdd_literal_list>>& products) {
  const bool with_products = products.size() == transitions.size();
  begin_state(state);
  for (std::size_t i = 0; i < transitions.size(); ++i) {
    add_transition(transitions[i], with_products && products[i] ? &*products[i] : nullptr);
  }
  end_state();
}

void FSM_stream::begin_state(int state) {
  assert(state == last_state + 1);
  last_state = state;
  if (!rows) rows = std::make_unique<fsm_internal::product_rows>();
  rows->clear();
  whole = manager == nullptr;
  kept.clear();
  kept_products.clear();
}

void FSM_stream::keep_whole() {
  rows->put_transitions(manager, last_state, kept, kept_products);
  rows->clear();
  whole = true;
}

void FSM_stream::add_transition(const FSM_transition& t, const bdd_literal_list* literals) {
  // A number that cannot be raised by one (INT_MAX) is not counted, as
  // the in-memory machine counts.
  for (const int s : {t.pre_state, t.post_state}) {
    if (s >= states_number && s < INT_MAX) states_number = s + 1;
  }
  const int number = transitions_number++;
  if (writer && !writer->started() && number >= thread_from) start_writer();
  if (doc_rows || tessel_lines) {
    // One look at the clock for both files: their texts are held at once.
    vorlisk::flush_if_due();
    if (writer->started()) {
      writer->add(
          number, t, *texts, literals, [](FSM_spool& held, auto work) { hold_diagnostics_now(held, work); },
          doc_rows ? &doc_rows->diagnostics : nullptr, tessel_lines ? &tessel_lines->diagnostics : nullptr);
    } else {
      if (doc_rows) {
        hold_diagnostics_now(doc_rows->diagnostics, [&] {
          fsm_internal::doc_put_transition(doc_text, number, t, *texts, literals);
          fsm_internal::put_when_large(doc_rows->text.stream(), doc_text);
        });
      }
      if (tessel_lines) {
        hold_diagnostics_now(tessel_lines->diagnostics, [&] {
          fsm_internal::tessel_put_transition(tessel_text, *texts, number, t, literals);
          fsm_internal::put_when_large(tessel_lines->text.stream(), tessel_text);
        });
      }
    }
  }
  if (!whole && (literals == nullptr || !rows->add(t.post_state, t.actions, *literals))) keep_whole();
  if (whole) {
    kept.push_back(t);
    kept_products.push_back(literals != nullptr ? std::optional<bdd_literal_list>(*literals) : std::nullopt);
  }
}

void FSM_stream::start_writer() {
  put_texts();
  writer->start();
}

void FSM_stream::put_texts() {
  if (doc_rows) fsm_internal::put_text(doc_rows->text.stream(), doc_text);
  if (tessel_lines) fsm_internal::put_text(tessel_lines->text.stream(), tessel_text);
}

void FSM_stream::finish_parts() {
  if (!writer) return;
  writer->finish();
  put_texts();
}

void FSM_stream::transition(int target, const reaction& r) {
  const bdd condition = r.literals != nullptr ? r.condition : condition_of(*manager, r);
  add_transition(FSM_transition(manager, last_state, target, condition, r.actions), r.literals);
}

void FSM_stream::end_state() {
  if (!whole && rows->size() > 0) {
    if (writer && writer->writes_trees()) {
      // Every condition is a product: the writer writes the tree from the
      // rows and the texts of their actions, made here; on its thread once
      // it has started, else at once.
      const std::vector<bdd> actions = rows->take_actions();
      fsm_internal::product_tree_texts tree_texts = fsm_internal::make_product_tree_texts(
          manager, actions, doc_states != nullptr, oc5_states ? oc5.get() : nullptr, capture_diagnostics);
      const int vars_number = static_cast<int>(manager->nb_vars);
      if (writer->started()) {
        writer->add_tree(last_state, vars_number, std::move(rows), std::move(tree_texts));
        rows = writer->spare_rows();
        report_written_overlaps();
        return;
      }
      const std::vector<std::pair<int, int>> overlaps =
          writer->write_tree_now(last_state, vars_number, *rows, std::move(tree_texts));
      if (!overlaps.empty()) {
        hold_diagnostics(*tree_diagnostics, [&] {
          for (const auto& [target, previous] : overlaps) fsm_internal::report_overlap(last_state, target, previous);
        });
      }
      return;
    }
    // The walks that write it find its overlaps on the way.
    fsm_internal::product_tree tree(manager, last_state, static_cast<int>(manager->nb_vars), *rows);
    if (doc_states) hold_diagnostics(doc_states->diagnostics, [&] { tree.put_doc(doc_states->text.stream()); });
    if (oc5_states) hold_diagnostics(oc5_states->diagnostics, [&] { tree.put_oc5(oc5_states->text.stream(), *oc5); });
    hold_diagnostics(*tree_diagnostics, [&] { tree.report_overlaps(); });
    return;
  }
  // The tree is built here: what the thread writes into the same spools
  // comes first.
  if (writer && writer->started() && writer->writes_trees()) {
    writer->drain();
    report_written_overlaps();
  }
  if (!whole) keep_whole();
  std::unique_ptr<BTree<FSM_dec_node>> tree;
  hold_diagnostics(*tree_diagnostics, [&] { tree = tree_of(manager, last_state, kept, kept_products); });
  if (doc_states) {
    hold_diagnostics(doc_states->diagnostics, [&] {
      fsm_internal::doc_put_state(doc_states->text.stream(), manager, last_state, *tree);
    });
  }
  if (oc5_states) {
    hold_diagnostics(oc5_states->diagnostics, [&] {
      fsm_internal::oc5_put_state(oc5_states->text.stream(), last_state, *tree, *oc5);
    });
  }
  kept.clear();
  kept_products.clear();
}

// Without any transition the machine has no state: no tree is built, and
// the parts of the states taken (state 1 alone) are left out.
void FSM_stream::end_exploration() {
  if (writer) {
    finish_parts();
    report_written_overlaps();
  }
  if (states_number == 0) return;
  assert(states_number == last_state + 1);
  state_0 = tree_of(manager, 0, {}, {});
  tree_diagnostics->put_to(vorlisk::diagnostic_stream());
}

void FSM_stream::report_written_overlaps() {
  writer->take_overlaps([&](int state, const std::vector<std::pair<int, int>>& overlaps) {
    hold_diagnostics(*tree_diagnostics, [&] {
      for (const auto& [target, previous] : overlaps) fsm_internal::report_overlap(state, target, previous);
    });
  });
}

void FSM_stream::put_part(FSM_file& file, part& p) {
  file.append(p.text);
  p.diagnostics.put_to(vorlisk::diagnostic_stream());
}

void FSM_stream::write_doc(FSM_file& file) {
  assert(doc_rows && doc_states);
  finish_parts();
  const machine_heading m = heading();
  fsm_internal::doc_put_head(file.stream(), m);
  put_part(file, *doc_rows);
  fsm_internal::doc_put_states_heading(file.stream(), m);
  if (states_number > 0) {
    fsm_internal::doc_put_state(file.stream(), manager, 0, *state_0);
    put_part(file, *doc_states);
  }
  fsm_internal::doc_put_end(file.stream());
}

void FSM_stream::write_oc5(FSM_file& file) {
  assert(oc5_states && oc5);
  fsm_internal::oc5_put_head(file.stream(), heading(), *oc5);
  if (states_number > 0) {
    fsm_internal::oc5_put_state(file.stream(), 0, *state_0, *oc5);
    put_part(file, *oc5_states);
  }
  fsm_internal::oc5_put_end(file.stream());
}

void FSM_stream::write_tessel(FSM_file& file) {
  assert(tessel_lines);
  finish_parts();
  fsm_internal::tessel_put_head(file.stream(), heading());
  put_part(file, *tessel_lines);
  fsm_internal::tessel_put_end(file.stream(), transitions_number);
}
