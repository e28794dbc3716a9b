// A small JSON reader for the tests of the JSON machine file: the whole
// grammar of RFC 8259 (objects, arrays, strings with every escape, numbers,
// true, false, null), strict, with no extension. Strings are decoded to
// UTF-8 ("\u00FF" is the two bytes C3 BF; a surrogate pair one code point).
#ifndef VORLISK_TESTS_JSON_READER_H
#define VORLISK_TESTS_JSON_READER_H

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct json_value {
  enum class kind { null, boolean, number, string, array, object } type = kind::null;
  bool boolean = false;
  double number = 0;
  std::string text;                                         // a string
  std::vector<json_value> items;                            // an array
  std::vector<std::pair<std::string, json_value>> members;  // an object, in order

  // The member `name` of an object; a null value when there is none.
  const json_value& operator[](const std::string& name) const;
};

// The value of `text`, which must hold one value and blanks only; false,
// with `error` saying where, when it does not.
bool read_json(const std::string& text, json_value& value, std::string& error);

}  // namespace test_support

#endif
