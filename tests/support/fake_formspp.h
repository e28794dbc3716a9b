// Test seam for the message channel: the fake records every text shown, so
// tests need neither FLTK nor a display.
#ifndef VORLISK_TESTS_FAKE_FORMSPP_H
#define VORLISK_TESTS_FAKE_FORMSPP_H

#include <string>
#include <vector>

namespace test_support {

struct shown_message {
  bool alert;        // true for fl_show_Salert, false for fl_show_Smessages
  std::string text;  // the text exactly as passed
};

// Every text shown since the last clear, in order.
std::vector<shown_message>& shown_messages();
void clear_shown_messages();

}  // namespace test_support

#endif
