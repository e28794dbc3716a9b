// The lines of standard error that the writers of the explicit machine hold
// while they make a part of a file, to write them later where the machine
// in memory writes them; nothing outside src/fsm includes this header.
#ifndef VORLISK_FSM_HELD_DIAGNOSTICS_H
#define VORLISK_FSM_HELD_DIAGNOSTICS_H

#include "FSM_spool.h"
#include "diagnostics.h"

#include <cstdint>
#include <functional>
#include <string>

namespace fsm_internal {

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

// Runs `work` with the lines the diagnostics write on standard error going
// to `lines`, to be written later where they belong; as hold_diagnostics
// does, a fatal error sends them out at once.
void capture_diagnostics(std::string& lines, const std::function<void()>& work);

}  // namespace fsm_internal

#endif
