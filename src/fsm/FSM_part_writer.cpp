// The writer of the explicit machine's parts on a thread of its own: the
// batches handed over by the exploration, written in order into the spools.
#include "FSM_part_writer.h"

#include <cassert>
#include <string_view>

namespace fsm_internal {

part_writer::part_writer(bddpp_manager* manager, const spools& out, const oc5_tables* tables)
    : manager_(manager), out_(out), tables_(tables) {}

part_writer::~part_writer() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    dropping_ = true;
  }
  work_ready_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void part_writer::start() {
  assert(!started_);
  started_ = true;
  thread_ = std::thread([this] { work(); });
}

void part_writer::add_tree(int state, int vars_number, std::unique_ptr<product_rows> rows, product_tree_texts texts) {
  batch& b = filling();
  b.tree_rows += rows->size();
  texts.names = &variable_names();
  b.trees.push_back(std::make_unique<tree>(tree{state, vars_number, std::move(rows), std::move(texts), names_}));
  if (full(b)) hand_over();
}

std::vector<std::pair<int, int>> part_writer::write_tree_now(int state, int vars_number, const product_rows& rows,
                                                             product_tree_texts texts) {
  assert(!started_);
  texts.names = &variable_names();
  return put_tree(state, vars_number, rows, texts);
}

std::unique_ptr<product_rows> part_writer::spare_rows() {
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

void part_writer::drain() {
  if (filling_ && !filling_->empty()) hand_over();
  std::unique_lock<std::mutex> lock(mutex_);
  room_ready_.wait(lock, [&] { return (waiting_.empty() && !busy_) || failed_; });
  if (failed_) rethrow(lock);
}

void part_writer::finish() {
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

std::shared_ptr<const bdd_literal_texts> part_writer::literal_texts(std::shared_ptr<const bdd_literal_texts>& copy,
                                                                    const bdd_literal_texts& texts) const {
  if (copy == nullptr || !copy->covers(*manager_)) copy = std::make_shared<const bdd_literal_texts>(texts);
  return copy;
}

const std::vector<std::string>& part_writer::variable_names() {
  const long count = manager_ != nullptr ? manager_->nb_vars : 0;
  if (names_ == nullptr || static_cast<long>(names_->size()) != count) {
    auto names = std::make_shared<std::vector<std::string>>();
    for (long j = 0; j < count; ++j) names->push_back(manager_->Name_var_by_index(j));
    names_ = std::move(names);
  }
  return *names_;
}

bool part_writer::put_codes(batch& b, const bdd_literal_list& literals, row& r) {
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

part_writer::batch& part_writer::filling() {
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

void part_writer::rethrow(std::unique_lock<std::mutex>& lock) {
  // The thread has stopped; what it threw reaches the exploration now.
  const std::exception_ptr failure = failure_;
  lock.unlock();
  std::rethrow_exception(failure);
}

void part_writer::hand_over() {
  std::unique_lock<std::mutex> lock(mutex_);
  room_ready_.wait(lock, [&] { return waiting_.size() < batches_waiting || failed_; });
  if (failed_) rethrow(lock);
  waiting_.push_back(std::move(filling_));
  lock.unlock();
  work_ready_.notify_one();
}

void part_writer::work() {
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

void part_writer::write_rows(const batch& b, std::string& doc_text, std::string& tessel_text,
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

void part_writer::write_tree(std::unique_ptr<tree>& t) {
  std::vector<std::pair<int, int>> overlaps = put_tree(t->state, t->vars_number, *t->rows, t->texts);
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!overlaps.empty()) overlaps_.emplace_back(t->state, std::move(overlaps));
  written_.push_back(std::move(t));
}

std::vector<std::pair<int, int>> part_writer::put_tree(int state, int vars_number, const product_rows& rows,
                                                       const product_tree_texts& texts) const {
  product_tree walked(nullptr, state, vars_number, rows);
  if (out_.doc_trees != nullptr) walked.put_doc(out_.doc_trees->stream(), out_.doc_diagnostics->stream(), texts);
  if (out_.oc5_trees != nullptr) {
    walked.put_oc5(out_.oc5_trees->stream(), out_.oc5_diagnostics->stream(), *tables_, texts);
  }
  return walked.overlaps();
}

}  // namespace fsm_internal
