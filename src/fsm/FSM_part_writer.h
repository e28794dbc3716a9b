// The writer of the parts of the explicit machine's files on a thread of its
// own (FSM_stream); nothing outside src/fsm includes this header.
#ifndef VORLISK_FSM_PART_WRITER_H
#define VORLISK_FSM_PART_WRITER_H

#include "FSM.h"
#include "FSM_sections.h"
#include "FSM_spool.h"
#include "FSM_tree_internal.h"
#include "bddpp.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
    FSM_spool* rows;             // the listing's transition rows
    FSM_spool* lines;            // the tessel lines
    FSM_spool* doc_trees;        // the listing's states and trees
    FSM_spool* doc_diagnostics;  // and the lines of standard error held while they are written
    FSM_spool* oc5_trees;        // the OC5 states
    FSM_spool* oc5_diagnostics;
  };

  // The transitions are those of a machine of `manager`; `tables` are its
  // OC5 tables when the OC5 trees are written. The thread starts with start().
  part_writer(bddpp_manager* manager, const spools& out, const oc5_tables* tables);
  part_writer(const part_writer&) = delete;
  part_writer& operator=(const part_writer&) = delete;
  // Stops the thread; what it was not given yet, or has not written, is lost.
  ~part_writer();

  // Starts the thread: from now on the parts go through it. What was
  // written into the spools before comes first.
  void start();
  // Whether the thread has been started (it may have been stopped since).
  bool started() const { return started_; }

  // Whether it writes the trees of the states (on the thread once started).
  bool writes_trees() const { return out_.doc_trees != nullptr || out_.oc5_trees != nullptr; }

  // Transition `number`, t; `literals` as for doc_put_transition. The texts
  // are made as doc_put_transition and tessel_put_transition make them,
  // through hold(spool, make) with the diagnostics spool of each file.
  template <class Hold>
  void add(int number, const FSM_transition& t, transition_texts& texts, const bdd_literal_list* literals, Hold hold,
           FSM_spool* doc_held, FSM_spool* tessel_held) {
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
  void add_tree(int state, int vars_number, std::unique_ptr<product_rows> rows, product_tree_texts texts);

  // The same before the thread has started: the tree is written at once,
  // by the code the thread runs; gives its overlaps.
  std::vector<std::pair<int, int>> write_tree_now(int state, int vars_number, const product_rows& rows,
                                                  product_tree_texts texts);

  // An empty store of product rows: one the thread has written, or a new one.
  // What a tree handed over holds is let go here, by the thread that made
  // it: the memory goes back where it came from.
  std::unique_ptr<product_rows> spare_rows();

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
  void drain();

  // Hands over what is left, waits until the thread has written everything
  // into the spools, and stops it; nothing once it is stopped. What it threw
  // is thrown here.
  void finish();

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
    text_ref condition;  // the listing's text of a condition that is not a product
    text_ref actions;    // the listing's text of the actions
    text_ref label;      // the tessel label of a condition that is not a product
    text_ref emitted;    // the tessel list of the emitted outputs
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
    std::size_t tree_rows = 0;                 // the rows of the trees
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
                                                         const bdd_literal_texts& texts) const;

  // The listing's names of the variables, by index, made again when the
  // manager has more variables.
  const std::vector<std::string>& variable_names();

  // Keeps the literals of a product in the batch as 2 * index + value on 16
  // bits; false, keeping nothing, when one does not fit.
  static bool put_codes(batch& b, const bdd_literal_list& literals, row& r);

  template <class Put>
  static text_ref put(batch& b, Put put_text) {
    text_ref ref;
    ref.at = b.texts.size();
    put_text(b.texts);
    ref.size = b.texts.size() - ref.at;
    return ref;
  }

  batch& filling();

  [[noreturn]] void rethrow(std::unique_lock<std::mutex>& lock);

  void hand_over();

  void work();

  void write_rows(const batch& b, std::string& doc_text, std::string& tessel_text,
                  std::vector<std::pair<long, int>>& literals) const;

  // Without a manager: the tree reads the texts, never the diagrams. The
  // tree goes back to the exploration, with its rows to fill again.
  void write_tree(std::unique_ptr<tree>& t);

  // Writes the tree of `state` from its rows and `texts` into the spools of
  // the trees; gives its overlaps.
  std::vector<std::pair<int, int>> put_tree(int state, int vars_number, const product_rows& rows,
                                            const product_tree_texts& texts) const;

  bddpp_manager* manager_;
  const spools out_;
  const oc5_tables* tables_;
  std::unique_ptr<batch> filling_;                     // the batch the exploration fills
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
  bool busy_ = false;                                                      // the thread is writing a batch
  bool closing_ = false;                                                   // no batch comes any more
  bool dropping_ = false;                                                  // the batches left are not written
  bool failed_ = false;                                                    // the thread has stopped on failure_
  std::exception_ptr failure_;
  bool started_ = false;  // the thread has been started
  std::thread thread_;
};

}  // namespace fsm_internal

#endif
