// Diagnostics: the one way the libraries write on standard error, and the one
// way they end a run.
//
// - `report_line` writes one line about an internal problem; the caller then
//   returns its documented neutral value and the run goes on.
// - `trace_line` writes one line of a trace that is always on (the input
//   sensitivity of a state).
// - `fatal` writes the lines of a fault the run cannot survive and throws
//   `run_failure`; `stop_run` throws it after the caller has shown its own
//   message. The driver catches `run_failure`: it closes its streams and
//   returns the status from `main`, so every stream keeps its last bytes.
//   Below it, a catch only writes what it held and throws again (the
//   streamed machine's diagnostics), or keeps the status for its caller to
//   return (the grammar's parse).
//
// Report and trace lines reach standard error as soon as they are written,
// unless the run keeps them (keep_trace): they are then written in large
// blocks, and so is the driver's text on standard output (`output_text`).
// `flush_trace` writes what is kept, and every other writer on standard error
// or standard output calls it first (the diagnostic stream, the message
// channel, the end of a run). Each stream receives the bytes of lines written
// one by one, and standard error never receives a line later, relative to
// standard output, than it would then: when both streams write into one open
// file, everything kept goes out in the order it came; otherwise the kept
// lines of standard error go out before those of standard output. Kept bytes
// wait a tenth of a second at the most before a writer flushes them, so the
// progress on a terminal keeps up.
#ifndef VORLISK_DIAGNOSTICS_H
#define VORLISK_DIAGNOSTICS_H

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

namespace vorlisk {

// The end of a run decided below the driver: `status` is the process's exit
// status (1 for a failed check or a fatal engine error, 2 for a scanner that
// cannot read). Thrown by `fatal` and `stop_run` only; caught by the driver
// (and by the few places named above).
struct run_failure {
  int status;
};

// Writes `line` and a line feed on standard error (kept like a trace line
// while the run keeps them).
void report_line(std::string_view line);

// Writes `line` as report_line does and returns `neutral`, so that a failure
// site is one statement: `return report_line("...", -1);`.
template <class T>
T report_line(std::string_view line, T neutral) {
  report_line(line);
  return neutral;
}

// Writes one trace line and its line feed on standard error (kept until the
// next flush_trace or until enough lines are kept).
void trace_line(std::string text);
// The same for a line made of pieces, written one after the other.
void trace_line(std::initializer_list<std::string_view> pieces);

// Writes `text` on standard output (kept with the trace while the run keeps
// it).
void output_text(std::string_view text);

// Writes the report and trace lines kept so far on standard error, and the
// text kept for standard output.
void flush_trace();

// The line of progress inside a long piece of work, written from a thread
// other than the run's: on standard output, or on standard error with
// `on_error`, between the blocks the run writes (every write of the two
// streams made here is serialised with it). On a terminal it ends with a
// carriage return and stays in place, and the next bytes written on either
// stream first wipe it; elsewhere it ends with a line feed. Nothing is
// written while live lines are silenced.
void write_live_line(std::string_view line, bool on_error);
// Whether the live line of that stream goes to a terminal, and its width in
// columns there (0 when it is unknown).
bool live_line_on_terminal(bool on_error, unsigned* columns = nullptr);
// Writes `text` on standard error at once, after what is kept, between two
// live lines (the message channel's texts without a display).
void write_error_now(std::string_view text);
// Allows live lines again, as at the start of a run.
void allow_live_lines();
// Wipes the live line and writes none until allow_live_lines: what comes
// next is written straight to a stream (the dumps of diagnostic_stream).
void silence_live_lines();

// Writes what is kept when it has waited long enough; for a long piece of
// work that writes nothing meanwhile.
void flush_if_due();

// With `keep`, report and trace lines are kept and written in blocks (the owner of the
// run's streams then calls flush_trace before anything else reaches standard
// output or standard error); without, each goes out at once (the default).
// While the run keeps them and standard error is the null device, report
// and trace lines are not made at all: nobody can read them.
void keep_trace(bool keep);

// Whether a trace line written now reaches standard error: false while the
// lines are quiet or dropped unmade (above). Work that puts long texts
// together only for the trace asks first.
bool trace_wanted();

// Whether standard error is the null device while the run keeps its lines:
// then nothing written on it, whatever the order, can be read.
bool error_discarded();

// Writes each of `lines` as report_line does, then ends the run with `status`
// (throws run_failure).
[[noreturn]] void fatal(std::initializer_list<std::string> lines, int status = 1);

// Ends the run with `status` without a message: the caller has already shown
// it (throws run_failure).
[[noreturn]] void stop_run(int status);

// While it lives, report and trace lines and the dumps of diagnostic_stream
// are dropped (the lines of `fatal` still go out): for work whose diagnostics
// belong to another kind of run. `release` ends the silence early.
class quiet_diagnostics {
 public:
  quiet_diagnostics();
  quiet_diagnostics(const quiet_diagnostics&) = delete;
  quiet_diagnostics& operator=(const quiet_diagnostics&) = delete;
  ~quiet_diagnostics();
  void release();

 private:
  bool quiet_ = true;
};

// The standard error stream, for the multi-line dumps written just before a
// fatal error; the kept trace is written first. While diagnostics are held,
// the stream that holds them.
std::ostream& diagnostic_stream();

// While it lives, the report and trace lines and the dumps of
// diagnostic_stream go to `sink` as they are written, and not to standard
// error: the owner of the sink writes them later, where they belong. What was
// kept for standard error before stays kept.
class held_diagnostics {
 public:
  explicit held_diagnostics(std::ostream& sink);
  held_diagnostics(const held_diagnostics&) = delete;
  held_diagnostics& operator=(const held_diagnostics&) = delete;
  ~held_diagnostics();

 private:
  std::ostream* outer_;
};

}  // namespace vorlisk

#endif
