// The output files of a run (output_files) and the names of a circuit's
// ports as its machine's files show them.
#ifndef VORLISK_OUTPUT_FILES_H
#define VORLISK_OUTPUT_FILES_H

#include "FSM_spool.h"
#include "formspp.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class b_automaton;

namespace vorlisk {

// The output files of a run, written one after the other. A file that
// cannot be created or written is reported in an alert box; the run goes on
// and ends with status 1. Each file is written under a temporary name and
// takes its name once whole: when the run ends while a file is being
// written, by an error or a signal, the temporary file is removed and the
// name keeps what it held. No output file is left half-written.
//
// A file's spools are copied into it by the kernel while the next files are
// written; its end (waiting for the copies, closing it, the alert when it
// failed) waits too, when nothing the run writes meanwhile can be read
// before the alert would have been (standard error is the null device), and
// comes in the order of the files. Two names of one file end one after the
// other.
class output_files {
 public:
  explicit output_files(bool overlap) : overlap_(overlap) {}
  output_files(const output_files&) = delete;
  output_files& operator=(const output_files&) = delete;
  ~output_files() { finish(); }

  // Writes the file `file_name` with `write`.
  void write(const std::string& file_name, const std::function<void(FSM_file&)>& write_file) {
    if (!overlap_ || same_as_started(file_name)) finish();
    auto started = std::make_unique<output>(file_name);
    if (started->file.open(file_name)) {
      try {
        write_file(started->file);
      } catch (...) {
        finish();
        started->file.discard();
        throw;
      }
      started->opened = true;
    }
    started_.push_back(std::move(started));
    if (!overlap_) finish();
  }

  // Ends every file started, in order; false when one could not be written.
  bool finish() {
    for (const std::unique_ptr<output>& o : started_) {
      if (o->opened && o->file.close()) continue;
      fl_show_Salert("file " + o->name + " cannot be written");
      all_written_ = false;
    }
    started_.clear();
    return all_written_;
  }

 private:
  struct output {
    explicit output(std::string name) : name(std::move(name)) {}
    std::string name;
    FSM_file file;
    bool opened = false;
  };

  // Whether `file_name` names a file started and not ended yet.
  bool same_as_started(const std::string& file_name) const {
    for (const std::unique_ptr<output>& o : started_) {
      if (o->opened && o->file.writes(file_name)) return true;
    }
    return false;
  }

  bool overlap_;
  bool all_written_ = true;
  std::vector<std::unique_ptr<output>> started_;
};

// The names of `order`, or of the automaton's own order when the circuit
// gives none.
std::vector<std::string> ports(const std::vector<std::string>& order, int count,
                               std::string (b_automaton::*name)(int) const, const b_automaton& automaton);

}  // namespace vorlisk

#endif
