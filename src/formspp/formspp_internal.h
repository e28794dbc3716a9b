// The seam between the message channel, linked into the executables, and the
// program that shows its boxes with FLTK. Nothing outside src/formspp/
// includes this header.
//
// The channel starts the box program the first time a box is to be shown,
// with one end of a socket as its standard input and output, and keeps it for
// the rest of the run: one program, one display connection, as many boxes as
// the run shows. For each box the channel sends a request (the kind, then the
// length of the text and the text) and waits for the one-byte answer, sent
// once the user has closed the box. The program ends at the end of its input.
// The executables link neither FLTK nor X11, and may be linked statically.
#ifndef VORLISK_FORMSPP_INTERNAL_H
#define VORLISK_FORMSPP_INTERNAL_H

#include <cstdint>

namespace formspp_internal {

// File name of the box program, looked for in the folder of the executable.
inline constexpr const char* boxes_program_name = "vorlisk_boxes";

// Its one argument, without which it does nothing: it serves a channel.
inline constexpr const char* channel_argument = "-channel";

// The kind of a box: the first byte of a request.
inline constexpr char message_request = 'm';
inline constexpr char alert_request = 'a';

// The length of the text follows, in the machine's byte order, then the text.
using text_length = std::uint64_t;

// The answers: the box was shown and closed; no display could be opened
// (nothing was shown, and the program ends).
inline constexpr char box_closed = 'c';
inline constexpr char no_display = 'n';

// Exit status of the program when it is not started by a channel.
inline constexpr int usage_status = 2;

}  // namespace formspp_internal

#endif
