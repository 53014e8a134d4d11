// The depository events module (TDOGBODM) on a full depository: the valuation of a
// contract with 200 positions at a date, the held and reserved lots of one security on
// it, its transactions of one year and its holder's securities. Each runs on SQLite and
// (when ZORAS_TEST_PG is set) PostgreSQL, at the full volume (100,000 contracts with 5
// million events over two accounting periods) and at a tenth of it (10,000 contracts,
// 500,000 events), with the same measured contract and the same 1,000 securities, so that
// the figures show whether a call grows with the event table.
//
// Each iteration creates the module anew, as each request does: a valuation keeps its
// securities, coupons, listings, prices and rates for one call only, so every iteration
// pays for reading them. The module runs on one connection module kept across
// iterations. The connection counts the statements it runs, so that the valuation's
// count can be shown not to grow with the positions (a contract with 20 positions beside
// the one with 200).
//
// ZORAS_DEPOSITORY_BENCH_CONTRACTS sets a smaller full volume for a quick run (events
// are always 50 a contract). Loading is not measured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_database.h"
#include "db/bodm.h"
#include "db/database.h"
#include "db/dm.h"
#include "db/schema_spellings.h"
#include "packet/packet_reader.h"
#include "securities/depository.h"
#include "settings/euro.h"

namespace zoras {
namespace {

// The day of the valuation, the last of the price year.
const TDateTime kToday = TDateTime::Encode(2026, 6, 30);
// The transactions' and client securities' window: the year up to kToday.
const TDateTime kYearStart = TDateTime::Encode(2025, 7, 1);
// The accounting periods: 1 from 2025, 2 from 2026 (in force at kToday and today).
const TDateTime kPeriod1 = TDateTime::Encode(2025, 1, 1);
const TDateTime kPeriod2 = TDateTime::Encode(2026, 1, 1);

constexpr int kSecurities = 1000;  // odd keys shares, even keys bonds
constexpr int kEventsPerContract = 50;
constexpr int kPriceDays = 250;
constexpr int kCouponYears = 11;  // 2020 to 2030
// Money "securities": the euro (EUROOBD.SfVpFrom, valued at 1) and the dollar.
constexpr int kEuroMoney = 2001;
constexpr int kDollarMoney = 2002;
// The measured contracts: 200 positions (100 shares, 100 bonds) and 20 (10 and 10).
constexpr int64_t kBigContract = 900001;
constexpr int64_t kSmallContract = 900002;
constexpr int kBigPositions = 200;
constexpr int kSmallPositions = 20;
// The share of the big contract whose lots are looked up: position 4, which has a
// reservation.
constexpr int64_t kLotsSecurity = 7;
constexpr int kRowsPerInsert = 500;

int FullContracts() {
  const char* text = std::getenv("ZORAS_DEPOSITORY_BENCH_CONTRACTS");
  if (text == nullptr || *text == '\0') return 100'000;
  return std::clamp(std::atoi(text), 1'000, 100'000);
}

// Volume 0 is the full volume, 1 its tenth.
int ContractsOf(int volume) { return volume == 0 ? FullContracts() : FullContracts() / 10; }

std::string KrtBnkOf(int64_t sf_osb) { return "KB" + std::to_string(sf_osb); }

// Counts the statements run on a connection (Query, Execute and a caller's own query),
// passing everything through to the connection it wraps.
class TCountingConnection : public TDbConnection {
 public:
  TCountingConnection(std::unique_ptr<TDbConnection> inner, int64_t* count)
      : inner_(std::move(inner)), count_(count) {}
  std::string DriverName() const override { return inner_->DriverName(); }
  TDriverKind Driver() const override { return inner_->Driver(); }
  TMemTable Query(std::string_view sql, const TSqlParams& params) override {
    ++*count_;
    return inner_->Query(sql, params);
  }
  TMemTable QueryReadOnly(std::string_view sql, const TReadOnlyRules& rules) override {
    ++*count_;
    return inner_->QueryReadOnly(sql, rules);
  }
  int64_t Execute(std::string_view sql, const TSqlParams& params) override {
    ++*count_;
    return inner_->Execute(sql, params);
  }
  void ExecuteScript(std::string_view script) override { inner_->ExecuteScript(script); }
  void Begin() override { inner_->Begin(); }
  void Commit() override { inner_->Commit(); }
  void Rollback() override { inner_->Rollback(); }
  bool InTransaction() const override { return inner_->InTransaction(); }
  bool IsAlive() override { return inner_->IsAlive(); }
  void SetStatementTimeout(std::chrono::milliseconds bound) override {
    inner_->SetStatementTimeout(bound);
  }
  void Cancel() noexcept override { inner_->Cancel(); }

