// The search for input classes: candidate classes are examined breadth
// first; the equations are taken in late-date order (each after the
// equations it reads) and each is valued under the candidate and the values
// already found; the first equation that is not constant over the candidate
// cuts it in two with an implicant. The work is traced on standard error,
// unless the trace is not wanted (standard error is the null device): the
// texts of the candidates are then not made either.
#include "b_automaton_class_search.h"

#include "b_automaton_candidates.h"
#include "bddpp_names.h"
#include "diagnostics.h"
#include "stop_request.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

using namespace automaton_internal;
using vorlisk::trace_line;

// The candidates a search leaves when the exploration stops. On a giant
// state they are millions, with their literals and earlier values: freeing
// them block by block takes seconds (4 s for the 5 million candidates that
// 10 s of the first state of a 32-bit multiplier queue), and the run ends at
// a stop. Past a bound they are kept, reachable, and go back to the system
// with the process; their diagrams' references go at once.
struct abandoned_candidates {
  std::deque<queued_candidate> queue;
  std::deque<std::uint32_t> literals;
  std::deque<std::string> texts;
};
constexpr std::size_t abandoned_above = std::size_t{1} << 16;

void abandon_candidates(std::deque<queued_candidate>& queue, std::deque<std::uint32_t>& literals,
                        std::deque<std::string>& texts) {
  if (queue.size() <= abandoned_above) return;
  for (queued_candidate& q : queue) q.cls = bdd();
  static std::vector<abandoned_candidates>* const kept = new std::vector<abandoned_candidates>();
  kept->push_back({std::move(queue), std::move(literals), std::move(texts)});
  queue.clear();
  literals.clear();
  texts.clear();
}

class class_search {
 public:
  // `texts` are the texts of the literals of the manager's variables, as
  // the trace writes them ("." and "!").
  class_search(bddpp_manager* manager, std::vector<examined_equation> order, const bdd_literal_texts& texts,
               bool resume)
      : manager_(manager), order_(std::move(order)), texts_(texts), resume_(resume), traced_(vorlisk::trace_wanted()) {
    context_.values.assign(static_cast<std::size_t>(manager_->nb_vars), 2);
    defined_.reserve(order_.size());
    for (const examined_equation& step : order_) defined_.push_back(step.defined);
    previous_.assign(order_.size(), 2);
    if (resume_) find_inputs();
  }

  // The classes and what is kept of each, as search_classes gives them.
  class_search_result run(const class_search_options& options) {
    const class_taker_with_values* const take = options.take;
    bool taking = take != nullptr;
    class_search_result result;
    std::deque<queued_candidate> queue;
    queue_literals_.clear();
    queue_texts_.clear();
    kept_text_bytes_ = 0;
    queue.push_back(compacted(candidate(manager_, manager_->Bdd_one(), false)));
    candidate m;  // the candidate taken, its room used again by the next
    while (!queue.empty()) {
      // A state may have millions of candidates before its first class: the
      // stop of the exploration is heeded between two.
      if (vorlisk::stop_here()) {
        abandon(queue);
        break;
      }
      vorlisk::count_analysis_step();
      take_front(queue, m);
      if (traced_) trace_line({"---> ", std::to_string(queue.size()), ": ", shown(m.text)});
      const bool retained = examine(m, queue);
      previous_exact_ = reuse_ && m.product && !context_.empty;
      if (retained) {
        if (traced_) trace_line({"Adding :", shown(m.text)});
        if (taking && m.product) {
          // Over a product every equation has the value its context holds.
          (*take)(m.cls, m.literals, context_.values.data());
          continue;
        }
        taking = false;
        result.classes.push_back(options.products && m.product ? m.cls : m.function(manager_));
        // Over a product every equation has the value its context holds.
        std::vector<char>& found = result.values;
        const bool kept =
            m.product && order_.size() <= options.values_bytes && found.size() <= options.values_bytes - order_.size();
        result.starts.push_back(kept ? found.size() : std::string::npos);
        if (kept) {
          const std::size_t start = found.size();
          found.resize(start + order_.size());
          put_values(found.data() + start);
        }
        if (options.products) {
          result.products.push_back(m.product ? std::optional<literal_list>(std::move(m.literals)) : std::nullopt);
        }
      }
    }
    return result;
  }

