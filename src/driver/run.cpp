// The run sequence: from the input file to the output files.
#include "vorlisk.h"

#include "FSM.h"
#include "FSM_compact.h"
#include "formspp.h"
#include "parse_blif.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace vorlisk {

namespace {

// A file buffer that goes to the disk only when it is full or closed. The
// writers flush after every line; on files of gigabytes one system call per
// line would cost more than the writing itself, and nobody reads an output
// file before the run has closed it. The bytes are the same.
class batched_filebuf : public std::filebuf {
 public:
  batched_filebuf() : buffer_(1 << 20) {
    setbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  }

 protected:
  int sync() override { return 0; }

 private:
  std::vector<char> buffer_;
};

// Writes one output file. A file that cannot be created or written is
// reported in an alert box; the run goes on and ends with status 1.
bool write_format(const std::string& file_name, const std::function<void(std::ostream&)>& write) {
  batched_filebuf file;
  if (file.open(file_name, std::ios::out | std::ios::trunc) != nullptr) {
    std::ostream out(&file);
    write(out);
    const bool closed = file.close() != nullptr;
    if (closed && !out.fail()) return true;
  }
  fl_show_Salert("file " + file_name + " cannot be written");
  return false;
}

}  // namespace

void run_sequence(const command_line& request) {
  std::ifstream input(request.input_name);
  std::fstream log(request.log_name, std::ios::out | std::ios::trunc);
  if (!input.is_open()) {
    fl_show_Smessages("file " + request.input_name + " not found");
    std::exit(1);
  }

  class_blif_parser parser;
  blifFlexLexer scanner(&input, &log);
  parser.lexer = &scanner;
  parser.preparse(request.input_name.c_str());
  scanner.yyrestart(&input);
  if (parser.parse(log, 0) != 0) {
    fl_show_Smessages("parsing error in file " + request.input_name);
    input.close();
    log.close();
    std::exit(0);
  }

  // The compact machine is explored directly when asked, or when only its
  // files are wanted; otherwise it is merged from the explored machine.
  const bool designed_formats = request.doc || request.oc || request.tessel;
  std::unique_ptr<compact_machine_writer> compact_writer;
  if (request.kiss || request.dot) compact_writer = make_compact_writer(parser, request.kiss, request.dot);
  std::unique_ptr<FSM> machine;
  if (request.compact || (compact_writer && !designed_formats)) {
    machine.reset(explore_compact(parser, request.base_name, compact_writer.get(), designed_formats));
  } else {
    std::vector<bdd> states;
    machine.reset(explore(*parser.automaton, request.base_name, compact_writer ? &states : nullptr));
    if (compact_writer) write_merged(parser, *machine, states, *compact_writer);
  }
  bool all_written = true;
  if (request.doc) {
    all_written &= write_format(request.doc_name, [&](std::ostream& out) { out << *machine << '\n'; });
  }
  if (request.oc) {
    all_written &= write_format(request.oc_name, [&](std::ostream& out) { machine->OC5_put(out); });
  }
  if (request.tessel) {
    all_written &= write_format(request.tessel_name, [&](std::ostream& out) { machine->SCT_put(out); });
  }
  if (request.kiss) {
    all_written &= write_format(request.kiss_name, [&](std::ostream& out) { compact_writer->write_kiss(out); });
  }
  if (request.dot) {
    all_written &= write_format(request.dot_name, [&](std::ostream& out) {
      compact_writer->write_dot(out, request.base_name);
    });
  }
  std::cout << "GENERATION TERMINATED ..." << '\n';
  std::cout.flush();

  compact_writer.reset();
  machine.reset();
  input.close();
  log.close();
  std::exit(all_written ? 0 : 1);
}

}  // namespace vorlisk
