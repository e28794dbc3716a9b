// Lines of standard error held in a string while a part of a file is made.
#include "FSM_held_diagnostics.h"

#include <ostream>
#include <streambuf>
#include <utility>

namespace fsm_internal {

namespace {

// The bytes written on a stream appended to a string, each write whole or
// not at all: when the memory runs out (or the run ends) while the string
// grows, no piece of a line is left behind.
class string_sink : public std::streambuf {
 public:
  explicit string_sink(std::string& text) : text_(text) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text_.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int_type overflow(int_type ch) override {
    if (!traits_type::eq_int_type(ch, traits_type::eof())) text_.push_back(traits_type::to_char_type(ch));
    return traits_type::not_eof(ch);
  }

 private:
  std::string& text_;
};

}  // namespace

void capture_diagnostics(std::string& lines, const std::function<void()>& work) {
  std::string text;
  string_sink sink(text);
  std::ostream held(&sink);
  // As a spool's stream: what its buffer throws (the lack of memory, the
  // end of the run) reaches the run.
  held.exceptions(std::ios::badbit);
  try {
    const vorlisk::held_diagnostics holding(held);
    work();
  } catch (const vorlisk::run_failure&) {
    vorlisk::diagnostic_stream() << text;
    throw;
  }
  lines = std::move(text);
}

}  // namespace fsm_internal
