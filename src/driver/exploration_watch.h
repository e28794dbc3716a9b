// The watch over an exploration, on a thread of its own: at the deadline of
// its budget of time it raises the stop request (stop_request.h), and while
// one state takes long it writes the line of progress inside that state
// (diagnostics.h, write_live_line) from the counters the exploration and
// the analysis update. Without a deadline or a live line, no thread starts
// and the counters are not written.
#ifndef VORLISK_EXPLORATION_WATCH_H
#define VORLISK_EXPLORATION_WATCH_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vorlisk {

// Where the line of progress inside a state goes.
enum class live_progress {
  none,
  output,  // standard output (a terminal)
  error,   // standard error
};

class exploration_watch {
 public:
  using clock = std::chrono::steady_clock;

  // The first line of a state comes this long after the state begins, then
  // one every `terminal_period` on a terminal, every `file_period` elsewhere.
  static constexpr std::chrono::milliseconds first_line{500};
  static constexpr std::chrono::milliseconds terminal_period{500};
  static constexpr std::chrono::milliseconds file_period{1000};

  exploration_watch(std::optional<clock::time_point> deadline, live_progress live);
  exploration_watch(const exploration_watch&) = delete;
  exploration_watch& operator=(const exploration_watch&) = delete;
  // Stops the thread; the live line stays where it is until the next bytes
  // of the run wipe it.
  ~exploration_watch();

  // Whether the thread runs: only then are the counters read.
  bool active() const { return thread_.joinable(); }

  // From the exploration's thread: state `number` begins, `found` states
  // being numbered; a transition was handed over, `found` states being
  // numbered then; the state ended.
  void state_begins(std::size_t number, std::size_t found);
  void transition(std::size_t found) {
    transitions_.store(transitions_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    found_.store(found, std::memory_order_relaxed);
  }
  void state_ends() { state_.store(0, std::memory_order_release); }

  // The line of progress inside state `number`, `seconds` after it began,
  // at most `columns` wide (0: no bound). `steps` candidate classes examined
  // are shown when there are any.
  static std::string line(std::size_t number, std::size_t transitions, std::size_t found, std::uint64_t steps,
                          long seconds, unsigned columns);

 private:
  void watch();
  // Writes the line of the state at hand when it is due.
  void show(clock::time_point now);

  std::optional<clock::time_point> deadline_;
  live_progress live_;
  bool deadline_met_ = false;
  // Written by the exploration's thread.
  std::atomic<std::size_t> state_{0};   // the state being explored; 0 between states
  std::atomic<std::int64_t> began_{0};  // when it began, in ticks of `clock`
  std::atomic<std::size_t> transitions_{0};
  std::atomic<std::size_t> found_{0};
  // The watch's own.
  std::size_t shown_state_ = 0;  // the state the next line is timed for
  clock::time_point next_line_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace vorlisk

#endif
