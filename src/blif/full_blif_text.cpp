// The texts and names of the files of a library (-full): a file's text,
// mapped or read whole, and the table that numbers the signal names, whose
// views point into those texts.
#include "full_blif.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <istream>

namespace full_blif {

file_text::~file_text() {
  if (mapped_ != nullptr) munmap(mapped_, mapped_bytes_);
}

file_text::load_status file_text::load(const std::string& name, std::istream* stream) {
  // Without O_NONBLOCK, opening a named pipe would wait for its writer.
  const int descriptor = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return stream != nullptr ? read_stream(*stream) : load_status::cannot_open;
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    close(descriptor);
    return stream != nullptr ? read_stream(*stream) : load_status::read_error;
  }
  if (S_ISDIR(status.st_mode)) {
    close(descriptor);
    return load_status::folder;
  }
  if (!S_ISREG(status.st_mode)) {
    close(descriptor);
    return stream != nullptr ? read_stream(*stream) : load_status::not_plain;
  }
  void* mapped = MAP_FAILED;
  if (status.st_size > 0) {
    mapped =
        mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
  }
  if (mapped == MAP_FAILED) {
    const load_status read = read_descriptor(descriptor);
    close(descriptor);
    return read;
  }
  close(descriptor);
  mapped_ = mapped;
  mapped_bytes_ = static_cast<std::size_t>(status.st_size);
  set_view(std::string_view(static_cast<const char*>(mapped_), mapped_bytes_));
  return load_status::loaded;
}

// A plain file that is not mapped: its size may be unknown (files of /proc
// show 0), so it is read to its end.
file_text::load_status file_text::read_descriptor(int descriptor) {
  if (fcntl(descriptor, F_SETFL, 0) != 0) return load_status::read_error;
  constexpr std::size_t block = std::size_t{1} << 20;
  for (;;) {
    const std::size_t size = read_.size();
    read_.resize(size + block);
    const ssize_t got = ::read(descriptor, &read_[size], block);
    if (got < 0 && errno == EINTR) {
      read_.resize(size);
      continue;
    }
    read_.resize(size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got < 0) return load_status::read_error;
    if (got == 0) break;
  }
  set_view(read_);
  return load_status::loaded;
}

file_text::load_status file_text::read_stream(std::istream& input) {
  // Room for the bound and one byte more, reserved as address space only:
  // the pages come as the text fills them, so a stream costs its own size,
  // never copied, and one without end the bound at the most. Without that
  // room, the text grows in a string.
  constexpr std::size_t room_bytes = stream_limit + 1;
  void* room = mmap(nullptr, room_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  char* text = nullptr;
  if (room != MAP_FAILED) {
    mapped_ = room;
    mapped_bytes_ = room_bytes;
    text = static_cast<char*>(room);
  }
  // istream::read turns a failure of its buffer (which may throw) into badbit.
  constexpr std::size_t block = std::size_t{1} << 20;
  std::size_t size = 0;
  while (size < room_bytes) {
    const std::size_t wanted = std::min(block, room_bytes - size);
    if (room == MAP_FAILED) {
      read_.resize(size + wanted);
      text = &read_[0];
    }
    input.read(text + size, static_cast<std::streamsize>(wanted));
    size += static_cast<std::size_t>(std::max<std::streamsize>(input.gcount(), 0));
    if (input.bad()) return load_status::read_error;
    if (!input) break;
  }
  if (room == MAP_FAILED) {
    read_.resize(size);
    text = read_.data();
  }
  if (size > stream_limit) return load_status::too_long;
  set_view(std::string_view(text, size));
  return load_status::loaded;
}

void file_text::set_view(std::string_view text) {
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  if (text.substr(0, byte_order_mark.size()) == byte_order_mark) text.remove_prefix(byte_order_mark.size());
  view_ = text;
}

void name_table::reserve(std::size_t count) {
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  if (size > slots_.size()) grow_to(size);
}

std::vector<std::string_view> name_table::take_names() {
  slots_.clear();
  return std::move(names_);
}

signal_id name_table::find_or_add(std::string_view name) {
  if (2 * (names_.size() + 1) > slots_.size()) grow();
  const std::uint64_t hash = std::hash<std::string_view>()(name);
  const std::size_t slot = slot_of(name, hash);
  if (slots_[slot] != 0) return static_cast<signal_id>(slots_[slot] & 0xFFFFFFFFu) - 1;
  const signal_id id = static_cast<signal_id>(names_.size());
  names_.push_back(name);
  slots_[slot] = (hash & ~std::uint64_t{0xFFFFFFFFu}) | (std::uint64_t{id} + 1);
  return id;
}

signal_id name_table::find(std::string_view name) const {
  if (slots_.empty()) return no_signal;
  const std::size_t slot = slot_of(name, std::hash<std::string_view>()(name));
  return slots_[slot] == 0 ? no_signal : static_cast<signal_id>(slots_[slot] & 0xFFFFFFFFu) - 1;
}

std::size_t name_table::slot_of(std::string_view name, std::uint64_t hash) const {
  // A slot holds the high half of its name's hash and its number plus one:
  // most slots of other names are passed over without reading the name.
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t high = hash & ~std::uint64_t{0xFFFFFFFFu};
  std::size_t slot = static_cast<std::size_t>(hash) & mask;
  for (;; slot = (slot + 1) & mask) {
    const std::uint64_t entry = slots_[slot];
    if (entry == 0) return slot;
    if ((entry & ~std::uint64_t{0xFFFFFFFFu}) == high && names_[(entry & 0xFFFFFFFFu) - 1] == name) return slot;
  }
}

void name_table::grow() { grow_to(std::max<std::size_t>(16, 2 * slots_.size())); }

void name_table::grow_to(std::size_t size) {
  slots_.assign(size, 0);
  const std::size_t mask = slots_.size() - 1;
  for (signal_id id = 0; id < names_.size(); ++id) {
    const std::uint64_t hash = std::hash<std::string_view>()(names_[id]);
    std::size_t slot = static_cast<std::size_t>(hash) & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = (hash & ~std::uint64_t{0xFFFFFFFFu}) | (std::uint64_t{id} + 1);
  }
}

}  // namespace full_blif