 private:
  std::unique_ptr<TDbConnection> inner_;
  int64_t* count_;
};

// Helper tables of the load, dropped after it: numbers, the days of the two periods with
// their period, the coupon periods of four phases and the index values.
constexpr const char* kHelperTables =
    "CREATE TABLE BENCH_N (N INTEGER NOT NULL PRIMARY KEY);\n"
    "CREATE TABLE BENCH_E (N INTEGER NOT NULL PRIMARY KEY);\n"
    "CREATE TABLE BENCH_DAN (N INTEGER NOT NULL PRIMARY KEY, Dan DATE, IdObd INTEGER);\n"
    "CREATE TABLE BENCH_KPN (Phase INTEGER NOT NULL, K INTEGER NOT NULL, PrvDan DATE, "
    "ZdnDan DATE, PRIMARY KEY (Phase, K));\n";
constexpr const char* kDropHelperTables =
    "DROP TABLE BENCH_N;\nDROP TABLE BENCH_E;\nDROP TABLE BENCH_DAN;\nDROP TABLE BENCH_KPN;\n";

constexpr const char* kReferenceRows =
    "INSERT INTO TRG (SfTrg, Nzv, Krt, SfTrz, SfDrzTrg) VALUES (8, 'Ljubljanska borza', "
    "'LJSE', '2', 'S');\n"
    "INSERT INTO VLT (SFVLT, KRT, NZV, STV) VALUES ('E', 'EUR', 'Evro', 1);\n"
    "INSERT INTO VLT (SFVLT, KRT, NZV, STV) VALUES ('U', 'USD', 'Ameriški dolar', 1);\n"
    "INSERT INTO FIN (SfFin, NZV, SFLST, SFFIS) VALUES ('D', 'Delnice', 'L', 'P');\n"
    "INSERT INTO FIN (SfFin, NZV, SFLST, SFFIS) VALUES ('O', 'Obveznice', 'D', 'P');\n"
    "INSERT INTO FIN (SfFin, NZV, SFLST, SFFIS) VALUES ('G', 'Denar', 'G', 'G');\n"
    "INSERT INTO SIF (SSF, SIF, KRT) VALUES ('ENT', '%', '%');\n"
    "INSERT INTO SIF (SSF, SIF, KRT) VALUES ('ENT', 'E', 'EUR');\n"
    "INSERT INTO SIF (SSF, SIF, KRT) VALUES ('ENT', 'U', 'USD');\n"
    "INSERT INTO SFDOG (SFDOG, NZV) VALUES (1, 'Nakup');\n"
    "INSERT INTO SFDOG (SFDOG, NZV) VALUES (2, 'Prodaja');\n"
    "INSERT INTO SFDOG (SFDOG, NZV) VALUES (3, 'Kupon');\n"
    "INSERT INTO SFDOG (SFDOG, NZV) VALUES (4, 'Vplačilo');\n"
    "INSERT INTO SFDOG (SFDOG, NZV) VALUES (5, 'Rezervacija');\n"
    "INSERT INTO SfInx (SfInx, Obd) VALUES ('T', 12);\n"
    "INSERT INTO INISET (KLJUC, Vrednost) VALUES ('HasKpnPtf', 'D');\n"
    "INSERT INTO EUROOBD (OZNAKA, DANOD, SFVPFROM, SFVLTFROM, TCJVLTFAKTOR) VALUES ('ES', "
    "'2007-01-01 00:00:00', 2001, 'E', -1);\n"
    "INSERT INTO SFVP (SfVP, SfFin, SfGlvEnt, SfVltNmn, Krt, Nzv, GlvNmn, Isin) VALUES (2001, "
    "'G', 'E', 'E', 'EUR', 'Evro', 1, 'EUR');\n"
    "INSERT INTO SFVP (SfVP, SfFin, SfGlvEnt, SfVltNmn, Krt, Nzv, GlvNmn, Isin) VALUES (2002, "
    "'G', 'U', 'U', 'USD', 'Ameriški dolar', 1, 'USD');\n";

// Shares (odd keys) priced per piece in euros; bonds (even keys) priced in percent of a
// nominal of 1,000, every fifth bond in dollars.
constexpr const char* kSecuritiesSql =
    "INSERT INTO SFVP (SfVP, SfOsbIzd, SfFin, SfGlvEnt, SfVltNmn, Krt, Nzv, GlvNmn, Isin, "
    "LOTEMS)\n"
    "SELECT N, 1 + N % 500, CASE WHEN N % 2 = 0 THEN 'O' ELSE 'D' END, "
    "CASE WHEN N % 2 = 0 THEN '%' ELSE 'E' END, CASE WHEN N % 10 = 0 THEN 'U' ELSE 'E' END, "
    "CASE WHEN N % 2 = 0 THEN 'RS' ELSE 'DE' END || N, 'Vrednostni papir ' || N, "
    "CASE WHEN N % 2 = 0 THEN 1000 ELSE 1 END, 'SI' || (1000000000 + N), 1\n"
    "FROM BENCH_N WHERE N <= :SECURITIES";
// Eleven yearly coupons per bond: method "A" (a fixed amount accrued by days) for every
// fourth bond, "O" (a rate compounded) for the others, every fiftieth of those linked to
// index "T"; the last coupon repays the principal.
constexpr const char* kCouponsSql =
    "INSERT INTO KPN (SfKpn, SfVp, StKpn, PrvDan, ZdnDan, ZdnKpn, Glv, GlvObr, SfObr, ObrObr, "
    "ObrPrc, SfObd, SfObm, SfInx, ObrPrpPrc, InxPrpPrc)\n"
    "SELECT V.N * 16 + K.K, V.N, K.K, K.PrvDan, K.ZdnDan, 'N', 100, "
    "CASE WHEN K.K = :YEARS THEN 100 ELSE 0 END, CASE WHEN V.N % 4 = 0 THEN 'A' ELSE 'O' END, "
    "3 + V.N % 5, 2 + V.N % 5, 12, '=', CASE WHEN V.N % 100 = 2 THEN 'T' ELSE NULL END, 0, 0\n"
    "FROM BENCH_N V JOIN BENCH_KPN K ON K.Phase = V.N / 2 % 4\n"
    "WHERE V.N <= :SECURITIES AND V.N % 2 = 0";
// Every security valued on market 8 from 2020 on, with a price on each of the last 250
// days, and bonds with theoretical values on every twentieth day.
constexpr const char* kListingsSql =
    "INSERT INTO VPKRO (SfVpKro, SfVp, SfTrgVrd, Dan, SfVrd)\n"
    "SELECT N, N, 8, :LISTED, 'D' FROM BENCH_N WHERE N <= :SECURITIES";
constexpr const char* kPricesSql =
    "INSERT INTO TCN (SfTrg, SfVp, Dan, Tcj, IdTcn)\n"
    "SELECT 8, V.N, D.Dan, CASE WHEN V.N % 2 = 0 THEN 95 + V.N % 10 + D.N * 0.001 "
    "ELSE 10 + V.N % 90 + D.N * 0.01 END, V.N * 1000 + D.N\n"
    "FROM BENCH_N V, BENCH_DAN D WHERE V.N <= :SECURITIES AND D.N > :FIRSTPRICEDAY";
constexpr const char* kTheoreticalSql =
    "INSERT INTO TRN (SfVp, Dan, GLVVLT, OBRVLT, REVVLT)\n"
    "SELECT V.N, D.Dan, 100, 1, 0 FROM BENCH_N V, BENCH_DAN D\n"
    "WHERE V.N <= :SECURITIES AND V.N % 2 = 0 AND D.N % 20 = 0";
// The dollar's middle rate ("0") on every day, and the other two kinds beside it.
constexpr const char* kRatesSql =
    "INSERT INTO VLN (SfVlt, SfVln, Dan, Tcj, Stv)\n"
    "SELECT 'U', K.SfVln, D.Dan, 1.05 + D.N * 0.0001, 1\n"
    "FROM BENCH_DAN D, (SELECT '0' AS SfVln UNION ALL SELECT 's' UNION ALL SELECT 'S') K";

// Clients; each the holder of the contract of its number, every tenth contract with the
// next client as its authorised person.
constexpr const char* kClientsSql =
    "INSERT INTO OSB (SfOsb, Nzv, Ime, Krt, KrtBnk, SfSos, SfDrz, Mst, Akt)\n"
    "SELECT N, 'Priimek ' || N, 'Ime ' || N, 'K' || N, 'KB' || N, 'F', 'S', 'Ljubljana', 'D'\n"
    "FROM BENCH_N WHERE N <= :CONTRACTS";
constexpr const char* kContractsSql =
    "INSERT INTO POG (IdPog, SfOsb, SfDjv, Krt, Nzv)\n"
    "SELECT N, N, 'N', 'P' || N, 'Pogodba ' || N FROM BENCH_N WHERE N <= :CONTRACTS";
constexpr const char* kAuthorisedSql =
    "INSERT INTO POO (IdPoo, IdPog, SfOsb, Nzv, SfSpo)\n"
    "SELECT N, N, 1 + N % :CONTRACTS, 'Pooblaščenec', 'D' FROM BENCH_N\n"
    "WHERE N <= :CONTRACTS AND N % 10 = 0";

// Fifty events a contract, event by event over the contracts so that a contract's events
// lie apart in the table as they do when recorded day by day. Event n of a contract is,
// by n mod 10: 0-3 a buy, 4 a sell, 5 a reservation, 6 a payment in euros, 7 in dollars,
// 8 a coupon of a bond (open), 9 a payment that settles the coupon of event n - 1 on every
// second contract (else a payment). The day, and with it the period, varies by contract
// and event over the days of both periods.
constexpr const char* kEventsSql =
    "INSERT INTO DOG (IdDog, IdPog, IdObd, Dan, SfDog, SfPdg, IdPsl, IdNrc, SfVp, SfDjv, "
    "SfGlvEnt, SFFIS, Lot, GlvTcj, GlvVlt, ObrVlt, RevVlt, SfVlt, TcjVlt, Vp, Rez, SfVpGot, "
    "Got, Obv, Ter, SfZrr, SfKpn, IdVpPrd, IdDogGot)\n"
    "SELECT X.IdDog, X.IdPog, D.IdObd, D.Dan,\n"
    "  CASE X.K WHEN 4 THEN 2 WHEN 5 THEN 5 WHEN 8 THEN 3 WHEN 6 THEN 4 WHEN 7 THEN 4 "
    "WHEN 9 THEN 4 ELSE 1 END,\n"
    "  CASE WHEN X.K = 8 THEN 'O' ELSE 'N' END, X.IdDog, X.IdDog,\n"
    "  CASE WHEN X.K IN (6, 7, 9) THEN NULL WHEN X.K = 8 THEN X.Bond ELSE X.Sec END, 'N',\n"
    "  CASE WHEN X.K IN (6, 7, 9) THEN NULL WHEN X.K = 8 OR X.Sec % 2 = 0 THEN '%' ELSE 'E' "
    "END, 'P',\n"
    "  CASE WHEN X.K IN (6, 7, 9) THEN 0 ELSE X.Lot END, 20 + X.IdPog % 80, 20 + X.IdPog % 80,\n"
    "  CASE WHEN X.K = 8 THEN 2.5 ELSE 0 END, 0, 'E', 1,\n"
    "  CASE WHEN X.K = 4 THEN -X.Lot WHEN X.K >= 5 THEN 0 ELSE X.Lot END,\n"
    "  CASE WHEN X.K = 5 THEN X.Lot ELSE 0 END,\n"
    "  CASE WHEN X.K IN (6, 9) THEN 2001 WHEN X.K = 7 THEN 2002 ELSE NULL END,\n"
    "  CASE WHEN X.K IN (6, 7, 9) THEN 100 + X.IdPog % 1000 ELSE 0 END,\n"
    "  CASE WHEN X.K = 6 THEN 1.5 ELSE 0 END, CASE WHEN X.K = 7 THEN 10 ELSE 0 END,\n"
    "  CASE WHEN X.K IN (6, 7, 9) THEN '1' ELSE NULL END,\n"
    "  CASE WHEN X.K = 8 THEN X.Bond * 16 + 5 + D.IdObd ELSE NULL END,\n"
    "  CASE WHEN X.K = 8 THEN X.IdDog ELSE NULL END,\n"
    "  CASE WHEN X.K = 9 AND X.IdPog % 2 = 0 THEN X.IdDog - :CONTRACTS ELSE NULL END\n"
    "FROM (SELECT (E.N - 1) * :CONTRACTS + P.N AS IdDog, P.N AS IdPog, E.N % 10 AS K,\n"
    "        1 + (P.N * 7 + E.N * 13) % :SECURITIES AS Sec,\n"
    "        2 + 2 * ((P.N * 7 + E.N * 13) % :BONDS) AS Bond,\n"
    "        1 + (P.N + E.N) % 50 AS Lot, 1 + (P.N * 7 + E.N * 31) % :DAYS AS Day\n"
    "      FROM BENCH_E E CROSS JOIN BENCH_N P WHERE P.N <= :CONTRACTS) X\n"
    "JOIN BENCH_DAN D ON D.N = X.Day";

// The measured contracts' events, position by position: position j holds share 2j - 1
// up to :SHARES, then bond 2(j - :SHARES). Each statement adds one kind of event at one
// day; :BASE + j is its key.
constexpr const char* kPositionEventsHead =
    "INSERT INTO DOG (IdDog, IdPog, IdObd, Dan, SfDog, SfPdg, IdPsl, IdNrc, SfVp, SfDjv, "
    "SfGlvEnt, SFFIS, Lot, GlvTcj, GlvVlt, ObrVlt, RevVlt, SfVlt, TcjVlt, Vp, Rez, SfKpn, "
    "IdVpPrd)\n"
    "SELECT :BASE + X.J, :IDPOG, :IDOBD, :DAN, :SFDOG, :SFPDG, :BASE + X.J, :BASE + X.J, "
    "X.Sec, 'N', CASE WHEN X.Sec % 2 = 0 THEN '%' ELSE 'E' END, 'P', :LOT + :GROW * X.J, "
    "CASE WHEN X.Sec % 2 = 0 THEN 99 ELSE 25 END, CASE WHEN X.Sec % 2 = 0 THEN 990 ELSE 25 "
    "END, :OBRVLT, 0, 'E', 1, :VP * (:LOT + :GROW * X.J), :REZ, "
    "CASE WHEN :SFPDG = 'O' THEN X.Sec * 16 + 6 ELSE NULL END, "
    "CASE WHEN :SFPDG = 'O' THEN 1 ELSE NULL END\n"
    "FROM (SELECT N AS J, CASE WHEN N <= :SHARES THEN 2 * N - 1 ELSE 2 * (N - :SHARES) END "
    "AS Sec FROM BENCH_N WHERE N <= :POSITIONS) X\n";
// Payments in euros and dollars on the measured contracts (the money balances), and those
// that settle some of their coupon events.
constexpr const char* kPositionMoneySql =
    "INSERT INTO DOG (IdDog, IdPog, IdObd, Dan, SfDog, SfPdg, IdPsl, IdNrc, SfDjv, Lot, Vp, Rez, "
    "SfVpGot, Got, Obv, Ter, SfZrr, IdDogGot)\n"
    "SELECT :BASE + N, :IDPOG, 2, :DAN, 4, 'N', :BASE + N, :BASE + N, 'N', 0, 0, 0, :SFVPGOT, "
    "1000 + N, 0.5, N, '1', NULL\n"
    "FROM BENCH_N WHERE N <= :COUNT";
constexpr const char* kPositionSettlementsSql =
    "INSERT INTO DOG (IdDog, IdPog, IdObd, Dan, SfDog, SfPdg, IdPsl, IdNrc, SfDjv, Lot, Vp, Rez, "
    "SfVpGot, Got, Obv, Ter, SfZrr, IdDogGot)\n"
    "SELECT :BASE + N, :IDPOG, 2, :DAN, 4, 'N', :BASE + N, :BASE + N, 'N', 0, 0, 0, 2001, "
    "50, 0, 0, '1', :COUPONBASE + N\n"
    "FROM BENCH_N WHERE N > :SHARES AND N <= :POSITIONS AND N % 6 = 0";

void InsertRows(TDbConnection& db, std::string_view table, std::string_view columns,
                const std::vector<std::vector<TValue>>& values) {
  for (size_t start = 0; start < values.size(); start += kRowsPerInsert) {
    const size_t end = std::min(values.size(), start + kRowsPerInsert);
    std::string sql = "INSERT INTO " + std::string(table) + " " + std::string(columns) + " VALUES ";
    TSqlParams params;
    for (size_t row = start; row < end; ++row) {
      sql += row == start ? "(" : ", (";
      for (size_t col = 0; col < values[row].size(); ++col) {
        const std::string name = "P" + std::to_string(row - start) + "_" + std::to_string(col);
        sql += (col == 0 ? ":" : ", :") + name;
        params.Set(name, values[row][col]);
      }
      sql += ")";
    }
    db.Execute(sql, params);
  }
}

// The weekdays of both periods up to kToday.
std::vector<TDateTime> Days() {
  std::vector<TDateTime> days;
  for (TDateTime day = kPeriod1; day <= kToday; day = day.AddDays(1)) {
    // 1 January 2024 was a Monday.
    const int64_t weekday = ((day.Days() - TDateTime::Encode(2024, 1, 1).Days()) % 7 + 7) % 7;
    if (weekday < 5) days.push_back(day);
  }
  return days;
}

// One measured contract: its holder, `positions` positions (half shares, half bonds)
// with a few events each in both periods, coupon events on every third bond and the
// settlement of every second of those, and balances in euros and dollars. `base` spaces
// the events' keys above the generated ones.
void LoadPositions(TDbConnection& db, int64_t id_pog, int positions, int64_t base) {
  db.Execute(
      "INSERT INTO OSB (SfOsb, Nzv, Ime, Krt, KrtBnk, SfSos, SfDrz, Mst, Akt) VALUES (:ID, "
      "'Merjeni', 'Vlagatelj', 'M', :KRTBNK, 'F', 'S', 'Ljubljana', 'D')",
      {{"ID", TValue::Integer(id_pog)}, {"KRTBNK", TValue::Text(KrtBnkOf(id_pog))}});
  db.Execute(
      "INSERT INTO POG (IdPog, SfOsb, SfDjv, Krt, Nzv) VALUES (:ID, :ID, 'N', 'M', 'Merjena')",
      {{"ID", TValue::Integer(id_pog)}});
  // The holder is also authorised on contract 5.
  db.Execute(
      "INSERT INTO POO (IdPoo, IdPog, SfOsb, Nzv, SfSpo) VALUES (:ID, 5, :ID, 'Pooblaščenec', "
      "'D')",
      {{"ID", TValue::Integer(id_pog)}});
  const int shares = positions / 2;
  struct TKind {
    int kind;
    TDateTime dan;
    int id_obd, sf_dog;
    const char* sf_pdg;
    double lot, vp, rez, obr_vlt;
    const char* only;  // a condition on the position, or empty
  };
  const TKind kinds[] = {
      {1, TDateTime::Encode(2025, 9, 1), 1, 1, "N", 50, 1, 0, 0, ""},
      {2, TDateTime::Encode(2026, 1, 15), 2, 1, "N", 100, 1, 0, 0, ""},
      {3, TDateTime::Encode(2026, 3, 10), 2, 1, "N", 10, 1, 0, 0, ""},
      {4, TDateTime::Encode(2026, 5, 5), 2, 2, "N", 5, -1, 0, 0, ""},
      {5, TDateTime::Encode(2026, 4, 1), 2, 5, "N", 3, 0, 3, 0, "X.J % 4 = 0"},
      // Coupon events of the 2025 coupon, on every third bond.
      {6, TDateTime::Encode(2026, 1, 2), 2, 3, "O", 100, 0, 0, 4.5,
       "X.J > :SHARES AND X.J % 3 = 0"},
  };
  for (const TKind& k : kinds) {
    std::string sql = kPositionEventsHead;
    if (*k.only) sql += std::string("WHERE ") + k.only;
    // The position's balance grows with its number; the other events are of fixed lots.
    const bool grows = k.kind == 2;
    db.Execute(sql, {{"BASE", TValue::Integer(base + k.kind * 1000)},
                     {"IDPOG", TValue::Integer(id_pog)},
                     {"IDOBD", TValue::Integer(k.id_obd)},
                     {"DAN", TValue::Date(k.dan)},
                     {"SFDOG", TValue::Integer(k.sf_dog)},
                     {"SFPDG", TValue::Text(k.sf_pdg)},
                     {"LOT", TValue::Float(k.lot)},
                     {"GROW", TValue::Integer(grows ? 1 : 0)},
                     {"VP", TValue::Float(k.vp)},
                     {"REZ", TValue::Float(k.rez)},
                     {"OBRVLT", TValue::Float(k.obr_vlt)},
                     {"SHARES", TValue::Integer(shares)},
                     {"POSITIONS", TValue::Integer(positions)}});
  }
  db.Execute(kPositionSettlementsSql, {{"BASE", TValue::Integer(base + 7000)},
                                       {"IDPOG", TValue::Integer(id_pog)},
                                       {"DAN", TValue::Date(TDateTime::Encode(2026, 1, 5))},
                                       {"COUPONBASE", TValue::Integer(base + 6000)},
                                       {"SHARES", TValue::Integer(shares)},
                                       {"POSITIONS", TValue::Integer(positions)}});
  db.Execute(kPositionMoneySql, {{"BASE", TValue::Integer(base + 8000)},
                                 {"IDPOG", TValue::Integer(id_pog)},
                                 {"DAN", TValue::Date(TDateTime::Encode(2026, 2, 1))},
                                 {"SFVPGOT", TValue::Integer(kEuroMoney)},
                                 {"COUNT", TValue::Integer(20)}});
  db.Execute(kPositionMoneySql, {{"BASE", TValue::Integer(base + 9000)},
                                 {"IDPOG", TValue::Integer(id_pog)},
                                 {"DAN", TValue::Date(TDateTime::Encode(2026, 2, 2))},
                                 {"SFVPGOT", TValue::Integer(kDollarMoney)},
                                 {"COUNT", TValue::Integer(10)}});
}

void Load(TDbConnection& db, int contracts) {
  // SQLite's default page cache of 2 MB would make the five million index inserts crawl.
  if (db.Driver() == TDriverKind::kSQLite) db.ExecuteScript("PRAGMA cache_size = -1000000");
  db.ExecuteScript(kHelperTables);
  db.Begin();
  std::vector<std::vector<TValue>> rows;
  for (int n = 1; n <= std::max(contracts, kSecurities); ++n) rows.push_back({TValue::Integer(n)});
  InsertRows(db, "BENCH_N", "(N)", rows);
  rows.clear();
  for (int n = 1; n <= kEventsPerContract; ++n) rows.push_back({TValue::Integer(n)});
  InsertRows(db, "BENCH_E", "(N)", rows);
  const std::vector<TDateTime> days = Days();
  rows.clear();
  for (size_t i = 0; i < days.size(); ++i)
    rows.push_back({TValue::Integer(static_cast<int64_t>(i) + 1), TValue::Date(days[i]),
                    TValue::Integer(days[i] < kPeriod2 ? 1 : 2)});
  InsertRows(db, "BENCH_DAN", "(N, Dan, IdObd)", rows);
  // Coupon years 2020 to 2030, starting on the first of January, April, July or October.
  rows.clear();
  for (int phase = 0; phase < 4; ++phase)
    for (int k = 1; k <= kCouponYears; ++k)
      rows.push_back({TValue::Integer(phase), TValue::Integer(k),
                      TValue::Date(TDateTime::Encode(2019 + k, 1 + 3 * phase, 1)),
                      TValue::Date(TDateTime::Encode(2020 + k, 1 + 3 * phase, 1))});
  InsertRows(db, "BENCH_KPN", "(Phase, K, PrvDan, ZdnDan)", rows);
  // Index "T" monthly from 2018 (about 2 % a year).
  rows.clear();
  for (int year = 2018; year <= 2026; ++year)
    for (int month = 1; month <= 12; ++month)
      if (TDateTime::Encode(year, month, 1) <= kToday)
        rows.push_back({TValue::Text("T"), TValue::Date(TDateTime::Encode(year, month, 1)),
                        TValue::Float(1.5 + (year * 12 + month) % 7 * 0.1)});
  InsertRows(db, "INX", "(SfInx, Dan, Inx)", rows);
  InsertRows(
      db, "OBD", "(IDOBD, DAN)",
      {{TValue::Integer(1), TValue::Date(kPeriod1)}, {TValue::Integer(2), TValue::Date(kPeriod2)}});

  db.ExecuteScript(kReferenceRows);
  const TSqlParams of_securities = {{"SECURITIES", TValue::Integer(kSecurities)}};
  db.Execute(kSecuritiesSql, of_securities);
  db.Execute(kCouponsSql, {{"SECURITIES", TValue::Integer(kSecurities)},
                           {"YEARS", TValue::Integer(kCouponYears)}});
  db.Execute(kListingsSql, {{"SECURITIES", TValue::Integer(kSecurities)},
                            {"LISTED", TValue::Date(TDateTime::Encode(2020, 1, 1))}});
  db.Execute(kPricesSql,
             {{"SECURITIES", TValue::Integer(kSecurities)},
              {"FIRSTPRICEDAY", TValue::Integer(static_cast<int64_t>(days.size()) - kPriceDays)}});
  db.Execute(kTheoreticalSql, of_securities);
  db.Execute(kRatesSql);
  const TSqlParams of_contracts = {{"CONTRACTS", TValue::Integer(contracts)}};
  db.Execute(kClientsSql, of_contracts);
  db.Execute(kContractsSql, of_contracts);
  db.Execute(kAuthorisedSql, of_contracts);
  db.Execute(kEventsSql, {{"CONTRACTS", TValue::Integer(contracts)},
                          {"SECURITIES", TValue::Integer(kSecurities)},
                          {"BONDS", TValue::Integer(kSecurities / 2)},
                          {"DAYS", TValue::Integer(static_cast<int64_t>(days.size()))}});
  LoadPositions(db, kBigContract, kBigPositions, 20'000'000);
  LoadPositions(db, kSmallContract, kSmallPositions, 20'100'000);
  db.Commit();
  db.ExecuteScript(kDropHelperTables);
  // PostgreSQL's autovacuum would have gathered the statistics by the time anyone reads;
  // SQLite's server never analyses, so its plans must do without.
  if (db.Driver() == TDriverKind::kPostgreSQL) db.ExecuteScript("ANALYZE");
}

// One loaded database with a counting connection module.
struct TDepository {
  std::unique_ptr<TBenchDatabase> db;
  std::unique_ptr<TDM> dm;
  int64_t statements = 0;  // run on dm's connection so far
  int contracts = 0;
  int64_t events = 0;
  // Statements of one valuation of the big and the small contract.
  int64_t big_statements = 0;
  int64_t small_statements = 0;

