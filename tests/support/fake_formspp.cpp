#include "fake_formspp.h"

#include "formspp.h"

namespace test_support {

std::vector<shown_message>& shown_messages() {
  static std::vector<shown_message> messages;
  return messages;
}

void clear_shown_messages() { shown_messages().clear(); }

}  // namespace test_support

void fl_show_Smessages(const std::string& text) { test_support::shown_messages().push_back({false, text}); }

void fl_show_Salert(const std::string& text) { test_support::shown_messages().push_back({true, text}); }
