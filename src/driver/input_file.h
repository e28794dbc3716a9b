// The input that "-in FILE" names: its format, known from its extension and
// checked against its first bytes, the checks made before the run writes
// any file, and its reading.
#ifndef VORLISK_INPUT_FILE_H
#define VORLISK_INPUT_FILE_H

#include "circuit.h"
#include "vorlisk.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace vorlisk {

enum class input_format { none, blif, aiger_ascii, aiger_binary, kiss };

// The format the extension of `file_name` names: ".blif", ".aag", ".aig",
// ".kiss2" or ".kiss"; none for another.
input_format input_format_of_name(const std::string& file_name);

// What the first bytes of a file show: "aag " or "aig " begin an AIGER
// file; else the first directive after blanks and comments tells BLIF
// (".model", ".inputs", ".names"...) from a KISS2 machine (".i", ".o",
// ".p", ".s", ".r"...). None when they show nothing of these.
input_format input_format_of_text(std::string_view head);

// The checks of a run with "-in", before any file is made (the log
// included): a folder is refused, so is an output of the run that is the
// input file (the same device and inode: another name, a link), and a
// plain file whose first bytes show another format than its extension.
// Each refusal shows "FILE: what" in an alert box and on standard error and
// ends the run with status 1. A file that does not exist passes: the run
// then says it is not found, as without "-in".
void check_input_file(const command_line& request);

// Reads the circuit of "-in FILE" from `input` (FILE opened): the whole
// BLIF language for ".blif" (as -full), an AIGER file for ".aag" and
// ".aig"; `log` takes what the BLIF reader echoes. A KISS2 machine (".kiss2",
// ".kiss") is no circuit: run_sequence hands it to run_table_sequence. A
// refusal ends the run with status 1. With `kept`, the netlist of the
// subset the circuit is built from is copied there.
std::unique_ptr<circuit> read_input_file(const command_line& request, std::istream& input, std::ostream& log,
                                         netlist* kept = nullptr);

}  // namespace vorlisk

#endif
