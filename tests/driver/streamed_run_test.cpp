// Whole runs of the built binary: the files of the class-by-class machine
// come from the one stream of the exploration, alone or with the compact
// machine merged from the same stream (-kiss). Both runs must write the
// same files, byte for byte, with the same standard output and standard
// error, for every choice of formats.
#include "run_program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using test_support::file_exists;
using test_support::read_file;

struct run_parts {
  test_support::program_result result;
  std::vector<std::string> files;  // doc, oc, tsl: content, or "absent"
};

run_parts run(const std::string& fixture, std::vector<std::string> options) {
  const std::string dir = test_support::make_temp_dir();
  std::ofstream(dir + "/x.blif", std::ios::binary)
      << read_file(std::string(VORLISK_FIXTURE_DIR) + "/" + fixture + ".blif");
  options.insert(options.begin(), "x");
  run_parts parts;
  parts.result = test_support::run_program(VORLISK_BINARY, options, dir);
  for (const char* part : {"doc", "oc", "tsl"}) {
    const std::string path = dir + "/x." + part;
    parts.files.push_back(file_exists(path) ? read_file(path) : "absent");
  }
  return parts;
}

TEST(StreamedRun, MergingTheCompactMachineLeavesTheOtherFilesAlone) {
  const char* const fixtures[] = {"toggle", "shift3", "latch_output", "no_latch", "only_true", "bug_2"};
  // Without a class-by-class format, -kiss alone explores the compact
  // machine instead: that choice has no merged run to compare with.
  const std::vector<std::vector<std::string>> choices = {{"-doc"},
                                                         {"-oc"},
                                                         {"-tessel"},
                                                         {"-doc", "-oc"},
                                                         {"-doc", "-tessel"},
                                                         {"-oc", "-tessel"},
                                                         {"-tessel", "-oc", "-doc"}};
  for (const char* fixture : fixtures) {
    for (const std::vector<std::string>& options : choices) {
      std::string label = fixture;
      for (const std::string& option : options) label += " " + option;
      SCOPED_TRACE(label);
      const run_parts streamed = run(fixture, options);
      std::vector<std::string> with_kiss = options;
      with_kiss.push_back("-kiss");
      const run_parts merged = run(fixture, with_kiss);
      EXPECT_EQ(streamed.result.exit_status, 0);
      EXPECT_EQ(streamed.result.exit_status, merged.result.exit_status);
      EXPECT_EQ(streamed.result.out, merged.result.out);
      EXPECT_EQ(streamed.result.err, merged.result.err);
      EXPECT_EQ(streamed.files, merged.files);
    }
  }
}

}  // namespace
