// The reader of the whole BLIF language (-full).
//
// Three steps, one file each:
// - `read_library` (full_blif_read.cpp) reads a file, and the files its
//   `.search` lines name, line by line into models: names as written, cover
//   rows, latches, `.subckt` lines. Directives without logic are skipped.
// - `flatten` (full_blif_flatten.cpp) instantiates the first model and,
//   recursively, every model its `.subckt` lines name, into one netlist. A
//   signal inside an instance is named after the instance path:
//   "MODEL#K/" for the K-th `.subckt` line of the instantiating model, one
//   such part per level ("mid#2/tff#1/q"); "#" never occurs in a BLIF name.
// - `designed_netlist` (the circuit model's netlist_subset.h) checks the
//   netlist (one driver per signal, one clock) and makes the netlist of the
//   subset it stands for, with the signals named in the escaped form
//   (bddpp_names.h); its circuit is then built as the default reader's is
//   (circuit.h).
//
// Every refusal shows one message, "FILE:LINE: what" ("FILE: what" for a
// file that cannot be read), in an alert box and on standard error, and ends
// the run with status 1 (vorlisk::run_failure) before anything is built. The
// messages show each byte of a name other than printable ASCII as "\xHH".
// The library owns the text of the files; the models and the netlist point
// into it, and the netlist into the library.
#ifndef VORLISK_FULL_BLIF_H
#define VORLISK_FULL_BLIF_H

#include "circuit.h"
#include "netlist.h"
#include "netlist_subset.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace full_blif {

// The constructs of the files are those of the circuit model (netlist.h).
using place = source_place;
using latch = netlist_latch;
using cover = netlist_cover;

// The messages of the circuit model's readers (netlist_subset.h), under the
// names this reader uses.
using ::place_text;
inline std::string visible(std::string_view text) { return visible_text(text); }
[[noreturn]] inline void refuse(const place& where, const std::string& text) { refuse_input(where, text); }

struct binding {
  std::string_view formal;
  signal_id actual;
};

// One `.subckt` line.
struct instance_line {
  std::string_view model;
  std::size_t first_binding;
  std::uint32_t bindings;
  std::size_t covers_before;   // covers of the model written before the line
  std::size_t latches_before;  // latches of the model written before the line
  place where;
};

// Names and their numbers, in the order they were met.
class name_table {
 public:
  signal_id find_or_add(std::string_view name);
  signal_id find(std::string_view name) const;  // no_signal when absent
  // Room for `count` names without growing.
  void reserve(std::size_t count);
  // The names by number, leaving the table empty.
  std::vector<std::string_view> take_names();
  std::string_view name(signal_id id) const { return names_[id]; }
  std::size_t size() const { return names_.size(); }

 private:
  std::size_t slot_of(std::string_view name, std::uint64_t hash) const;
  void grow();
  void grow_to(std::size_t size);  // a power of two
  std::vector<std::string_view> names_;
  std::vector<std::uint64_t> slots_;  // open addressing: high half of the hash, number + 1; 0 when free
};

// One model: its own logic as a netlist, whose names its table holds, and
// the `.subckt` lines that instantiate other models.
struct model {
  std::string_view name;  // empty for a first model without `.model`
  place where;
  bool black_box = false;  // `.blackbox`: no logic of its own
  name_table signals;      // the names of `body`'s signals, by number
  netlist body;            // inputs and outputs (every name, in order, repeats kept), covers, latches
  std::string row_values;  // the rows of every cover, one after the other
  std::vector<binding> bindings;
  std::vector<instance_line> instances;
};

// The text of one file: mapped from the disk when it is a plain file, else
// read into memory. A leading UTF-8 byte-order mark (EF BB BF), which some
// editors write, is not part of the text.
class file_text {
 public:
  // The most bytes read from a pipe or a device: its text is held in memory
  // and may have no end (/dev/zero). A plain file is mapped, whatever its size.
  static constexpr std::size_t stream_limit = std::size_t{1} << 28;

  enum class load_status {
    loaded,
    cannot_open,  // no such file, or no permission
    folder,
    not_plain,  // a pipe, a device or a socket, and no stream to read it from
    too_long,   // more than stream_limit bytes from a stream
    read_error,
  };

  file_text() = default;
  file_text(const file_text&) = delete;
  file_text& operator=(const file_text&) = delete;
  ~file_text();
  // Loads the file `name`: maps it when it is a plain file, reads it when it
  // cannot be mapped (it is empty, or its file system maps nothing). A file
  // that is no plain file or folder, or that cannot be opened by name, is read
  // from `stream` when one is given, up to stream_limit bytes. Opening never
  // waits for the writer of a named pipe. Returns loaded, or why the text is
  // left empty.
  load_status load(const std::string& name, std::istream* stream);
  std::string_view view() const { return view_; }

 private:
  load_status read_descriptor(int descriptor);
  load_status read_stream(std::istream& input);
  void set_view(std::string_view text);
  std::string read_;
  void* mapped_ = nullptr;
  std::size_t mapped_bytes_ = 0;
  std::string_view view_;
};

// The models of a file and of the files it searches.
struct library {
  std::deque<std::string> files;  // names of the files read, as named
  std::deque<file_text> texts;    // their text
  std::deque<model> models;       // the first one is the circuit
  std::unordered_map<std::string_view, std::size_t> model_of_name;
  bool text_after_end = false;  // something follows the first `.end` of the first file
};

// Reads `file_name` (mapped when it is a plain file, else its text from
// `input`, the same file opened) and every file its `.search` lines name,
// each once, relative to the file that names it; a searched file must be a
// plain file. Control characters outside comments are read as blanks and
// copied to `echo`. A file that cannot be read is refused.
void read_library(library& lib, const std::string& file_name, std::istream& input, std::ostream& echo);

// The netlist of the first model of `lib` with every model its `.subckt`
// lines instantiate, recursively, in place of those lines. More than
// `max_elements` signals, cover signals and latches in the whole netlist is
// refused, as are an unknown model, a recursive instantiation, a binding of
// no port and an unbound input. A first model without `.subckt` lines gives
// its tables to the netlist.
void flatten(library& lib, netlist& net, std::size_t max_elements = std::size_t{1} << 26);

// The netlist of the subset that a flattened netlist stands for (netlist_subset.h).
using ::designed_netlist;

}  // namespace full_blif

// The whole -full reader on one file: read_library, flatten, designed_netlist
// and the circuit built from it. A refusal ends the run with status 1. With
// `kept`, the netlist of the subset the circuit is built from is copied there,
// owning its texts (owned_netlist).
std::unique_ptr<circuit> read_full_blif(const std::string& file_name, std::istream& input, std::ostream& echo,
                                        netlist* kept = nullptr);

#endif
