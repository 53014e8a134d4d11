/*
 * Keeps a query result in memory together with the field list built from it, and adds SQL text,
 * parameters and hidden calculated fields on top. TFQuery::Open and OpenPage close the data set,
 * run the SQL on the bound connection and pass the table to SetResult. SetResult checks the
 * declared fields, lets the AddResultFields hook add calculated ones, builds fields_ and runs
 * OnCalcFields on every row. Every navigation call goes through Rows(), which first reads a result
 * held back by OpenDeferred.
 */
#include "db/query.h"

#include "db/dialect.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/errors.h"
#include "base/messages.h"
#include "db/bodm.h"
#include "db/sql_lexer.h"

namespace zoras {
namespace {

bool SameName(const TFieldDecl& decl, std::string_view name) {
  return EqualsIgnoreCase(decl.name, name);
}

}  // namespace

// ---- TSqlDataSet

TSqlDataSet::TSqlDataSet(TBODM* owner, std::string name) : owner_(owner), name_(std::move(name)) {
  // With no owner there is no connection until Bind is called, and Db() throws until then.
  if (owner_ != nullptr) {
    owner_->AddComponent(this);
    Bind(owner_->Connection());
  }
}

TSqlDataSet::~TSqlDataSet() {
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

void TSqlDataSet::Bind(TDM* connection) {
  connection_ = connection;
  // A null connection also clears the cached session, database and driver names.
  if (connection != nullptr) {
    session_name_ = connection->SessionName();
    database_name_ = connection->DatabaseName();
    driver_name_ = connection->DriverName();
  } else {
    database_name_.clear();
    session_name_.clear();
    driver_name_.clear();
  }
}

TDbConnection& TSqlDataSet::Db() const {
  if (connection_ == nullptr) throw EZoras(Msg(msg::ecNoConnection, {name_}));
  return connection_->dbZor();
}

// Events always run when there is no owner; otherwise the owner decides.
bool TSqlDataSet::EventsEnabled() const { return owner_ == nullptr || owner_->EventsEnabled(); }

void TSqlDataSet::Close() {
  deferred_ = false;
  data_ = TMemTable();
  // Drops the result columns SetResult added, so Fields() is back to the declared list only.
  fields_ = declared_;
  has_calculated_ = false;
}

void TSqlDataSet::OpenDeferred() {
  Close();
  deferred_ = true;
}

TMemTable& TSqlDataSet::Rows() {
  if (deferred_) {
    // Cleared first: a failed read leaves the component closed, not half open.
    deferred_ = false;
    ReadDeferred();
  }
  return data_;
}

void TSqlDataSet::DeclareField(TFieldDecl decl) {
  auto same = [&](const TFieldDecl& d) { return SameName(d, decl.name); };
  // Names compare without case, so declaring "ID" after "Id" throws.
  if (std::any_of(declared_.begin(), declared_.end(), same))
    throw EZoras(Msg(msg::ecDuplicateFieldName, {decl.name}));
  declared_.push_back(decl);
  // An active data set keeps its current fields and only picks up the new declaration at the next
  // SetResult.
  if (!Active()) fields_ = declared_;
}

const TFieldDecl* TSqlDataSet::FindFieldDecl(std::string_view name) const {
  for (const TFieldDecl& d : Fields())
    if (SameName(d, name)) return &d;
  return nullptr;
}

void TSqlDataSet::SetResult(TMemTable result) {
  std::vector<TFieldDecl> calculated;
  // Every declared field that is not calculated must come back from the database. Calculated ones
  // are gathered here so they can be appended as columns.
  for (const TFieldDecl& d : declared_) {
    if (d.calculated) {
      calculated.push_back(d);
    } else if (result.FindField(d.name) < 0) {
      throw EZoras(Msg(msg::ecFieldNotFound, {d.name}));
    }
  }
  AddResultFields(result, &calculated);
  for (const TFieldDecl& c : calculated) {
    TFieldDef def;
    def.name = c.name;
    def.type = c.type;
    def.width = c.size;
    result.AddField(std::move(def));
  }

  std::vector<TFieldDecl> fields;
  fields.reserve(result.FieldCount());
  // The field order follows the result: database columns first, then calculated ones in
  // declaration order.
  for (const TFieldDef& column : result.FieldDefs()) {
    auto declared = std::find_if(declared_.begin(), declared_.end(),
                                 [&](const TFieldDecl& d) { return SameName(d, column.name); });
    auto extra = std::find_if(calculated.begin(), calculated.end(),
                              [&](const TFieldDecl& d) { return SameName(d, column.name); });
    TFieldDecl f;
    // Calculated fields are matched first, because fields added by AddResultFields are not in
    // declared_.
    if (extra != calculated.end()) {
      f = *extra;
    } else if (declared != declared_.end()) {
      // The database decides the type, so one module runs unchanged on databases whose
      // numeric types differ; everything the design says about display stays.
      f = *declared;
      f.type = column.type;
      f.size = column.width;
    } else {
      f.name = column.name;
      f.type = column.type;
      f.size = column.width;
      // Columns that were not declared are visible only when nothing was declared. For example,
      // with "Id" declared, data set "Q" and columns Id and Name, the Name field is hidden and
      // gets the component name "Q_Name".
      f.visible = declared_.empty();
      f.component_name = name_ + "_" + column.name;
    }
    fields.push_back(std::move(f));
  }

  // State changes only after every check above has passed, so a missing field leaves the data set
  // closed with its declared fields.
  deferred_ = false;
  data_ = std::move(result);
  fields_ = std::move(fields);
  has_calculated_ = !calculated.empty();
  if (has_calculated_ && OnCalcFields && EventsEnabled()) {
    for (data_.First(); !data_.Eof(); data_.Next()) OnCalcFields(*this);
  }
  // OnCalcFields moves the cursor through every row, so it is put back on the first row.
  data_.First();
}

void TSqlDataSet::CalcCurrentRow() {
  if (has_calculated_ && OnCalcFields && EventsEnabled() && !data_.IsEmpty()) OnCalcFields(*this);
}

void TSqlDataSet::First() {
  // The hook runs before Rows(), so a deferred read happens after BeforeScroll.
  BeforeScroll();
  Rows().First();
}

void TSqlDataSet::Last() {
  BeforeScroll();
  Rows().Last();
}

void TSqlDataSet::Next() {
  BeforeScroll();
  Rows().Next();
}

void TSqlDataSet::Prior() {
  BeforeScroll();
  Rows().Prior();
}

void TSqlDataSet::MoveBy(int64_t n) {
  BeforeScroll();
  Rows().MoveBy(n);
}

// ---- TFQuery

void TFQuery::TSqlLines::Clear() {
  lines_.clear();
  // Parameter values belong to the text, so clearing or replacing the SQL drops them too.
  query_->params_ = TSqlParams();
}

void TFQuery::TSqlLines::Add(std::string_view line) { lines_.emplace_back(line); }

void TFQuery::TSqlLines::SetText(std::string_view text) {
  Clear();
  size_t start = 0;
  // "a\r\nb\n" gives the lines "a" and "b"; a final newline adds no empty line, but "a\n\nb" keeps
  // the empty middle line.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    start = end + 1;
  }
}

std::string TFQuery::TSqlLines::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    // Every line ends with a newline, so Text() after SetText("a") is "a\n".
    text += '\n';
  }
  return text;
}

