// The stop request and the counter of analysis steps.
#include "stop_request.h"

namespace vorlisk {

namespace stop_internal {
std::atomic<bool> raised{false};
bool stopped_short = false;
std::atomic<std::uint64_t> steps{0};
}  // namespace stop_internal

void request_stop() { stop_internal::raised.store(true, std::memory_order_relaxed); }

void withdraw_stop() {
  stop_internal::raised.store(false, std::memory_order_relaxed);
  stop_internal::stopped_short = false;
}

}  // namespace vorlisk
