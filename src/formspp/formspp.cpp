// Message channel over FLTK's modal message boxes.
#include "formspp.h"

#include "diagnostics.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <cstdio>
#include <iostream>

namespace {

enum class display_state { unknown, open, absent };

display_state state = display_state::unknown;

// FLTK ends the process when it cannot open its display, so the display is
// opened here first and handed over; without one, texts go to standard error.
bool display_available() {
  if (state == display_state::unknown) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
      state = display_state::absent;
    } else {
      fl_open_display(display);
      state = display_state::open;
    }
  }
  return state == display_state::open;
}

void write_without_display(const std::string& text) {
  std::cerr << text << '\n';
  std::cerr.flush();
}

// Shows `text` in the box that `box` opens, once the kept trace is out; the
// text is an argument of "%s", never a format of its own.
void show(const std::string& text, void (*box)(const char*, ...)) {
  vorlisk::flush_trace();
  if (!display_available()) {
    write_without_display(text);
    return;
  }
  box("%s", text.c_str());
}

}  // namespace

void fl_show_Smessages(const std::string& text) { show(text, fl_message); }

void fl_show_Salert(const std::string& text) { show(text, fl_alert); }
