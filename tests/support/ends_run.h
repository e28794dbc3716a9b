// Death tests of the ways a library ends a run. A library throws
// vorlisk::run_failure and the driver turns it into the exit status;
// `end_as_the_driver` does the same for one statement, so that EXPECT_EXIT
// sees the status and the standard error of the failure.
#ifndef VORLISK_TESTS_ENDS_RUN_H
#define VORLISK_TESTS_ENDS_RUN_H

#include "diagnostics.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace test_support {

template <class Step>
void end_as_the_driver(Step step) {
  try {
    step();
  } catch (const vorlisk::run_failure& failure) {
    std::exit(failure.status);
  }
}

}  // namespace test_support

// Expects `statement` to end the run with `status`, its standard error
// matching `pattern`.
#define EXPECT_RUN_ENDS(statement, status, pattern) \
  EXPECT_EXIT(test_support::end_as_the_driver([&] { statement; }), ::testing::ExitedWithCode(status), pattern)

#endif
