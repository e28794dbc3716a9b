// The scanner: tokens, their texts, the line-end mode and the echo.
#include "ends_run.h"
#include "lex_blif.h"
#include "parse_blif.hh"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

std::string token_name(int code, const std::string& text) {
  switch (code) {
    case TOKEN_NL:
      return "NL";
    case TOKEN_model:
      return ".model";
    case TOKEN_inputs:
      return ".inputs";
    case TOKEN_outputs:
      return ".outputs";
    case TOKEN_latch:
      return ".latch";
    case TOKEN_names:
      return ".names";
    case TOKEN_end:
      return ".end";
    case TOKEN_ZERO:
      return "0";
    case TOKEN_ONE:
      return "1";
    case TOKEN_indif:
      return "-";
    case TOKEN_ident:
      return "id:" + text;
    default:
      return "code " + std::to_string(code);
  }
}

struct scan_result {
  std::vector<std::string> tokens;  // token_name of every token up to the end of input
  std::string echo;                 // what the scanner wrote to its echo stream
};

scan_result scan(const std::string& text) {
  std::istringstream in(text);
  std::ostringstream echo;
  blifFlexLexer lexer(&in, &echo);
  scan_result result;
  for (int code = lexer.yylex(); code != 0; code = lexer.yylex()) {
    result.tokens.push_back(token_name(code, std::string(lexer.YYText(), lexer.YYLeng())));
  }
  EXPECT_EQ(lexer.yylex(), 0) << "the end of input stays the end";
  result.echo = echo.str();
  return result;
}

struct scan_case {
  const char* label;
  std::string input;
  std::vector<std::string> tokens;
  std::string echo;
};

TEST(Scanner, TokensAndEcho) {
  const std::vector<scan_case> cases = {
      {"model line end dropped in a fresh scanner", ".model m\n", {".model", "id:m"}, ""},
      {"names line and row report their ends",
       ".names a b\n11 1\n",
       {".names", "id:a", "id:b", "NL", "1", "1", "1", "NL"},
       ""},
      {"empty lines between rows are one run",
       ".names a b\n1 1\n\n\n\n0 0\n",
       {".names", "id:a", "id:b", "NL", "1", "1", "NL", "0", "0", "NL"},
       ""},
      {"a blank-only line splits the run",
       ".names a b\n1 1\n \t\n0 0\n",
       {".names", "id:a", "id:b", "NL", "1", "1", "NL", "NL", "0", "0", "NL"},
       ""},
      {"backslash continues an inputs line",
       ".inputs a b \\\nc\n.outputs x\n",
       {".inputs", "id:a", "id:b", "id:c", ".outputs", "id:x"},
       ""},
      {"second line of inputs without backslash reports its end",
       ".inputs a b\nc\n",
       {".inputs", "id:a", "id:b", "id:c", "NL"},
       ""},
      {"backslash continues a latch line", ".latch a b \\\n0\n", {".latch", "id:a", "id:b", "0"}, ""},
      {"backslash joins two cover rows", ".names a b\n1\\\n1\n", {".names", "id:a", "id:b", "NL", "1", "1", "NL"}, ""},
      {"a keyword after a backslash cancels it",
       ".inputs a \\ .outputs b\nc\n",
       {".inputs", "id:a", ".outputs", "id:b", "id:c", "NL"},
       ""},
      {"comment after a names line eats its end",
       ".names a b # and\n11 1\n",
       {".names", "id:a", "id:b", "1", "1", "1", "NL"},
       ""},
      {"comment on a line of its own inside a cover", ".names a\n# note\n1\n", {".names", "id:a", "NL", "1", "NL"}, ""},
      {"line ends right after a comment are a run of their own",
       ".names a # c\n\n1\n",
       {".names", "id:a", "NL", "1", "NL"},
       ""},
      {"comment line before the model", "# header\n.model m\n", {".model", "id:m"}, ""},
      {"blank line after end", ".end\n \n", {".end", "NL"}, ""},
      {"first run of line ends dropped", "\n.model m\n", {".model", "id:m"}, ""},
      {"second run of line ends reported", "\n \n.model m\n", {"NL", ".model", "id:m"}, ""},
      {"carriage returns echoed", ".model m\r\n.inputs a\r\n", {".model", "id:m", ".inputs", "id:a"}, "\r\r"},
      {"cover values are single characters", "10-1", {"1", "0", "-", "1"}, ""},
      {"a digit ends before an identifier", "1a", {"1", "id:a"}, ""},
      {"brackets end an identifier", "a[0]", {"id:a", "0"}, "[]"},
      {"a dot ends an identifier", "x.y", {"id:x", "id:y"}, "."},
      {"digits inside an identifier", "a2 _b@9", {"id:a2", "id:_b@9"}, ""},
      {"digits 2 to 9 outside an identifier are echoed", "2a 9", {"id:a"}, "29"},
      {"keywords only in lower case and whole", ".NAMES .exdc .nam", {"id:NAMES", "id:exdc", "id:nam"}, "..."},
      {"a keyword ends with its last letter", ".namesx", {".names", "id:x"}, ""},
      {"nul and high bytes echoed", std::string("a\0b\xe9", 4), {"id:a", "id:b"}, std::string("\0\xe9", 2)},
      {"end of input inside a comment", ".model m # no line end", {".model", "id:m"}, ""},
      {"end of input in the middle of a line", ".inputs a", {".inputs", "id:a"}, ""},
      {"empty input", "", {}, ""},
  };
  for (const scan_case& c : cases) {
    SCOPED_TRACE(c.label);
    const scan_result result = scan(c.input);
    EXPECT_EQ(result.tokens, c.tokens);
    EXPECT_EQ(result.echo, c.echo);
  }
}

