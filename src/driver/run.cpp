// The run sequence: from the input file to the output files.
//
// The run owns every stream it writes, and one rule holds for all of them:
// the writers end their lines with '\n' and never flush; the owner of a
// stream decides when its bytes go out.
// - Output files go to the disk by the megabyte and when they are closed.
//   The parts of a streamed machine wait in spools, kept in memory or in
//   unnamed temporary files beside the outputs, until their file is written.
// - The log is closed when the run ends, however it ends, so the characters
//   the scanner echoed are all there.
// - Standard output is flushed at each progress line and after the end line,
//   so that it keeps its place among the lines of standard error (the trace
//   and the diagnostics), which is unbuffered.
#include "vorlisk.h"

#include "FSM.h"
#include "FSM_compact.h"
#include "FSM_stream.h"
#include "formspp.h"
#include "parse_blif.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace vorlisk {

namespace {

// Writes one output file. A file that cannot be created or written is
// reported in an alert box; the run goes on and ends with status 1. When the
// run ends while the file is being written, the file is removed: no output
// file is left half-written.
bool write_format(const std::string& file_name, const std::function<void(FSM_file&)>& write) {
  FSM_file file;
  if (file.open(file_name)) {
    try {
      write(file);
    } catch (...) {
      file.close();
      std::remove(file_name.c_str());
      throw;
    }
    if (file.close()) return true;
  }
  fl_show_Salert("file " + file_name + " cannot be written");
  return false;
}

}  // namespace

int run_sequence(const command_line& request) {
  std::ifstream input(request.input_name);
  std::fstream log(request.log_name, std::ios::out | std::ios::trunc);
  if (!input.is_open()) {
    fl_show_Smessages("file " + request.input_name + " not found");
    return 1;
  }

  class_blif_parser parser;
  if (read_blif(parser, request.input_name, input, log, log, 0) != 0) {
    fl_show_Smessages("parsing error in file " + request.input_name);
    return 0;
  }

  // A count writes no machine, whatever else is asked.
  if (request.count) return count_states(parser, request.base_name);

  // The compact machine is explored directly when asked, or when only its
  // files are wanted; otherwise it is merged from the explored machine.
  const bool designed_formats = request.doc || request.oc || request.tessel;
  std::unique_ptr<compact_machine_writer> compact_writer;
  if (request.kiss || request.dot) compact_writer = make_compact_writer(parser, request.kiss, request.dot);
  // The designed formats alone are written from the machine streamed state
  // by state; the compact machine needs the whole machine in memory.
  std::unique_ptr<FSM> machine;
  std::unique_ptr<FSM_stream> streamed;
  if (request.compact || (compact_writer && !designed_formats)) {
    machine = explore_compact(parser, request.base_name, compact_writer.get(), designed_formats);
  } else if (compact_writer) {
    std::vector<bdd> states;
    machine = explore(*parser.automaton, request.base_name, &states);
    if (!machine) return 1;
    write_merged(parser, *machine, states, *compact_writer);
  } else {
    streamed = explore_streamed(*parser.automaton, request.base_name,
                                {request.doc ? request.doc_name : "", request.oc ? request.oc_name : "",
                                 request.tessel ? request.tessel_name : ""});
    if (!streamed) return 1;
  }
  bool all_written = true;
  if (request.doc) {
    all_written &= write_format(request.doc_name, [&](FSM_file& file) {
      if (streamed) {
        streamed->write_doc(file);
      } else {
        file.stream() << *machine;
      }
      file.stream() << '\n';
    });
  }
  if (request.oc) {
    all_written &= write_format(request.oc_name, [&](FSM_file& file) {
      if (streamed) {
        streamed->write_oc5(file);
      } else {
        machine->OC5_put(file.stream());
      }
    });
  }
  if (request.tessel) {
    all_written &= write_format(request.tessel_name, [&](FSM_file& file) {
      if (streamed) {
        streamed->write_tessel(file);
      } else {
        machine->SCT_put(file.stream());
      }
    });
  }
  if (request.kiss) {
    all_written &= write_format(request.kiss_name, [&](FSM_file& file) { compact_writer->write_kiss(file); });
  }
  if (request.dot) {
    all_written &= write_format(request.dot_name, [&](FSM_file& file) {
      compact_writer->write_dot(file, request.base_name);
    });
  }
  vorlisk::output_text("GENERATION TERMINATED ...\n");
  return all_written ? 0 : 1;
}

}  // namespace vorlisk
