// The netlist of the subset that a netlist of the whole language stands for,
// and the messages of the readers that fill such netlists (the reader of the
// whole BLIF language, the AIGER reader).
//
// `designed_netlist` checks a netlist as a reader fills it (one driver per
// signal, one clock), names every signal in the escaped form (bddpp_names.h),
// adds the buffers the subset needs and makes each signal read and driven by
// nothing the constant 0; its circuit is then built as the default reader's
// is (circuit.h). A refusal shows one message, "FILE:LINE: what" ("FILE:
// what" for line 0), in an alert box and on standard error, every byte of it
// other than printable ASCII shown as "\xHH", and ends the run with status 1
// (vorlisk::run_failure).
#ifndef VORLISK_NETLIST_SUBSET_H
#define VORLISK_NETLIST_SUBSET_H

#include "netlist.h"

#include <string>
#include <string_view>

// "FILE:LINE", or "FILE" for line 0, for the messages.
std::string place_text(const source_place& where);

// `text` as a message shows it: printable ASCII as it is, every other byte
// (a control character, a byte of a UTF-8 sequence) as "\x" and two
// upper-case hexadecimal digits.
std::string visible_text(std::string_view text);

// Shows `text` after the place in an alert box and on standard error, each
// byte made visible, then ends the run with status 1.
[[noreturn]] void refuse_input(const source_place& where, const std::string& text);

// The netlist of the subset that `flat` stands for: checks that each signal
// has one driver and the latches one clock, names every signal in the
// escaped form, makes each input and output once, adds the buffers the
// subset needs ("OUTPUT$next" for a latch whose input is an input or an
// output, "NAME$out" for an output that is an input), and makes each signal
// read and driven by nothing a constant 0. Writes the lines of latches
// without initial value (initial 2 or 3: they start at 0) and of signals
// without driver on standard error. Refusals end the run with status 1.
netlist designed_netlist(const netlist& flat);

#endif
