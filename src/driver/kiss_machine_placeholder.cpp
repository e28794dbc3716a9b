// The place of the KISS2 machine reader: every machine is refused until it
// is there.
#include "input_file.h"

#include "netlist_subset.h"

std::unique_ptr<circuit> read_kiss_machine(const std::string& file_name, std::istream& input, std::ostream& echo) {
  static_cast<void>(input);
  static_cast<void>(echo);
  refuse_input(source_place{&file_name, 0}, "KISS2 machines are not read yet");
}
