/*
 * Turns a filter text into a tree of nodes, ties its field names to a table's columns, and tests
 * rows against it. TParser reads the text one token ahead and builds the tree by recursive
 * descent: OR over AND over NOT and parentheses over single predicates. Nodes live in the flat
 * vector nodes_ and refer to their children by index. Bind must run against the column list before
 * Matches, because it is Bind that turns names into column indexes and literals into the column's
 * own kind. Bind can run again whenever the column list changes.
 */
#include "packet/filter.h"

#include <charconv>
#include <optional>

#include "base/errors.h"
#include "base/messages.h"
#include "base/regional.h"
#include "base/ascii.h"

namespace zoras {
namespace {

// Parentheses and NOT nest through recursion; a limit keeps hostile text from exhausting
// the stack. AND and OR chains are flat and do not count.
constexpr int kMaxDepth = 200;

// Bytes from 0x80 up count as name characters, so the bytes of a UTF-8 letter in an unbracketed
// name stay inside one name token.
bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
// Digits and '$' may follow the first character of a name but cannot start one, so "1a" is read as
// a number.
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

enum class TTok { kEnd, kName, kText, kNumber, kOp, kLParen, kRParen, kComma };

// A bracketed name is a [name] token. IsKeyword never treats it as a keyword, so [AND] or [NULL]
// names a field.
struct TToken {
  TTok kind = TTok::kEnd;
  std::string text;  // name, text literal (unquoted), number or operator
  size_t pos = 0;    // 0-based offset of the token
  bool bracketed = false;
};

// Printable form of a character for a message.
std::string Shown(char c) {
  // Printable ASCII is shown as itself; any other byte becomes "#$" plus two hex digits, for
  // example 0x07 gives "#$07".
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7f) return std::string(1, c);
  static const char kHex[] = "0123456789ABCDEF";
  return std::string("#$") + kHex[u >> 4] + kHex[u & 15];
}

// Three-way comparison of two values; nothing when either is null or they cannot be
// compared (text that is no number against a number, ...).
std::optional<int> Compare(const TValue& a, const TValue& b) {
  using K = TValue::Kind;
  if (a.IsNull() || b.IsNull()) return std::nullopt;
  auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  auto numeric = [](K k) {
    return k == K::kInteger || k == K::kFloat || k == K::kDecimal || k == K::kBoolean;
  };
  auto temporal = [](K k) { return k == K::kDate || k == K::kTime || k == K::kDateTime; };
  const K ka = a.kind(), kb = b.kind();
  // Two texts compare by the ordering of their text, not as numbers, so '10' < '9' holds.
  if (ka == K::kText && kb == K::kText) return sign(a.text(), b.text());
  if (numeric(ka) && numeric(kb)) {
    // Only pairs made of integers and booleans compare exactly as integers; a pair with any float
    // or decimal side compares as doubles.
    if ((ka == K::kInteger || ka == K::kBoolean) && (kb == K::kInteger || kb == K::kBoolean))
      return sign(a.AsInteger(), b.AsInteger());
    return sign(a.AsFloat(), b.AsFloat());
  }
  if (temporal(ka) && temporal(kb)) return sign(a.AsDateTime(), b.AsDateTime());
  if (ka == K::kText || kb == K::kText) {
    const TValue& text = ka == K::kText ? a : b;
    const TValue& other = ka == K::kText ? b : a;
    // flip keeps the result in a-versus-b order when the text is on the right. For a=Integer(3),
    // b=Text("5"), sign(5,3)=1 is flipped to -1, meaning a<b.
    const int flip = ka == K::kText ? 1 : -1;
    if (numeric(other.kind())) {
      double d;
      if (!TryParseClientFloat(text.text(), &d)) return std::nullopt;
      return flip * sign(d, other.AsFloat());
    }
    if (temporal(other.kind())) {
      TDateTime t;
      // Text is tried first as a date-time and then as a time; text that is neither makes the pair
      // incomparable.
      if (!regional::TryParseDateTime(text.text(), &t) && !regional::TryParseTime(text.text(), &t))
        return std::nullopt;
      return flip * sign(t, other.AsDateTime());
    }
  }
  return std::nullopt;
}

}  // namespace

class TFilterExpr::TParser {
 public:
  // Reading the first token here means tok_ always holds the lookahead once the parser exists.
  TParser(std::string_view text, TFilterExpr* expr) : text_(text), expr_(expr) { Advance(); }