 private:
  // The candidates left when the exploration stops (abandon_candidates).
  void abandon(std::deque<queued_candidate>& queue) {
    abandon_candidates(queue, queue_literals_, queue_texts_);
    kept_text_bytes_ = 0;
  }

  // Writes the value of each equation of the order over the candidate just
  // retained, a product, into `values`: the value its context holds.
  void put_values(char* values) const {
    const int* const entries = context_.values.data();
    for (const examined_equation& step : order_) {
      *values++ = static_cast<char>(entries[static_cast<std::size_t>(step.defined)]);
    }
  }

  // Values every equation under the candidate m. Returns true when all are
  // constant over m, or when m cannot be cut; otherwise queues the two halves
  // of m and returns false.
  bool examine(candidate& m, std::deque<queued_candidate>& queue) {
    // A product m joins the context, and reducing under it is exact. Any
    // other m stays apart: an equation is then reduced under the values found
    // so far only and compared with m as a whole, because a reduction under a
    // context that is not a product may look constant while the function still
    // varies across the context.
    const std::size_t first = begin_context(m);
    for (std::size_t at = first; at < order_.size(); ++at) {
      const examined_equation& step = order_[at];
      // Most equations are constant under the context: the three-valued
      // value says so without building the reduced function, which is
      // needed only for a cut. An equation that reads no input on which m
      // and the candidate before it differ has the value it had there.
      int value =
          at < reusable_ && (inputs_of_[at] & differing_) == 0 ? previous_[at] : context_.value(manager_, step.right);
      if (value == 2) {
        const bdd reduced = context_.reduce(manager_, step.right);
        if (m.product) return !cut(m, reduced, at, queue);
        const bdd inside = manager_->Bdd_and(reduced, m.cls);
        if (manager_->Bdd_is_zero_tautologic(inside)) {
          value = 0;
        } else if (inside == m.cls) {
          value = 1;
        } else {
          return !cut(m, inside, at, queue);
        }
      }
      context_.conjoin(step.defined, value);
      passed_ = at + 1;
    }
    return true;
  }

  // Makes the context of m, the candidate about to be examined, from that of
  // the candidate before it, and returns the equation its examination starts
  // at. The context holds the literals of the candidate (`literals_`) and the
  // values of the first `passed_` equations of the order, and nothing else.
  //
  // m may resume at the equation `resume_at` when it lies inside the
  // candidate whose examination stopped there, and holds its literals: over m
  // the equations before keep the constant values they had over it (the
  // values of a function over a product narrow as literals join it). The
  // context is then those values with m's literals; a literal that
  // contradicts one of the values makes the context FALSE, where the
  // examination from the first equation values the equations another way,
  // so it is taken instead.
  //
  // The values the candidate before found from where m starts are kept in
  // `previous_`: when both are products over which every equation value is
  // exact, an equation that reads (through the equations before it) no input
  // on which their literals differ has the same value over m.
  std::size_t begin_context(const candidate& m) {
    std::vector<int>& values = context_.values;
    const std::size_t from = m.resume_at > 0 ? m.resume_at : 0;
    const std::size_t passed = passed_;
    {
      // Plain pointers: a store into previous_, a character, could otherwise
      // change the vectors themselves, which would be read again each time.
      int* const entries = values.data();
      const long* const defined = defined_.data();
      signed char* const previous = previous_.data();
      for (std::size_t k = from; k < passed; ++k) {
        if (defined[k] < 0) continue;
        int& entry = entries[static_cast<std::size_t>(defined[k])];
        previous[k] = static_cast<signed char>(entry);
        entry = 2;
      }
    }
    const bool previous_exact = previous_exact_;
    previous_exact_ = false;
    reusable_ = 0;
    const bool compared = previous_exact && m.product && inputs_differ(m.literals);
    bool still_written = from > 0 && m.earlier == written_earlier_ && from == written_from_;
    for (const auto& literal : literals_) {
      const std::size_t index = static_cast<std::size_t>(literal.first);
      values[index] = 2;
      if (still_written && defining_[index] != none) still_written = false;
    }
    literals_ = m.literals;
    context_.empty = false;
    written_earlier_.reset();
    if (from > 0) {
      // The entries of the equations before `from` are written again, unless
      // they still hold these very values: the candidate before was the other
      // half of the same cut, and none of its literals was an equation's.
      if (!still_written) {
        int* const entries = values.data();
        const long* const defined = defined_.data();
        const earlier_values& earlier = *m.earlier;
        for (std::size_t k = 0; k < from; ++k) {
          if (defined[k] >= 0) entries[static_cast<std::size_t>(defined[k])] = earlier[k];
        }
      }
      bool contradiction = false;
      for (const auto& [index, value] : literals_) {
        int& entry = values[static_cast<std::size_t>(index)];
        if (entry == 2)
          entry = value;
        else if (entry != value)
          contradiction = true;
      }
      if (!contradiction) {
        written_earlier_ = m.earlier;
        written_from_ = from;
        passed_ = from;
        if (compared) reusable_ = passed;
        return from;
      }
      for (std::size_t k = 0; k < from; ++k) {
        const long defined = defined_[k];
        if (defined >= 0) values[static_cast<std::size_t>(defined)] = 2;
      }
      for (const auto& literal : literals_) values[static_cast<std::size_t>(literal.first)] = 2;
    }
    for (const auto& [index, value] : literals_) values[static_cast<std::size_t>(index)] = value;
    passed_ = 0;
    if (compared && from == 0) reusable_ = passed;
    return 0;
  }

