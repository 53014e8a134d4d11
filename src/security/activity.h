// The activity trail: every saved change of the business tables, every print, login and
// logout and every refused login leaves a row in ACT, written on the request's own
// connection so it stands or falls with the change it records.
//
// Rows written through a table component are recorded by the write itself: this module
// installs itself as the process's row trail (db/dm.h), so no module records its own
// posts. A few tables are never recorded (UntrailedTable), and the values of a few
// columns never reach the trail (MaskedColumn).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/bodm.h"
#include "db/query.h"
#include "db/table.h"

namespace zoras {

class TACTBODM : public TBODM {
 public:
  TACTBODM();

  // Records the current row of `table` under the table's own name, with its primary
  // key (the values of a key of several columns joined by ';'; without a primary key
  // the index fields, else the first column) as Id. Throws what RecordActivity throws.
  void RecordRow(TFilter& table, std::string_view kind);
  // Records the current row of `dataset` under `table_name`, with the text of the field
  // `key_field` as its Id and every field's value in Cnt (masked columns as "*****").
  // Throws EZoras "Field '%s' not found" for a missing key field, and the database's or
  // NextId's error.
  void RecordActivity(const TSqlDataSet& dataset, std::string_view kind,
                      std::string_view table_name, std::string_view key_field);
  // As RecordActivity, for the current row of `row`, values that no table holds (the
  // request of a print). Throws as RecordActivity.
  void RecordValues(const TMemTable& row, std::string_view kind, std::string_view table_name,
                    std::string_view key_field);
  // Records a login ("I") or logout ("O") of `program`: Tbl = program, Id = "V=" + the
  // file version.
  void RecordSessionEvent(std::string_view program, std::string_view kind);

  // The recorded rows of one table row (Tbl, Id), oldest first, as a data packet whose
  // fields are `names`: a name "ACT.<column>" takes the trail row's column (or the
  // looked-up UsrLKP, Datum, Ura), any other name the value of that field in the
  // recorded Cnt. Rows with no value are left out, and `condition` (a filter
  // expression, may be empty) selects among the rest. Empty when nothing remains.
  // Values come back as recorded, whatever characters they hold.
  std::string History(std::string_view table_name, std::string_view id,
                      const std::vector<std::string>& names, std::string_view condition);

 private:
  // Writes the trail row of `dataset`'s current row with `id` as its Id.
  void Record(const TSqlDataSet& dataset, std::string_view kind, std::string_view table_name,
              std::string_view id);
  void Record(const TMemTable& data, std::string_view database_name, std::string_view kind,
              std::string_view table_name, std::string_view id);

  TFQuery qACT{this, "qACT"};
};

// True for the tables whose writes the trail does not record: ACT itself, the sessions
// (SES, recorded as logins and logouts), the failed-login names (USRATH, recorded as
// refused logins) and the key counters (ID, GENID). Letter case is ignored.
bool UntrailedTable(std::string_view table);

// True for a column whose value the trail replaces by "*****": USR.Gsl, the password in
// a reversible form. Letter case is ignored.
bool MaskedColumn(std::string_view table, std::string_view column);

// The Cnt text of a row of `table`: for every field in order, its value as text (a
// masked column's as "*****"), "#|", its name and "#|".
std::string ActivityContent(const TMemTable& row_source, std::string_view table = {});

// The (name, value) pairs of a Cnt text, in order.
std::vector<std::pair<std::string, std::string>> ParseActivityContent(std::string_view cnt);

}  // namespace zoras