  void Run() {
    // Text that is empty or only white space yields one default node as the root instead of an
    // error.
    if (tok_.kind == TTok::kEnd) {
      expr_->nodes_.push_back(TNode{});
      expr_->root_ = 0;
      return;
    }
    expr_->root_ = ParseOr(0);
    // Text left over after a complete expression fails, so "a = 1 b" stops at b.
    if (tok_.kind != TTok::kEnd) Unexpected();
  }

 private:
  [[noreturn]] void Fail(size_t pos, const std::string& detail) {
    // pos is 0-based, and the message shows it 1-based.
    throw EZoras(Msg(msg::ecFilterError, {std::to_string(pos + 1), detail}));
  }
  [[noreturn]] void Unexpected() {
    // At the end of the text the message says the text ended, instead of quoting an empty token.
    if (tok_.kind == TTok::kEnd) Fail(tok_.pos, Msg(msg::ecFilterUnexpectedEnd));
    Fail(tok_.pos, Msg(msg::ecFilterUnexpected, {TokenText()}));
  }
  std::string TokenText() const {
    switch (tok_.kind) {
      case TTok::kText:
        return "'" + tok_.text + "'";
      case TTok::kName:
        return tok_.bracketed ? "[" + tok_.text + "]" : tok_.text;
      default:
        return tok_.text;
    }
  }

  bool IsKeyword(std::string_view kw) const {
    return tok_.kind == TTok::kName && !tok_.bracketed && EqualsIgnoreCase(tok_.text, kw);
  }

