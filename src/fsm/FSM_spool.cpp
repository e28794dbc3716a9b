// Spools and output files of the writers: byte stores kept in memory, then in
// unnamed temporary files, and output files into which they are copied.
#include "FSM_spool.h"

#include "temporary_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The size of an output file's buffer, and of the blocks a spool reads back
// from its temporary file: on files of gigabytes a system call per few
// kilobytes would cost more than the writing itself.
constexpr std::size_t block_bytes = std::size_t{1} << 20;

// The pieces in which a spool's temporary file is copied into its output
// file and given back to the file system.
constexpr std::uint64_t copy_piece_bytes = std::uint64_t{16} << 20;

// The size from which a spool is copied into a regular file on a thread of
// its own. The kernel copies some gigabytes a second: below this a copy
// ends in a few tens of milliseconds, and the thread, which costs
// processor time, saves little of the run's time.
constexpr std::uint64_t copy_thread_bytes = std::uint64_t{64} << 20;

// Bytes a spool keeps in memory before it moves them to its temporary file.
// A machine has several spools written in turn, state after state; parts this
// small stay in the processor's cache between two states, and a run of a few
// megabytes does not pay for first touching a megabyte of pages per spool.
constexpr std::size_t spool_memory_bytes = std::size_t{128} << 10;

// Writes the n bytes at `data` on `fd`; false when some could not be written.
bool write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t written = ::write(fd, data, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    n -= static_cast<std::size_t>(written);
  }
  return true;
}

// Writes the n bytes at `data` at position `at` of `fd`; false when some
// could not be written.
bool write_all_at(int fd, const char* data, std::size_t n, std::uint64_t at) {
  while (n > 0) {
    const ssize_t written = ::pwrite(fd, data, n, static_cast<off_t>(at));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    n -= static_cast<std::size_t>(written);
    at += static_cast<std::uint64_t>(written);
  }
  return true;
}

// Copies the first n bytes of `from` to position `at` of `to`: by the kernel,
// piece by piece, each piece copied giving its blocks back to the file
// system at once, so that the file and its parts do not take the room of
// two files on the disk; where the kernel cannot copy (another file
// system), the rest goes through reads and writes. False when some byte
// could not be copied.
bool copy_spilled(int from, std::uint64_t n, int to, std::uint64_t at) {
  off_t copied = 0;
  off_t out = static_cast<off_t>(at);
  while (static_cast<std::uint64_t>(copied) < n) {
    const off_t start = copied;
    const std::size_t piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(copy_piece_bytes, n - static_cast<std::uint64_t>(copied)));
    const ssize_t c = ::copy_file_range(from, &copied, to, &out, piece, 0);
    if (c < 0 && errno == EINTR) continue;
    if (c <= 0) break;
    // Without holes (a file system that has none), the blocks stay until the end.
    static_cast<void>(::fallocate(from, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, start, c));
  }
  if (static_cast<std::uint64_t>(copied) == n) return true;
  std::unique_ptr<char[]> block(new (std::nothrow) char[block_bytes]);
  if (!block) return false;
  while (static_cast<std::uint64_t>(copied) < n) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(block_bytes, n - static_cast<std::uint64_t>(copied)));
    const ssize_t got = ::pread(from, block.get(), want, copied);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (!write_all_at(to, block.get(), static_cast<std::size_t>(got), static_cast<std::uint64_t>(out))) return false;
    copied += got;
    out += got;
  }
  return true;
}

// A temporary file made under a name "<stem>.XXXXXX" and unlinked at once,
// so that it goes away with its descriptor however the run ends; -1 when it
// cannot be made.
int unnamed_file(const std::string& stem) {
  // A file without a name in the folder of `stem`, where the file system
  // allows it; else one made under a temporary name and removed at once,
  // the name kept meanwhile for the handlers of the signals that end a run.
  const std::size_t slash = stem.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : stem.substr(0, slash);
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name;
  int ticket = -1;
  fd = vorlisk::create_temporary(stem, name, ticket);
  if (fd < 0) return fd;
  ::close(fd);
  fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  ::unlink(name.c_str());
  vorlisk::forget_temporary(ticket);
  return fd;
}

std::string temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace

// --- spools ------------------------------------------------------------------------

