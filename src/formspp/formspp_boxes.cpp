// The box program: shows the texts the message channel (formspp.cpp) sends it
// in FLTK's modal message boxes, one at a time, and answers each once the user
// has closed it. The channel starts it only when a box is to be shown, so
// that a run that shows none never loads FLTK or X11.
//
//   vorlisk_boxes -channel   (standard input: a socket to the channel)
//
// The requests and answers are described in formspp_internal.h.
#include "formspp_internal.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/x.H>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

using namespace formspp_internal;

constexpr int channel = 0;  // the socket, as standard input and output

// Reads exactly `size` bytes; false at the end of the input or on an error.
bool read_exactly(void* data, std::size_t size) {
  char* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(channel, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void answer(char byte) {
  while (write(channel, &byte, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], channel_argument) != 0) return usage_status;
  bool display_open = false;
  char kind = 0;
  text_length length = 0;
  while (read_exactly(&kind, 1) && read_exactly(&length, sizeof length)) {
    std::string text(static_cast<std::size_t>(length), '\0');
    if (!read_exactly(text.data(), text.size())) break;
    // FLTK ends the process when it cannot open its display, so the display
    // is opened here first and handed over.
    if (!display_open) {
      Display* display = XOpenDisplay(nullptr);
      if (display == nullptr) {
        answer(no_display);
        return 0;
      }
      fl_open_display(display);
      display_open = true;
    }
    // The text is an argument of "%s", never a format of its own.
    if (kind == alert_request) {
      fl_alert("%s", text.c_str());
    } else {
      fl_message("%s", text.c_str());
    }
    answer(box_closed);
  }
  return 0;
}