  // Whether the values found over the candidate before may stand for those
  // over a product whose literals are `literals`: sets `differing_` to the
  // inputs on which the two products differ and returns true, unless one of
  // them has a literal on a variable an equation defines. Asked only when
  // the order allows the values to pass (`reuse_`).
  bool inputs_differ(const literal_list& literals) {
    std::uint64_t differing = 0;
    bool sound = true;
    const auto differ = [&](long index) {
      const std::size_t at = static_cast<std::size_t>(index);
      if (defining_[at] != none)
        sound = false;
      else if (input_bit_[at] >= 0)
        differing |= std::uint64_t{1} << input_bit_[at];
    };
    std::size_t i = 0, j = 0;
    const literal_list& before = literals_;
    while (i < before.size() || j < literals.size()) {
      if (j == literals.size() || (i < before.size() && before[i].first < literals[j].first)) {
        differ(before[i++].first);
      } else if (i == before.size() || literals[j].first < before[i].first) {
        differ(literals[j++].first);
      } else {
        if (defining_[static_cast<std::size_t>(literals[j].first)] != none) sound = false;
        if (before[i].second != literals[j].second) differ(literals[j].first);
        ++i;
        ++j;
      }
    }
    differing_ = differing;
    return sound;
  }

  // The inputs each equation reads, directly or through the equations before
  // it, one bit each: variables of the supports that no equation of the
  // order defines. Values are passed from one candidate to the next only
  // when every equation reads equations before it alone and there are at
  // most 64 inputs.
  void find_inputs() {
    const std::size_t count = static_cast<std::size_t>(manager_->nb_vars);
    defining_.assign(count, none);
    input_bit_.assign(count, -1);
    bool defining_all = true;
    for (std::size_t k = 0; k < defined_.size(); ++k) {
      if (defined_[k] < 0)
        defining_all = false;
      else
        defining_[static_cast<std::size_t>(defined_[k])] = k;
    }
    if (!defining_all) return;
    inputs_of_.assign(order_.size(), 0);
    int bits = 0;
    for (std::size_t k = 0; k < order_.size(); ++k) {
      const bdd_node* node = order_[k].right.node();
      if (node == nullptr || node->manager != manager_) return;
      if (node == manager_->one_node) continue;
      for (const long id : *node->support) {
        if (id < 0 || id >= manager_->nb_vars) return;
        const std::size_t index = static_cast<std::size_t>(manager_->index_of_id[static_cast<std::size_t>(id)]);
        const std::size_t defining = defining_[index];
        if (defining != none) {
          if (defining >= k) return;
          inputs_of_[k] |= inputs_of_[defining];
        } else {
          if (input_bit_[index] < 0) {
            if (bits == 64) return;
            input_bit_[index] = static_cast<signed char>(bits++);
          }
          inputs_of_[k] |= std::uint64_t{1} << input_bit_[index];
        }
      }
    }
    reuse_ = true;
  }

