/*
 * Writes and reads the ACT activity trail. Writes through table components reach
 * TActivityRowTrail, installed during static initialisation; it creates a TACTBODM on the writing
 * connection and calls RecordRow. Every public recording path ends in the private Record or
 * RecordSessionEvent. These fill the common columns from the connection's call context and pack
 * the row's fields into Cnt. They then insert with a new IdAct on the same connection. History
 * reads the rows of one (Tbl, Id) back, unpacks Cnt and returns a text packet, optionally
 * filtered.
 */
#include "security/activity.h"

#include <map>

#include "base/ascii.h"
#include "base/clock.h"
#include "base/machine.h"
#include "base/messages.h"
#include "base/regional.h"
#include "base/utf8.h"
#include "base/version.h"
#include "packet/mem_table.h"
#include "packet/packet_reader.h"
#include "packet/packet_writer.h"
#include "packet/text_packet.h"
#include "security/users.h"
#include "settings/identifiers.h"

namespace zoras {
namespace {

// TrailParams binds every optional column to NULL first, so each placeholder has a value even when
// Record sets none of them.
constexpr std::string_view kInsertAct =
    "INSERT INTO ACT (IdAct, SfAct, Db, Tbl, Usr, Cas, Id, Cnt, SfApp, SfOrg, SfVp, SfDog, "
    "IdPog, Dan, Cmp) VALUES (:IDACT, :SFACT, :DB, :TBL, :USR, :CAS, :ID, :CNT, :SFAPP, "
    ":SFORG, :SFVP, :SFDOG, :IDPOG, :DAN, :CMP)";

constexpr std::string_view kHistory =
    "SELECT * FROM ACT\nWHERE Tbl = :TBL\nAND Id = :ID\nORDER BY CAS";

// Cnt repeats value, marker, name, marker: fields A = 1 and B = x give "1#|A#|x#|B#|".
constexpr std::string_view kMarker = "#|";
constexpr std::string_view kMask = "*****";

// Tables whose writes leave no "+", "^" or "-": the trail itself, and tables whose
// events are recorded in their own way or not at all.
constexpr std::string_view kUntrailedTables[] = {"ACT", "SES", "USRATH", "ID", "GENID"};

struct TMaskedColumn {
  std::string_view table;
  std::string_view column;
};
// The password is stored reversibly (Base64); the trail must not spread it.
constexpr TMaskedColumn kMaskedColumns[] = {{"USR", "Gsl"}};

// The activity trail as the process's row trail: every row a table component writes on
// a connection is recorded on that connection.
class TActivityRowTrail : public TRowTrail {
 public:
  // Returns before any module is created for untrailed tables; inserts map to "+", updates to "^"
  // and anything else to "-".
  void RowWritten(TFilter& table, TRowWrite write) override {
    if (UntrailedTable(table.TableName())) return;
    const std::string_view kind = write == TRowWrite::kInsert   ? "+"
                                  : write == TRowWrite::kUpdate ? "^"
                                                                : "-";
    // The trail module is created on the table's own connection, so the trail row is written there
    // too.
    TBODM::CreateOnConnection<TACTBODM>(*table.Connection())->RecordRow(table, kind);
  }
};

TActivityRowTrail& ActivityRowTrail() {
  // A function-local static is built on first use, so installing it during static initialisation
  // does not depend on the order in which other files initialise.
  static TActivityRowTrail trail;
  return trail;
}

// Installed before main, so every connection module records its writes: no start-up
// code can forget it. This file is linked whenever anything records in the trail.
[[maybe_unused]] const bool kRowTrailInstalled = [] {
  SetDefaultRowTrail(&ActivityRowTrail());
  return true;
}();

// Empty text is stored as NULL, not as an empty string.
TValue TextOrNull(std::string_view text) {
  return text.empty() ? TValue() : TValue::Text(std::string(text));
}

// The common columns of every trail row, from the connection's call context.
TSqlParams TrailParams(TDM& connection, std::string_view database_name, std::string_view kind,
                       std::string_view table, std::string_view id) {
  // User, application and organisation come from the connection's call context; texts are cut by
  // CutUtf8 to 8 or 20 characters before binding.
  const TCallContext& context = connection.CallContext();
  TSqlParams params;
  params.Set("SFACT", TValue::Text(std::string(kind)))
      .Set("DB", TextOrNull(CutUtf8(database_name, 8)))
      .Set("TBL", TValue::Text(CutUtf8(table, 20)))
      .Set("USR", TextOrNull(CutUtf8(context.Usr, 20)))
      .Set("CAS", TValue::DateTime(Now()))
      .Set("ID", TextOrNull(CutUtf8(id, 20)))
      .Set("SFAPP", TextOrNull(context.SfApp))
      .Set("SFORG", TValue::Integer(context.SfOrg))
      .Set("CMP", TValue::Text(ServerComputerName()))
      .Set("CNT", TValue())
      .Set("SFVP", TValue())
      .Set("SFDOG", TValue())
      .Set("IDPOG", TValue())
      .Set("DAN", TValue());
  return params;
}

void InsertTrailRow(TDM& connection, TSqlParams& params) {
  // The identifier comes from the same connection as the insert.
  auto ids = TBODM::CreateOnConnection<TIDBODM>(connection);
  params.Set("IDACT", TValue::Integer(ids->NextId("IdAct")));
  connection.dbZor().Execute(kInsertAct, params);
}

}  // namespace

bool UntrailedTable(std::string_view table) {
  // Linear, case-insensitive scan of the fixed list.
  for (std::string_view t : kUntrailedTables)
    if (EqualsIgnoreCase(t, table)) return true;
  return false;
}

bool MaskedColumn(std::string_view table, std::string_view column) {
  for (const TMaskedColumn& m : kMaskedColumns)
    if (EqualsIgnoreCase(m.table, table) && EqualsIgnoreCase(m.column, column)) return true;
  return false;
}

std::string ActivityContent(const TMemTable& row_source, std::string_view table) {
  std::string cnt;
  for (size_t i = 0; i < row_source.FieldCount(); ++i) {
    const TFieldView field = row_source.Field(i);
    // Fields are written in the row's field order, with a masked column's value replaced by the
    // mask.
    cnt += MaskedColumn(table, field.Name()) ? std::string(kMask) : field.AsString();
    cnt += kMarker;
    cnt += field.Name();
    cnt += kMarker;
  }
  return cnt;
}

// Reading stops at the first pair without both markers, so trailing text is dropped;
// "1#|A#|x#|B#|" yields (A, 1) and (B, x).
std::vector<std::pair<std::string, std::string>> ParseActivityContent(std::string_view cnt) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t pos = 0;
  while (pos < cnt.size()) {
    const size_t value_end = cnt.find(kMarker, pos);
    if (value_end == std::string_view::npos) break;
    const size_t name_start = value_end + kMarker.size();
    const size_t name_end = cnt.find(kMarker, name_start);
    if (name_end == std::string_view::npos) break;
    pairs.emplace_back(std::string(cnt.substr(name_start, name_end - name_start)),
                       std::string(cnt.substr(pos, value_end - pos)));
    pos = name_end + kMarker.size();
  }
  return pairs;
}