  ~TDepository() { dm.reset(); }
};

// The rows of a valuation packet that are left unvalued (IdPogDpt 0 instead of empty) or,
// for a security, valued without a price; and the number of its rows.
struct TValuationCheck {
  int rows = 0;
  int security_rows = 0;
  int unvalued = 0;
  int unpriced = 0;
};

TValuationCheck CheckValuation(const std::string& packet) {
  TValuationCheck check;
  if (packet.empty()) return check;
  TMemTable table = LoadPacket(packet);
  for (table.First(); !table.Eof(); table.Next()) {
    ++check.rows;
    if (!table.FieldByName("IdPogDpt").IsNull()) ++check.unvalued;
    if (table.FieldByName("SFFIS").AsString() != "G") {
      ++check.security_rows;
      if (table.FieldByName("Cena").AsFloat() == 0) ++check.unpriced;
    }
  }
  return check;
}

// Valuates `id_pog` once on a new module and returns the statements it ran.
int64_t StatementsOfValuation(TDepository& depository, int64_t id_pog) {
  auto dog = TBODM::CreateOnConnection<TDOGBODM>(*depository.dm);
  const int64_t before = depository.statements;
  benchmark::DoNotOptimize(dog->GetPogValuation(id_pog, "'P','G'", kToday));
  return depository.statements - before;
}

// The database of `driver` at `volume`, loaded at first use; null on PostgreSQL when it
// is not configured.
TDepository* Depository(TDriverKind driver, int volume) {
  static std::map<std::pair<TDriverKind, int>, std::unique_ptr<TDepository>> depositories;
  auto found = depositories.find({driver, volume});
  if (found != depositories.end()) return found->second.get();
  static const std::string schema = [] {
    std::string ddl = SchemaScript();
    SetSchemaSpellings(ddl);
    return ddl;
  }();
  auto depository = std::make_unique<TDepository>();
  depository->db = std::make_unique<TBenchDatabase>(driver, schema);
  if (depository->db->Connection() != nullptr) {
    depository->contracts = ContractsOf(volume);
    depository->events = static_cast<int64_t>(depository->contracts) * kEventsPerContract;
    Load(*depository->db->Connection(), depository->contracts);
    depository->dm = std::make_unique<TDM>(
        std::make_unique<TCountingConnection>(depository->db->Open(), &depository->statements), "");
    // The pool's start hook reads the euro changeover before any request.
    TBODM::CreateOnConnection<TEUROOBDBODM>(*depository->dm)->LoadEuroChangeover();
    // The first valuation on the connection also learns the shapes of the tables it
    // reads; the counts are of the valuations after it, as on a pooled connection.
    StatementsOfValuation(*depository, kBigContract);
    depository->big_statements = StatementsOfValuation(*depository, kBigContract);
    depository->small_statements = StatementsOfValuation(*depository, kSmallContract);
  } else {
    depository.reset();
  }
  return depositories.emplace(std::make_pair(driver, volume), std::move(depository))
      .first->second.get();
}

TDepository* DepositoryOrSkip(benchmark::State& state, TDriverKind driver) {
  TDepository* depository = Depository(driver, static_cast<int>(state.range(0)));
  if (depository == nullptr) state.SkipWithError("ZORAS_TEST_PG is not set");
  return depository;
}

double RowsOf(const std::string& packet) {
  return packet.empty() ? 0 : static_cast<double>(LoadPacket(packet).RecordCount());
}

void Counters(benchmark::State& state, const TDepository& depository, double rows) {
  state.counters["contracts"] = depository.contracts;
  state.counters["events"] = static_cast<double>(depository.events);
  state.counters["rows"] = rows;
}

// The valuation of a contract at kToday, securities and money ("'P','G'"): range(1) 0
// the contract with 200 positions, 1 the one with 20. Every security row must be valued
// with a price and every row valued; the statements of one valuation are reported.
void BM_Valuation(benchmark::State& state, TDriverKind driver) {
  TDepository* depository = DepositoryOrSkip(state, driver);
  if (depository == nullptr) return;
  const bool small = state.range(1) == 1;
  const int64_t id_pog = small ? kSmallContract : kBigContract;
  const int positions = small ? kSmallPositions : kBigPositions;
  std::string packet;
  for (auto _ : state) {
    auto dog = TBODM::CreateOnConnection<TDOGBODM>(*depository->dm);
    packet = dog->GetPogValuation(id_pog, "'P','G'", kToday);
    benchmark::DoNotOptimize(packet);
  }
  const TValuationCheck check = CheckValuation(packet);
  // The positions and the two money balances.
  if (check.rows != positions + 2 || check.security_rows != positions || check.unvalued != 0 ||
      check.unpriced != 0) {
    state.SkipWithError(("valuation rows " + std::to_string(check.rows) + ", securities " +
                         std::to_string(check.security_rows) + ", unvalued " +
                         std::to_string(check.unvalued) + ", without a price " +
                         std::to_string(check.unpriced))
                            .c_str());
    return;
  }
  Counters(state, *depository, check.rows);
  state.counters["statements"] =
      static_cast<double>(small ? depository->small_statements : depository->big_statements);
}

// The lots of one security held and reserved on the big contract (range(1) 0 held, 1
// reserved).
void BM_Lots(benchmark::State& state, TDriverKind driver) {
  TDepository* depository = DepositoryOrSkip(state, driver);
  if (depository == nullptr) return;
  const bool reserved = state.range(1) == 1;
  double lots = 0;
  for (auto _ : state) {
    auto dog = TBODM::CreateOnConnection<TDOGBODM>(*depository->dm);
    lots = reserved ? dog->GetReservedLots(kBigContract, kLotsSecurity)
                    : dog->GetHeldLots(kBigContract, kLotsSecurity);
    benchmark::DoNotOptimize(lots);
  }
  // Position 4: 104 + 10 - 5 lots in the period in force, 3 of them reserved.
  if (lots != (reserved ? 3 : 109)) {
    state.SkipWithError(("lots " + std::to_string(lots)).c_str());
    return;
  }
  Counters(state, *depository, 1);
  state.counters["lots"] = lots;
}

// The big contract's transactions of the year up to kToday, all codes.
void BM_Transactions(benchmark::State& state, TDriverKind driver) {
  TDepository* depository = DepositoryOrSkip(state, driver);
  if (depository == nullptr) return;
  std::string packet;
  for (auto _ : state) {
    auto dog = TBODM::CreateOnConnection<TDOGBODM>(*depository->dm);
    packet = dog->GetPogTransactions(kBigContract, "", "", kYearStart, kToday);
    benchmark::DoNotOptimize(packet);
  }
  Counters(state, *depository, RowsOf(packet));
}

// The securities of the big contract's holder over the year: its own contract and
// contract 5, on which it is authorised.
void BM_ClientSecurities(benchmark::State& state, TDriverKind driver) {
  TDepository* depository = DepositoryOrSkip(state, driver);
  if (depository == nullptr) return;
  const std::string krt_bnk = KrtBnkOf(kBigContract);
  std::string packet;
  for (auto _ : state) {
    auto dog = TBODM::CreateOnConnection<TDOGBODM>(*depository->dm);
    packet = dog->GetClientSecurities(krt_bnk, kYearStart, kToday);
    benchmark::DoNotOptimize(packet);
  }
  Counters(state, *depository, RowsOf(packet));
}

// range(0): the volume (0 full, 1 a tenth); range(1): the variant.
void Volumes(benchmark::internal::Benchmark* b) {
  b->ArgName("tenth")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}
void VolumesAndVariants(benchmark::internal::Benchmark* b, const char* variant) {
  b->ArgNames({"tenth", variant})
      ->ArgsProduct({{0, 1}, {0, 1}})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}
void ValuationArgs(benchmark::internal::Benchmark* b) { VolumesAndVariants(b, "small"); }
void LotsArgs(benchmark::internal::Benchmark* b) { VolumesAndVariants(b, "reserved"); }

BENCHMARK_CAPTURE(BM_Valuation, SQLite, TDriverKind::kSQLite)->Apply(ValuationArgs);
BENCHMARK_CAPTURE(BM_Valuation, PostgreSQL, TDriverKind::kPostgreSQL)->Apply(ValuationArgs);
BENCHMARK_CAPTURE(BM_Lots, SQLite, TDriverKind::kSQLite)->Apply(LotsArgs);
BENCHMARK_CAPTURE(BM_Lots, PostgreSQL, TDriverKind::kPostgreSQL)->Apply(LotsArgs);
BENCHMARK_CAPTURE(BM_Transactions, SQLite, TDriverKind::kSQLite)->Apply(Volumes);
BENCHMARK_CAPTURE(BM_Transactions, PostgreSQL, TDriverKind::kPostgreSQL)->Apply(Volumes);
BENCHMARK_CAPTURE(BM_ClientSecurities, SQLite, TDriverKind::kSQLite)->Apply(Volumes);
BENCHMARK_CAPTURE(BM_ClientSecurities, PostgreSQL, TDriverKind::kPostgreSQL)->Apply(Volumes);

}  // namespace
}  // namespace zoras

BENCHMARK_MAIN();
