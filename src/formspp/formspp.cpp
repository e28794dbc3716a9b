// Message channel: shows texts in boxes drawn by the box program
// (formspp_boxes.cpp), started the first time a box is to be shown when a
// display may be opened, and kept for the rest of the run; otherwise the text
// goes to standard error.
//
// The box program is looked for in the folder of the executable. When it
// cannot be started or cannot open its display, or when it ends before
// answering, this text and every later one are written to standard error as
// they are without a display.
#include "formspp.h"

#include "diagnostics.h"
#include "formspp_internal.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

using namespace formspp_internal;

// The folder of the running executable, with its final '/'; empty when it
// cannot be read.
std::string executable_folder() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return "";
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

// Writes all of `size` bytes on `socket`; false when the reader has gone. A
// socket, unlike a pipe, can be written without a SIGPIPE when its reader
// has ended.
bool send_all(int socket, const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = send(socket, at, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The box program of the run, started on first use.
class box_program {
 public:
  box_program() = default;
  box_program(const box_program&) = delete;
  box_program& operator=(const box_program&) = delete;
  // At the end of the run the program reads the end of its input and ends.
  ~box_program() { stop(); }

  // Shows `text` in a box and returns once the user has closed it; false,
  // showing nothing, when no box can be shown.
  bool show(const std::string& text, bool alert) {
    if (state_ == program_state::unknown) state_ = start() ? program_state::running : program_state::absent;
    if (state_ != program_state::running) return false;
    const char kind = alert ? alert_request : message_request;
    const text_length length = text.size();
    char reply = 0;
    const bool answered = send_all(socket_, &kind, 1) && send_all(socket_, &length, sizeof length) &&
                          send_all(socket_, text.data(), text.size()) && receive(reply);
    if (answered && reply == box_closed) return true;
    stop();
    return false;
  }

 private:
  enum class program_state { unknown, running, absent };

  // Without a DISPLAY in the environment no display can be opened, so the
  // program is not even started.
  bool start() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return false;
    const std::string folder = executable_folder();
    if (folder.empty()) return false;
    const std::string program = folder + boxes_program_name;
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return false;
    // The program reads and answers on its standard input, and inherits no
    // other file the run has open; it shares the run's standard output and
    // error.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(channel_argument), nullptr};
    const int started = posix_spawn(&child_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(sockets[1]);
    if (started != 0) {
      close(sockets[0]);
      return false;
    }
    socket_ = sockets[0];
    return true;
  }

  bool receive(char& reply) const {
    for (;;) {
      const ssize_t n = read(socket_, &reply, 1);
      if (n == 1) return true;
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
  }

  // Closes the program's input and waits for it to end; later texts go to
  // standard error.
  void stop() {
    if (state_ == program_state::running) {
      close(socket_);
      int status = 0;
      while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    state_ = program_state::absent;
  }

  program_state state_ = program_state::unknown;
  int socket_ = -1;  // the channel's end of the socket, while running
  pid_t child_ = 0;  // the program, while running
};

void write_without_display(const std::string& text) { vorlisk::write_error_now(text + '\n'); }

// Shows `text` in a box, once the kept trace is out.
void show(const std::string& text, bool alert) {
  vorlisk::flush_trace();
  static box_program boxes;
  if (!boxes.show(text, alert)) write_without_display(text);
}

}  // namespace

void fl_show_Smessages(const std::string& text) { show(text, false); }

void fl_show_Salert(const std::string& text) { show(text, true); }
