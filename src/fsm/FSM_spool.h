// The bytes a machine is written through.
//
// `FSM_spool` is a byte store that keeps its first 128 KiB in memory and
// the rest in an unnamed temporary file; `FSM_file` is an output file written
// through a buffer of one megabyte, into which spools are copied by the
// kernel: a large spool into a regular file on a thread of its own while the
// writing goes on after the spool's place, the file being closed once every
// copy is done. Neither leaves a temporary file behind, however the run ends.
#ifndef VORLISK_FSM_SPOOL_H
#define VORLISK_FSM_SPOOL_H

#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class FSM_file;

// Bytes of a buffer, left uninitialised: a spool or a file writes them before
// anything reads them, and pages never written are never touched.
class FSM_bytes {
 public:
  char* data() { return bytes_.get(); }
  std::size_t size() const { return size_; }
  // Makes room for n bytes, keeping the first `keep` ones.
  void resize(std::size_t n, std::size_t keep = 0);

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

class FSM_spool : public std::streambuf {
 public:
  // An empty spool; its temporary file, made when the memory part is full,
  // goes beside the file named `place` (in the system's temporary folder
  // when that fails or `place` is empty). Without any temporary file the
  // spool stays in memory.
  explicit FSM_spool(std::string place);
  FSM_spool(const FSM_spool&) = delete;
  FSM_spool& operator=(const FSM_spool&) = delete;
  ~FSM_spool() override;

  std::ostream& stream() { return stream_; }
  // Number of bytes written so far.
  std::uint64_t size() const;
  // False once a byte could not be stored.
  bool good() const { return good_; }
  // Writes the bytes from position `from` to the end on `os`.
  void put_to(std::ostream& os, std::uint64_t from = 0) const;

 protected:
  int_type overflow(int_type ch) override;
  // Bytes stay where they are: only the owner reads them back.
  int sync() override { return 0; }

 private:
  friend class FSM_file;
  bool open_file();
  void spill();
  // Calls `take(data, n)` for the bytes in order from position `from`.
  template <class Take>
  void read_from(std::uint64_t from, Take take) const;

  std::string place_;          // the file beside which the temporary file goes
  int fd_ = -1;                // the unnamed temporary file; -1 before it is made or without one
  bool tried_ = false;         // the temporary file has been asked for
  bool good_ = true;           // no write to the temporary file has failed
  std::uint64_t spilled_ = 0;  // bytes in the temporary file
  FSM_bytes buffer_;           // the memory part: the bytes after them
  std::ostream stream_;        // writes into this spool
};

class FSM_file : public std::streambuf {
 public:
  FSM_file();
  FSM_file(const FSM_file&) = delete;
  FSM_file& operator=(const FSM_file&) = delete;
  // Closes the file if it is open.
  ~FSM_file() override;

  // Opens the file `name` for writing. A regular file (or one to be made)
  // is written under a temporary name beside it (beside the file a symbolic
  // link names), `name` + "." and six characters, and takes its place when
  // it is closed whole; until then the file of that name keeps what it held.
  // A device or a pipe is written as it is. False when the file cannot be
  // written.
  bool open(const std::string& name);
  std::ostream& stream() { return stream_; }
  // Appends every byte of `spool`, after what was written so far. The
  // spool's temporary file gives its disk blocks back as they are copied:
  // a spool is appended once, and only `size` may be asked of it after; it
  // must outlive the file's close (or the file).
  void append(FSM_spool& spool);
  // Spools of at least `bytes` in their temporary files are copied into a
  // regular file on a thread; smaller ones at once. Some tens of megabytes
  // by default.
  void copy_on_thread_from(std::uint64_t bytes) { copy_thread_from_ = bytes; }
  // Writes what is buffered, waits for the copies of the spools, and closes
  // the file; a file written under a temporary name then takes its place.
  // False when some byte could not be written or the file could not be
  // closed or put in place: the temporary file is removed, and the file of
  // that name keeps what it held.
  bool close();
  // Stops writing: a file written under a temporary name is removed, and
  // the file of that name keeps what it held. (The destructor does the same
  // for a file still open.)
  void discard();
  // Whether `name` names the file this one writes (the same file once in
  // place), to tell whether two names are one file.
  bool writes(const std::string& name) const;

 protected:
  int_type overflow(int_type ch) override;
  // Bytes go out by the megabyte and when the file is closed.
  int sync() override { return 0; }

 private:
  // A copy of a spool's temporary file into this file, at its place.
  struct copy {
    std::thread thread;
    bool good = true;  // read once the thread has ended
  };
  void write_out(const char* data, std::size_t n);
  void flush_buffer();
  // Waits for the copies; false when one failed.
  bool wait_copies();

  // The file the writing goes to in the end: its path after symbolic links,
  // or the device and inode of a file written as it is.
  std::string target_;
  std::string temporary_;  // the name it is written under; empty for a file written as it is
  int ticket_ = -1;        // the temporary name kept for the signal handlers
  int fd_ = -1;            // the open file; -1 when none is open
  bool regular_ = false;   // a regular file: written by position, spools copied meanwhile
  std::uint64_t at_ = 0;   // bytes of the file so far, written or being copied
  std::vector<std::unique_ptr<copy>> copies_;
  std::uint64_t copy_thread_from_;  // the spools copied on a thread, by size
  bool good_ = true;                // every byte so far has been written
  FSM_bytes buffer_;                // bytes not written yet
  std::ostream stream_;             // writes into this file
};

#endif
