// The temporary names of the output files being written, removed by the
// handlers of the signals that end a run.
#include "temporary_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstring>

namespace vorlisk {

namespace {

// A run writes at most a few files at once. A slot's room is never freed
// and is written only while the slot is not live, so that the handler, on
// whatever thread it runs, reads only complete names.
constexpr int slot_count = 32;
struct slot {
  std::atomic<bool> taken{false};  // owned by a writer
  std::atomic<bool> live{false};   // `name` holds a file to remove
  char* name = nullptr;
  std::size_t room = 0;
};
slot slots[slot_count];

constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> installed{false};
unsigned creation_mask = 022;

extern "C" void remove_temporaries_and_end(int signal_number) {
  for (const slot& s : slots) {
    if (s.live.load()) ::unlink(s.name);
  }
  // The default action ends the process with the signal, as without the handler.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  ::raise(signal_number);
}

}  // namespace

void remove_temporaries_on_signals() {
  if (installed.exchange(true)) return;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  creation_mask = static_cast<unsigned>(mask);
  for (const int signal_number : handled_signals) {
    struct sigaction old_action;
    if (::sigaction(signal_number, nullptr, &old_action) != 0 || old_action.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = remove_temporaries_and_end;
    sigemptyset(&action.sa_mask);
    for (const int other : handled_signals) sigaddset(&action.sa_mask, other);
    ::sigaction(signal_number, &action, nullptr);
  }
}

unsigned new_file_mode() { return 0666u & ~creation_mask; }

int keep_temporary(const std::string& name) {
  for (int k = 0; k < slot_count; ++k) {
    slot& s = slots[k];
    bool free_slot = false;
    if (!s.taken.compare_exchange_strong(free_slot, true)) continue;
    if (s.room < name.size() + 1) {
      delete[] s.name;
      s.room = name.size() + 1;
      s.name = new char[s.room];
    }
    std::memcpy(s.name, name.c_str(), name.size() + 1);
    s.live.store(true);
    return k;
  }
  return -1;
}

void forget_temporary(int ticket) {
  if (ticket < 0 || ticket >= slot_count) return;
  slots[ticket].live.store(false);
  slots[ticket].taken.store(false);
}

}  // namespace vorlisk
