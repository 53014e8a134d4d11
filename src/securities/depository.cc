/*
 * Builds one contract's (IdPog) depository reports as packets: its transactions over a date range,
 * the contracts and securities of a register key, its held and reserved lots, and a valuation of
 * its balances at a day. GetPogValuation drives the valuation. It sets context_ and dtvo_, adds up
 * events into balance rows and calls PrepareValuation, so that listings, market prices and coupon
 * data for all those securities come in a few statements. It then values each row through
 * GetSecurityValuesAt, GetValuationListing, GetMarketPrice, GetValuationRate and
 * GetPortfolioCoupons. These share caches keyed by security and day (listings_, prices_, values_,
 * rates_, open_coupons_), and GetPortfolioCoupons answers only after GetPogValuation has set
 * context_.
 */
#include "securities/depository.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "base/clock.h"
#include "base/messages.h"
#include "packet/packet_writer.h"
#include "settings/euro.h"
#include "settings/iniset.h"
#include "settings/quoted_codes.h"

namespace zoras {
namespace {

// Bounds how many keys one IN list carries: PrepareValuation hands its missing securities to
// Pieces with this size, and each piece gets its own listing statement and its own price
// statement.
constexpr size_t kKeysPerStatement = 400;

// ---- Transactions and client securities.

constexpr const char* kTransactionsSql[] = {
    "SELECT D.IDDOG, D.IDPSL, D.SFDOG, D.IDNRC, D.DAN, S.Nzv AS DogNzv, V.Krt AS KrtVP, "
    "V.Nzv AS NzvVP, D.Lot, D.GlvTcj, D.GlvVlt, D.ObrVlt, D.TcjVlt, D.SfPdg, F.SfFis, "
    "S1.Krt AS KrtEnt",
    "FROM DOG D, SFVP V, FIN F, SFDOG S, SIF S1",
    "WHERE D.SfVP = V.SfVP",
    "AND V.SfFin = F.SfFin",
    "AND D.SfDog = S.SfDog",
    "AND D.IdPog = :IDPOG",
    "AND D.Dan >= :DATEFROM",
    "AND D.Dan <= :DATETO",
    "AND V.SfGlvEnt = S1.Sif",
    "AND S1.SSF = 'ENT'",
};
// Opening fragments that GetPogTransactions completes with numbered code parameters and a closing
// parenthesis. Each is added only when its list of codes is non-empty, so an empty list means no
// filter on that column.
constexpr const char* kTransactionsFiscal = "AND F.SfFis IN (";
// Always added: events with SfPdg ':' never appear among the transactions.
constexpr const char* kTransactionsNotHidden = "AND D.SfPdg <> ':'";
constexpr const char* kTransactionsSecurities = "AND V.KRT IN (";
// Events of one day and code in the order they were recorded.
constexpr const char* kTransactionsOrder = "ORDER BY D.DAN, V.KRT, D.IDDOG";

// The contracts of a register key as holder or authorised person.
constexpr const char* kClientSecuritiesSql[] = {
    "SELECT DISTINCT P.IDPOG, V.SFVP, V.KRT, V.NZV",
    "FROM DOG D, SFVP V,",
    "( SELECT DISTINCT IDPOG FROM",
    "    (",
    "     SELECT P.IDPOG",
    "     FROM POG P, OSB O",
    "     WHERE P.SFOSB = O.SFOSB",
    "     AND O.KRTBNK = :KRTBNK",
    "     UNION ALL",
    "     SELECT P.IDPOG",
    "     FROM POG P, POO PO, OSB O",
    "     WHERE P.IDPOG = PO.IDPOG",
    "     AND PO.SFOSB = O.SFOSB",
    "     AND O.KRTBNK = :KRTBNK",
    "    ) H",
    ") P",
    "WHERE D.IDPOG = P.IDPOG",
    "AND D.SFVP = V.SFVP",
};
// Added only when the matching date is not zero, so a zero date leaves that side of the range
// open.
constexpr const char* kClientSecuritiesFrom = "AND D.Dan >= :DATEFROM";
constexpr const char* kClientSecuritiesTo = "AND D.Dan <= :DATETO";
constexpr const char* kClientSecuritiesOrder = "ORDER BY P.IDPOG, V.KRT, V.SFVP";

// ---- Balances.

constexpr const char* kPeriodSql = "SELECT MAX(IDOBD) AS MAX_IDOBD FROM OBD WHERE DAN <= :DAN";
// Two-line statements, matching the array parameter of SumOfPeriod. Both sum the contract's events
// of one security in one period: lots (VP) here, reservations (REZ) in the next.
constexpr const char* kHeldLotsSql[] = {
    "SELECT SUM(VP) AS SUM_VP FROM DOG WHERE IDPOG = :IDPOG AND SFVP= :SFVP",
    " AND IDOBD = :IDOBD",
};
constexpr const char* kReservedLotsSql[] = {
    "SELECT SUM(REZ) AS SUM_REZ FROM DOG WHERE IDPOG = :IDPOG AND SFVP= :SFVP",
    " AND IDOBD = :IDOBD",
};

// ---- The valuation.

constexpr const char* kEuroSql = "SELECT SFVPFROM FROM EUROOBD WHERE OZNAKA = 'ES'";
// The contract's SfDjv. The value "A" turns off the portfolio coupon amounts in
// GetPortfolioCoupons.
constexpr const char* kPogSql = "SELECT SFDJV FROM POG WHERE IDPOG = :IDPOG";

// The events behind the balances, in the order they are added up: each group's sum is
// the same on every database. Groups come out in short-code order.
constexpr const char* kSecurityEventsSql[] = {
    "SELECT S.KRT, S.Nzv, S.ISIN, S1.KRT AS KRTENT, D.SfVp, D.SfDjv, D.SFFIS, D.SfGlvEnt,",
    "D.Vp, D.Rez",
    "FROM DOG D JOIN SFVP S ON S.SfVp = D.SfVp",
    "JOIN SIF S1 ON S.SFGLVENT = S1.SIF AND S1.SSF = 'ENT'",
    "LEFT OUTER JOIN EUROSFVP E ON D.SfVp = E.SfVp",
    "WHERE D.Dan <= :Dan AND (D.Vp <> 0 OR D.Rez <> 0) AND D.IdObd = :IdObd",
    "AND E.SfVp IS NULL AND D.IdPog = :IdPog",
    "ORDER BY S.KRT, D.SfVp, D.SfDjv, D.SFFIS, D.IdDog",
};
// Money balances are grouped by SfVpGot and SfZrr, and each event adds Got + Obv − Ter. Unlike the
// securities statement, no EUROSFVP row excludes an event here.
constexpr const char* kMoneyEventsSql[] = {
    "SELECT S.KRT, S.Nzv, S.ISIN, S1.KRT AS KRTENT, D.SfVpGot, D.SfDjv, D.SfZrr,",
    "D.Got + D.Obv - D.Ter AS Saldo, D.Ter, D.Obv",
    "FROM DOG D, SFVP S, SIF S1",
    "WHERE S.SfVp = D.SfVpGot AND D.Dan <= :Dan AND D.IdObd = :IdObd AND D.IdPog = :IdPog",
    "AND S.SFGLVENT = S1.SIF",
    "AND S1.SSF = 'ENT'",
    "ORDER BY S.KRT, D.SfVpGot, D.SfDjv, D.SfZrr, D.IdDog",
};

// Each security's valuation data of its latest day, and the prices of that day's markets
// of their latest day, through the (SfVp, Dan) and (SfTrg, SfVp, Dan) indexes.
constexpr const char* kListingsSql[] = {
    "SELECT K.SfVp, K.SfTrgVrd, K.SfVrd",
    "FROM SFVP V",
    "JOIN VPKRO K ON K.SfVp = V.SfVp",
    "AND K.Dan = (SELECT MAX(K2.Dan) FROM VPKRO K2 WHERE K2.SfVp = V.SfVp AND K2.Dan <= :DAN)",
};
// Within one security the rows come by SfVpKro, and PrepareValuation keeps only the first.
constexpr const char* kListingsOrder = "ORDER BY K.SfVp, K.SfVpKro";
constexpr const char* kPricesSql[] = {
    "SELECT K.SfVp, K.SfTrgVrd, T.Tcj",
    "FROM SFVP V",
    "JOIN VPKRO K ON K.SfVp = V.SfVp",
    "AND K.Dan = (SELECT MAX(K2.Dan) FROM VPKRO K2 WHERE K2.SfVp = V.SfVp AND K2.Dan <= :DAN)",
    "JOIN TCN T ON T.SfTrg = K.SfTrgVrd AND T.SfVp = V.SfVp",
    "AND T.Dan = (SELECT MAX(T2.Dan) FROM TCN T2 WHERE T2.SfTrg = K.SfTrgVrd",
    "AND T2.SfVp = V.SfVp AND T2.Dan <= :DAN AND T2.Tcj IS NOT NULL)",
};
// Rows of one security and market come by IdTcn; PrepareValuation keeps the first price it sees
// for each pair.
constexpr const char* kPricesOrder = "ORDER BY K.SfVp, K.SfTrgVrd, T.IdTcn";
// One security on one market.
constexpr const char* kMarketPriceSql[] = {
    "SELECT T.Tcj",
    "FROM TCN T",
    "WHERE T.SfTrg = :SfTrg AND T.SfVp = :SfVp",
    "AND T.Dan = (SELECT MAX(Dan) FROM TCN WHERE SfTrg = :SfTrg AND SfVp = :SfVp",
    "AND Dan <= :DatumOd AND Tcj IS NOT NULL)",
    "ORDER BY T.IdTcn",
};

// A rate is read in two steps. This statement finds the latest day on or before the date with a
// positive rate and unit, and kRateSql then reads that day's Tcj and Stv.
constexpr const char* kRateDaySql[] = {
    "SELECT MAX(Dan) AS Dan", "FROM VLN",    "WHERE SfVln = :SfVln", "AND SfVlt = :SfVlt",
    "AND Dan <= :DatumOd",    "AND Tcj > 0", "AND Stv > 0",
};
constexpr const char* kRateSql[] = {
    "SELECT Tcj, Stv ", "FROM VLN",    "WHERE SfVln = :SfVln", "AND SfVlt = :SfVlt",
    "AND Dan = :Dan",   "AND Tcj > 0", "AND Stv > 0",
};

// The contract's coupon events of the period not settled at the date: no event dated by
// then refers to them.
constexpr const char* kOpenCouponsSql[] = {
    "SELECT D.SfVp, D.SfKpn, D.Lot, D.GlvVlt, D.ObrVlt, D.RevVlt, D.SfVlt, D.TcjVlt, K.SfObr ",
    "FROM DOG D LEFT OUTER JOIN DOG Z ON Z.IdDogGot = D.IdDog AND Z.Dan <= :Dan",
    "LEFT OUTER JOIN KPN K ON D.SfKpn = K.SfKpn",
    "WHERE D.SfPdg = 'O' AND Z.IdDog IS NULL",
    "AND D.IdObd = :IdObd AND D.IdVpPrd > 0 AND D.Dan <= :Dan",
    "AND D.IdPog = :IdPog",
    "ORDER BY D.IdDog",
};

// From this day a rate row gives units per euro, and RateFactor inverts it. Before it, Tcj over
// Stv is domestic currency per unit.
const TDateTime kRatesPerEuro = TDateTime::Encode(2007, 1, 1);
// The codes "D" and "E" both read the "D" rows before this day and the "E" rows from it on.
const TDateTime kEuroForMark = TDateTime::Encode(2002, 1, 1);
constexpr double kMarksPerEuro = 1.95583;

// Builds one packet field definition; the width is given for string fields and left 0 for the
// others.
TFieldDef Field(const char* name, TFieldType type, int width = 0) {
  TFieldDef def;
  def.name = name;
  def.type = type;
  def.width = width;
  return def;
}

// A null column becomes an empty TValue, the same value the valuation packet writes for DanTcn.
TValue Text(const TField& field) { return field.IsNull() ? TValue() : field.Value(); }

// One row of the valuation packet.
struct TBalanceRow {
  // The short code and name of the security the group's events refer to.
  std::string krt, nzv;
  // 0 for security rows and 3 for money rows.
  double zap = 0;
  int64_t id_pog = 0;
  // GetPogValuation writes IdPogDpt as 0 while this is true and as null once the row is valued or
  // counted as money.
  bool id_pog_dpt = true;  // the statement's 0 until the row is valued
  std::string sf_djv;
  int64_t sf_vp = 0;
  // sf_zrr is "?" on security rows. sf_glv_ent is "E" on money rows and the lowest price unit of
  // the events on security rows.
  std::string isin, sf_zrr, sf_glv_ent;
  // vp is the balance (lots, or Got + Obv − Ter for money) and zst the reserved lots. vrd1 and obr
  // are principal value and interest before conversion, vrednost and obresti the same after it,
  // and znesek their sum. cena is the price used.
  double vp = 0, zst = 0, cena = 0, vrednost = 0, vrd1 = 0, obr = 0, obresti = 0, znesek = 0;
  std::string krt_1;
  std::string sffis, krtent;
  // Summed only on money rows.
  double ter = 0, obv = 0;
};

}  // namespace

TDOGBODM::TDOGBODM() = default;

// The statement text is assembled first and its parameters are bound after: CodeListParams names
// one parameter per parsed code and BindCodeList fills them. The packet has one row per event, in
// day, short code and IdDog order.
std::string TDOGBODM::GetPogTransactions(int64_t id_pog, std::string_view securities,
                                         std::string_view fiscal, TDateTime first, TDateTime last) {
  const std::vector<std::string> codes = ParseQuotedCodes(securities);
  const std::vector<std::string> fiscal_codes = ParseQuotedCodes(fiscal);
  qTransactions.Close();
  qTransactions.SQL().Clear();
  qTransactions.SQL().AddAll(kTransactionsSql);
  if (!fiscal_codes.empty())
    qTransactions.SQL().Add(kTransactionsFiscal + CodeListParams("FIS", fiscal_codes.size()) + ")");
  qTransactions.SQL().Add(kTransactionsNotHidden);
  if (!codes.empty())
    qTransactions.SQL().Add(kTransactionsSecurities + CodeListParams("KRT", codes.size()) + ")");
  qTransactions.SQL().Add(kTransactionsOrder);
  qTransactions.ParamByName("IDPOG").AsInteger(id_pog);
  qTransactions.ParamByName("DATEFROM").AsDate(first.DatePart());
  qTransactions.ParamByName("DATETO").AsDate(last.DatePart());
  BindCodeList(qTransactions, "FIS", fiscal_codes);
  BindCodeList(qTransactions, "KRT", codes);
  qTransactions.Open();
  // No matching event gives an empty string, not an empty packet.
  if (qTransactions.IsEmpty()) return {};

  TMemTable packet;
  for (TFieldDef def :
       {Field("IdDog", TFieldType::kI4), Field("Dan", TFieldType::kDate),
        Field("DogNzv", TFieldType::kString, 80), Field("KrtVP", TFieldType::kString, 10),
        Field("NzvVP", TFieldType::kString, 80), Field("Lot", TFieldType::kR8),
        Field("GlvTcj", TFieldType::kR8), Field("GlvVlt", TFieldType::kR8),
        Field("ObrVlt", TFieldType::kR8), Field("TcjVlt", TFieldType::kR8),
        Field("GlvDMCVLT", TFieldType::kR8), Field("ObrDMCVLT", TFieldType::kR8),
        Field("VrdDMCVLT", TFieldType::kR8), Field("SfFis", TFieldType::kString, 1),
        Field("KrtEnt", TFieldType::kString, 10), Field("SfPdg", TFieldType::kString, 1),
        Field("IdPsl", TFieldType::kI4), Field("SfDog", TFieldType::kI4),
        Field("IdNrc", TFieldType::kI4)})
    packet.AddField(std::move(def));
  packet.Open();
  for (qTransactions.First(); !qTransactions.Eof(); qTransactions.Next()) {
    const auto field = [&](const char* name) { return qTransactions.FieldByName(name); };
    const double lot = field("Lot").AsFloat();
    const double tcj = field("TcjVlt").AsFloat();
    // Without a rate the amounts stay in the event's currency.
    const double divisor = tcj != 0 ? tcj : 1;
    // The lot's amounts divided by the event's rate. For example, Lot 10, GlvVlt 100 and TcjVlt 2
    // give GlvDMCVLT 500. VrdDMCVLT is principal plus interest.
    const double glv = lot * field("GlvVlt").AsFloat() / divisor;
    const double obr = lot * field("ObrVlt").AsFloat() / divisor;
    packet.AppendRow(
        {Text(field("IDDOG")), Text(field("DAN")), Text(field("DogNzv")), Text(field("KrtVP")),
         Text(field("NzvVP")), Text(field("Lot")), Text(field("GlvTcj")), Text(field("GlvVlt")),
         Text(field("ObrVlt")), Text(field("TcjVlt")), TValue::Float(glv), TValue::Float(obr),
         TValue::Float(glv + obr), Text(field("SfFis")), Text(field("KrtEnt")),
         Text(field("SfPdg")), Text(field("IDPSL")), Text(field("SFDOG")), Text(field("IDNRC"))});
  }
  packet.First();
  return DataSetToPacket(packet, -1);
}

std::string TDOGBODM::GetClientSecurities(std::string_view krt_bnk, TDateTime first,
                                          TDateTime last) {
  // An empty register key returns an empty string without running the statement.
  if (krt_bnk.empty()) return {};
  qClientSecurities.Close();
  qClientSecurities.SQL().Clear();
  qClientSecurities.SQL().AddAll(kClientSecuritiesSql);
  // DATEFROM and DATETO exist in the statement only when their lines were added, so they are bound
  // under the same zero tests.
  if (!first.IsZero()) qClientSecurities.SQL().Add(kClientSecuritiesFrom);
  if (!last.IsZero()) qClientSecurities.SQL().Add(kClientSecuritiesTo);
  qClientSecurities.SQL().Add(kClientSecuritiesOrder);
  qClientSecurities.ParamByName("KRTBNK").AsString(krt_bnk);
  if (!first.IsZero()) qClientSecurities.ParamByName("DATEFROM").AsDate(first.DatePart());
  if (!last.IsZero()) qClientSecurities.ParamByName("DATETO").AsDate(last.DatePart());
  qClientSecurities.Open();
  if (qClientSecurities.IsEmpty()) return {};
  TMemTable packet;
  for (TFieldDef def :
       {Field("IdPog", TFieldType::kI4), Field("SfVP", TFieldType::kI4),
        Field("Krt", TFieldType::kString, 10), Field("Nzv", TFieldType::kString, 80)})
    packet.AddField(std::move(def));
  packet.Open();
  for (qClientSecurities.First(); !qClientSecurities.Eof(); qClientSecurities.Next()) {
    packet.AppendRow(
        {Text(qClientSecurities.FieldByName("IDPOG")), Text(qClientSecurities.FieldByName("SFVP")),
         Text(qClientSecurities.FieldByName("KRT")), Text(qClientSecurities.FieldByName("NZV"))});
  }
  packet.First();
  return DataSetToPacket(packet, -1);
}

// The highest OBD IDOBD dated on or before the day. MAX over no rows is null, which gives nullopt.
std::optional<int64_t> TDOGBODM::PeriodAt(TDateTime date) {
  qPeriod.Close();
  qPeriod.SQL().Clear();
  qPeriod.SQL().Add(kPeriodSql);
  qPeriod.ParamByName("DAN").AsDate(date.DatePart());
  qPeriod.Open();
  const TField period = qPeriod.FieldByName("MAX_IDOBD");
  if (period.IsNull()) return std::nullopt;
  return period.AsInteger();
}

// Always sums within the period in force at Now(), whatever day the caller has in mind. With no
// period at all the result is 0 and no statement runs.
double TDOGBODM::SumOfPeriod(const char* const (&sql)[2], int64_t id_pog, int64_t sf_vp) {
  const std::optional<int64_t> period = PeriodAt(Now());
  if (!period) return 0;
  qSum.Close();
  qSum.SQL().Clear();
  qSum.SQL().AddAll(sql);
  qSum.ParamByName("IDPOG").AsInteger(id_pog);
  qSum.ParamByName("SFVP").AsInteger(sf_vp);
  qSum.ParamByName("IDOBD").AsInteger(*period);
  qSum.Open();
  // SUM over no rows is one null row: 0.
  return qSum.DataSet().Value(0).AsFloat();
}

double TDOGBODM::GetHeldLots(int64_t id_pog, int64_t sf_vp) {
  return SumOfPeriod(kHeldLotsSql, id_pog, sf_vp);
}

double TDOGBODM::GetReservedLots(int64_t id_pog, int64_t sf_vp) {
  return SumOfPeriod(kReservedLotsSql, id_pog, sf_vp);
}

// The multiplier applied to amounts in a rate's currency: the rate itself before 2007, and from
// 2007 its reciprocal, since rows then give units per euro. For example, a rate of 2 in 2008 gives
// 0.5. A rate of 0 stays 0, and GetPogValuation treats that as no conversion.
double TDOGBODM::RateFactor(TDateTime date, double rate) {
  if (rate == 0 || date.DatePart() < kRatesPerEuro) return rate;
  return 1 / rate;
}

// Returns 1 for the day's home currency code. Otherwise the rate of `kind` for the code read is
// taken from rates_ or from the two statements, and adjusted when a mark is asked for through the
// euro's rows or the reverse. Throws EZoras when no day has a positive rate, or when the found
// day's row cannot be read.
double TDOGBODM::GetValuationRate(const std::string& kind, const std::string& currency,
                                  TDateTime date) {
  date = date.DatePart();
  const std::string home = HomeCurrencyCode(date);
  if (currency == home) return 1;
  std::string read = currency;
  // A "D" asked for after 2001 reads the "E" rows, and an "E" before 2002 reads the "D" rows; the
  // fixed factor below bridges the two.
  if (currency == "D" || currency == "E") read = date < kEuroForMark ? "D" : "E";
  double rate = 1;
  if (read != home) {
    // The entry is created before the statements run. A read that throws leaves it empty, so the
    // next call for the same key reads again.
    std::optional<TRateRow>& row = rates_[{kind, read, date.Days()}];
    if (!row) {
      qRateDay.Close();
      qRateDay.SQL().Clear();
      qRateDay.SQL().AddAll(kRateDaySql);
      qRateDay.ParamByName("SfVln").AsString(kind);
      qRateDay.ParamByName("SfVlt").AsString(read);
      qRateDay.ParamByName("DatumOd").AsDate(date);
      qRateDay.Open();
      const TField day = qRateDay.FieldByName("Dan");
      if (day.IsNull()) throw EZoras(Msg(msg::ecErrorMissingTecajVal));
      qRate.Close();
      qRate.SQL().Clear();
      qRate.SQL().AddAll(kRateSql);
      qRate.ParamByName("SfVln").AsString(kind);
      qRate.ParamByName("SfVlt").AsString(read);
      qRate.ParamByName("Dan").AsDate(day.AsDateTime().DatePart());
      qRate.Open();
      if (qRate.IsEmpty()) throw EZoras(Msg(msg::ecErrorMissingTecajVal));
      row = TRateRow{qRate.FieldByName("Tcj").AsFloat(), qRate.FieldByName("Stv").AsFloat()};
    }
    // Before 2007 the rate per unit is Tcj over Stv (250 for 100 units gives 2.5); from 2007 it is
    // Tcj alone.
    rate = date < kRatesPerEuro ? row->tcj / row->stv : row->tcj;
  }
  if (read != currency) {
    // Before 2007 a rate is domestic currency per unit, so a mark is worth an euro's rate
    // divided by 1,95583. From 2007 it is units per euro, and there are 1,95583 marks to
    // an euro: the factor goes the other way.
    if (currency == "E")
      rate *= kMarksPerEuro;
    else
      rate = date < kRatesPerEuro ? rate / kMarksPerEuro : rate * kMarksPerEuro;
  }
  return rate;
}

// A key not yet read goes through PrepareValuation for this single security. That fills every
// missing key with an empty listing before its statements, so the second lookup finds an entry
// even for a security without a listing row.
TValuationListing TDOGBODM::GetValuationListing(int64_t sf_vp, TDateTime date) {
  const auto key = std::make_pair(sf_vp, date.DatePart().Days());
  if (const auto it = listings_.find(key); it != listings_.end()) return it->second;
  PrepareValuation({sf_vp}, date);
  return listings_[key];
}

// Absence is cached as well: a pair without a price throws ecErrorMissingTecajVP on every later
// call without another statement. PrepareValuation fills the same map under the same keys.
double TDOGBODM::GetMarketPrice(int64_t market, int64_t sf_vp, TDateTime date) {
  date = date.DatePart();
  const auto key = std::make_tuple(market, sf_vp, date.Days());
  auto it = prices_.find(key);
  if (it == prices_.end()) {
    qPrices.Close();
    qPrices.SQL().Clear();
    qPrices.SQL().AddAll(kMarketPriceSql);
    qPrices.ParamByName("SfTrg").AsInteger(market);
    qPrices.ParamByName("SfVp").AsInteger(sf_vp);
    qPrices.ParamByName("DatumOd").AsDate(date);
    qPrices.Open();
    std::optional<double> price;
    if (!qPrices.IsEmpty()) price = qPrices.FieldByName("Tcj").AsFloat();
    it = prices_.emplace(key, price).first;
  }
  if (!it->second) throw EZoras(Msg(msg::ecErrorMissingTecajVP));
  return *it->second;
}

// Values are cached per security and day; the reference returned stays valid because std::map
// never moves its elements when others are added. The options use dtvo_ from the latest
// GetPogValuation, which clears this cache when it sets dtvo_.
const TSecurityValues& TDOGBODM::GetSecurityValuesAt(int64_t sf_vp, TDateTime date) {
  const auto key = std::make_pair(sf_vp, date.DatePart().Days());
  if (const auto it = values_.find(key); it != values_.end()) return it->second;
  TValueOptions options;
  options.rules = TValueRules::kValuation;
  options.dtvo = dtvo_;
  return values_.emplace(key, ComputeValues(data_, sf_vp, date, options)).first->second;
}

// 0 when the index has no value dated on or before the day.
double TDOGBODM::GetIndexValueAt(const std::string& code, TDateTime date) {
  return data_.IndexValue(code, date).value_or(0);
}

// A zero TDateTime when no coupon period starts on or after the day.
TDateTime TDOGBODM::GetNextCouponStart(int64_t sf_vp, TDateTime date) {
  return data_.NextCouponStart(sf_vp, date).value_or(TDateTime());
}

// Adds up, for one security, the contract's coupon events of the period that are still open at the
// day. It skips the coupon in force (`sf_kpn`) and coupons without SfObr or with SfObr "D". It
// returns zeros without context_, without a period, for SfDjv "A", or when the KPN portfolio
// setting is off.
TCouponAmounts TDOGBODM::GetPortfolioCoupons(int64_t sf_vp, int64_t sf_kpn, TDateTime date) {
  TCouponAmounts amounts;
  if (!context_ || !context_->period || context_->sf_djv == "A" || !context_->has_kpn_ptf)
    return amounts;
  date = date.DatePart();
  // The open events are read once per day and kept for every security. A different day reads them
  // again and moves context_->date to it.
  if (!open_coupons_ || context_->date != date) {
    context_->date = date;
    open_coupons_.emplace();
    qOpenCoupons.Close();
    qOpenCoupons.SQL().Clear();
    qOpenCoupons.SQL().AddAll(kOpenCouponsSql);
    qOpenCoupons.ParamByName("Dan").AsDate(date);
    qOpenCoupons.ParamByName("IdObd").AsInteger(context_->id_obd);
    qOpenCoupons.ParamByName("IdPog").AsInteger(context_->id_pog);
    qOpenCoupons.Open();
    for (qOpenCoupons.First(); !qOpenCoupons.Eof(); qOpenCoupons.Next()) {
      const auto number = [&](const char* name) {
        return qOpenCoupons.FieldByName(name).AsFloat();
      };
      TOpenCoupon row;
      row.sf_vp = qOpenCoupons.FieldByName("SfVp").AsInteger();
      if (!qOpenCoupons.FieldByName("SfKpn").IsNull())
        row.sf_kpn = qOpenCoupons.FieldByName("SfKpn").AsInteger();
      row.lot = number("Lot");
      row.glv_vlt = number("GlvVlt");
      row.obr_vlt = number("ObrVlt");
      row.rev_vlt = number("RevVlt");
      row.tcj_vlt = number("TcjVlt");
      row.sf_obr = qOpenCoupons.FieldByName("SfObr").AsString();
      open_coupons_->push_back(std::move(row));
    }
  }
  for (const TOpenCoupon& row : *open_coupons_) {
    // The event of the coupon in force is in the accrued interest already; an event
    // without a coupon key compares as unknown and is left out, as in SQL.
    if (row.sf_vp != sf_vp || !row.sf_kpn || *row.sf_kpn == sf_kpn) continue;
    // A coupon with no SfObr, or with SfObr "D", adds nothing.
    if (row.sf_obr.empty() || row.sf_obr == "D") continue;
    // For example, Lot 10, GlvVlt 100 and TcjVlt 2 on a day in 2008 add 100 × 10 × 0.5 = 500 to
    // the principal.
    const double factor = RateFactor(date, row.tcj_vlt);
    amounts.principal += row.glv_vlt * row.lot * factor;
    amounts.interest += row.lot * (row.obr_vlt + row.rev_vlt) * factor;
  }
  return amounts;
}

// Reads the coupon data of all `securities` for the day, then, for each security whose listing for
// the day is not yet known, its listing and the price on the listed market, one pair of statements
// per piece of keys.
void TDOGBODM::PrepareValuation(const std::vector<int64_t>& securities, TDateTime date) {
  date = date.DatePart();
  data_.Prepare(securities, date);
  const int64_t day = date.Days();
  std::vector<int64_t> missing;
  // The set drops duplicate keys, so each security is asked for once.
  for (const int64_t sf_vp : std::set<int64_t>(securities.begin(), securities.end()))
    if (!listings_.count({sf_vp, day})) missing.push_back(sf_vp);
  if (missing.empty()) return;
  // Every missing key gets an empty listing before the statements, so a security without a listing
  // row still counts as read and is never queried again for the day.
  for (const int64_t sf_vp : missing) listings_[{sf_vp, day}] = TValuationListing{};
  for (const std::vector<int64_t>& keys : Pieces(missing, kKeysPerStatement)) {
    std::set<int64_t> listed;
    qListings.Close();
    qListings.SQL().Clear();
    qListings.SQL().AddAll(kListingsSql);
    qListings.SQL().Add("WHERE V.SfVp IN (" + CodeListParams("S", keys.size()) + ")");
    qListings.SQL().Add(kListingsOrder);
    qListings.ParamByName("DAN").AsDate(date);
    BindKeyList(qListings, "S", keys);
    qListings.Open();
    for (qListings.First(); !qListings.Eof(); qListings.Next()) {
      const int64_t sf_vp = qListings.FieldByName("SfVp").AsInteger();
      if (!listed.insert(sf_vp).second) continue;  // the first of the day counts
      listings_[{sf_vp, day}] = TValuationListing{qListings.FieldByName("SfTrgVrd").AsInteger(),
                                                  qListings.FieldByName("SfVrd").AsString()};
    }
    // The prices of the listings' markets; a pair without a row has no price.
    qPrices.Close();
    qPrices.SQL().Clear();
    qPrices.SQL().AddAll(kPricesSql);
    qPrices.SQL().Add("WHERE V.SfVp IN (" + CodeListParams("S", keys.size()) + ")");
    qPrices.SQL().Add(kPricesOrder);
    qPrices.ParamByName("DAN").AsDate(date);
    BindKeyList(qPrices, "S", keys);
    qPrices.Open();
    for (qPrices.First(); !qPrices.Eof(); qPrices.Next()) {
      const auto key = std::make_tuple(qPrices.FieldByName("SfTrgVrd").AsInteger(),
                                       qPrices.FieldByName("SfVp").AsInteger(), day);
      if (prices_.count(key)) continue;  // the first by IdTcn counts
      const TField price = qPrices.FieldByName("Tcj");
      prices_[key] = price.AsFloat();
    }
    // Each listing's own market gets an empty price unless the statement already gave one (emplace
    // keeps an existing entry), so GetMarketPrice then throws for it without a statement.
    for (const int64_t sf_vp : keys) {
      const TValuationListing& listing = listings_[{sf_vp, day}];
      prices_.emplace(std::make_tuple(listing.market, sf_vp, day), std::nullopt);
    }
  }
}

// Values the contract's balances at the day and returns them as one packet row per balance group.
// Rows that cannot be valued keep their balances, and IdPogDpt 0 marks them.
std::string TDOGBODM::GetPogValuation(int64_t id_pog, std::string_view fiscal, TDateTime date) {
  date = date.DatePart();
  // 'P' in `fiscal` asks for securities balances and 'G' for money balances; neither gives an
  // empty string.
  const bool securities = fiscal.find('P') != std::string_view::npos;
  const bool money = fiscal.find('G') != std::string_view::npos;
  if (!securities && !money) return {};

  {
    // The settings module exists only inside this block, and dtvo_ and has_kpn_ptf are read from
    // it there. emplace replaces any context_ of an earlier call.
    auto settings = CreateOnConnection<TINISETBODM>(RequireConnection());
    dtvo_ = settings->DtvoEnabled();
    context_.emplace();
    context_->has_kpn_ptf = settings->HasKpnPtf();
  }
  TValuationContext& context = *context_;
  context.id_pog = id_pog;
  context.date = date;
  qEuro.Close();
  qEuro.SQL().Clear();
  qEuro.SQL().Add(kEuroSql);
  qEuro.Open();
  // The security named by the EUROOBD 'ES' row is counted like money at price 1 further down.
  if (!qEuro.IsEmpty()) context.sf_vp_from = qEuro.FieldByName("SFVPFROM").AsInteger();
  qPog.Close();
  qPog.SQL().Clear();
  qPog.SQL().Add(kPogSql);
  qPog.ParamByName("IDPOG").AsInteger(id_pog);
  qPog.Open();
  if (!qPog.IsEmpty()) context.sf_djv = qPog.FieldByName("SFDJV").AsString();
  const std::optional<int64_t> period = PeriodAt(date);
  context.period = period.has_value();
  context.id_obd = period.value_or(0);
  // These caches depend on the context and on dtvo_ just set, so they are emptied; listings_,
  // prices_ and rates_ are kept, since their keys already hold the day.
  open_coupons_.reset();
  values_.clear();

  // The balances: consecutive events of one group, added up in the statement's order.
  std::vector<TBalanceRow> rows;
  // Relies on the statements' ORDER BY to bring each group's events together. A group is a run of
  // rows equal in KRT, security and SfDjv, and in SFFIS for securities or SfZrr for money. A group
  // seen again after another group starts would become a second row.
  const auto collect = [&](TFQuery& query, bool money_rows) {
    query.ParamByName("Dan").AsDate(date);
    query.ParamByName("IdObd").AsInteger(context.id_obd);
    query.ParamByName("IdPog").AsInteger(id_pog);
    query.Open();
    std::vector<TBalanceRow> groups;
    for (query.First(); !query.Eof(); query.Next()) {
      const auto text = [&](const char* name) { return query.FieldByName(name).AsString(); };
      const int64_t sf_vp = query.FieldByName(money_rows ? "SfVpGot" : "SfVp").AsInteger();
      const std::string third = text(money_rows ? "SfZrr" : "SFFIS");
      TBalanceRow* group = groups.empty() ? nullptr : &groups.back();
      if (!group || group->krt != text("KRT") || group->sf_vp != sf_vp ||
          group->sf_djv != text("SfDjv") || (money_rows ? group->sf_zrr : group->sffis) != third) {
        TBalanceRow row;
        row.krt = text("KRT");
        row.nzv = text("Nzv");
        row.zap = money_rows ? 3.0 : 0.0;
        row.id_pog = id_pog;
        row.sf_djv = text("SfDjv");
        row.sf_vp = sf_vp;
        row.isin = text("ISIN");
        row.krtent = text("KRTENT");
        if (money_rows) {
          row.sf_zrr = third;
          row.sf_glv_ent = "E";
          row.sffis = "G";
          row.krt_1 = "ABCDEFGHIJ";
        } else {
          row.sf_zrr = "?";
          row.sffis = third;
          row.sf_glv_ent = text("SfGlvEnt");
          row.krt_1 = "ABCDEFGHIJKLMNOPQRSTABCDEFGHIJKLMNOPQRST";
        }
        groups.push_back(std::move(row));
        group = &groups.back();
      }
      if (money_rows) {
        group->vp += query.FieldByName("Saldo").AsFloat();
        group->ter += query.FieldByName("Ter").AsFloat();
        group->obv += query.FieldByName("Obv").AsFloat();
      } else {
        group->vp += query.FieldByName("Vp").AsFloat();
        group->zst += query.FieldByName("Rez").AsFloat();
        // The lowest price unit of the group's events.
        const TField unit = query.FieldByName("SfGlvEnt");
        if (!unit.IsNull() && (group->sf_glv_ent.empty() || unit.AsString() < group->sf_glv_ent))
          group->sf_glv_ent = unit.AsString();
      }
    }
    // Groups whose balance is under 1 in absolute value are dropped: 0.6 goes, while −1 and 1
    // stay.
    for (TBalanceRow& group : groups)
      if (group.vp >= 1.0 || group.vp <= -1.0) rows.push_back(std::move(group));
  };
  if (securities) {
    // qBalances is reused, so its text is reset before each statement that collect opens.
    qBalances.Close();
    qBalances.SQL().Clear();
    qBalances.SQL().AddAll(kSecurityEventsSql);
    collect(qBalances, false);
  }
  if (money) {
    qBalances.Close();
    qBalances.SQL().Clear();
    qBalances.SQL().AddAll(kMoneyEventsSql);
    collect(qBalances, true);
  }

  // The euro source security and keys of 0 or below are not valued, so their data is not read
  // ahead.
  std::vector<int64_t> valued;
  for (const TBalanceRow& row : rows)
    if (row.sf_vp != context.sf_vp_from && row.sf_vp > 0) valued.push_back(row.sf_vp);
  PrepareValuation(valued, date);

  for (TBalanceRow& row : rows) {
    // Such rows count at price 1: each value equals the balance, with no interest.
    if (row.sf_vp == context.sf_vp_from || row.sf_vp <= 0) {
      row.cena = 1;
      row.vrednost = row.vrd1 = row.znesek = row.vp;
      row.obresti = row.obr = 0;
      row.id_pog_dpt = false;
      continue;
    }
    const TSecurityValues* values = nullptr;
    // Internal errors propagate. Any other EZoras from the value computation leaves the row
    // unvalued, with IdPogDpt 0.
    try {
      values = &GetSecurityValuesAt(row.sf_vp, date);
    } catch (const EInternalError&) {
      throw;
    } catch (const EZoras&) {
      continue;  // not computable: the row keeps its balances, unvalued
    }
    const TSecurityValues& v = *values;
    TBalanceRow out = row;
    // Securities with SfFis "G" are converted like money at the rate of their currency. All others
    // go through the listing, the market price and the coupon amounts.
    if (v.security.sf_fis != "G") {
      const TValuationListing listing = GetValuationListing(row.sf_vp, date);
      // A listing flag "0" values the row at zero, and the row still counts as valued.
      if (listing.flag == "0") {
        out.cena = out.vrd1 = out.obr = out.vrednost = out.obresti = out.znesek = 0;
      } else {
        // A rate of 0 gives a factor of 0, which makes the row unvalued below, after the price and
        // the coupons have been read.
        const double factor = RateFactor(date, GetValuationRate(v.SfVlnVp, v.SfVlt, date));
        double price = 0;
        if (listing.market > 0) {
          try {
            price = GetMarketPrice(listing.market, row.sf_vp, date);
          } catch (const EInternalError&) {
            throw;
          } catch (const EZoras&) {
            price = 0;  // no price: valued at 0, or at par for price unit "%"
          }
        }
        // With price unit "%", the price is per 100 of GlvTrn: GlvTrn 1000, 5 lots and price 98
        // give vrd1 4900. A missing price counts as 100 here, and as 0 for other units.
        const bool percent = v.security.sf_glv_ent == "%";
        if (price == 0 && percent) price = 100;
        out.vrd1 = percent ? v.GlvTrn * row.vp * price / 100 : row.vp * price;
        out.obr = row.vp * (v.ObrTrn + v.RevTrn);
        const TCouponAmounts coupons = GetPortfolioCoupons(row.sf_vp, v.SfKpn, date);
        if (factor == 0 || !std::isfinite(factor)) continue;  // no conversion: unvalued
        // The coupon amounts are already multiplied by their own events' factors. Dividing by this
        // factor and multiplying vrd1 and obr back by it below leaves them unchanged in vrednost
        // and obresti.
        out.vrd1 += coupons.principal / factor;
        out.obr += coupons.interest / factor;
        out.vrednost = factor * out.vrd1;
        out.obresti = factor * out.obr;
        out.znesek = out.vrednost + out.obresti;
        out.cena = price;
      }
    } else {
      out.cena = 1;
      out.vrd1 = row.vp;
      out.vrednost = out.znesek =
          row.vp * RateFactor(date, GetValuationRate(v.SfVlnVp, v.SfVlt, date));
      out.obresti = out.obr = 0;
    }
    const bool finite = std::isfinite(out.vrd1) && std::isfinite(out.obr) &&
                        std::isfinite(out.vrednost) && std::isfinite(out.obresti) &&
                        std::isfinite(out.znesek);
    if (!finite) continue;  // an amount that does not exist: the row stays unvalued
    // A valued row takes its fiscal code and short code from the security, and the short code
    // replaces the placeholder in krt_1.
    out.sffis = v.security.sf_fis;
    out.krt_1 = v.security.krt;
    out.id_pog_dpt = false;
    row = std::move(out);
  }

  TMemTable packet;
  // KRT_1 is 40 wide when security rows are asked for, the length of their placeholder; money
  // rows' placeholder has 10 characters.
  for (TFieldDef def :
       {Field("KRT", TFieldType::kString, 10), Field("Nzv", TFieldType::kString, 80),
        Field("ZAP", TFieldType::kR8), Field("IdPog", TFieldType::kI4),
        Field("IdPogDpt", TFieldType::kI4), Field("SfDjv", TFieldType::kString, 1),
        Field("SfVp", TFieldType::kI2), Field("ISIN", TFieldType::kString, 14),
        Field("SfZrr", TFieldType::kString, 1), Field("SfGlvEnt", TFieldType::kString, 1),
        Field("Vp", TFieldType::kR8), Field("Zst", TFieldType::kR8), Field("Cena", TFieldType::kR8),
        Field("Vrednost", TFieldType::kR8), Field("Vrd1", TFieldType::kR8),
        Field("Obr", TFieldType::kR8), Field("Obresti", TFieldType::kR8),
        Field("ZnesekSIT", TFieldType::kR8),
        // The statements' placeholder, named apart from the short code before it.
        Field("KRT_1", TFieldType::kString, securities ? 40 : 10),
        Field("DanTcn", TFieldType::kDate), Field("SFFIS", TFieldType::kString, 1),
        Field("KRTENT", TFieldType::kString, 10), Field("Ter", TFieldType::kR8),
        Field("Obv", TFieldType::kR8)})
    packet.AddField(std::move(def));
  packet.Open();
  const auto text = [](const std::string& v) { return TValue::Text(v); };
  for (const TBalanceRow& r : rows) {
    // IdPogDpt is 0 for rows left unvalued and null for valued ones; DanTcn is always null.
    packet.AppendRow({text(r.krt),
                      text(r.nzv),
                      TValue::Float(r.zap),
                      TValue::Integer(r.id_pog),
                      r.id_pog_dpt ? TValue::Integer(0) : TValue(),
                      text(r.sf_djv),
                      TValue::Integer(r.sf_vp),
                      text(r.isin),
                      text(r.sf_zrr),
                      text(r.sf_glv_ent),
                      TValue::Float(r.vp),
                      TValue::Float(r.zst),
                      TValue::Float(r.cena),
                      TValue::Float(r.vrednost),
                      TValue::Float(r.vrd1),
                      TValue::Float(r.obr),
                      TValue::Float(r.obresti),
                      TValue::Float(r.znesek),
                      text(r.krt_1),
                      TValue(),
                      text(r.sffis),
                      text(r.krtent),
                      TValue::Float(r.ter),
                      TValue::Float(r.obv)});
  }
  packet.First();
  return DataSetToPacket(packet, -1);
}

}  // namespace zoras
