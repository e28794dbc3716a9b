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

// Records every character and counts the flushes asked for.
class flush_checker : public std::streambuf {
 public:
  std::string text;
  int flushes = 0;

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    text.push_back(traits_type::to_char_type(ch));
    return ch;
  }
  int sync() override {
    ++flushes;
    return 0;
  }
};

// The writers end their lines with '\n' and never flush: when the bytes go
// out is decided by the owner of the stream.
TEST(Golden, WritersLeaveFlushingToTheStreamOwner) {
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
      EXPECT_EQ(buffer.flushes, 0);
      EXPECT_EQ(buffer.text, text);
    }
  }
}

// Functions the machine cannot use (no manager, empty handles) print as
// empty texts and lead nowhere; every writer still completes.
TEST(Writers, MissingFunctionsPrintAsNothing) {
  bddpp_manager m;
  m.New_var_last("a");
  const bdd x = m.New_var_last("x");
  const FSM bare(nullptr, "bare", 1, 0, {FSM_input(pure_input, "a")}, {"x"},
                 {FSM_transition(nullptr, 1, 2, bdd(), bdd())});
  const FSM empty_condition(&m, "empty", 1, 0, {FSM_input(pure_input, "a")}, {"x"},
                            {FSM_transition(&m, 1, 2, bdd(), x)});
  const struct {
    const FSM& machine;
    const char* extension;
    bool whole;  // expected is the whole file, not a part of it
    std::string expected;
  } cases[] = {
      {bare, ".doc", true,
       "NOM: bare\n\nnombre d'entrees: 1\n\ntable des entrees\n0 a: pure\n\n"
       "nombre de sorties: 1\n0 x\n\ntable des BDDs de base\n"
       "nombre de transitions: 1\ntable des transitions\n0 (1,2,,)\n\n"
       "nombre d'etats: 3 initial: 1 final: 0\n"
       "etat: 0\ngoto 0\n\netat: 1\ngoto 0\n\netat: 2\ngoto 0\n\n\n"},
      {bare, ".oc", false, "calls: 0\n\n0: <0>\n\n1: <0>\n\n2: <0>\n\nend:\n"},
      {bare, ".tsl", false, "From: 0 To: 1 By: 2.0, 0.0 2.0,2.0 : 2.0 1.0 \"\" / ;\n\n"},
      {empty_condition, ".doc", false,
       "0 (1,2,,x)\n\nnombre d'etats: 3 initial: 1 final: 0\n"
       "etat: 0\ngoto 0\n\netat: 1\ngoto 0\n\n"},
      {empty_condition, ".oc", false, "1: <0>\n"},
      {empty_condition, ".tsl", false, "From: 0 To: 1 By: 2.0, 0.0 2.0,2.0 : 2.0 1.0 \"\" / 0 ;\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine.name + c.extension);
    for (const writer_case& w : writers) {
      if (std::string(w.extension) != c.extension) continue;
      testing::internal::CaptureStderr();
      const std::string text = written(w, c.machine);
      testing::internal::GetCapturedStderr();
      if (c.whole) {
        EXPECT_EQ(text, c.expected);
      } else {
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
      }
    }
  }
}

}  // namespace