FSM_spool::FSM_spool(std::string place) : place_(std::move(place)), stream_(this) {
  // A stream swallows what its buffer throws and only marks itself bad; the
  // lack of memory (or the end of the run) while the memory part grows must
  // reach the run, not leave the spool short of its bytes.
  stream_.exceptions(std::ios::badbit);
}

FSM_spool::~FSM_spool() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint64_t FSM_spool::size() const { return spilled_ + static_cast<std::uint64_t>(pptr() - pbase()); }

bool FSM_spool::open_file() {
  if (!tried_) {
    tried_ = true;
    if (!place_.empty()) fd_ = unnamed_file(place_);
    if (fd_ < 0) fd_ = unnamed_file(temporary_folder() + "/vorlisk");
  }
  return fd_ >= 0;
}

void FSM_spool::spill() {
  const std::size_t used = static_cast<std::size_t>(pptr() - pbase());
  if (good_ && !write_all(fd_, pbase(), used)) good_ = false;
  spilled_ += used;
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

FSM_spool::int_type FSM_spool::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const std::size_t used = static_cast<std::size_t>(pptr() - pbase());
  if (used >= spool_memory_bytes && open_file()) {
    spill();
  } else {
    // The memory part is made at the first byte; without a temporary file
    // it grows as far as it must.
    buffer_.resize(std::max(spool_memory_bytes, 2 * buffer_.size()), used);
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    for (std::size_t left = used; left > 0;) {
      const int step = static_cast<int>(std::min<std::size_t>(left, INT_MAX));
      pbump(step);
      left -= static_cast<std::size_t>(step);
    }
  }
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

template <class Take>
void FSM_spool::read_from(std::uint64_t from, Take take) const {
  if (from < spilled_ && fd_ >= 0) {
    std::vector<char> block(static_cast<std::size_t>(std::min<std::uint64_t>(block_bytes, spilled_ - from)));
    while (from < spilled_) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), spilled_ - from));
      const ssize_t got = ::pread(fd_, block.data(), want, static_cast<off_t>(from));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      take(block.data(), static_cast<std::size_t>(got));
      from += static_cast<std::uint64_t>(got);
    }
  }
  const std::uint64_t in_memory = std::max(from, spilled_) - spilled_;
  const std::size_t used = static_cast<std::size_t>(pptr() - pbase());
  if (in_memory < used) take(pbase() + in_memory, used - static_cast<std::size_t>(in_memory));
}

void FSM_spool::put_to(std::ostream& os, std::uint64_t from) const {
  read_from(from, [&](const char* data, std::size_t n) { os.write(data, static_cast<std::streamsize>(n)); });
}

void FSM_bytes::resize(std::size_t n, std::size_t keep) {
  std::unique_ptr<char[]> bytes(new char[n]);
  if (keep > 0) std::memcpy(bytes.get(), bytes_.get(), std::min(keep, n));
  bytes_ = std::move(bytes);
  size_ = n;
}

// --- output files ------------------------------------------------------------------

FSM_file::FSM_file() : copy_thread_from_(copy_thread_bytes), stream_(this) {}

FSM_file::~FSM_file() { discard(); }

