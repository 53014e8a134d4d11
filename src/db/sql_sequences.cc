/*
 * Recognises DB2 sequence statements by lexing them and matching the significant tokens against
 * fixed shapes. MatchNextValQuery and UsesNextValFor first run a cheap substring scan, so text
 * without the letters of NEXTVAL is never lexed; MatchSequenceDdl always lexes. Both match
 * functions require the whole statement to be consumed, with at most one trailing ";", and return
 * nullopt otherwise.
 */
#include "db/sql_sequences.h"

#include <vector>

#include "base/ascii.h"
#include "db/sql_lexer.h"

namespace zoras {

namespace {

// Whether the text holds the letters of NEXTVAL in any case: without them it has no such
// word, and the lexing below (on every statement a driver runs) can be skipped.
bool MentionsNextVal(std::string_view sql) {
  static constexpr std::string_view kWord = "NEXTVAL";
  // This is only a prefilter, so it also hits text such as "NEXTVALUE" or a string literal; the
  // token checks that follow decide.
  for (size_t at = 0; at + kWord.size() <= sql.size(); ++at)
    if (EqualsIgnoreCase(sql.substr(at, kWord.size()), kWord)) return true;
  return false;
}

}  // namespace

std::optional<TNextValQuery> MatchNextValQuery(std::string_view sql) {
  if (!MentionsNextVal(sql)) return std::nullopt;
  const std::vector<TSqlToken> tokens = LexSql(sql);
  const std::vector<size_t> sig = Significant(tokens);
  const TSigView v{tokens, sig};
  // The sequence must be a single plain word; a quoted or dotted name leaves tokens unmatched, and
  // the statement is rejected.
  if (!IsWordPtr(v.at(0), "SELECT") || !IsWordPtr(v.at(1), "NEXTVAL") ||
      !IsWordPtr(v.at(2), "FOR") || v.at(3) == nullptr || v.at(3)->kind != TSqlTokenKind::kWord)
    return std::nullopt;
  TNextValQuery q{AsciiUpper(v.at(3)->text), "NEXTVAL"};
  size_t k = 4;
  if (IsWordPtr(v.at(k), "AS")) ++k;
  const TSqlToken* alias = v.at(k);
  // FROM is never taken as an alias, so "NEXTVAL FOR s FROM ..." keeps the default column name.
  if (alias != nullptr && !IsWord(*alias, "FROM") &&
      (alias->kind == TSqlTokenKind::kWord || alias->kind == TSqlTokenKind::kQuotedName)) {
    q.column = NameOf(*alias);
    ++k;
  } else if (k == 5) {
    return std::nullopt;  // AS without a name
  }
  // The FROM clause is optional; when present, it must be exactly SYSIBM.SYSDUMMY1, in any letter
  // case.
  if (IsWordPtr(v.at(k), "FROM")) {
    if (!IsWordPtr(v.at(k + 1), "SYSIBM") || !IsPunct(v.at(k + 2), ".") ||
        !IsWordPtr(v.at(k + 3), "SYSDUMMY1"))
      return std::nullopt;
    k += 4;
  }
  if (IsPunct(v.at(k), ";")) ++k;
  if (k != sig.size()) return std::nullopt;
  return q;
}

bool UsesNextValFor(std::string_view sql) {
  if (!MentionsNextVal(sql)) return false;
  const std::vector<TSqlToken> tokens = LexSql(sql);
  const std::vector<size_t> sig = Significant(tokens);
  for (size_t k = 0; k + 1 < sig.size(); ++k)
    if (IsWord(tokens[sig[k]], "NEXTVAL") && IsWord(tokens[sig[k + 1]], "FOR")) return true;
  return false;
}

std::optional<TSequenceDdl> MatchSequenceDdl(std::string_view sql) {
  const std::vector<TSqlToken> tokens = LexSql(sql);
  const std::vector<size_t> sig = Significant(tokens);
  const TSigView v{tokens, sig};
  TSequenceDdl ddl;
  if (IsWordPtr(v.at(0), "DROP")) {
    ddl.drop = true;
  } else if (!IsWordPtr(v.at(0), "CREATE")) {
    return std::nullopt;
  }
  if (!IsWordPtr(v.at(1), "SEQUENCE") || v.at(2) == nullptr ||
      v.at(2)->kind != TSqlTokenKind::kWord)
    return std::nullopt;
  ddl.name = AsciiUpper(v.at(2)->text);
  size_t k = 3;
  // A signed integer at sig[k]; advances k.
  auto number = [&](int64_t* out) {
    bool negative = false;
    if (IsPunct(v.at(k), "-") || IsPunct(v.at(k), "+")) negative = v.at(k++)->text == "-";
    const TSqlToken* n = v.at(k);
    if (n == nullptr || n->kind != TSqlTokenKind::kNumber) return false;
    int64_t value = 0;
    // Number tokens containing '.' or an exponent are rejected.
    for (char c : n->text) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    *out = negative ? -value : value;
    ++k;
    return true;
  };
  // DROP takes no options: the loop is skipped, so "DROP SEQUENCE s CACHE 5" fails the final
  // length check.
  while (!ddl.drop && k < sig.size() && !IsPunct(v.at(k), ";")) {
    const TSqlToken& t = *v.at(k++);
    int64_t ignored = 0;
    // A single-word type such as AS BIGINT is skipped; "AS DECIMAL(10)" fails because "(" matches
    // no option.
    if (IsWord(t, "AS") && v.at(k) != nullptr && v.at(k)->kind == TSqlTokenKind::kWord) {
      ++k;
    } else if (IsWord(t, "START") && IsWordPtr(v.at(k), "WITH")) {
      ++k;
      if (!number(&ddl.start)) return std::nullopt;
    } else if (IsWord(t, "INCREMENT") && IsWordPtr(v.at(k), "BY")) {
      ++k;
      if (!number(&ddl.increment) || ddl.increment == 0) return std::nullopt;
    } else if (IsOneOf(t, {"MINVALUE", "MAXVALUE", "CACHE"})) {
      if (!number(&ignored)) return std::nullopt;
    } else if (IsWord(t, "NO") && v.at(k) != nullptr &&
               IsOneOf(*v.at(k), {"MINVALUE", "MAXVALUE", "CYCLE", "CACHE", "ORDER"})) {
      ++k;
    } else if (!IsOneOf(t, {"CYCLE", "ORDER", "NOCYCLE", "NOCACHE", "NOORDER"})) {
      return std::nullopt;
    }
  }
  if (IsPunct(v.at(k), ";")) ++k;
  if (k != sig.size()) return std::nullopt;
  return ddl;
}

}  // namespace zoras
