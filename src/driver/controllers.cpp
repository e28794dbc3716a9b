// The run of -controllers.
#include "latch_machine.h"
#include "vorlisk.h"

namespace vorlisk {

int run_controllers(const command_line&, whole_circuit&) { return 1; }

}  // namespace vorlisk
