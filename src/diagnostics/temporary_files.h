// Output files written under a temporary name until they are whole.
//
// A writer makes its file under a temporary name beside the final one and
// renames it into place once every byte is written, so that a run that ends
// early leaves no partial file under a final name. While it is written the
// temporary name is kept here: when SIGINT, SIGTERM or SIGHUP ends the
// process, the handlers installed by `remove_temporaries_on_signals` remove
// every name kept, then let the signal end the process as it would have.
// (SIGKILL cannot be caught: such a file stays, under its temporary name.)
#ifndef VORLISK_TEMPORARY_FILES_H
#define VORLISK_TEMPORARY_FILES_H

#include <string>

namespace vorlisk {

// Installs the handlers of SIGINT, SIGTERM and SIGHUP (a signal the process
// ignores stays ignored) and reads the file creation mask. Called once the
// process starts, before it has threads; calling it again changes nothing.
void remove_temporaries_on_signals();

// The permissions of a file created now: 0666 less the creation mask.
unsigned new_file_mode();

// Creates a new file named `stem` + "." and six random characters, for
// writing (mode 0600, closed on exec), and keeps its name to be removed if a
// signal ends the process: the name is kept before the file exists, so that
// no signal can leave it. Returns the descriptor, and the name and the ticket
// that forget_temporary takes; -1 when no such file can be made.
int create_temporary(const std::string& stem, std::string& name, int& ticket);

// Stops keeping the name of `ticket` (-1: nothing). Called once the file is
// renamed or removed: a signal in between removes a name that is gone.
void forget_temporary(int ticket);

}  // namespace vorlisk

#endif
