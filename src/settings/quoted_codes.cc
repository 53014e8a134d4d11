#include "settings/quoted_codes.h"

#include "base/errors.h"
#include "base/messages.h"
#include "db/sql_lexer.h"

namespace zoras {
namespace {

// The text of a complete '...' literal with its doubled quotes made single; false when
// `token` is not one (a PostgreSQL $tag$ body, or a literal cut off at the end).
bool ReadLiteral(std::string_view token, std::string* code) {
  if (token.size() < 2 || token.front() != '\'' || token.back() != '\'') return false;
  code->clear();
  const std::string_view inner = token.substr(1, token.size() - 2);
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '\'') {
      if (i + 1 >= inner.size() || inner[i + 1] != '\'') return false;
      ++i;
    }
    code->push_back(inner[i]);
  }
  return true;
}

}  // namespace

std::vector<std::string> ParseQuotedCodes(std::string_view list) {
  std::vector<std::string> codes;
  bool expect_code = true;
  for (const TSqlToken& token : LexSql(list)) {
    if (token.kind == TSqlTokenKind::kSpace) continue;
    std::string code;
    if (expect_code && token.kind == TSqlTokenKind::kString && ReadLiteral(token.text, &code)) {
      codes.push_back(std::move(code));
    } else if (!expect_code && token.kind == TSqlTokenKind::kPunct && token.text == ",") {
    } else {
      throw EZoras(Msg(msg::ecBadCodeList, {list}));
    }
    expect_code = !expect_code;
  }
  // A trailing comma leaves a code wanted.
  if (expect_code && !codes.empty()) throw EZoras(Msg(msg::ecBadCodeList, {list}));
  return codes;
}

std::string CodeListParams(std::string_view prefix, size_t count) {
  std::string params;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) params += ", ";
    params += ":";
    params += prefix;
    params += std::to_string(i);
  }
  return params;
}

void BindCodeList(TFQuery& query, std::string_view prefix, const std::vector<std::string>& codes) {
  for (size_t i = 0; i < codes.size(); ++i)
    query.ParamByName(std::string(prefix) + std::to_string(i)).AsString(codes[i]);
}

void BindKeyList(TFQuery& query, std::string_view prefix, const std::vector<int64_t>& keys) {
  for (size_t i = 0; i < keys.size(); ++i)
    query.ParamByName(std::string(prefix) + std::to_string(i)).AsInteger(keys[i]);
}

}  // namespace zoras