TFQuery::TFQuery(TBODM* owner, std::string name)
    : TSqlDataSet(owner, std::move(name)), sql_(this) {}

namespace {

// Past this many statement texts a thread's list of their parameter names starts again
// (texts built with literals would grow it without bound).
constexpr size_t kParamNameCacheSize = 512;

// The parameter names of `text`. Modules set the same texts on every call, and lexing
// them each time showed in the profiles, so each thread keeps what it has read.
const std::vector<std::string>& ParamNamesOf(const std::string& text) {
  thread_local std::unordered_map<std::string, std::vector<std::string>> names;
  if (auto it = names.find(text); it != names.end()) return it->second;
  // The whole map is dropped at once, and later texts are lexed again.
  if (names.size() >= kParamNameCacheSize) names.clear();
  std::vector<std::string> found;
  for (const TSqlToken& token : LexSql(text))
    if (token.kind == TSqlTokenKind::kParam) found.emplace_back(token.text.substr(1));
  return names.emplace(text, std::move(found)).first->second;
}

}  // namespace

TFQuery::TParam TFQuery::ParamByName(std::string_view name) {
  for (const std::string& param : ParamNamesOf(sql_.Text()))
    if (EqualsIgnoreCase(param, name)) return TParam(&params_, param);
  throw EZoras(Msg(msg::ecParamNotFound, {name}));
}

void TFQuery::Open() {
  Close();
  SetResult(Db().Query(sql_.Text(), params_));
}

void TFQuery::OpenPage(int64_t rows, int64_t skip) {
  Close();
  // The paging clause writes into a copy, so its values never stay in params_.
  TSqlParams params = params_;
  const std::string sql = AppendPageClause(sql_.Text(), rows, skip, &params);
  SetResult(Db().Query(sql, params));
}

int64_t TFQuery::ExecSQL() { return Db().Execute(sql_.Text(), params_); }

// ---- TQueryDM

void TQueryDM::AddResultFields(const TMemTable& result, std::vector<TFieldDecl>* extra) {
  if (result.FindField("IdPog") < 0) return;
  // Only results that have IdPog but neither KrtKDD nor KrtBIS get the two hidden integer fields.
  if (result.FindField("KrtKDD") >= 0 || result.FindField("KrtBIS") >= 0) return;
  for (const char* name : {"IdPogKrtBis", "IdPogKrtKdd"}) {
    const bool exists = result.FindField(name) >= 0 ||
                        std::any_of(extra->begin(), extra->end(),
                                    [&](const TFieldDecl& d) { return SameName(d, name); });
    if (exists) continue;
    TFieldDecl decl;
    decl.name = name;
    decl.type = TFieldType::kI4;
    decl.visible = false;
    decl.calculated = true;
    // Unlike SetResult, the name is joined without an underscore.
    decl.component_name = Name() + name;
    extra->push_back(std::move(decl));
  }
}

}  // namespace zoras
