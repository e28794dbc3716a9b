// The command line: usage, help, version, file names and format options.
#include "vorlisk.h"

#include "formspp.h"

#include <iostream>

namespace vorlisk {

std::string usage_text() {
  return std::string("missing input filename in parameter !") + "syntax :\n\n" +
         "   vorlisk <filename> [-tessel] [-oc] [-doc]\n\n\n" + "   or vorlisk -v\n\n" +
         "   or vorlisk -h";
}

// Entries of the options of the compact machine, after the others.
std::string compact_help_text() {
  return std::string("\n\n      -compact : explore one transition per successor and outputs\n\n") +
         "      -kiss : generate the compact automaton in kiss2 format\n\n" +
         "      -dot : generate the compact automaton as a graphviz graph";
}

std::string help_text() {
  return std::string("        vorlisk: explicit automaton generation from blif\n") +
         "        author Varnel, version " + version_string + "\n\n   syntax:\n\n" +
         "         vorlisk <filename> [-tessel] [-oc] [-doc]\n\n" +
         "         or vorlisk -v\n\n" + "         or vorlisk -h\n\n" + "   options:\n\n" +
         "      -h : this help\n\n" + "      -v : version\n\n" +
         "      -tessel : generate an automaton in tessel format\n\n" +
         "      -oc : generate an automaton in oc format\n\n" +
         "      -doc : generate an humain readable automaton" + compact_help_text();
}

std::string version_text() { return std::string("vorlisk : version  ") + version_string; }

std::string unknown_option_text(const std::string& option) {
  return "`" + option + "' unknown option: try vorlisk -h to known the list ...";
}

command_line derive_file_names(const std::string& base_name) {
  command_line request;
  request.base_name = base_name;
  request.input_name = base_name + ".blif";
  request.log_name = base_name + ".log";
  request.doc_name = base_name + ".doc";
  request.oc_name = base_name + ".oc";
  request.tessel_name = base_name + ".tsl";
  request.kiss_name = base_name + ".kiss2";
  request.dot_name = base_name + ".dot";
  return request;
}

int vorlisk_main(int argc, const char* const* argv) {
  if (argc < 2) {
    fl_show_Smessages(usage_text());
    return 0;
  }
  const std::string first = argv[1];
  if (first == "-h") {
    std::cout << '\n';
    std::cout.flush();
    fl_show_Smessages(help_text());
    return 0;
  }
  if (first == "-v") {
    fl_show_Smessages(version_text());
    return 0;
  }

  command_line request = derive_file_names(first);
  for (int k = 2; k < argc; ++k) {
    const std::string option = argv[k];
    if (option == "-doc") {
      request.doc = true;
    } else if (option == "-oc") {
      request.oc = true;
    } else if (option == "-tessel") {
      request.tessel = true;
    } else if (option == "-compact") {
      request.compact = true;
    } else if (option == "-kiss") {
      request.kiss = true;
    } else if (option == "-dot") {
      request.dot = true;
    } else {
      // Nothing has been opened yet, so an unknown option leaves no file behind.
      fl_show_Smessages(unknown_option_text(option));
      return 1;
    }
  }
  run_sequence(request);
}

}  // namespace vorlisk