  // Splits m with an implicant of l, the part of m where the equation holds,
  // and returns true. Returns false, queueing nothing, when the implicant
  // does not split m (m lies wholly inside it or outside it): only a
  // combinational cycle brings that about (the context is contradictory and l
  // is a literal m already holds), and queueing m again would examine it
  // again in the same way, without end. The caller then retains m.
  bool cut(candidate& m, const bdd& l, std::size_t at, std::deque<queued_candidate>& queue) {
    // The debug form of l (as Print_debug_bdd writes it).
    if (traced_) {
      const std::string sop = manager_->Print_sop_to_String(" + ", " . ", "!", "", l, 0);
      trace_line({"evaluation impossible pour: ", shown(sop)});
    }
    const bdd c = manager_->Bdd_one_implicant(l);
    literal_list& implicant = implicant_;
    implicant.clear();
    if (m.product && manager_->Bdd_cube_literal_list(c, implicant)) return cut_product(m, c, implicant, at, queue);
    // The halves m.c and m.!c.
    const bdd& whole = m.function(manager_);
    const bdd halves[] = {manager_->Bdd_and(c, whole), manager_->Bdd_and(manager_->Bdd_not(c), whole)};
    if (halves[0] == whole || halves[1] == whole) return false;
    for (const bdd& half : halves) {
      if (manager_->Bdd_is_zero_tautologic(half)) continue;  // holds no input combination
      queue_half(queue, candidate(manager_, half, traced_), 0, shared_earlier());
    }
    return true;
  }

  // cut() of a product m by a product c, whose literals are `implicant`.
  // The half m.c is the product of the literals of both, and so is m.!c when
  // c is a single literal; both are made from the literals. m.c is m when
  // the literals of c are all m's (m.!c is then FALSE), and FALSE when one
  // contradicts m (m.!c is then m): neither splits m.
  bool cut_product(candidate& m, const bdd& c, const literal_list& implicant, std::size_t at,
                   std::deque<queued_candidate>& queue) {
    literal_list& inside = half_literals_;
    if (!merge_literals(m.literals, implicant, inside) || inside.size() == m.literals.size()) return false;
    // The values of the equations before the cut, for the halves that are
    // products: they resume there.
    shared_earlier earlier;
    if (resume_ && !context_.empty && at > 0) {
      earlier = shared_earlier::made(at);
      const int* const entries = context_.values.data();
      const long* const defined = defined_.data();
      earlier.written().set_each(
          at, [&](std::size_t k) { return defined[k] < 0 ? 2 : entries[static_cast<std::size_t>(defined[k])]; });
    }
    queue_product(queue, inside, at, earlier);
    if (implicant.size() == 1) {
      // The literal of c is not in m (m.c would be m), so m.!c adds its
      // complement to m.
      complement_.assign(1, {implicant[0].first, 1 - implicant[0].second});
      merge_literals(m.literals, complement_, inside);
      queue_product(queue, inside, at, earlier);
    } else {
      // Not FALSE: m does not hold every literal of c.
      const bdd outside = manager_->Bdd_and(manager_->Bdd_not(c), m.function(manager_));
      queue_half(queue, candidate(manager_, outside, traced_), 0, shared_earlier());
    }
    return true;
  }

  // queue_half() of the product of `literals` (in index order, at least
  // one), without a candidate of its own: its literals go straight to
  // queue_literals_.
  void queue_product(std::deque<queued_candidate>& queue, const literal_list& literals, std::size_t resume_at,
                     const shared_earlier& earlier) {
    if (traced_) {
      text_.clear();
      texts_.put(text_, literals);
      trace_line({"   empilement de ", shown(text_)});
    }
    queued_candidate q;
    q.product = true;
    q.count = static_cast<std::uint32_t>(literals.size());
    for (const auto& [index, value] : literals)
      queue_literals_.push_back(static_cast<std::uint32_t>(2 * index + value));
    if (earlier) {
      q.resume_at = resume_at;
      q.earlier = earlier;
    }
    queue.push_back(std::move(q));
  }

  void queue_half(std::deque<queued_candidate>& queue, candidate half, std::size_t resume_at,
                  const shared_earlier& earlier) {
    if (earlier) {
      half.resume_at = resume_at;
      half.earlier = earlier;
    }
    if (traced_) trace_line({"   empilement de ", shown(half.text)});
    // The text of a function is the one the candidate is taken with: it
    // waits, as long as the texts waiting stay within their bound.
    std::string text;
    const bool keep_text =
        traced_ && half.cls.node() != nullptr && kept_text_bytes_ + half.text.size() <= kept_text_bound;
    if (keep_text) text.swap(half.text);
    queued_candidate q = compacted(std::move(half));
    if (keep_text) {
      q.text_kept = true;
      kept_text_bytes_ += text.size();
      queue_texts_.push_back(std::move(text));
    }
    queue.push_back(std::move(q));
  }

