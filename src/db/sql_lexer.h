// Lexing of SQL text, and reading its tokens. Every rewrite the drivers do works on these
// tokens, so text inside literals, quoted names and comments is never touched.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zoras {

enum class TSqlTokenKind {
  kSpace,
  kComment,     // -- to the end of the line, or /* ... */
  kWord,        // identifier or keyword: letters, digits, '_', '$', bytes above 127
  kQuotedName,  // "..." with "" inside
  kString,      // '...' with '' inside, or a PostgreSQL $tag$...$tag$ body
  kNumber,
  kParam,  // :NAME; text() includes the colon
  kPunct,  // one character, or "::"
};

struct TSqlToken {
  TSqlTokenKind kind;
  std::string_view text;  // a view into the lexed SQL
};

// Splits `sql` into tokens whose texts, joined, give `sql` back. An unterminated literal or
// comment runs to the end of the text. The tokens point into `sql`.
std::vector<TSqlToken> LexSql(std::string_view sql);

// True for tokens that carry meaning (not blanks or comments).
inline bool IsSignificant(const TSqlToken& t) {
  return t.kind != TSqlTokenKind::kSpace && t.kind != TSqlTokenKind::kComment;
}
// True when `t` is the word `word`, ignoring ASCII letter case.
bool IsWord(const TSqlToken& t, std::string_view word);

// The same tests on a token that may be missing (nullptr, past the end): false then.
// IsPunct: the punctuation `p`; IsWordPtr: the word `w`; IsName: a word or a quoted name.
bool IsPunct(const TSqlToken* t, std::string_view p);
bool IsWordPtr(const TSqlToken* t, std::string_view w);
bool IsName(const TSqlToken* t);

// True when `t` is one of `words`, ignoring ASCII letter case.
bool IsOneOf(const TSqlToken& t, std::initializer_list<std::string_view> words);

// The name a word or "quoted name" token stands for (a quoted name without its quotes,
// doubled quotes made single).
std::string NameOf(const TSqlToken& t);

// Words after which a word is not a correlation name (a table or derived table ends
// there).
bool IsClauseWord(const TSqlToken& t);
// Words after which CHAR( starts an expression, not a type.
bool IsExpressionKeyword(const TSqlToken& t);

// The indices in `tokens` of the significant ones.
std::vector<size_t> Significant(const std::vector<TSqlToken>& tokens);

// A statement's significant tokens by their own index k (sig[k] indexes `tokens`). Holds
// references: the vectors outlive it.
struct TSigView {
  const std::vector<TSqlToken>& tokens;
  const std::vector<size_t>& sig;
  // The significant token at k, or nullptr past the end.
  const TSqlToken* at(size_t k) const { return k < sig.size() ? &tokens[sig[k]] : nullptr; }
  // The significant token before k, or nullptr at the start.
  const TSqlToken* before(size_t k) const { return k > 0 ? &tokens[sig[k - 1]] : nullptr; }
};

// The significant index of the parenthesis that closes the one at sig[k]; sig.size()
// when it is not closed.
size_t MatchingParen(const TSigView& v, size_t k);

}  // namespace zoras
