// The circuit model's own storage: the names and rows no reader text holds.
#include "netlist.h"

#include <utility>

signal_id netlist::add_name(std::string name) {
  own_names.push_back(std::move(name));
  names.push_back(own_names.back());
  return static_cast<signal_id>(names.size() - 1);
}

void netlist::rename(signal_id id, std::string name) {
  own_names.push_back(std::move(name));
  names[id] = own_names.back();
}

const char* netlist::add_rows(std::string rows) {
  own_rows.push_back(std::move(rows));
  return own_rows.back().data();
}

void netlist::add_cover(const std::vector<signal_id>& signals, std::string rows, source_place where) {
  netlist_cover c{};
  c.first_signal = cover_signals.size();
  c.inputs = static_cast<std::uint32_t>(signals.empty() ? 0 : signals.size() - 1);
  c.rows = static_cast<std::uint32_t>(signals.empty() ? 0 : rows.size() / signals.size());
  c.first_value = 0;
  c.values = add_rows(std::move(rows));
  c.where = where;
  cover_signals.insert(cover_signals.end(), signals.begin(), signals.end());
  covers.push_back(c);
}
