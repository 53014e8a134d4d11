/*
 * Splits SQL text into tokens that are views into the input, and supplies tests for reading them.
 * LexSql scans left to right and picks each token's kind from its first one or two characters;
 * QuotedEnd and DollarTagLength find where quoted literals and dollar-quoted bodies end.
 * Significant and TSigView let callers step over blanks and comments by significant index, and
 * MatchingParen walks that view. Because tokens hold string_views, the lexed text must outlive
 * them.
 */
#include "db/sql_lexer.h"

#include "base/ascii.h"

namespace zoras {
namespace {

// Only ASCII letters, digits and '_' count here; this is used for dollar tags and :NAME
// parameters. IsWordStart also admits bytes of 0x80 and above, so UTF-8 letters stay inside words.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsWordStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
// Digits and '$' may only continue a word, so "a$b" is one word but "$1" does not start one.
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9') || c == '$'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// End of a literal quoted with `q` starting at `i` (the opening quote); a doubled quote
// stays inside.
size_t QuotedEnd(std::string_view s, size_t i, char q) {
  // A doubled quote is skipped as a pair: in 'it''s' the scan steps over both quotes and ends
  // after the final one.
  for (size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] != q) continue;
    if (j + 1 < s.size() && s[j + 1] == q) {
      ++j;
      continue;
    }
    return j + 1;
  }
  // An unterminated literal runs to the end of the text.
  return s.size();
}

// A $tag$ opener at `i`: its length, or 0 when `i` does not start one.
size_t DollarTagLength(std::string_view s, size_t i) {
  size_t j = i + 1;
  // Examples: "$$" gives 2 and "$body$" gives 6. "$1" gives 0 because the tag must start with an
  // ASCII letter or '_', so "$1" lexes as punctuation "$" followed by number "1".
  if (j < s.size() && IsWordStart(s[j]) && static_cast<unsigned char>(s[j]) < 0x80) {
    while (j < s.size() && IsNameChar(s[j])) ++j;
  }
  return j < s.size() && s[j] == '$' ? j + 1 - i : 0;
}

}  // namespace

bool IsWord(const TSqlToken& t, std::string_view word) {
  return t.kind == TSqlTokenKind::kWord && EqualsIgnoreCase(t.text, word);
}

std::vector<TSqlToken> LexSql(std::string_view s) {
  std::vector<TSqlToken> out;
  size_t i = 0;
  auto emit = [&](TSqlTokenKind kind, size_t end) {
    out.push_back({kind, s.substr(i, end - i)});
    i = end;
  };
  while (i < s.size()) {
    const char c = s[i];
    // At the end of the text next is '\0', which matches none of the two-character tests.
    const char next = i + 1 < s.size() ? s[i + 1] : '\0';
    if (IsSpace(c)) {
      size_t j = i;
      while (j < s.size() && IsSpace(s[j])) ++j;
      emit(TSqlTokenKind::kSpace, j);
    } else if (c == '-' && next == '-') {
      const size_t nl = s.find('\n', i);
      // A line comment stops before its newline, so the newline becomes part of a space token.
      emit(TSqlTokenKind::kComment, nl == std::string_view::npos ? s.size() : nl);
    } else if (c == '/' && next == '*') {
      const size_t close = s.find("*/", i + 2);
      emit(TSqlTokenKind::kComment, close == std::string_view::npos ? s.size() : close + 2);
    } else if (c == '\'') {
      emit(TSqlTokenKind::kString, QuotedEnd(s, i, '\''));
    } else if (c == '"') {
      emit(TSqlTokenKind::kQuotedName, QuotedEnd(s, i, '"'));
    } else if (c == '$' && DollarTagLength(s, i) > 0) {
      const size_t tag_len = DollarTagLength(s, i);
      // The closing tag is searched for after the opener and must match it exactly, case included.
      const size_t close = s.find(s.substr(i, tag_len), i + tag_len);
      emit(TSqlTokenKind::kString, close == std::string_view::npos ? s.size() : close + tag_len);
    } else if (IsDigit(c) || (c == '.' && IsDigit(next))) {
      size_t j = i;
      while (j < s.size() && IsDigit(s[j])) ++j;
      if (j < s.size() && s[j] == '.') {
        ++j;
        while (j < s.size() && IsDigit(s[j])) ++j;
      }
      if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && IsDigit(s[k])) {
          while (k < s.size() && IsDigit(s[k])) ++k;
          j = k;
        }
      }
      emit(TSqlTokenKind::kNumber, j);
    } else if (IsWordStart(c)) {
      size_t j = i;
      while (j < s.size() && IsWordChar(s[j])) ++j;
      emit(TSqlTokenKind::kWord, j);
    } else if (c == ':' && next == ':') {
      emit(TSqlTokenKind::kPunct, i + 2);
    } else if (c == ':' && IsNameChar(next)) {
      size_t j = i + 1;
      while (j < s.size() && IsNameChar(s[j])) ++j;
      emit(TSqlTokenKind::kParam, j);
    } else {
      // Any other byte is one-character punctuation, including a '$' that does not open a tag.
      emit(TSqlTokenKind::kPunct, i + 1);
    }
  }
  return out;
}

