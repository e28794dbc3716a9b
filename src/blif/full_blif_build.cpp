// The -full reader on one file: reading, flattening and the netlist of the
// subset (netlist_subset.h), whose circuit is built as the default reader's.
#include "full_blif.h"

#include "netlist_latches.h"

#include "diagnostics.h"

std::unique_ptr<circuit> read_full_blif(const std::string& file_name, std::istream& input, std::ostream& echo,
                                        netlist* kept) {
  full_blif::library lib;
  full_blif::read_library(lib, file_name, input, echo);
  // The default reader leaves this trace of its reading past `.end`.
  if (lib.text_after_end) vorlisk::report_line("preparsing file ...");
  netlist flat;
  full_blif::flatten(lib, flat);
  const netlist subset = full_blif::designed_netlist(flat);
  std::unique_ptr<circuit> built = build_circuit(subset);
  if (kept != nullptr) *kept = owned_netlist(subset);
  vorlisk::report_line("parsing terminated ...");
  return built;
}
