// How a variable name is written in each output and text.
//
// The readable listing, the OC5 and the tessel files take a name as a run of
// the characters [A-Za-z0-9_@] that does not begin with a digit (a plain
// identifier): their own syntax uses the other characters ("+", ".", "!",
// ",", ";", quotes...). A BLIF name read with -full may hold any printable
// character, so the variables of such a circuit are named in one reversible
// form, the escaped form:
// - a plain identifier is its own escaped form;
// - in any other name, every byte outside [A-Za-z0-9_@], and a leading
//   digit, is written "$" and its two hexadecimal digits (upper case):
//   "v8.4" is "v8$2E4", "[33]" is "$5B33$5D", "1234" is "$31234".
// "$" followed by two hexadecimal digits never appears otherwise. A variable
// that the reader adds next to a signal of the file is named after it with a
// tag: "$" and a lower-case word ("q$next", "o$out"); the tag is not part of
// the name as written.
//
// The KISS2 file and the digraph show the names as written (`written_name`);
// in a digraph label, and in the texts of the trace and of the evaluation
// messages, a name that holds a character of the condition syntax is quoted
// (`label_name`, `written_text`).
#ifndef VORLISK_BDDPP_NAMES_H
#define VORLISK_BDDPP_NAMES_H

#include <string>
#include <string_view>

// True when `name` is a plain identifier, its own escaped form.
bool is_plain_identifier(std::string_view name);

// The escaped form of a name as written (not empty).
std::string escaped_name(std::string_view written);

// The name as written of an escaped form: each "$HH" gives back its byte,
// and a tag ("$" not followed by two hexadecimal digits) ends the name. A
// plain identifier is returned as it is.
std::string written_name(std::string_view escaped);

// A name as written, as a condition shows it: as it is, or, when it holds
// ".", "+", "!", "/", a double quote or a backslash, or is "0" or "1", between
// double quotes with a backslash before each double quote and backslash of the
// name. In a digraph the result is label text, which the digraph writer
// escapes as DOT text.
std::string label_name(std::string_view written);

// A text of conditions over escaped names (a sum of products such as
// "v8$2E4.!$5B33$5D"), with every name that is not a plain identifier shown
// as written, through `label_name` ("\"v8.4\".![33]"). A text without "$"
// is returned as it is: the names of the BLIF subset never hold one.
std::string written_text(std::string_view text);

#endif
