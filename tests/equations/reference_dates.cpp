#include "reference_dates.h"

namespace wood_test {

namespace {

class recursive_dater {
 public:
  explicit recursive_dater(const Bddexpressionwood& wood)
      : wood_(wood), n_(wood.nb_bdd_vars), early_(n_, 0), late_(wood.late_dates) {
    for (int x = 0; x < n_; ++x) {
      if (wood.exp_table[x] != nullptr) early_[x] = wood.exp_table[x]->early_date;
    }
    late_.resize(n_);
    level_ = wood.nb_level;
  }

  reference_dating run() {
    if (level_ == 0 && n_ != 0) {
      for (int& date : late_) date = 0;
      for (int i = 0; i < n_; ++i) step(i);
    }
    reference_dating out;
    out.result = level_;
    out.early = early_;
    out.late = late_;
    out.nb_level = level_;
    for (int t = 0; t <= level_; ++t) {
      for (int x = 0; x < n_; ++x) {
        if (has(x) && early_[x] == t) out.earliest.push_back(x);
      }
    }
    for (int t = level_; t >= 0; --t) {
      for (int x = 0; x < n_; ++x) {
        if (has(x) && late_[x] == t) out.latest.push_back(x);
      }
    }
    if (level_ > n_) {
      for (int x = 0; x < n_; ++x) {
        if (has(x) && (early_[x] > n_ || late_[x] > n_)) out.loops.push_back(x);
      }
    }
    return out;
  }

 private:
  bool has(int x) const { return wood_.exp_table[x] != nullptr; }

  void step(int i) {
    const std::set<int>& readers = wood_.reverse_dependances[i];
    if (readers.empty()) {
      if (!has(i)) return;
      if (level_ <= early_[i]) level_ = early_[i] + 1;
    } else {
      for (const int u : readers) {
        if (u < n_) early_propagation(u, (has(i) ? early_[i] : 0) + 1);
      }
      if (!has(i)) return;
    }
    const std::set<int> reads = wood_.exp_table[i]->dependances;
    for (const int w : reads) {
      if (w < n_) late_propagation(w, late_[i] + 1);
    }
  }

  void early_propagation(int x, int d) {
    if (!has(x) || early_[x] >= d) return;
    early_[x] = d;
    if (level_ < d + 1) level_ = d + 1;
    if (level_ > 2 * n_) return;
    for (const int u : wood_.reverse_dependances[x]) {
      if (u < n_) early_propagation(u, d + 1);
    }
  }

  void late_propagation(int x, int d) {
    const int current = late_[x];
    if (current >= d && current != 0) return;
    late_[x] = d;
    if (level_ < d + 1) level_ = d + 1;
    if (!has(x) || level_ > 2 * n_) return;
    const std::set<int> reads = wood_.exp_table[x]->dependances;
    for (const int w : reads) {
      if (w < n_) late_propagation(w, d + 1);
    }
  }

  const Bddexpressionwood& wood_;
  int n_;
  std::vector<int> early_;
  std::vector<int> late_;
  int level_ = 0;
};

}  // namespace

reference_dating reference_dates(const Bddexpressionwood& wood) { return recursive_dater(wood).run(); }

}  // namespace wood_test
