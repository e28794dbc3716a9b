// How a signal name is written in each output.
//
// The readable listing, the OC5 and the tessel files take a name as a run of
// the characters [A-Za-z0-9_@] that does not begin with a digit (an
// identifier): their own syntax uses the other characters ("+", ".", "!",
// ",", ";", quotes...). A BLIF name read with -full may hold any printable
// character, so the variables of such a circuit are named in one reversible
// form, the designed form:
// - an identifier is its own designed form;
// - in any other name, every byte outside [A-Za-z0-9_@], and a leading
//   digit, is written "$" and its two hexadecimal digits (upper case):
//   "v8.4" is "v8$2E4", "[33]" is "$5B33$5D", "1234" is "$31234".
// "$" followed by two hexadecimal digits never appears otherwise. A variable
// that the reader adds next to a signal of the file is named after it with a
// tag: "$" and a lower-case word ("q$next", "o$out"); the tag is not part of
// the name as written.
//
// The KISS2 file and the digraph show the names as written (`written_name`);
// in a digraph label, a name that holds a character of the label syntax is
// quoted (`label_name`).
#ifndef VORLISK_FSM_NAMES_H
#define VORLISK_FSM_NAMES_H

#include <string>
#include <string_view>

// True when `name` is an identifier, its own designed form.
bool is_designed_identifier(std::string_view name);

// The designed form of a name as written (not empty).
std::string designed_name(std::string_view written);

// The name as written of a designed form: each "$HH" gives back its byte,
// and a tag ("$" not followed by two hexadecimal digits) ends the name. An
// identifier is returned as it is.
std::string written_name(std::string_view designed);

// A name as written, as a digraph label shows it: as it is, or, when it holds
// ".", "+", "!", "/", a double quote or a backslash, or is "0" or "1", between
// double quotes with a backslash before each double quote and backslash of the
// name. The result is label text: the digraph writer escapes it as DOT text.
std::string label_name(std::string_view written);

#endif
