// Diagnostic dumps: the structure dumps of diagrams, the debug text of a
// handle, the indentation routine and the statistics of a manager.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bdd_checks.h"
#include "bddpp.h"

namespace {

std::string address(const void* p) {
  std::ostringstream os;
  os << p;
  return os.str();
}

TEST(DumpTest, StructureDumps) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  const bdd b = m.New_var_last("b");
  const bdd c = m.New_var_last("c");
  struct dump_case {
    const char* label;
    bdd f;
    std::string expected;
  };
  const bdd bc = m.Bdd_and(b, c);
  const std::vector<dump_case> cases = {
      {"a.!b + !a.b", m.Bdd_or(m.Bdd_and(a, m.Bdd_not(b)), m.Bdd_and(m.Bdd_not(a), b)),
       "not(\n"
       "     if a (node: 0,index: 0)\n"
       "       b (node: 1,index: 1)\n"
       "     else (not a)\n"
       "       not(\n"
       "           b (node: 1,index: 1)\n"
       "          )\n"
       "   )\n"},
      {"a", a, "a (node: 0,index: 0)\n"},
      {"!b", m.Bdd_not(b), "not(\n     b (node: 0,index: 1)\n   )\n"},
      {"TRUE", m.Bdd_one(), "1 (node: 0,index: -1)\n"},
      {"FALSE", m.Bdd_zero(), "not(\n     1 (node: 0,index: -1)\n   )\n"},
      // The inner node of b.c is printed once, then by its number; the
      // variable node of c and the constant at every occurrence.
      {"a ? b.c : !(b.c)", m.Bdd_xnor(a, bc),
       "if a (node: 0,index: 0)\n"
       "  if b (node: 1,index: 1)\n"
       "    c (node: 2,index: 2)\n"
       "  else (not b)\n"
       "    not(\n"
       "        1 (node: 3,index: -1)\n"
       "       )\n"
       "else (not a)\n"
       "  not(\n"
       "      already found node: 1\n"
       "     )\n"},
      {"a + c, normal else edge", m.Bdd_or(a, c),
       "if a (node: 0,index: 0)\n"
       "  1 (node: 1,index: -1)\n"
       "else (not a)\n"
       "  c (node: 2,index: 2)\n"},
  };
  for (const dump_case& t : cases) {
    SCOPED_TRACE(t.label);
    std::ostringstream os;
    m.Print_bdd_structure(os, t.f);
    EXPECT_EQ(os.str(), t.expected);
  }
  EXPECT_TRUE(store_is_sound(m));
}

TEST(DumpTest, GlobalStructureDumpRepeatsSharedNodes) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  const bdd b = m.New_var_last("b");
  const bdd c = m.New_var_last("c");
  const bdd bc = m.Bdd_and(b, c);
  const bdd f = m.Bdd_xnor(a, bc);
  const std::string n = std::to_string(f.node()->global_id);
  const std::string k = std::to_string(bc.node()->global_id);
  std::ostringstream os;
  m.Print_bdd_global_structure_loc(os, 1, f.node());
  EXPECT_EQ(os.str(), " if a (node: " + n +
                          ",index: 0)\n"
                          "   if b (node: " +
                          k +
                          ",index: 1)\n"
                          "     c (node: 4,index: 2)\n"
                          "   else (not b)\n"
                          "     not(\n"
                          "         1 (node: 1,index: -1)\n"
                          "        )\n"
                          " else (not a)\n"
                          "   not(\n"
                          "       if b (node: " +
                          k +
                          ",index: 1)\n"
                          "         c (node: 4,index: 2)\n"
                          "       else (not b)\n"
                          "         not(\n"
                          "             1 (node: 1,index: -1)\n"
                          "            )\n"
                          "      )\n");
  EXPECT_EQ(f.node()->mark, 0);
}

TEST(DumpTest, HandleDebugText) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  std::ostringstream os;
  os << m.Bdd_not(a);
  EXPECT_EQ(os.str(), "adr manager= " + address(&m) + ", link type =-1, adr node= " + address(a.node()) +
                          ", node signature: 2097154");
  std::ostringstream null_text;
  null_text << bdd();
  EXPECT_EQ(null_text.str(), "adr manager= 0, link type =0, adr node= 0, ");
}

TEST(DumpTest, CharsWritesNothingForCountsBelowOne) {
  bddpp_manager m;
  struct chars_case {
    char c;
    int count;
    const char* expected;
  };
  for (const chars_case& t : std::vector<chars_case>{{' ', 0, ""}, {' ', -4, ""}, {'-', 3, "---"}}) {
    SCOPED_TRACE(t.count);
    std::ostringstream os;
    m.Chars(t.c, t.count, os);
    EXPECT_EQ(os.str(), t.expected);
  }
}

TEST(DumpTest, StatisticsOfAnEmptyManager) {
  bddpp_manager m;
  std::ostringstream os;
  m.Bdd_stats(os);
  EXPECT_EQ(os.str(),
            "BDD MANAGER statistics:\n"
            "memory adress: " +
                address(&m) +
                " Version: 4.7\n"
                "bdd constant number: 1\n"
                "-: 1 --> -1\n"
                "bdd variables number: 0\n"
                "\n"
                "Map:\n"
                "global id: sign = var_index then_node else_node else_link_type (refs number)\n"
                "Finaly:\n"
                "Map Nodes number: 0 --> useless: 0\n"
                "Global references number: 0\n"
                "number of garbage collector calls: 0\n"
                "----------------------------------------------\n");
}

TEST(DumpTest, StatisticsListTheTableInKeyOrder) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  const bdd b = m.New_var_last("b");
  // a.b is node 4 = (a, b, constant, inverse); a + b is node 5 = (a, constant, b, normal).
  const bdd ab = m.Bdd_and(a, b);
  const bdd sum = m.Bdd_or(a, b);
  const std::string dashes(43, '-');
  std::ostringstream os;
  m.Bdd_stats(os);
  EXPECT_EQ(os.str(),
            "BDD MANAGER statistics:\n"
            "memory adress: " +
                address(&m) +
                " Version: 4.7\n"
                "bdd constant number: 1\n"
                "-: 1 --> -1\n"
                "bdd variables number: 2\n"
                "Index (Id): name --> signature\n"
                "0(0): a --> 2097154\n"
                "1(1): b --> 2199025352706\n"
                "\n"
                "Map:\n"
                "global id: sign = var_index then_node else_node else_link_type (refs number)\n"
                "2: 2097154 = 0 1 1 inverse (1)\n"
                "a (node: 2,index: 0)\n" +
                dashes +
                "\n"
                "5: 2097159 = 0 1 3 normal (1)\n"
                "if a (node: 5,index: 0)\n"
                "  1 (node: 1,index: -1)\n"
                "else (not a)\n"
                "  b (node: 3,index: 1)\n" +
                dashes +
                "\n"
                "4: 6291458 = 0 3 1 inverse (1)\n"
                "if a (node: 4,index: 0)\n"
                "  b (node: 3,index: 1)\n"
                "else (not a)\n"
                "  not(\n"
                "      1 (node: 1,index: -1)\n"
                "     )\n" +
                dashes +
                "\n"
                "3: 2199025352706 = 1 1 1 inverse (3)\n"
                "b (node: 3,index: 1)\n" +
                dashes +
                "\n"
                "Finaly:\n"
                "Map Nodes number: 4 --> useless: 0\n"
                "Global references number: 6\n"
                "number of garbage collector calls: 0\n"
                "----------------------------------------------\n");
}

}  // namespace
