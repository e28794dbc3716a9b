// The JSON reader of the tests: recursive descent over the text.
#include "json_reader.h"

#include <cstdlib>

namespace test_support {

namespace {

class reader {
 public:
  explicit reader(const std::string& text) : text_(text) {}

  bool whole(json_value& value) {
    if (!read_value(value)) return false;
    blanks();
    return pos_ == text_.size() || fail("text after the value");
  }

  std::string error;

 private:
  bool fail(const std::string& what) {
    if (error.empty()) error = what + " at byte " + std::to_string(pos_);
    return false;
  }

  void blanks() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool literal(const char* word) {
    const std::string w = word;
    if (text_.compare(pos_, w.size(), w) != 0) return fail("unknown word");
    pos_ += w.size();
    return true;
  }

  bool read_value(json_value& value) {
    blanks();
    if (pos_ >= text_.size()) return fail("end of text");
    const char c = text_[pos_];
    if (c == '{') return read_object(value);
    if (c == '[') return read_array(value);
    if (c == '"') {
      value.type = json_value::kind::string;
      return read_string(value.text);
    }
    if (c == 't' || c == 'f') {
      value.type = json_value::kind::boolean;
      value.boolean = c == 't';
      return literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      value.type = json_value::kind::null;
      return literal("null");
    }
    return read_number(value);
  }

  bool read_number(json_value& value) {
    const std::size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    const auto digits = [&] {
      const std::size_t first = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - first;
    };
    const std::size_t whole = pos_;
    const std::size_t integer_digits = digits();
    if (integer_digits == 0 || (integer_digits > 1 && text_[whole] == '0')) return fail("bad number");
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) return fail("bad fraction");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (digits() == 0) return fail("bad exponent");
    }
    value.type = json_value::kind::number;
    value.number = std::strtod(text_.substr(start, pos_ - start).c_str(), nullptr);
    return true;
  }

  static void put_utf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool hex4(unsigned long& code) {
    if (pos_ + 4 > text_.size()) return fail("short \\u escape");
    code = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = text_[pos_++];
      code <<= 4;
      if (h >= '0' && h <= '9') {
        code |= static_cast<unsigned long>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        code |= static_cast<unsigned long>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        code |= static_cast<unsigned long>(h - 'A' + 10);
      } else {
        return fail("bad \\u escape");
      }
    }
    return true;
  }

  bool read_string(std::string& out) {
    ++pos_;  // the opening quote
    out.clear();
    for (;;) {
      if (pos_ >= text_.size()) return fail("unterminated string");
      const auto c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20) return fail("control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (pos_ >= text_.size()) return fail("unterminated escape");
      const char e = text_[pos_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned long code = 0;
          if (!hex4(code)) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned long low = 0;
            if (text_.compare(pos_, 2, "\\u") != 0) return fail("lone surrogate");
            pos_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return fail("bad surrogate pair");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return fail("lone surrogate");
          }
          put_utf8(out, code);
          break;
        }
        default:
          return fail("unknown escape");
      }
    }
  }

  bool read_array(json_value& value) {
    value.type = json_value::kind::array;
    ++pos_;
    blanks();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      value.items.emplace_back();
      if (!read_value(value.items.back())) return false;
      blanks();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return fail("expected , or ]");
    }
  }

  bool read_object(json_value& value) {
    value.type = json_value::kind::object;
    ++pos_;
    blanks();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      blanks();
      if (pos_ >= text_.size() || text_[pos_] != '"') return fail("expected a member name");
      value.members.emplace_back();
      if (!read_string(value.members.back().first)) return false;
      blanks();
      if (pos_ >= text_.size() || text_[pos_] != ':') return fail("expected :");
      ++pos_;
      if (!read_value(value.members.back().second)) return false;
      blanks();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return fail("expected , or }");
    }
  }

  const std::string& text_;
  std::size_t pos_ = 0;
};

}  // namespace

const json_value& json_value::operator[](const std::string& name) const {
  static const json_value none;
  for (const auto& [key, member] : members) {
    if (key == name) return member;
  }
  return none;
}

bool read_json(const std::string& text, json_value& value, std::string& error) {
  reader r(text);
  value = json_value{};
  const bool good = r.whole(value);
  error = r.error;
  return good;
}

}  // namespace test_support