namespace {

// The path a name leads to once its symbolic links are followed; the name
// itself when it is no link, or when the link leads nowhere.
std::string followed_path(const std::string& name) {
  struct stat link;
  if (::lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return name;
  char* resolved = ::realpath(name.c_str(), nullptr);
  if (resolved == nullptr) return name;
  std::string path(resolved);
  std::free(resolved);
  return path;
}

}  // namespace

bool FSM_file::open(const std::string& name) {
  // The buffer first: once the file exists, nothing that can fail for want
  // of memory may come before its writer owns it.
  buffer_.resize(block_bytes);
  copies_.reserve(4);
  good_ = true;
  at_ = 0;
  temporary_.clear();
  target_ = followed_path(name);
  struct stat existing;
  const bool exists = ::stat(target_.c_str(), &existing) == 0;
  // A device, a pipe or a link that leads nowhere is written as it is; so
  // is a file that cannot be written in its place (a read-only one is
  // refused by the open, as it would be without a temporary name) or
  // beside which no file can be made.
  if (!exists || (S_ISREG(existing.st_mode) && ::access(target_.c_str(), W_OK) == 0)) {
    struct stat link;
    const bool dangling = !exists && ::lstat(target_.c_str(), &link) == 0;
    const int fd = dangling ? -1 : vorlisk::create_temporary(target_, temporary_, ticket_);
    if (fd >= 0) {
      const mode_t mode = exists ? existing.st_mode & 07777 : static_cast<mode_t>(vorlisk::new_file_mode());
      ::fchmod(fd, mode);
      fd_ = fd;
      regular_ = true;
      setp(buffer_.data(), buffer_.data() + buffer_.size());
      return true;
    }
  }
  fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  struct stat file;
  regular_ = ::fstat(fd_, &file) == 0 && S_ISREG(file.st_mode);
  if (::fstat(fd_, &file) == 0) {
    target_ = std::to_string(file.st_dev) + ":" + std::to_string(file.st_ino);
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return true;
}

bool FSM_file::writes(const std::string& name) const {
  if (fd_ < 0) return false;
  if (!temporary_.empty()) return followed_path(name) == target_;
  struct stat named;
  if (::stat(name.c_str(), &named) != 0) return false;
  return std::to_string(named.st_dev) + ":" + std::to_string(named.st_ino) == target_;
}

void FSM_file::write_out(const char* data, std::size_t n) {
  if (good_ && !(regular_ ? write_all_at(fd_, data, n, at_) : write_all(fd_, data, n))) good_ = false;
  at_ += n;
}

void FSM_file::flush_buffer() {
  write_out(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

FSM_file::int_type FSM_file::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  if (fd_ < 0) return traits_type::eof();  // no file is open
  flush_buffer();
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

void FSM_file::append(FSM_spool& spool) {
  flush_buffer();
  if (!spool.good()) good_ = false;
  if (!good_) return;
  std::uint64_t from = 0;
  if (spool.fd_ >= 0 && spool.spilled_ > 0) {
    if (regular_ && spool.spilled_ >= copy_thread_from_) {
      // The copy has its place in the file: the writing goes on after it.
      const int source = spool.fd_;
      const std::uint64_t n = spool.spilled_;
      const int target = fd_;
      const std::uint64_t at = at_;
      copies_.push_back(std::make_unique<copy>());
      copy* const c = copies_.back().get();
      c->thread = std::thread([c, source, n, target, at] { c->good = copy_spilled(source, n, target, at); });
      at_ += n;
      from = n;
    } else if (regular_) {
      // Too small for a thread to pay: copied now, at its place.
      if (!copy_spilled(spool.fd_, spool.spilled_, fd_, at_)) good_ = false;
      at_ += spool.spilled_;
      from = spool.spilled_;
    } else {
      // A device or a pipe takes the bytes in order: the kernel copies what
      // it can at once, the rest goes through reads and writes.
      off_t copied = 0;
      while (static_cast<std::uint64_t>(copied) < spool.spilled_) {
        const off_t start = copied;
        const std::size_t piece = static_cast<std::size_t>(
            std::min<std::uint64_t>(copy_piece_bytes, spool.spilled_ - static_cast<std::uint64_t>(copied)));
        const ssize_t n = ::copy_file_range(spool.fd_, &copied, fd_, nullptr, piece, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        static_cast<void>(::fallocate(spool.fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, start, n));
      }
      from = static_cast<std::uint64_t>(copied);
    }
  }
  spool.read_from(from, [&](const char* data, std::size_t n) { write_out(data, n); });
}

bool FSM_file::wait_copies() {
  bool good = true;
  for (const std::unique_ptr<copy>& c : copies_) {
    if (c->thread.joinable()) c->thread.join();
    good = good && c->good;
  }
  copies_.clear();
  return good;
}

bool FSM_file::close() {
  if (fd_ < 0) return false;
  flush_buffer();
  if (!wait_copies()) good_ = false;
  bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!temporary_.empty()) {
    // Renamed only when whole: a file that failed leaves the name as it was.
    if (good_ && closed) closed = ::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!(good_ && closed)) ::unlink(temporary_.c_str());
    vorlisk::forget_temporary(ticket_);
    ticket_ = -1;
    temporary_.clear();
  }
  return good_ && closed;
}

void FSM_file::discard() {
  wait_copies();
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  vorlisk::forget_temporary(ticket_);
  ticket_ = -1;
  temporary_.clear();
}