TEST(Scanner, TokenCodesAreFixed) {
  const std::vector<int> codes = {TOKEN_NL,  TOKEN_model, TOKEN_inputs, TOKEN_outputs, TOKEN_latch, TOKEN_names,
                                  TOKEN_end, TOKEN_ZERO,  TOKEN_ONE,    TOKEN_indif,   TOKEN_ident};
  for (std::size_t k = 0; k < codes.size(); ++k) EXPECT_EQ(codes[k], 258 + static_cast<int>(k));
}

TEST(Scanner, RestartKeepsTheLineEndState) {
  std::istringstream first(".model m");
  std::ostringstream echo;
  blifFlexLexer lexer(&first, &echo);
  EXPECT_EQ(lexer.yylex(), TOKEN_model);
  EXPECT_EQ(lexer.yylex(), TOKEN_ident);
  EXPECT_EQ(lexer.yylex(), 0);
  // The model line has not ended yet: its line end is still to be dropped.
  std::istringstream second("\nx\n");
  lexer.yyrestart(&second);
  EXPECT_EQ(lexer.yylex(), TOKEN_ident);
  EXPECT_EQ(std::string(lexer.YYText()), "x");
  EXPECT_EQ(lexer.yylex(), TOKEN_NL);
  EXPECT_EQ(lexer.yylex(), 0);
}

TEST(Scanner, TokensAndEchoAcrossBlockBoundaries) {
  // Tokens and echoed characters that straddle the ends of the input blocks,
  // and one identifier far longer than the first buffer, keep their texts and
  // their order.
  std::string input;
  std::vector<std::string> tokens;
  std::string echo;
  for (int i = 0; i < 3000; ++i) {
    input += ".names x" + std::to_string(i) + " [" + std::to_string(i % 10) + "]\r\n10-\n";
    tokens.insert(tokens.end(), {".names", "id:x" + std::to_string(i)});
    if (i % 10 == 0) tokens.push_back("0");
    if (i % 10 == 1) tokens.push_back("1");
    tokens.insert(tokens.end(), {"NL", "1", "0", "-", "NL"});
    echo += "[";
    if (i % 10 > 1) echo += std::to_string(i % 10);
    echo += "]\r";
  }
  const std::string long_name = "L" + std::string(300000, 'q') + "9";
  input += long_name + ".\n";
  tokens.insert(tokens.end(), {"id:" + long_name, "NL"});
  echo += ".";
  const scan_result result = scan(input);
  EXPECT_EQ(result.tokens, tokens);
  EXPECT_EQ(result.echo, echo);
}

// A stream whose every read fails as a device error would.
class failing_buffer : public std::streambuf {
 protected:
  int_type underflow() override { throw std::ios_base::failure("device error"); }
};

TEST(ScannerDeathTest, ReadErrorEndsWithStatus2) {
  failing_buffer buffer;
  std::istream in(&buffer);
  std::ostringstream echo;
  blifFlexLexer lexer(&in, &echo);
  EXPECT_RUN_ENDS(lexer.yylex(), 2, "input in flex scanner failed\n");
}

}  // namespace
