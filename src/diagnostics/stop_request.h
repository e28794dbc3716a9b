// The request that the work of a run stop at once, and the counter of the
// steps of an analysis that hands nothing over for a long time.
//
// An exploration raises the request when its budget is spent: from the
// run's thread when a budget of states is passed, from the thread that
// watches the clock when its time is up. The work that can run long on the
// run's thread (the analysis of a state, the loops that hand its reactions
// over, the operations on diagrams that a producer arms for it) polls the
// request and, once it is raised, stops where it is and returns normally,
// keeping what it has already handed over. A poll made where more work
// remains (`stop_here`) also notes that the work stopped short, so that the
// exploration knows the state at hand is explored in part.
//
// The counter of analysis steps is written by the run's thread alone and
// read by the thread that shows the progress inside a state.
#ifndef VORLISK_STOP_REQUEST_H
#define VORLISK_STOP_REQUEST_H

#include <atomic>
#include <cstdint>

namespace vorlisk {

namespace stop_internal {
extern std::atomic<bool> raised;          // the request
extern bool stopped_short;                // a poll with work left found it (run's thread)
extern std::atomic<std::uint64_t> steps;  // analysis steps since the last reset
}  // namespace stop_internal

// Whether the request is raised: one relaxed load, cheap enough for every
// step of a loop.
inline bool stop_requested() { return stop_internal::raised.load(std::memory_order_relaxed); }

// The poll of work that has more to do: true when the request is raised;
// the caller then stops there, and stopped_short() says so from now on.
inline bool stop_here() {
  if (!stop_requested()) return false;
  stop_internal::stopped_short = true;
  return true;
}

// Raises the request; from any thread.
void request_stop();

// Notes that work stopped short of its end, as a poll of stop_here does.
inline void note_stopped_short() { stop_internal::stopped_short = true; }

// Whether some work stopped short since the request was last withdrawn.
inline bool stopped_short() { return stop_internal::stopped_short; }

// Withdraws the request and forgets that work stopped short; from the run's
// thread, once nothing that polls it runs.
void withdraw_stop();

// One more step of the analysis at hand (a candidate class examined): a
// plain store, since the run's thread alone writes the counter.
inline void count_analysis_step() {
  stop_internal::steps.store(stop_internal::steps.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// The steps counted since the last reset; from any thread.
inline std::uint64_t analysis_steps() { return stop_internal::steps.load(std::memory_order_relaxed); }

// Starts the count of steps again, for a new state; from the run's thread.
inline void reset_analysis_steps() { stop_internal::steps.store(0, std::memory_order_relaxed); }

}  // namespace vorlisk

#endif
