// Names in the outputs: the escaped form of the readable listing, OC5 and
// tessel files, its reverse, the quoting of digraph labels, and the names of
// the trace and messages shown as written.
#include "bddpp_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct name_case {
  const char* written;
  const char* escaped;
  const char* label;
};

const name_case names[] = {
    {"G10", "G10", "G10"},
    {"_a@b", "_a@b", "_a@b"},
    {"v8.4", "v8$2E4", "\"v8.4\""},
    {"[33]", "$5B33$5D", "[33]"},
    {"1234", "$31234", "1234"},
    {"1", "$31", "\"1\""},
    {"0", "$30", "\"0\""},
    {"$abc$125$new_n6_", "$24abc$24125$24new_n6_", "$abc$125$new_n6_"},
    {"q[0]", "q$5B0$5D", "q[0]"},
    {"$auto$rtlil.cc:2560:MuxGate$122", "$24auto$24rtlil$2Ecc$3A2560$3AMuxGate$24122",
     "\"$auto$rtlil.cc:2560:MuxGate$122\""},
    {"tff#1/q", "tff$231$2Fq", "\"tff#1/q\""},
    {"a+b!c", "a$2Bb$21c", "\"a+b!c\""},
    {"say\"\\", "say$22$5C", "\"say\\\"\\\\\""},
    {"caf\xc3\xa9", "caf$C3$A9", "caf\xc3\xa9"},
};

TEST(Names, EscapedFormWrittenFormAndLabels) {
  for (const name_case& c : names) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(escaped_name(c.written), c.escaped);
    EXPECT_EQ(written_name(c.escaped), c.written);
    EXPECT_EQ(label_name(c.written), c.label);
    EXPECT_EQ(is_plain_identifier(c.escaped), std::string(c.escaped) == c.written);
    // Alone in a condition text, the escaped form shows as the label does.
    EXPECT_EQ(written_text(c.escaped), std::string(c.escaped).find('$') == std::string::npos ? c.escaped : c.label);
  }
}

TEST(Names, TagsAreNotPartOfTheWrittenName) {
  EXPECT_EQ(written_name("q$next"), "q");
  EXPECT_EQ(written_name("v8$2E4$out"), "v8.4");
  EXPECT_EQ(written_name("a$"), "a");
  EXPECT_EQ(written_name("a$4"), "a");
  EXPECT_EQ(written_name("a$4g"), "a");
}

TEST(Names, ConditionTextsShowNamesAsWritten) {
  struct text_case {
    const char* text;
    const char* shown;
  };
  const text_case texts[] = {
      {"a.!b+c", "a.!b+c"},
      {"", ""},
      {"v8$2E4.!$5B33$5D+q$5B0$5D", "\"v8.4\".![33]+q[0]"},
      {"w$2E2 . !G10 + $31", "\"w.2\" . !G10 + \"1\""},
      {"q$next.!o$2E1$out", "q.!\"o.1\""},
      {" because the variable x$2B1  depends on a.b", " because the variable \"x+1\"  depends on a.b"},
  };
  for (const text_case& c : texts) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(written_text(c.text), c.shown);
  }
}

}  // namespace