TACTBODM::TACTBODM() = default;

void TACTBODM::RecordRow(TFilter& table, std::string_view kind) {
  // The primary key names the row; a table without one falls back to its index, and
  // then to its first column.
  std::vector<std::string> key = table.PrimaryKeyFields();
  // Key choice falls back from primary key to index fields to the first column; a table with no
  // fields gets an empty Id.
  if (key.empty()) key = table.KeyFields();
  if (key.empty() && !table.Fields().empty()) key.push_back(table.Fields().front().name);
  std::string id;
  for (const std::string& column : key) {
    if (!id.empty()) id += ';';
    // Multi-column keys are joined by ';', for example "12;3".
    id += table.FieldByName(column).AsString();
  }
  Record(table, kind, table.TableName(), id);
}

void TACTBODM::RecordActivity(const TSqlDataSet& dataset, std::string_view kind,
                              std::string_view table_name, std::string_view key_field) {
  Record(dataset.DataSet(), dataset.DatabaseName(), kind, table_name,
         dataset.FieldByName(key_field).AsString());
}

void TACTBODM::RecordValues(const TMemTable& row, std::string_view kind,
                            std::string_view table_name, std::string_view key_field) {
  // A memory table has no database name of its own, so the module's connection supplies it.
  Record(row, RequireConnection().DatabaseName(), kind, table_name,
         row.FieldByName(key_field).AsString());
}

