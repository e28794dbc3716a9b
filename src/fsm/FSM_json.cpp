// The compact machine as JSON: the states and transitions spooled as they
// come, the file put together at the end.
#include "FSM_json.h"

#include "bddpp_names.h"

#include <utility>

namespace {

constexpr std::size_t text_piece_bytes = std::size_t{1} << 16;

// The length of the UTF-8 sequence at `text[at]`, or 0 when none begins
// there (a byte that begins none, a short, overlong or surrogate sequence,
// a code point past U+10FFFF).
std::size_t utf8_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char first = byte(0);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    code = first & 0x1Fu;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    code = first & 0x0Fu;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    code = first & 0x07u;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0u) != 0x80u) return 0;
    code = code << 6 | (byte(k) & 0x3Fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

// The names of `names` as written, as a JSON list on one line.
std::string name_list(const std::vector<std::string>& names) {
  std::string text = "[";
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) text += ", ";
    text += json_string(written_name(names[k]));
  }
  return text + "]";
}

}  // namespace

std::string json_string(std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x80) {
      quoted += static_cast<char>(c);
    } else if (const std::size_t length = c >= 0x80 ? utf8_length(text, at) : 0; length > 0) {
      quoted.append(text, at, length);
      at += length;
      continue;
    } else {
      quoted += "\\u00";
      quoted += digits[c >> 4];
      quoted += digits[c & 0xF];
    }
    ++at;
  }
  return quoted + '"';
}

json_machine_writer::json_machine_writer(bddpp_manager* manager, std::vector<std::string> inputs,
                                         std::vector<std::string> outputs, compact_machine_writer* covers)
    : inputs_(std::move(inputs)), outputs_(std::move(outputs)), covers_(covers), cut_("null") {
  if (covers_ == nullptr) {
    own_covers_ = std::make_unique<compact_machine_writer>(manager, inputs_, outputs_, false, false);
    covers_ = own_covers_.get();
  }
  state_lines_ = std::make_unique<FSM_spool>("");
  transition_lines_ = std::make_unique<FSM_spool>("");
}

void json_machine_writer::put_spooled(FSM_spool& spool, std::string& text) {
  spool.stream().write(text.data(), static_cast<std::streamsize>(text.size()));
  text.clear();
}

void json_machine_writer::state_begins(int number, const state_value& value) {
  state_name_ = value.name();
  if (number == 1) first_name_ = state_name_;
  state_text_ += states_ == 0 ? "\n    " : ",\n    ";
  state_text_ += "{\"name\": " + json_string(state_name_) + "}";
  ++states_;
  if (state_text_.size() >= text_piece_bytes) put_spooled(*state_lines_, state_text_);
}

void json_machine_writer::transition(int, const reaction& r) {
  std::vector<std::string>& cubes = cubes_;
  covers_->input_cubes(r, cubes);
  std::string& text = transition_text_;
  text += transitions_ == 0 ? "\n    " : ",\n    ";
  text += "{\"from\": " + json_string(state_name_) + ", \"to\": " + json_string(r.next.name()) + ", \"condition\": [";
  for (std::size_t c = 0; c < cubes.size(); ++c) {
    if (c > 0) text += ", ";
    text += '"';
    text += cubes[c];
    text += '"';
  }
  text += "], \"outputs\": \"" + r.columns + "\"}";
  ++transitions_;
  if (text.size() >= text_piece_bytes) put_spooled(*transition_lines_, text);
}

void json_machine_writer::state_ends() {}

void json_machine_writer::state_explored_in_part() { in_part_ = state_name_; }

void json_machine_writer::machine_cut(std::size_t found, std::size_t left, std::size_t in_part) {
  cut_ = "{\"found\": " + std::to_string(found) + ", \"not_explored\": " + std::to_string(left);
  if (in_part > 0) cut_ += ", \"explored_in_part\": [" + json_string(in_part_) + "]";
  cut_ += "}";
}

void json_machine_writer::forget_kept() {
  if (own_covers_) own_covers_->forget_covers();
}

void json_machine_writer::write_json(FSM_file& file) {
  put_spooled(*state_lines_, state_text_);
  put_spooled(*transition_lines_, transition_text_);
  std::ostream& os = file.stream();
  os << "{\n";
  os << "  \"inputs\": " << name_list(inputs_) << ",\n";
  os << "  \"outputs\": " << name_list(outputs_) << ",\n";
  os << "  \"initial\": " << json_string(states_ == 0 ? std::string("s") : first_name_) << ",\n";
  os << "  \"cut\": " << cut_ << ",\n";
  os << "  \"states\": [";
  file.append(*state_lines_);
  os << (states_ == 0 ? "],\n" : "\n  ],\n");
  os << "  \"transitions\": [";
  file.append(*transition_lines_);
  os << (transitions_ == 0 ? "]\n" : "\n  ]\n");
  os << "}\n";
}
