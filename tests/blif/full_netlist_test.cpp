// The reader of the whole language on inline texts, up to the netlist of
// the subset it stands for: the flattened signals, the escaped names, the
// buffers and constants the subset needs, and the clock left out.
#include "full_blif.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The netlist of the subset of `text`, read as the file "m.blif" (which does
// not exist: the reader takes the text from the stream).
netlist subset_of(const std::string& text) {
  std::istringstream input(text);
  std::ostringstream echo;
  full_blif::library lib;
  full_blif::read_library(lib, "m.blif", input, echo);
  netlist flat;
  full_blif::flatten(lib, flat);
  testing::internal::CaptureStderr();
  netlist subset = full_blif::designed_netlist(flat);
  testing::internal::GetCapturedStderr();
  // The names and rows point into the library's text: keep copies.
  for (std::string_view& name : subset.names) {
    subset.own_names.emplace_back(name);
    name = subset.own_names.back();
  }
  for (netlist_cover& c : subset.covers) {
    c.values = subset.add_rows(std::string(c.values, static_cast<std::size_t>(c.rows) * (c.inputs + 1)));
  }
  return subset;
}

std::vector<std::string> names_of(const netlist& net, const std::vector<signal_id>& ids) {
  std::vector<std::string> names;
  for (const signal_id id : ids) names.emplace_back(net.names[id]);
  return names;
}

// Each cover as "inputs > output: rows".
std::vector<std::string> covers_of(const netlist& net) {
  std::vector<std::string> covers;
  for (const netlist_cover& c : net.covers) {
    std::string line;
    for (std::size_t k = 0; k <= c.inputs; ++k) {
      if (k == c.inputs) line += ">";
      line += std::string(net.names[net.cover_signals[c.first_signal + k]]) + " ";
    }
    line += ":" + std::string(c.values, static_cast<std::size_t>(c.rows) * (c.inputs + 1));
    covers.push_back(line);
  }
  return covers;
}

TEST(FullNetlist, TheSubsetsBuffersConstantsAndNames) {
  const netlist net = subset_of(
      ".model m\n"
      ".inputs clk a.b a\n"
      ".outputs a q o\n"
      ".latch a q re clk 2\n"   // samples an input: reads q$next
      ".names a.b u o\n11 1\n"  // u is read and driven by nothing: 0
      ".end\n");
  EXPECT_EQ(names_of(net, net.inputs), (std::vector<std::string>{"a$2Eb", "a"}));  // no clock
  EXPECT_EQ(names_of(net, net.outputs), (std::vector<std::string>{"a$out", "q", "o"}));
  ASSERT_EQ(net.latches.size(), 1u);
  EXPECT_EQ(net.names[net.latches[0].input], "q$next");
  EXPECT_EQ(net.names[net.latches[0].output], "q");
  EXPECT_EQ(net.latches[0].initial, 2);
  EXPECT_EQ(net.latches[0].kind, latch_kind::plain);
  EXPECT_EQ(covers_of(net), (std::vector<std::string>{"a$2Eb u >o :111", ">u :", "a >q$next :11", "a >a$out :11"}));
}

TEST(FullNetlist, AHierarchyFlattensIntoItsInstancesPaths) {
  const netlist net = subset_of(
      ".model top\n.inputs x\n.outputs y\n.subckt inv i=x o=y\n.end\n"
      ".model inv\n.inputs i\n.outputs o\n.names i t\n0 1\n.names t o\n1 1\n.end\n");
  EXPECT_EQ(covers_of(net), (std::vector<std::string>{"x >inv$231$2Ft :01", "inv$231$2Ft >y :11"}));
}

}  // namespace
