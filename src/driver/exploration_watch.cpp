// The watch over an exploration: the deadline and the line of progress
// inside a long state.
#include "exploration_watch.h"

#include "diagnostics.h"
#include "stop_request.h"

namespace vorlisk {

namespace {

// How often the watch looks at the clock: the stop comes at most this long
// after the deadline.
constexpr std::chrono::milliseconds tick{50};

}  // namespace

exploration_watch::exploration_watch(std::optional<clock::time_point> deadline, live_progress live)
    : deadline_(deadline), live_(live) {
  if (!deadline_ && live_ == live_progress::none) return;
  if (live_ != live_progress::none) allow_live_lines();
  thread_ = std::thread([this] { watch(); });
}

exploration_watch::~exploration_watch() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    ending_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void exploration_watch::state_begins(std::size_t number, std::size_t found) {
  if (!thread_.joinable()) return;
  transitions_.store(0, std::memory_order_relaxed);
  found_.store(found, std::memory_order_relaxed);
  began_.store(clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  state_.store(number, std::memory_order_release);
}

std::string exploration_watch::line(std::size_t number, std::size_t transitions, std::size_t found, std::uint64_t steps,
                                    long seconds, unsigned columns) {
  std::string text = "STATE " + std::to_string(number) + ": " + std::to_string(transitions) + " TRANSITIONS, " +
                     std::to_string(found) + " STATES FOUND";
  if (steps > 0) text += ", " + std::to_string(steps) + " CLASSES TRIED";
  text += ", " + std::to_string(seconds) + " S";
  // A line wider than the terminal would wrap, and the carriage return would
  // go back to its last row only.
  if (columns > 1 && text.size() >= columns) text.resize(columns - 1);
  return text;
}

void exploration_watch::watch() {
  std::unique_lock<std::mutex> hold(lock_);
  while (!ending_) {
    wake_.wait_for(hold, tick);
    if (ending_) break;
    const clock::time_point now = clock::now();
    if (deadline_ && !deadline_met_ && now >= *deadline_) {
      request_stop();
      deadline_met_ = true;
    }
    if (live_ != live_progress::none) show(now);
  }
}

void exploration_watch::show(clock::time_point now) {
  const std::size_t state = state_.load(std::memory_order_acquire);
  if (state == 0) return;
  const clock::time_point began{clock::duration(began_.load(std::memory_order_relaxed))};
  if (state != shown_state_) {
    shown_state_ = state;
    next_line_ = began + first_line;
  }
  if (now < next_line_) return;
  const bool on_error = live_ == live_progress::error;
  unsigned columns = 0;
  const bool terminal = live_line_on_terminal(on_error, &columns);
  next_line_ = now + (terminal ? terminal_period : file_period);
  const long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(now - began).count());
  write_live_line(line(state, transitions_.load(std::memory_order_relaxed), found_.load(std::memory_order_relaxed),
                       analysis_steps(), seconds, terminal ? columns : 0),
                  on_error);
}

}  // namespace vorlisk
