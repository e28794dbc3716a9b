// Names in the outputs: the designed form of the readable listing, OC5 and
// tessel files, its reverse, and the quoting of digraph labels.
#include "FSM_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes each name of one table from its written form to the designed form and back, and to its
// digraph label. A character the designed form cannot hold becomes "$" and two hex digits: "v8.4"
// gives "v8$2E4". A second test gives written_name designed names that end in a tag.
struct name_case {
  const char* written;
  const char* designed;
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

TEST(Names, DesignedFormWrittenFormAndLabels) {
  for (const name_case& c : names) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(designed_name(c.written), c.designed);
    EXPECT_EQ(written_name(c.designed), c.written);
    EXPECT_EQ(label_name(c.written), c.label);
    const std::string designed = designed_name(c.written);
    // Only a name that needed no escape counts as an identifier: "G10" does, "v8$2E4" does not.
    EXPECT_EQ(is_designed_identifier(designed), designed == c.written);
  }
}

TEST(Names, TagsAreNotPartOfTheWrittenName) {
  EXPECT_EQ(written_name("q$next"), "q");
  EXPECT_EQ(written_name("v8$2E4$out"), "v8.4");
  EXPECT_EQ(written_name("a$"), "a");
  // One hex digit is too short for an escape, so "$4" is dropped as a tag.
  EXPECT_EQ(written_name("a$4"), "a");
  EXPECT_EQ(written_name("a$4g"), "a");
}

}  // namespace