bool IsPunct(const TSqlToken* t, std::string_view p) {
  return t != nullptr && t->kind == TSqlTokenKind::kPunct && t->text == p;
}
bool IsWordPtr(const TSqlToken* t, std::string_view w) { return t != nullptr && IsWord(*t, w); }
bool IsName(const TSqlToken* t) {
  return t != nullptr && (t->kind == TSqlTokenKind::kWord || t->kind == TSqlTokenKind::kQuotedName);
}

bool IsOneOf(const TSqlToken& t, std::initializer_list<std::string_view> words) {
  if (t.kind != TSqlTokenKind::kWord) return false;
  for (std::string_view w : words)
    if (EqualsIgnoreCase(t.text, w)) return true;
  return false;
}

std::string NameOf(const TSqlToken& t) {
  if (t.kind != TSqlTokenKind::kQuotedName) return std::string(t.text);
  std::string out;
  // The size guard makes a lone '"' token give an empty name instead of an out-of-range substring.
  const std::string_view in = t.text.substr(1, t.text.size() >= 2 ? t.text.size() - 2 : 0);
  for (size_t i = 0; i < in.size(); ++i) {
    out += in[i];
    if (in[i] == '"' && i + 1 < in.size() && in[i + 1] == '"') ++i;
  }
  return out;
}

bool IsClauseWord(const TSqlToken& t) {
  return IsOneOf(t, {"WHERE",   "GROUP",     "HAVING", "ORDER",  "UNION",  "EXCEPT", "INTERSECT",
                     "JOIN",    "LEFT",      "RIGHT",  "INNER",  "OUTER",  "FULL",   "CROSS",
                     "NATURAL", "ON",        "USING",  "LIMIT",  "OFFSET", "FETCH",  "FOR",
                     "WINDOW",  "RETURNING", "SET",    "SELECT", "FROM",   "AND",    "OR",
                     "WHEN",    "THEN",      "ELSE",   "END",    "INTO",   "VALUES"});
}

bool IsExpressionKeyword(const TSqlToken& t) {
  return IsOneOf(
      t, {"SELECT",  "WHERE", "AND",    "OR",      "NOT",      "THEN", "ELSE",   "WHEN", "ON",
          "SET",     "IN",    "BY",     "HAVING",  "DISTINCT", "ALL",  "VALUES", "LIKE", "IS",
          "BETWEEN", "CASE",  "RETURN", "DEFAULT", "EXISTS",   "ANY",  "SOME"});
}

std::vector<size_t> Significant(const std::vector<TSqlToken>& tokens) {
  std::vector<size_t> sig;
  sig.reserve(tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i)
    if (IsSignificant(tokens[i])) sig.push_back(i);
  return sig;
}

// Expects sig[k] to be "("; nested pairs are counted, so in "( a ( b ) )" it returns the last
// index.
size_t MatchingParen(const TSigView& v, size_t k) {
  int depth = 0;
  for (size_t j = k; j < v.sig.size(); ++j) {
    const TSqlToken* t = v.at(j);
    if (IsPunct(t, "(")) ++depth;
    if (IsPunct(t, ")") && --depth == 0) return j;
  }
  return v.sig.size();
}

}  // namespace zoras