  // Skips spaces, tabs and line breaks. tok_.pos is the start of the new token, or the text's
  // length when the end is reached.
  void Advance() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\n'))
      ++pos_;
    tok_ = TToken{};
    tok_.pos = pos_;
    if (pos_ >= text_.size()) return;
    const char c = text_[pos_];
    if (c == '\'') {
      tok_.kind = TTok::kText;
      for (size_t i = pos_ + 1;; ++i) {
        if (i >= text_.size()) Fail(pos_, Msg(msg::ecFilterUnterminatedText));
        // A doubled quote inside a literal stands for one quote, so 'it''s' reads as it's. The
        // text is unterminated only when no single closing quote follows.
        if (text_[i] == '\'') {
          if (i + 1 < text_.size() && text_[i + 1] == '\'') {
            tok_.text += '\'';
            ++i;
            continue;
          }
          pos_ = i + 1;
          return;
        }
        tok_.text += text_[i];
      }
    }
    if (c == '[') {
      // The first ']' closes the name, so a bracketed name cannot itself hold ']'.
      const size_t end = text_.find(']', pos_ + 1);
      if (end == std::string_view::npos) Fail(pos_, Msg(msg::ecFilterUnterminatedName));
      tok_.kind = TTok::kName;
      tok_.bracketed = true;
      tok_.text = std::string(text_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end + 1;
      return;
    }
    if (IsNameStart(c)) {
      size_t end = pos_ + 1;
      while (end < text_.size() && IsNameChar(text_[end])) ++end;
      tok_.kind = TTok::kName;
      tok_.text = std::string(text_.substr(pos_, end - pos_));
      pos_ = end;
      return;
    }
    // A sign starts a number only when a digit follows it, so "x>-1" reads as '>' and -1, while a
    // bare '-' fails as an unexpected character.
    if (IsDigit(c) ||
        ((c == '-' || c == '+') && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
      size_t end = pos_ + 1;
      while (end < text_.size() && IsDigit(text_[end])) ++end;
      if (end < text_.size() && text_[end] == '.') {
        ++end;
        while (end < text_.size() && IsDigit(text_[end])) ++end;
      }
      if (end < text_.size() && (text_[end] == 'e' || text_[end] == 'E')) {
        ++end;
        if (end < text_.size() && (text_[end] == '+' || text_[end] == '-')) ++end;
        while (end < text_.size() && IsDigit(text_[end])) ++end;
      }
      // A number runs into a name ("12AB") only in malformed text.
      while (end < text_.size() && (IsNameChar(text_[end]) || text_[end] == '.')) ++end;
      tok_.kind = TTok::kNumber;
      tok_.text = std::string(text_.substr(pos_, end - pos_));
      pos_ = end;
      return;
    }
    if (c == '<' || c == '>' || c == '=') {
      size_t len = 1;
      // This yields only "=", "<", ">", "<=", ">=" and "<>". For "=<" the '=' ends alone and '<'
      // becomes the next token.
      if (c != '=' && pos_ + 1 < text_.size() &&
          (text_[pos_ + 1] == '=' || (c == '<' && text_[pos_ + 1] == '>')))
        len = 2;
      tok_.kind = TTok::kOp;
      tok_.text = std::string(text_.substr(pos_, len));
      pos_ += len;
      return;
    }
    if (c == '(' || c == ')' || c == ',') {
      tok_.kind = c == '(' ? TTok::kLParen : (c == ')' ? TTok::kRParen : TTok::kComma);
      tok_.text = std::string(1, c);
      ++pos_;
      return;
    }
    Fail(pos_, Msg(msg::ecFilterUnexpected, {Shown(c)}));
  }

  // Children are added before their parent, so a parent's index is always higher than those of its
  // children.
  int Add(TNode node) {
    expr_->nodes_.push_back(std::move(node));
    return static_cast<int>(expr_->nodes_.size() - 1);
  }

  void CheckDepth(int depth) {
    if (depth > kMaxDepth) Fail(tok_.pos, Msg(msg::ecFilterTooDeep));
  }

  // A lone operand is returned without a wrapper. Several ORs become one node with all operands as
  // children, without nesting, so a long chain adds no depth.
  int ParseOr(int depth) {
    int first = ParseAnd(depth);
    if (!IsKeyword("OR")) return first;
    TNode node;
    node.op = TOp::kOr;
    node.children.push_back(first);
    while (IsKeyword("OR")) {
      Advance();
      node.children.push_back(ParseAnd(depth));
    }
    return Add(std::move(node));
  }

  int ParseAnd(int depth) {
    int first = ParseNot(depth);
    if (!IsKeyword("AND")) return first;
    TNode node;
    node.op = TOp::kAnd;
    node.children.push_back(first);
    while (IsKeyword("AND")) {
      Advance();
      node.children.push_back(ParseNot(depth));
    }
    return Add(std::move(node));
  }

  int ParseNot(int depth) {
    // Depth rises by one for each NOT and each parenthesis, so more than 200 nested levels fail
    // here.
    CheckDepth(depth);
    if (IsKeyword("NOT")) {
      Advance();
      TNode node;
      node.op = TOp::kNot;
      node.children.push_back(ParseNot(depth + 1));
      return Add(std::move(node));
    }
    if (tok_.kind == TTok::kLParen) {
      Advance();
      // Parentheses only group and add no node of their own; the inner expression's index is
      // returned.
      int inner = ParseOr(depth + 1);
      if (tok_.kind != TTok::kRParen) {
        if (tok_.kind == TTok::kEnd) Fail(tok_.pos, Msg(msg::ecFilterExpected, {")"}));
        Unexpected();
      }
      Advance();
      return inner;
    }
    return ParsePredicate();
  }

  TOperand ParseOperand() {
    TOperand op;
    switch (tok_.kind) {
      case TTok::kName:
        // A bare keyword where a value is expected, as in "a = AND", is rejected instead of being
        // taken as a field.
        if (!tok_.bracketed && (IsKeyword("AND") || IsKeyword("OR") || IsKeyword("NOT") ||
                                IsKeyword("IN") || IsKeyword("IS") || IsKeyword("NULL")))
          Fail(tok_.pos, Msg(msg::ecFilterOperandExpected));
        op.is_field = true;
        op.name = tok_.text;
        break;
      case TTok::kText:
        op.source = TValue::Text(tok_.text);
        break;
      case TTok::kNumber: {
        std::string_view s = tok_.text;
        // std::from_chars rejects a leading '+', so it is removed before parsing.
        if (s.front() == '+') s.remove_prefix(1);
        int64_t i;
        double d;
        // The integer parse comes first. Text such as "1.5", or digits too large for int64_t,
        // fails it and is read as a double; "12AB" fails both and is rejected.
        auto ri = std::from_chars(s.data(), s.data() + s.size(), i);
        if (ri.ec == std::errc() && ri.ptr == s.data() + s.size()) {
          op.source = TValue::Integer(i);
        } else {
          auto rd = std::from_chars(s.data(), s.data() + s.size(), d);
          if (rd.ec != std::errc() || rd.ptr != s.data() + s.size())
            Fail(tok_.pos, Msg(msg::ecFilterBadNumber, {tok_.text}));
          op.source = TValue::Float(d);
        }
        // The digits as written are kept, without '+', so Bind can rebuild the literal exactly for
        // text or decimal columns.
        op.number_text = std::string(s);
        break;
      }
      case TTok::kEnd:
        Fail(tok_.pos, Msg(msg::ecFilterUnexpectedEnd));
      default:
        Fail(tok_.pos, Msg(msg::ecFilterOperandExpected));
    }
    // literal starts as the parsed value; Bind may later replace it with the column's own form,
    // while source stays as written.
    op.literal = op.source;
    Advance();
    return op;
  }

  // Accepts three forms: operand IS [NOT] NULL, operand [NOT] IN (one or more operands), and
  // operand, comparison operator, operand.
  int ParsePredicate() {
    TNode node;
    node.operands.push_back(ParseOperand());
    if (IsKeyword("IS")) {
      Advance();
      if (IsKeyword("NOT")) {
        node.negate = true;
        Advance();
      }
      if (!IsKeyword("NULL")) {
        if (tok_.kind == TTok::kEnd) Fail(tok_.pos, Msg(msg::ecFilterExpected, {"NULL"}));
        Unexpected();
      }
      Advance();
      node.op = TOp::kIsNull;
      return Add(std::move(node));
    }
    if (IsKeyword("NOT") || IsKeyword("IN")) {
      if (IsKeyword("NOT")) {
        node.negate = true;
        Advance();
        if (!IsKeyword("IN")) {
          if (tok_.kind == TTok::kEnd) Fail(tok_.pos, Msg(msg::ecFilterExpected, {"IN"}));
          Unexpected();
        }
      }
      Advance();
      if (tok_.kind != TTok::kLParen) {
        if (tok_.kind == TTok::kEnd) Fail(tok_.pos, Msg(msg::ecFilterExpected, {"("}));
        Unexpected();
      }
      Advance();
      node.operands.push_back(ParseOperand());
      while (tok_.kind == TTok::kComma) {
        Advance();
        node.operands.push_back(ParseOperand());
      }
      if (tok_.kind != TTok::kRParen) {
        if (tok_.kind == TTok::kEnd) Fail(tok_.pos, Msg(msg::ecFilterExpected, {")"}));
        Unexpected();
      }
      Advance();
      node.op = TOp::kIn;
      return Add(std::move(node));
    }
    if (tok_.kind != TTok::kOp) Fail(tok_.pos, Msg(msg::ecFilterOperatorExpected));
    const std::string op = tok_.text;
    // Advance produces only the six operator texts, so anything not matched above is ">=".
    node.op = op == "="    ? TOp::kEq
              : op == "<>" ? TOp::kNe
              : op == "<"  ? TOp::kLt
              : op == ">"  ? TOp::kGt
              : op == "<=" ? TOp::kLe
                           : TOp::kGe;
    Advance();
    node.operands.push_back(ParseOperand());
    return Add(std::move(node));
  }

  std::string_view text_;
  TFilterExpr* expr_;
  size_t pos_ = 0;
  TToken tok_;
};

TFilterExpr TFilterExpr::Parse(std::string_view text) {
  TFilterExpr expr;
  // Parse errors are thrown as EZoras. The result is unbound until Bind is called.
  TParser(text, &expr).Run();
  return expr;
}

namespace {

// The literal of a comparison with a column, in the column's terms: a text literal read
// as the column reads text, a number literal as text for text columns.
TValue LiteralForField(const TFieldDef& field, const TValue& source, const std::string& number) {
  using K = TValue::Kind;
  // A number literal against a text column becomes its written text, so 1.50 compares as "1.50".
  // Against a decimal column it keeps its exact digits unless it has an exponent.
  const K target = StorageKind(field.type);
  if (source.kind() != K::kText) {
    if (target == K::kText) return TValue::Text(number);
    if (target == K::kDecimal && number.find_first_of("eE") == std::string::npos)
      return TValue::Decimal(number);
    return source;
  }
  if (target == K::kText) return source;
  if (target == K::kInteger || target == K::kFloat) {
    int64_t i;
    double d;
    // Text against an integer or float column is read as an integer first, so '7' gives Integer(7)
    // even in a float column.
    if (regional::TryParseInt(source.text(), &i)) return TValue::Integer(i);
    if (TryParseClientFloat(source.text(), &d)) return TValue::Float(d);
    // Empty text against a numeric column becomes null, which no comparison matches.
    if (source.text().empty()) return TValue();
    throw EZoras(
        Msg(target == K::kInteger ? msg::ecInvalidInteger : msg::ecInvalidFloat, {source.text()}));
  }
  return ConvertToField(field, source);
}

}  // namespace

void TFilterExpr::Bind(const std::vector<TFieldDef>& fields) {
  auto resolve = [&](TOperand& op) {
    if (!op.is_field) return;
    // The index is reset first, so binding again against a changed column list leaves no stale
    // index behind.
    op.field = -1;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (EqualsIgnoreCase(fields[i].name, op.name)) {
        op.field = static_cast<int>(i);
        break;
      }
    }
    if (op.field < 0) throw EZoras(Msg(msg::ecFieldNotFound, {op.name}));
  };
  for (TNode& node : nodes_) {
    for (TOperand& op : node.operands) resolve(op);
    // Nodes with one operand (IS NULL) or none (AND, OR, NOT) have no literal to convert.
    if (node.operands.size() < 2) continue;
    if (node.op == TOp::kIn) {
      const TOperand& tested = node.operands[0];
      for (size_t i = 1; i < node.operands.size(); ++i) {
        TOperand& item = node.operands[i];
        // List items are converted only when the tested value is a field; items that are fields
        // themselves keep their values.
        if (tested.is_field && !item.is_field)
          item.literal = LiteralForField(fields[tested.field], item.source, item.number_text);
      }
    } else {
      TOperand& a = node.operands[0];
      TOperand& b = node.operands[1];
      // A literal is converted whichever side of the operator the field is on.
      if (a.is_field && !b.is_field)
        b.literal = LiteralForField(fields[a.field], b.source, b.number_text);
      if (b.is_field && !a.is_field)
        a.literal = LiteralForField(fields[b.field], a.source, a.number_text);
    }
  }
}

