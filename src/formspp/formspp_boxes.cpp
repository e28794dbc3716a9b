// The message-box module: FLTK's modal message boxes behind one entry point
// with C linkage, loaded by the message channel (formspp.cpp) only when a text
// is to be shown, so that a run that shows none never loads FLTK or X11.
#include "formspp_internal.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <type_traits>

namespace {

enum class display_state { unknown, open, absent };

display_state state = display_state::unknown;

// FLTK ends the process when it cannot open its display, so the display is
// opened here first and handed over.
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

}  // namespace

// The text is an argument of "%s", never a format of its own.
extern "C" __attribute__((visibility("default"))) int vorlisk_show_box(int alert, const char* text) {
  static_assert(std::is_same_v<decltype(&vorlisk_show_box), formspp_internal::show_box_function>);
  if (!display_available()) return 0;
  if (alert != 0) {
    fl_alert("%s", text);
  } else {
    fl_message("%s", text);
  }
  return 1;
}