void TACTBODM::Record(const TSqlDataSet& dataset, std::string_view kind,
                      std::string_view table_name, std::string_view id) {
  Record(dataset.DataSet(), dataset.DatabaseName(), kind, table_name, id);
}

void TACTBODM::Record(const TMemTable& data, std::string_view database_name, std::string_view kind,
                      std::string_view table_name, std::string_view id) {
  TDM& connection = RequireConnection();
  TSqlParams params = TrailParams(connection, database_name, kind, table_name, id);
  // Only fields that exist and are not null replace the NULLs bound by TrailParams.
  for (const char* name : {"SfVp", "SfDog", "IdPog"}) {
    const int index = data.FindField(name);
    if (index >= 0 && !data.Field(index).IsNull())
      params.Set(name, TValue::Integer(data.Field(index).AsInteger()));
  }
  const int dan = data.FindField("Dan");
  if (dan >= 0 && !data.Field(dan).IsNull())
    params.Set("DAN", TValue::DateTime(data.Field(dan).AsDateTime()));
  params.Set("CNT", TValue::Text(ActivityContent(data, table_name)));
  InsertTrailRow(connection, params);
}

void TACTBODM::RecordSessionEvent(std::string_view program, std::string_view kind) {
  TDM& connection = RequireConnection();
  std::string id(program);
  // Logins and logouts record the file version as Id; other kinds keep the program name.
  if (kind == "I" || kind == "O") id = "V=" + FileVersion();
  TSqlParams params = TrailParams(connection, connection.DatabaseName(), kind, program, id);
  InsertTrailRow(connection, params);
}

std::string TACTBODM::History(std::string_view table_name, std::string_view id,
                              const std::vector<std::string>& names, std::string_view condition) {
  // The query text is set again on every call, since qACT is shared with nothing else but reused
  // across calls.
  qACT.SQL().SetText(kHistory);
  qACT.ParamByName("TBL").AsString(table_name);
  qACT.ParamByName("ID").AsString(id);
  qACT.Open();
  std::string packet;
  // Each distinct user's person name is looked up once per History call.
  std::map<std::string, std::string> person_names;  // user -> UsrLKP
  for (qACT.First(); !qACT.Eof(); qACT.Next()) {
    TNameValueList values;
    for (const std::string& name : names) {
      // Names without the "ACT." prefix are matched against the recorded Cnt further down instead.
      if (name.size() < 4 || !EqualsIgnoreCase(std::string_view(name).substr(0, 4), "ACT."))
        continue;
      const std::string column = name.substr(4);
      std::string value;
      if (EqualsIgnoreCase(column, "UsrLKP")) {
        const std::string user = qACT.FieldByName("Usr").AsString();
        auto it = person_names.find(user);
        if (it == person_names.end())
          it = person_names.emplace(user, UserPersonName(RequireConnection(), user)).first;
        value = it->second;
      } else if (EqualsIgnoreCase(column, "Datum")) {
        value = regional::FormatDate(qACT.FieldByName("Cas").AsDateTime());
      } else if (EqualsIgnoreCase(column, "Ura")) {
        value = regional::FormatTime(qACT.FieldByName("Cas").AsDateTime());
      } else if (qACT.DataSet().FindField(column) >= 0) {
        value = qACT.FieldByName(column).AsString();
      } else {
        // An "ACT." name that is neither derived nor an ACT column is left out of this row.
        continue;
      }
      values.Add(name, value);
    }
    // Cnt field names are compared case-insensitively and stored under the caller's spelling of
    // the name.
    for (const auto& [field, value] : ParseActivityContent(qACT.FieldByName("Cnt").AsString())) {
      for (const std::string& name : names)
        if (EqualsIgnoreCase(name, field)) values.Add(name, value);
    }
    // A trail row that yields no value at all adds nothing to the packet.
    if (values.Count() > 0) packet = AppendTextRow(names, {}, values, packet, "");
  }
  qACT.Close();
  // Nothing matched, so there is no packet to load.
  if (packet.empty()) return {};
  TMemTable rows = LoadPacket(packet);
  if (!condition.empty()) {
    // The condition filters the loaded rows, so it can refer to any of `names`.
    rows.SetFilter(condition);
    rows.SetFiltered(true);
  }
  rows.First();
  // A filter that leaves no row also gives the empty result.
  if (rows.RecordCount() == 0) return {};
  return DataSetToPacket(rows, -1);
}

}  // namespace zoras
