// The run sequence: from the input file to the output files.
#include "vorlisk.h"

#include <cstdlib>
#include <iostream>

namespace vorlisk {

void run_sequence(const command_line& request) {
  std::cerr << "vorlisk: cannot process " << request.input_name
            << ": reading circuits is not available in this build" << std::endl;
  std::exit(1);
}

}  // namespace vorlisk
