// The escaped form of names, its reverse, and the quoting of names in
// conditions (see bddpp_names.h).
#include "bddpp_names.h"

namespace {

// Digits are accepted at any position here, so callers that care about a leading digit test it
// separately with is_digit.
bool is_name_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '@';
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Only upper-case digits count, matching what escaped_name writes. This keeps lower-case tags
// apart from escapes: "$add" is a tag, not byte 0xAD followed by "d".
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool is_plain_identifier(std::string_view name) {
  if (name.empty() || is_digit(static_cast<unsigned char>(name[0]))) return false;
  for (const char c : name) {
    if (!is_name_char(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string escaped_name(std::string_view written) {
  if (is_plain_identifier(written)) return std::string(written);
  static const char digits[] = "0123456789ABCDEF";
  std::string escaped;
  // Each escaped byte takes three characters instead of one, so the spare 8 covers four escapes
  // before the string has to grow.
  escaped.reserve(written.size() + 8);
  for (std::size_t i = 0; i < written.size(); ++i) {
    const auto c = static_cast<unsigned char>(written[i]);
    // A digit is escaped only in first place: "4x4" becomes "$34x4".
    if (is_name_char(c) && !(i == 0 && is_digit(c))) {
      escaped += static_cast<char>(c);
    } else {
      escaped += '$';
      // c is unsigned, so both indexes stay within 0 to 15 even for bytes above 127.
      escaped += digits[c >> 4];
      escaped += digits[c & 15];
    }
  }
  return escaped;
}

std::string written_name(std::string_view escaped) {
  std::string written;
  written.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '$') {
      written += escaped[i];
      continue;
    }
    // A tag: "$" without two hexadecimal digits after it.
    if (i + 2 >= escaped.size()) break;
    const int high = hex_value(escaped[i + 1]);
    const int low = hex_value(escaped[i + 2]);
    // Leaving the loop drops the "$" and all that follows it: "q$next" gives "q".
    if (high < 0 || low < 0) break;
    written += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return written;
}

std::string label_name(std::string_view written) {
  bool quoted = written == "0" || written == "1";
  for (const char c : written) {
    quoted = quoted || c == '.' || c == '+' || c == '!' || c == '/' || c == '"' || c == '\\';
  }
  if (!quoted) return std::string(written);
  std::string label = "\"";
  for (const char c : written) {
    if (c == '"' || c == '\\') label += '\\';
    label += c;
  }
  return label + '"';
}

std::string written_text(std::string_view text) {
  if (text.find('$') == std::string_view::npos) return std::string(text);
  std::string shown;
  shown.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!is_name_char(c) && c != '$') {
      shown += static_cast<char>(c);
      ++i;
      continue;
    }
    // The character at i belongs to the run, so end passes i and the outer loop always advances.
    std::size_t end = i;
    while (end < text.size() && (is_name_char(static_cast<unsigned char>(text[end])) || text[end] == '$')) ++end;
    const std::string_view name = text.substr(i, end - i);
    if (name.find('$') == std::string_view::npos) {
      // Copied without label_name, which would put quotes around a bare "0" or "1".
      shown += name;
    } else {
      shown += label_name(written_name(name));
    }
    i = end;
  }
  return shown;
}