  // The queued form of c; its literals join queue_literals_.
  queued_candidate compacted(candidate c) {
    queued_candidate q;
    q.cls = std::move(c.cls);
    q.product = c.product;
    if (c.product) {
      q.count = static_cast<std::uint32_t>(c.literals.size());
      for (const auto& [index, value] : c.literals) {
        queue_literals_.push_back(static_cast<std::uint32_t>(2 * index + value));
      }
    }
    q.resume_at = c.resume_at;
    q.earlier = std::move(c.earlier);
    return q;
  }

  // Takes the first candidate of the queue into m, with its text when the
  // trace is written.
  void take_front(std::deque<queued_candidate>& queue, candidate& m) {
    queued_candidate& q = queue.front();
    m.literals.clear();
    for (std::uint32_t k = 0; k < q.count; ++k) {
      const std::uint32_t code = queue_literals_.front();
      queue_literals_.pop_front();
      m.literals.emplace_back(static_cast<long>(code >> 1), static_cast<int>(code & 1));
    }
    m.cls = std::move(q.cls);
    m.product = q.product;
    m.text.clear();
    if (traced_) {
      if (q.text_kept) {
        m.text.swap(queue_texts_.front());
        queue_texts_.pop_front();
        kept_text_bytes_ -= m.text.size();
      } else if (m.cls.node() != nullptr) {
        m.text = manager_->Print_sop_to_String("+", ".", "!", "", m.cls, 2);
      } else {
        texts_.put(m.text, m.literals);
      }
    }
    m.resume_at = q.resume_at;
    m.earlier = std::move(q.earlier);
    queue.pop_front();
  }

  // A text as the trace writes it: written_text(text), which is the text
  // itself unless a name in it holds a '$'; valid until the next call.
  std::string_view shown(const std::string& text) {
    if (text.find('$') == std::string::npos) return text;
    shown_ = written_text(text);
    return shown_;
  }

  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  std::string shown_;  // the last text shown() changed
  // Room kept from cut to cut: the literals of the implicant, of a half and
  // of the complement of a single literal, and a half's text.
  literal_list implicant_;
  literal_list half_literals_;
  literal_list complement_;
  std::string text_;

  std::deque<std::uint32_t> queue_literals_;  // the literals of the queued products, in queue order
  // The texts of the queued candidates that keep theirs, in queue order, and
  // their bytes, which stay within kept_text_bound.
  std::deque<std::string> queue_texts_;
  std::size_t kept_text_bytes_ = 0;
  static constexpr std::size_t kept_text_bound = std::size_t{16} << 20;

  bddpp_manager* manager_;
  std::vector<examined_equation> order_;
  std::vector<long> defined_;  // the variable each equation of the order defines
  const bdd_literal_texts& texts_;
  bool resume_;
  bool traced_;  // the trace is written: candidates have their texts
  context_literals context_;
  literal_list literals_;   // the literals of the candidate the context holds
  std::size_t passed_ = 0;  // equations whose values the context holds
  // The values of the equations before `written_from_` in the context are
  // those of `written_earlier_` (null when they are not known to be).
  shared_earlier written_earlier_;
  std::size_t written_from_ = 0;

  // Values passed from one candidate to the next (see begin_context).
  bool reuse_ = false;                    // the order allows it
  std::vector<std::size_t> defining_;     // by variable: the equation that defines it, or none (made when resuming)
  std::vector<signed char> input_bit_;    // by variable: its bit among the inputs, or -1
  std::vector<std::uint64_t> inputs_of_;  // by equation: the inputs it reads
  std::vector<signed char> previous_;     // by equation: its value over the candidate before
  bool previous_exact_ = false;           // those values are exact over its literals
  std::size_t reusable_ = 0;              // equations before it may take their value from previous_
  std::uint64_t differing_ = 0;           // the inputs on which the two candidates differ
};

}  // namespace

class_search_result search_classes(bddpp_manager* manager, std::vector<examined_equation> order,
                                   const bdd_literal_texts& texts, const class_search_options& options) {
  class_search search(manager, std::move(order), texts, options.resume);
  return search.run(options);
}
