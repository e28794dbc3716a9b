// The three writers, byte for byte, against the expected files in golden/.
// With VORLISK_UPDATE_GOLDEN set in the environment the files are rewritten
// from the current output instead (golden/update.sh); review their diff.
#include "FSM.h"
#include "machine_builder.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

using fsm_test::build_machine;
using fsm_test::golden_machines;

struct writer_case {
  const char* extension;
  void (*write)(std::ostream& os, const FSM& m);
};

const writer_case writers[] = {
    {".doc", [](std::ostream& os, const FSM& m) { os << m; }},
    {".oc", [](std::ostream& os, const FSM& m) { m.OC5_put(os); }},
    {".tsl", [](std::ostream& os, const FSM& m) { m.SCT_put(os); }},
};

std::string written(const writer_case& w, const FSM& m) {
  std::ostringstream os;
  w.write(os, m);
  return os.str();
}

TEST(Golden, WritersMatchExpectedFiles) {
  const bool update = std::getenv("VORLISK_UPDATE_GOLDEN") != nullptr;
  for (const auto& c : golden_machines()) {
    const auto built = build_machine(c);
    for (const writer_case& w : writers) {
      const std::string path = std::string(FSM_GOLDEN_DIR) + "/" + c.name + w.extension;
      SCOPED_TRACE(path);
      testing::internal::CaptureStderr();
      const std::string text = written(w, *built.fsm);
      testing::internal::GetCapturedStderr();
      if (update) {
        std::ofstream(path, std::ios::binary) << text;
      } else {
        ASSERT_TRUE(test_support::file_exists(path));
        EXPECT_EQ(text, test_support::read_file(path));
      }
    }
  }
}

// Records every character and notes a line feed not flushed before the next
// character or before the end.
class flush_checker : public std::streambuf {
 public:
  std::string text;
  int unflushed_line_feeds = 0;
  bool pending = false;

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    if (pending) ++unflushed_line_feeds;
    text.push_back(traits_type::to_char_type(ch));
    pending = ch == '\n';
    return ch;
  }
  int sync() override {
    pending = false;
    return 0;
  }
};

TEST(Golden, EveryLineFeedIsFlushed) {
  for (const auto& c : golden_machines()) {
    const auto built = build_machine(c);
    for (const writer_case& w : writers) {
      SCOPED_TRACE(c.name + w.extension);
      flush_checker buffer;
      std::ostream os(&buffer);
      testing::internal::CaptureStderr();
      w.write(os, *built.fsm);
      const std::string text = written(w, *built.fsm);
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(buffer.unflushed_line_feeds + (buffer.pending ? 1 : 0), 0);
      EXPECT_EQ(buffer.text, text);
    }
  }
}

}  // namespace