bool TFilterExpr::Matches(const std::vector<TValue>& row) const {
  // With no root (a negative index) every row matches.
  if (root_ < 0) return true;
  return Eval(root_, row);
}

bool TFilterExpr::Eval(int index, const std::vector<TValue>& row) const {
  const TNode& node = nodes_[index];
  static const TValue kNull{};
  auto value = [&](const TOperand& op) -> const TValue& {
    if (!op.is_field) return op.literal;
    // A field index that is negative or past the row's end reads as null instead of indexing out
    // of range.
    return op.field >= 0 && static_cast<size_t>(op.field) < row.size() ? row[op.field] : kNull;
  };
  switch (node.op) {
    case TOp::kTrue:
      return true;
    case TOp::kAnd:
      for (int child : node.children)
        if (!Eval(child, row)) return false;
      return true;
    case TOp::kOr:
      for (int child : node.children)
        if (Eval(child, row)) return true;
      return false;
    case TOp::kNot:
      return !Eval(node.children[0], row);
    case TOp::kIsNull:
      // negate inverts the test, so IS NOT NULL is true for every non-null value.
      return value(node.operands[0]).IsNull() != node.negate;
    case TOp::kIn: {
      const TValue& tested = value(node.operands[0]);
      // A null tested value fails both IN and NOT IN.
      if (tested.IsNull()) return false;
      bool found = false;
      for (size_t i = 1; i < node.operands.size() && !found; ++i) {
        auto c = Compare(tested, value(node.operands[i]));
        found = c && *c == 0;
      }
      return found != node.negate;
    }
    default: {
      auto c = Compare(value(node.operands[0]), value(node.operands[1]));
      // A comparison with a null or an incomparable value is false for every operator, including
      // <>.
      if (!c) return false;
      switch (node.op) {
        case TOp::kEq:
          return *c == 0;
        case TOp::kNe:
          return *c != 0;
        case TOp::kLt:
          return *c < 0;
        case TOp::kGt:
          return *c > 0;
        case TOp::kLe:
          return *c <= 0;
        default:
          return *c >= 0;
      }
    }
  }
}

}  // namespace zoras
