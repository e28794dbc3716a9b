// The temporary names of the output files being written, removed by the
// handlers of the signals that end a run.
#include "temporary_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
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

// Set by the handler before it removes the names: no file is made after it.
std::atomic<bool> ending{false};
// Threads between keeping a name and making its file.
std::atomic<int> creating{0};

extern "C" void remove_temporaries_and_end(int signal_number) {
  ending.store(true);
  // A file being made on another thread is waited for (the thread making
  // one blocks these signals meanwhile, so it is never this one), a tenth of
  // a second at most.
  for (int k = 0; k < 100 && creating.load() > 0; ++k) {
    const struct timespec pause_time = {0, 1000000};
    ::nanosleep(&pause_time, nullptr);
  }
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

namespace {

// Keeps `name` in a free slot; -1 when none is free (the file is then left
// if a signal comes).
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

// Six characters of [A-Za-z0-9], different at each call.
std::string random_suffix() {
  static std::atomic<std::uint64_t> calls{0};
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t x = (static_cast<std::uint64_t>(::getpid()) << 40) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
                    (static_cast<std::uint64_t>(now.tv_sec) << 20) ^ (++calls * 0x9E3779B97F4A7C15ull);
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(6, 'x');
  for (char& c : suffix) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    c = letters[x % 62];
  }
  return suffix;
}

}  // namespace

int create_temporary(const std::string& stem, std::string& name, int& ticket) {
  ticket = -1;
  // The handled signals wait while this thread makes the file; the handler
  // runs on another thread, or once the file is made and its name kept.
  struct making_file {
    sigset_t before;
    making_file() {
      sigset_t handled;
      sigemptyset(&handled);
      for (const int signal_number : handled_signals) sigaddset(&handled, signal_number);
      ::pthread_sigmask(SIG_BLOCK, &handled, &before);
      creating.fetch_add(1);
    }
    ~making_file() {
      creating.fetch_sub(1);
      ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
  } making;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Once a signal is being handled the process ends: no file is made.
    while (ending.load()) ::pause();
    std::string candidate = stem + "." + random_suffix();
    const int kept = keep_temporary(candidate);
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      name = std::move(candidate);
      ticket = kept;
      return fd;
    }
    const int error = errno;
    forget_temporary(kept);
    if (error != EEXIST) break;
  }
  return -1;
}

void forget_temporary(int ticket) {
  if (ticket < 0 || ticket >= slot_count) return;
  slots[ticket].live.store(false);
  slots[ticket].taken.store(false);
}

}  // namespace vorlisk
