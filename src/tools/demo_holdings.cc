/*
 * Builds the holdings history for two days: the last business day before the first of today's
 * month and the last business day before today. For each day it writes one closed-day row per
 * contract kind into ZDNHST. For each contract it also writes one VPSHST row per position that the
 * depository valuation returns, with value and interest divided down to one lot. The valuation
 * module runs on a TDM, so the caller's connection is wrapped in a forwarding connection and the
 * euro changeover is loaded through it before any valuation runs.
 */
#include "tools/demo_holdings.h"

#include <memory>
#include <string>

#include "db/bodm.h"
#include "db/dm.h"
#include "packet/packet_reader.h"
#include "securities/depository.h"
#include "settings/euro.h"
#include "tools/demo_rows.h"

namespace zoras {
namespace {

// The modules run on a TDM, which owns its connection; the demo's connection belongs to
// the caller's transaction, so the TDM gets this stand-in that passes every call on.
class TBorrowedConnection : public TDbConnection {
 public:
  // Only a reference is held, so the caller's connection must outlive the TDM built on it; Begin,
  // Commit and Rollback act directly on the caller's transaction.
  explicit TBorrowedConnection(TDbConnection& db) : db_(db) {}
  std::string DriverName() const override { return db_.DriverName(); }
  TDriverKind Driver() const override { return db_.Driver(); }
  TMemTable Query(std::string_view sql, const TSqlParams& params) override {
    return db_.Query(sql, params);
  }
  TMemTable QueryReadOnly(std::string_view sql, const TReadOnlyRules& rules) override {
    return db_.QueryReadOnly(sql, rules);
  }
  int64_t Execute(std::string_view sql, const TSqlParams& params) override {
    return db_.Execute(sql, params);
  }
  void ExecuteScript(std::string_view script) override { db_.ExecuteScript(script); }
  void Begin() override { db_.Begin(); }
  void Commit() override { db_.Commit(); }
  void Rollback() override { db_.Rollback(); }
  bool InTransaction() const override { return db_.InTransaction(); }
  bool IsAlive() override { return db_.IsAlive(); }
  void SetStatementTimeout(std::chrono::milliseconds bound) override {
    db_.SetStatementTimeout(bound);
  }
  void Cancel() noexcept override { db_.Cancel(); }

 private:
  TDbConnection& db_;
};

// The weekday is the distance in days from a known Monday; adding 7 before the second modulo keeps
// earlier days in range: a day three days before gives (-3 % 7 + 7) % 7 = 4, a Friday. Only
// Saturday and Sunday (5 and 6) are excluded, so holidays count as business days.
bool IsBusinessDay(TDateTime day) {
  // 1 January 2024 was a Monday.
  const int64_t weekday = ((day.Days() - TDateTime::Encode(2024, 1, 1).Days()) % 7 + 7) % 7;
  return weekday < 5;
}

// Always steps back at least one day, so the day passed in is never returned: a Monday gives the
// Friday before.
TDateTime BusinessDayBefore(TDateTime day) {
  day = day.AddDays(-1);
  while (!IsBusinessDay(day)) day = day.AddDays(-1);
  return day;
}

TValue Text(std::string_view text) { return TValue::Text(std::string(text)); }

}  // namespace

// If today is 15 March 2024, the first of the month is Friday 1 March and the result is Thursday
// 29 February.
TDateTime DemoHoldingsMonthEnd(TDateTime today) {
  const TDateParts parts = today.DatePart().Decode();
  return BusinessDayBefore(TDateTime::Encode(parts.year, parts.month, 1));
}

TDateTime DemoHoldingsLastDay(TDateTime today) { return BusinessDayBefore(today.DatePart()); }

void InsertDemoHoldingsHistory(TDbConnection& db, TDateTime today) {
  TDM connection(std::make_unique<TBorrowedConnection>(db), "");
  // The valuation reads the home currency of a date from the process's changeover.
  TBODM::CreateOnConnection<TEUROOBDBODM>(connection)->LoadEuroChangeover();
  // Contracts are read in key order, so rows go in the same order on every run.
  const TMemTable contracts = db.Query("SELECT IdPog, SfDjv FROM POG ORDER BY IdPog");
  // DISTINCT gives one ZDNHST row per contract kind and day, however many contracts share the
  // kind.
  const TMemTable kinds = db.Query("SELECT DISTINCT SfDjv FROM POG ORDER BY SfDjv");
  for (const TDateTime day : {DemoHoldingsMonthEnd(today), DemoHoldingsLastDay(today)}) {
    for (TMemTable k = kinds; !k.Eof(); k.Next())
      InsertDemoRow(db, "ZDNHST",
                    {{"SfDjv", k.FieldByName("SfDjv").Value()},
                     {"Dan", TValue::Date(day)},
                     {"VRDOK", Text("D")}});
    for (TMemTable c = contracts; !c.Eof(); c.Next()) {
      const int64_t id_pog = c.FieldByName("IdPog").AsInteger();
      auto events = TBODM::CreateOnConnection<TDOGBODM>(connection);
      // An empty packet means the valuation has nothing for the contract on that day, and the
      // contract gets no rows.
      const std::string packet = events->GetPogValuation(id_pog, "'P','G'", day);
      if (packet.empty()) continue;
      TMemTable rows = LoadPacket(packet);
      for (rows.First(); !rows.Eof(); rows.Next()) {
        // Vp is the lot count that Glv and Obr are divided by: a position valued at 5000 over 50
        // lots stores 100.
        const double lots = rows.FieldByName("Vp").AsFloat();
        // The history keeps the values of one lot; the holdings statement multiplies back.
        InsertDemoRow(db, "VPSHST",
                      {{"IdPog", TValue::Integer(id_pog)},
                       {"SfVp", rows.FieldByName("SfVp").Value()},
                       {"Dan", TValue::Date(day)},
                       {"SfDjv", c.FieldByName("SfDjv").Value()},
                       {"SFSVP", Text("L")},
                       {"Lot", TValue::Float(lots)},
                       {"GlvTcj", TValue::Float(rows.FieldByName("Cena").AsFloat())},
                       {"Glv", TValue::Float(rows.FieldByName("Vrednost").AsFloat() / lots)},
                       {"Obr", TValue::Float(rows.FieldByName("Obresti").AsFloat() / lots)},
                       {"Zst", TValue::Float(rows.FieldByName("Zst").AsFloat())}});
      }
    }
  }
}

}  // namespace zoras
