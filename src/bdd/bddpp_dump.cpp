// Diagnostic pictures of diagrams: the debug text of a handle, the indented
// structure dumps and the statistics of a whole manager. Every line is
// flushed as it is written.
#include <algorithm>
#include <ostream>
#include <vector>

#include "bddpp.h"
#include "bddpp_internal.h"

namespace {

// Name of the node's variable in its own manager; "?" when it has none.
std::string variable_name(const bdd_node* n) {
  const bddpp_manager* m = n->manager;
  if (m == nullptr || n->var_id < 0 || n->var_id >= m->nb_vars) return "?";
  return m->names[static_cast<std::size_t>(n->var_id)];
}

bool is_variable_node(const bddpp_manager& m, const bdd_node* n) {
  return n->then_node == m.one_node && n->else_node == m.one_node && n->else_link_type == -1;
}

// One tree dump: `number` is what a line shows of a node (local or global
// id); `marks` tells whether shared inner nodes are shown once.
template <class Number>
void print_structure(bddpp_manager& m, std::ostream& os, int indent, bdd_node* n, bool marks, Number number) {
  if (n == nullptr) return;
  if (marks && n->mark != 0) {
    m.Chars(' ', indent, os);
    os << "already found node: " << number(n) << std::endl;
    return;
  }
  if (n->var_id < 0) {
    m.Chars(' ', indent, os);
    os << "1 (node: " << number(n) << ",index: " << bdd_level(n) << ")" << std::endl;
    return;
  }
  const std::string name = variable_name(n);
  if (is_variable_node(m, n)) {
    m.Chars(' ', indent, os);
    os << name << " (node: " << number(n) << ",index: " << bdd_level(n) << ")" << std::endl;
    return;
  }
  if (marks) n->mark = 1;
  m.Chars(' ', indent, os);
  os << "if " << name << " (node: " << number(n) << ",index: " << bdd_level(n) << ")" << std::endl;
  print_structure(m, os, indent + 2, n->then_node, marks, number);
  m.Chars(' ', indent, os);
  os << "else (not " << name << ")" << std::endl;
  if (n->else_link_type == 1) {
    print_structure(m, os, indent + 2, n->else_node, marks, number);
  } else {
    m.Chars(' ', indent + 2, os);
    os << "not(" << std::endl;
    print_structure(m, os, indent + 6, n->else_node, marks, number);
    m.Chars(' ', indent + 2, os);
    os << "   )" << std::endl;
  }
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const bdd& f) {
  os << "adr manager= " << static_cast<const void*>(f.manager_ref()) << ", link type =" << f.link_type()
     << ", adr node= " << static_cast<const void*>(f.node()) << ", ";
  if (f.node() != nullptr) os << "node signature: " << f.node()->signature;
  return os;
}

void bddpp_manager::Print_bdd_structure(std::ostream& os, const bdd& f) {
  Bdd_clear_marks(f.node());
  Bdd_incremental_id(f.node(), 0);
  Bdd_clear_marks(f.node());
  if (f.link_type() == 1) {
    Print_bdd_structure_loc(os, 0, f.node());
  } else {
    os << "not(" << std::endl;
    Print_bdd_structure_loc(os, 5, f.node());
    os << "   )" << std::endl;
  }
}

void bddpp_manager::Print_bdd_structure_loc(std::ostream& os, int indent, bdd_node* node) {
  print_structure(*this, os, indent, node, true, [](const bdd_node* n) { return n->local_id; });
}

void bddpp_manager::Print_bdd_global_structure_loc(std::ostream& os, int indent, bdd_node* node) {
  print_structure(*this, os, indent, node, false, [](const bdd_node* n) { return n->global_id; });
}

void bddpp_manager::Chars(char c, int count, std::ostream& os) const {
  for (int i = 0; i < count; ++i) os << c;
}

void bddpp_manager::Bdd_stats(std::ostream& os) {
  os << "BDD MANAGER statistics:" << std::endl;
  os << "memory adress: " << static_cast<const void*>(this) << " Version: " << Bdd_version() << std::endl;
  os << "bdd constant number: 1" << std::endl;
  os << "-: 1 --> " << one_node->signature << std::endl;
  os << "bdd variables number: " << nb_vars << std::endl;
  if (nb_vars > 0) {
    os << "Index (Id): name --> signature" << std::endl;
    for (long i = 0; i < nb_vars; ++i) {
      const long id = id_of_index[static_cast<std::size_t>(i)];
      os << i << "(" << id << "): " << names[static_cast<std::size_t>(id)] << " --> "
         << var_nodes[static_cast<std::size_t>(id)]->signature << std::endl;
    }
  }
  os << std::endl;

  // The table is listed in the order of the packed keys, equal keys by creation.
  std::vector<bdd_node*> nodes;
  nodes.reserve(unique_table.size());
  unique_table.for_each([&nodes](bdd_node* n) { nodes.push_back(n); });
  std::sort(nodes.begin(), nodes.end(), [](const bdd_node* x, const bdd_node* y) {
    if (x->signature != y->signature) return x->signature < y->signature;
    return x->global_id < y->global_id;
  });
  os << "Map:" << std::endl;
  os << "global id: sign = var_index then_node else_node else_link_type (refs number)" << std::endl;
  long useless = 0;
  long long references = 0;
  const int64_t field = int64_t{1} << 20;
  for (bdd_node* n : nodes) {
    const int64_t key = n->signature;
    os << n->global_id << ": " << key << " = " << (key >> 41) << " " << (key >> 21) % field << " " << (key >> 1) % field
       << " " << ((key & 1) != 0 ? "normal" : "inverse") << " (" << n->refs << ")" << std::endl;
    Print_bdd_global_structure_loc(os, 0, n);
    Chars('-', 43, os);
    os << std::endl;
    if (n->refs <= 0) ++useless;
    references += n->refs;
  }
  os << "Finaly:" << std::endl;
  os << "Map Nodes number: " << nodes.size() << " --> useless: " << useless << std::endl;
  os << "Global references number: " << references << std::endl;
  os << "number of garbage collector calls: " << gc_calls << std::endl;
  Chars('-', 46, os);
  os << std::endl;
}
