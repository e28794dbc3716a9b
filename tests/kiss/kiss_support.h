// Helpers of the tests of src/kiss: a table read from a text, a refusal
// caught with its message, the KISS2 file a machine is written back as,
// and a machine stepped on input vectors.
#ifndef VORLISK_TESTS_KISS_SUPPORT_H
#define VORLISK_TESTS_KISS_SUPPORT_H

#include "kiss_machine.h"

#include <memory>
#include <string>
#include <vector>

namespace kiss_test {

// The machine of `text`, read as the file "t.kiss2"; what the reader wrote
// on standard error in `err` when given.
std::unique_ptr<kiss_machine> read_text(const std::string& text, std::string* err = nullptr);

// The message of the alert of a refusal of `text` (empty when it is read),
// and whether the run ended with status 1.
std::string refusal_of(const std::string& text);

// The KISS2 file the compact writer makes of `table`.
std::string kiss_text(const machine_table& table);

// What state `state` does under the input vector `input` ('0'/'1' per
// input): the successor (-1 unspecified, -2 no transition) and outputs.
struct step_result {
  int next;
  std::string outputs;
};
std::vector<step_result> step(const machine_table& table, int state, const std::string& input);

}  // namespace kiss_test

#endif
