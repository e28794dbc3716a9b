// The texts and names of the files of a library (-full): a file's text,
// mapped or read whole, and the table that numbers the signal names, whose
// views point into those texts.
#include "full_blif.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <istream>

namespace full_blif {

file_text::~file_text() {
  if (mapped_ != nullptr) munmap(mapped_, mapped_bytes_);
}

bool file_text::map(const std::string& name) {
  const int descriptor = open(name.c_str(), O_RDONLY);
  if (descriptor < 0) return false;
  struct stat status {};
  void* mapped = MAP_FAILED;
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    mapped = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE,
                  descriptor, 0);
  }
  close(descriptor);
  if (mapped == MAP_FAILED) return false;
  mapped_ = mapped;
  mapped_bytes_ = static_cast<std::size_t>(status.st_size);
  view_ = std::string_view(static_cast<const char*>(mapped_), mapped_bytes_);
  return true;
}

void file_text::read(std::istream& input) {
  std::streambuf* buffer = input.rdbuf();
  constexpr std::size_t block = std::size_t{1} << 20;
  for (std::streamsize got = 0; buffer != nullptr;) {
    const std::size_t size = read_.size();
    read_.resize(size + block);
    got = buffer->sgetn(&read_[size], static_cast<std::streamsize>(block));
    read_.resize(size + static_cast<std::size_t>(std::max<std::streamsize>(got, 0)));
    if (got < static_cast<std::streamsize>(block)) break;
  }
  view_ = read_;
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
