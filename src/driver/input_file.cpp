// The input of "-in FILE": its format from its extension, checked against
// its first bytes before anything is written, and the reader of that format.
#include "input_file.h"

#include "aiger.h"
#include "full_blif.h"
#include "netlist_subset.h"

#include <sys/stat.h>

#include <fstream>
#include <vector>

namespace vorlisk {

namespace {

bool ends_with(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The directives that begin BLIF files and KISS2 machines.
const char* const blif_directives[] = {
    ".model",     ".inputs", ".outputs", ".names", ".latch", ".subckt",          ".search",
    ".gate",      ".mlatch", ".exdc",    ".clock", ".end",   ".wire_load_slope", ".default_input_arrival",
    ".start_kiss"};
const char* const kiss_directives[] = {".i", ".o", ".p", ".s", ".r", ".ilb", ".ob", ".e"};

// The first word of `head` after blanks, comments and a byte-order mark.
std::string_view first_word(std::string_view head) {
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  if (head.substr(0, byte_order_mark.size()) == byte_order_mark) head.remove_prefix(byte_order_mark.size());
  std::size_t at = 0;
  for (;;) {
    while (at < head.size() && static_cast<unsigned char>(head[at]) <= ' ') ++at;
    if (at >= head.size() || head[at] != '#') break;
    while (at < head.size() && head[at] != '\n') ++at;
  }
  std::size_t end = at;
  while (end < head.size() && static_cast<unsigned char>(head[end]) > ' ') ++end;
  return head.substr(at, end - at);
}

// The extension and the format it names, for the messages.
std::string named_text(const std::string& file_name) {
  switch (input_format_of_name(file_name)) {
    case input_format::blif:
      return ".blif (BLIF)";
    case input_format::aiger_ascii:
      return ".aag (AIGER, ASCII form)";
    case input_format::aiger_binary:
      return ".aig (AIGER, binary form)";
    case input_format::kiss:
      return std::string(ends_with(file_name, ".kiss") ? ".kiss" : ".kiss2") + " (KISS2 machine)";
    case input_format::none:
      break;
  }
  return "an unknown extension";
}

// What the first bytes show, for the messages.
std::string held_text(input_format shown, std::string_view head) {
  switch (shown) {
    case input_format::aiger_ascii:
      return "is an AIGER file in the ASCII form (it begins with \"aag \"): name it .aag";
    case input_format::aiger_binary:
      return "is an AIGER file in the binary form (it begins with \"aig \"): name it .aig";
    case input_format::blif:
      return "holds BLIF (its first directive is \"" + std::string(first_word(head)) + "\"): name it .blif";
    case input_format::kiss:
      return "holds a KISS2 machine (its first directive is \"" + std::string(first_word(head)) + "\"): name it .kiss2";
    case input_format::none:
      break;
  }
  return "shows no known format";
}

// The names of the files the run writes: the log, and the files of the
// formats asked for (none with -count).
std::vector<const std::string*> written_names(const command_line& request) {
  std::vector<const std::string*> names{&request.log_name};
  if (request.count) return names;
  const std::pair<bool, const std::string*> formats[] = {
      {request.doc, &request.doc_name},   {request.oc, &request.oc_name},   {request.tessel, &request.tessel_name},
      {request.kiss, &request.kiss_name}, {request.dot, &request.dot_name}, {request.json, &request.json_name}};
  for (const auto& [asked, name] : formats) {
    if (asked) names.push_back(name);
  }
  return names;
}

// The first bytes of a plain file; empty when it cannot be read.
std::string head_of(const std::string& file_name) {
  std::ifstream file(file_name, std::ios::binary);
  std::string head(4096, '\0');
  file.read(&head[0], static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  return head;
}

}  // namespace

input_format input_format_of_name(const std::string& file_name) {
  if (ends_with(file_name, ".blif")) return input_format::blif;
  if (ends_with(file_name, ".aag")) return input_format::aiger_ascii;
  if (ends_with(file_name, ".aig")) return input_format::aiger_binary;
  if (ends_with(file_name, ".kiss2") || ends_with(file_name, ".kiss")) return input_format::kiss;
  return input_format::none;
}

input_format input_format_of_text(std::string_view head) {
  if (head.substr(0, 4) == "aag ") return input_format::aiger_ascii;
  if (head.substr(0, 4) == "aig ") return input_format::aiger_binary;
  const std::string_view word = first_word(head);
  for (const char* d : blif_directives) {
    if (word == d) return input_format::blif;
  }
  for (const char* d : kiss_directives) {
    if (word == d) return input_format::kiss;
  }
  return input_format::none;
}

void check_input_file(const command_line& request) {
  struct stat input {};
  if (stat(request.input_name.c_str(), &input) != 0) return;
  const source_place file{&request.input_name, 0};
  if (S_ISDIR(input.st_mode)) refuse_input(file, "the file cannot be read: it is a folder");
  for (const std::string* name : written_names(request)) {
    struct stat output {};
    if (stat(name->c_str(), &output) == 0 && output.st_dev == input.st_dev && output.st_ino == input.st_ino) {
      refuse_input(file, "the run would write its output " + *name +
                             " over the input file: give another <filename> for the outputs");
    }
  }
  // A pipe or a device gives its bytes once: only the reader sees them.
  if (!S_ISREG(input.st_mode)) return;
  const input_format named = input_format_of_name(request.input_name);
  const std::string head = head_of(request.input_name);
  const input_format shown = input_format_of_text(head);
  const bool named_aiger = named == input_format::aiger_ascii || named == input_format::aiger_binary;
  // An AIGER file is known by its first bytes; any other text is left to the
  // reader of its extension, unless it shows another known format.
  const bool agrees = named_aiger ? shown == named : shown == input_format::none || shown == named;
  if (agrees) return;
  if (named_aiger && shown == input_format::none) {
    refuse_input(file, "the name of the file ends in " + named_text(request.input_name) +
                           ", but the file does not begin with \"" +
                           (named == input_format::aiger_ascii ? "aag " : "aig ") + "\": it is no such file");
  }
  refuse_input(file, "the name of the file ends in " + named_text(request.input_name) + ", but the file " +
                         held_text(shown, head));
}

std::unique_ptr<circuit> read_input_file(const command_line& request, std::istream& input, std::ostream& log,
                                         netlist* kept) {
  switch (input_format_of_name(request.input_name)) {
    case input_format::aiger_ascii:
    case input_format::aiger_binary:
      return read_aiger(request.input_name, input, kept);
    case input_format::kiss:
      // A state table is no circuit: its run is run_table_sequence.
      refuse_input(source_place{&request.input_name, 0}, "a KISS2 machine is read as a machine, not a circuit");
    case input_format::blif:
    case input_format::none:
      break;
  }
  return read_full_blif(request.input_name, input, log, kept);
}

}  // namespace vorlisk
