/*
 * Writes a depository event history for each client contract in the demo database, together with
 * the back-office orders and executions behind its trades. Run reads the securities, prices,
 * coupons, price index and dollar rates once, adds the two money entries, the periods and the
 * event kinds, and then walks the contracts by key. For each contract, RunContract clears the
 * per-contract state (positions_, money_, agenda_), fills agenda_ with actions keyed by day and
 * action kind, and plays them in that order, so every DOG, NRC and PSL row follows from the
 * actions before it. handovers_ is the only state kept from one contract to the next; it lets a
 * closed contract pass its holdings and money to the client's later contract. Each contract's
 * random generator is seeded from its key, so the same database yields the same rows.
 */
#include "tools/demo_depository.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "tools/demo_bonds.h"
#include "tools/demo_market_data.h"
#include "tools/demo_rows.h"

namespace zoras {
namespace {

// The entries that stand for money; the euro's is the one EUROOBD names.
constexpr int kEuro = 41;
// Emit writes rows of this entry with currency "U" and the day's rate from DollarRate; every other
// entry gets "E" and rate 1.
constexpr int kDollar = 42;
// A client's trading contract that has never moved anything.
constexpr int64_t kQuietContract = 4;
// The demo's history reaches this far back, so it always spans the start of the current
// period and part of the one before.
constexpr int kHistoryDays = 400;
// A coupon is paid this many days after its coupon day; a later payment day has not come.
constexpr int kPaymentDelay = 7;
// The member that executes the trades.
constexpr int kBroker = 1;
// The code of the money rows of an event.
constexpr std::string_view kMoneyCode = "A";

// Event kinds (SFDOG).
enum TDog {
  // These values are the SFDOG keys that InsertCodes writes from kDogNames. The order in which a
  // day's events run comes from TAct, not from these numbers.
  kBuy = 1,
  kSell = 2,
  kCoupon = 3,
  kCouponPayment = 4,
  kTransfer = 5,
  kReservation = 6,
  kReservationRelease = 7,
  kPledge = 8,
  kPledgeRelease = 9,
  kDeposit = 10,
  kWithdrawal = 11,
  kCarryOver = 12,
  kRedemption = 13,
};

// Holds one name for each TDog value. InsertCodes writes every pair into SFDOG, so a new event
// kind needs a row here as well.
constexpr std::pair<int, std::string_view> kDogNames[] = {
    {kBuy, "Nakup"},
    {kSell, "Prodaja"},
    {kCoupon, "Kupon"},
    {kCouponPayment, "Izplačilo kupona"},
    {kTransfer, "Prenos"},
    {kReservation, "Rezervacija"},
    {kReservationRelease, "Sprostitev rezervacije"},
    {kPledge, "Zastava"},
    {kPledgeRelease, "Izbris zastave"},
    {kDeposit, "Vplačilo"},
    {kWithdrawal, "Izplačilo"},
    {kCarryOver, "Prenos stanja"},
    {kRedemption, "Dospetje"},
};

// Sub-kinds: "O" a coupon of a holding, ":" a period's carried-over balance (no
// transaction of the client's), "N" the rest.
constexpr std::string_view kPlain = "N";
constexpr std::string_view kCouponSubKind = "O";
constexpr std::string_view kCarried = ":";

TValue Text(std::string_view text) { return TValue::Text(std::string(text)); }
TValue Int(int64_t value) { return TValue::Integer(value); }
TValue Num(double value) { return TValue::Float(value); }
TValue Day(TDateTime day) { return TValue::Date(day); }
TValue Null() { return TValue(); }
// Key columns use zero to mean "none", so a trade-less row gets NULL for IdPsl, IdNrc and the
// other optional links instead of 0.
TValue OptionalInt(int64_t value) { return value != 0 ? Int(value) : Null(); }

// Rounds half away from zero at the given number of decimals. For example, Round(12.3456, 2)
// scales to 1234.56, rounds to 1235 and returns 12.35.
double Round(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// 1 January 2024 was a Monday.
bool IsBusinessDay(TDateTime day) {
  // The double modulo keeps days before the reference Monday in the range 0–6. For example, 31
  // December 2023 gives -1 % 7 = -1, then +7 gives 6, which is Sunday and so not a business day.
  // Only weekends are excluded; holidays count as business days.
  const int64_t weekday = ((day.Days() - TDateTime::Encode(2024, 1, 1).Days()) % 7 + 7) % 7;
  return weekday < 5;
}

// Moves a Saturday forward to the following Monday and leaves a weekday as it is.
TDateTime BusinessDayFrom(TDateTime day) {
  while (!IsBusinessDay(day)) day = day.AddDays(1);
  return day;
}

int Year(TDateTime day) { return day.Decode().year; }

struct TCouponRow {
  int sf_kpn = 0;
  TDateTime prv_dan, zdn_dan;
  double glv = 0, glv_obr = 0, obr_obr = 0, obr_prc = 0;
  std::string sf_obr;
  bool indexed = false;
  bool last = false;
};

struct TSecurity {
  int sf_vp = 0;
  std::string sf_glv_ent, sf_fis;
  bool bond = false, fund = false, share = false;
  TDateTime maturity;
  std::vector<std::pair<TDateTime, double>> prices;  // by day
  std::vector<TCouponRow> coupons;                   // by StKpn
  double lot_decimals = 0;                           // fund units come in thousandths

  // Relies on prices being sorted by day, as ReadMarket's ORDER BY gives them. It returns the last
  // price on or before `day`. A day before the first price gets the first price, and a security
  // with no prices at all gets 0.
  double PriceAt(TDateTime day) const {
    double price = prices.empty() ? 0 : prices.front().second;
    for (const auto& [d, p] : prices) {
      if (d > day) break;
      price = p;
    }
    return price;
  }
  // The coupon whose period holds `day`; the last one after maturity.
  const TCouponRow* CouponAt(TDateTime day) const {
    for (const TCouponRow& c : coupons)
      if (c.prv_dan <= day && day < c.zdn_dan) return &c;
    return coupons.empty() ? nullptr : &coupons.back();
  }
};

struct TContract {
  int64_t id_pog = 0, sf_osb = 0;
  std::string sf_djv;
  TDateTime opened, closed;  // closed is zero while open
  bool foreign = false;
};

// What one lot is worth on a day: principal (in percent of the outstanding principal for a
// bond), accrued interest.
struct TLotValue {
  double price = 0, principal = 0, interest = 0;
};

// A holding: the lots that came in with one event, which its coupons name.
struct THolding {
  int64_t id_dog = 0;
  double lots = 0;
};

// pledged and reserved count lots held back from the whole position, not from any one holding.
// Free is what a sale or a new hold may still use.
struct TPosition {
  std::vector<THolding> holdings;
  double pledged = 0, reserved = 0;
  double Lots() const {
    double sum = 0;
    for (const THolding& h : holdings) sum += h.lots;
    return sum;
  }
  double Free() const { return Lots() - pledged - reserved; }
  // Takes `lots` out, the oldest holding first.
  void Take(double lots) {
    for (THolding& h : holdings) {
      const double taken = std::min(h.lots, lots);
      h.lots = Round(h.lots - taken, 3);
      lots = Round(lots - taken, 3);
    }
    std::erase_if(holdings, [](const THolding& h) { return h.lots <= 0; });
  }
};

// One coupon event still to be paid.
struct TDue {
  int64_t id_dog = 0;
  double lots = 0, principal = 0, interest = 0, revaluation = 0;
  int sf_kpn = 0;
};

// The agenda key is (day, act), so on any one day the actions run in this enumerator order. The
// carry-over opens the period first, incoming lots and money come before buys, and a coupon comes
// before its redemption so its rows still see the holdings. Sales follow reservations, and the
// close-out runs last. Reordering these values changes the events written.
enum class TAct {
  kYearStart,
  kTransferIn,
  kMoneyTransferIn,
  kMoneyIn,
  kDollarIn,
  kCoupon,
  kRedemption,
  kCouponPayment,
  kBuy,
  kPledge,
  kReserve,
  kOpenReservation,
  kSell,
  kPledgeRelease,
  kDollarOut,
  kWithdrawal,
  kCloseOut,
};

struct TAction {
  TAct act = TAct::kYearStart;
  int sf_vp = 0;
  double lots = 0, amount = 0;
  bool reserved = false;  // a sale of the lots a reservation held back
  std::vector<TDue> dues;
};

// Builds an action with no amount and no dues; Pay and ReservedSale build on it.
TAction Do(TAct act, int sf_vp = 0, double lots = 0) {
  TAction a;
  a.act = act;
  a.sf_vp = sf_vp;
  a.lots = lots;
  return a;
}

// A sale of all the lots a reservation held back.
TAction ReservedSale(int sf_vp) {
  // The huge lot count is only a ceiling: Sell cuts it to the lots the reservation actually holds
  // back.
  TAction a = Do(TAct::kSell, sf_vp, 1e9);
  a.reserved = true;
  return a;
}

// The entry travels in sf_vp. kDollarIn passes 0 here because Act always writes it to kDollar.
TAction Pay(TAct act, int entry, double amount) {
  TAction a = Do(act, entry);
  a.amount = amount;
  return a;
}

// What a closed contract handed over to the client's next one.
struct THandover {
  TDateTime day;
  std::map<int, double> lots;
  std::map<int, double> money;
};

class TDepository {
 public:
  // Each column list fixes the order of the values that Emit, Execution and Act pass to Run. A
  // column added here needs its value added there in the same place.
  TDepository(TDbConnection& db, TDateTime today)
      : db_(db),
        today_(today),
        dog_(db, "DOG",
             {"IdDog",  "IdPog", "IdObd",    "Dan",     "SfDog",   "SfPdg",   "IdPsl",  "IdNrc",
              "SfVp",   "SfDjv", "SfGlvEnt", "SFFIS",   "Lot",     "GlvTcj",  "GlvVlt", "ObrVlt",
              "RevVlt", "SfVlt", "TcjVlt",   "Vp",      "Rez",     "SfVpGot", "Got",    "Obv",
              "Ter",    "SfZrr", "SfKpn",    "IdVpPrd", "IdDogGot"}),
        nrc_(db, "NRC", {"IdNrc", "SFNRC", "SFSNR", "IDPOG", "SFVP", "ROK", "DAN", "LOT"}),
        psl_(db, "PSL", {"IdPsl", "IdNrc", "Dan", "Cas", "Lot", "GlvTcj", "SfBrk"}) {}

  // The quiet contract gets no rows at all. ordinal counts only the contracts written, and
  // RunContract uses it to pick which contracts get pledges and reservations.
  void Run() {
    ReadMarket();
    InsertCodes();
    std::vector<TContract> contracts = ReadContracts();
    int ordinal = 0;
    for (const TContract& c : contracts) {
      if (c.id_pog == kQuietContract) continue;
      RunContract(c, ordinal++);
    }
  }

 private:
  // The securities with their prices and coupons, the index and the dollar's rates.
  void ReadMarket() {
    // SFLST tells the kind of security: "D" is a bond, "L" a share and "S" a fund. Only funds
    // trade in thousandths of a lot.
    TMemTable v = db_.Query(
        "SELECT V.SfVp, V.SfGlvEnt, V.ZpdVp, F.SFFIS, F.SFLST FROM SFVP V JOIN FIN F ON F.SfFin = "
        "V.SfFin ORDER BY V.SfVp");
    for (v.First(); !v.Eof(); v.Next()) {
      TSecurity s;
      s.sf_vp = static_cast<int>(v.FieldByName("SfVp").AsInteger());
      s.sf_glv_ent = v.FieldByName("SfGlvEnt").AsString();
      s.sf_fis = v.FieldByName("SFFIS").AsString();
      const std::string listing = v.FieldByName("SFLST").AsString();
      s.bond = listing == "D";
      s.share = listing == "L";
      s.fund = listing == "S";
      s.lot_decimals = s.fund ? 3 : 0;
      if (!v.FieldByName("ZpdVp").IsNull()) s.maturity = v.FieldByName("ZpdVp").AsDateTime();
      securities_[s.sf_vp] = s;
    }
    // The sort by day is what PriceAt relies on. IdTcn breaks ties between prices of the same day,
    // and the later of them wins.
    TMemTable t = db_.Query("SELECT SfVp, Dan, Tcj FROM TCN ORDER BY SfVp, Dan, IdTcn");
    for (t.First(); !t.Eof(); t.Next())
      securities_[static_cast<int>(t.FieldByName("SfVp").AsInteger())].prices.emplace_back(
          t.FieldByName("Dan").AsDateTime(), t.FieldByName("Tcj").AsFloat());
    // Ordering by StKpn makes coupons.back() the last coupon, which CouponAt falls back to and
    // Redeem reads its principal from.
    TMemTable k = db_.Query(
        "SELECT SfKpn, SfVp, PrvDan, ZdnDan, ZdnKpn, Glv, GlvObr, SfObr, ObrObr, ObrPrc, SfInx "
        "FROM KPN ORDER BY SfVp, StKpn");
    for (k.First(); !k.Eof(); k.Next()) {
      TCouponRow c;
      c.sf_kpn = static_cast<int>(k.FieldByName("SfKpn").AsInteger());
      c.prv_dan = k.FieldByName("PrvDan").AsDateTime();
      c.zdn_dan = k.FieldByName("ZdnDan").AsDateTime();
      c.last = k.FieldByName("ZdnKpn").AsString() == "D";
      c.glv = k.FieldByName("Glv").AsFloat();
      c.glv_obr = k.FieldByName("GlvObr").AsFloat();
      c.sf_obr = k.FieldByName("SfObr").AsString();
      c.obr_obr = k.FieldByName("ObrObr").AsFloat();
      c.obr_prc = k.FieldByName("ObrPrc").AsFloat();
      c.indexed = !k.FieldByName("SfInx").IsNull();
      securities_[static_cast<int>(k.FieldByName("SfVp").AsInteger())].coupons.push_back(c);
    }
    // These are the index's monthly changes, by day. Revaluation takes the latest one on or before
    // each month of a coupon.
    TMemTable i = db_.Query("SELECT Dan, Inx FROM INX WHERE SfInx = :SFINX ORDER BY Dan",
                            {{"SFINX", Text(kDemoPriceIndex)}});
    for (i.First(); !i.Eof(); i.Next())
      index_.emplace_back(i.FieldByName("Dan").AsDateTime(), i.FieldByName("Inx").AsFloat());
    TMemTable r =
        db_.Query("SELECT Dan, Tcj FROM VLN WHERE SfVlt = 'U' AND SfVln = '0' ORDER BY Dan");
    for (r.First(); !r.Eof(); r.Next())
      dollar_.emplace_back(r.FieldByName("Dan").AsDateTime(), r.FieldByName("Tcj").AsFloat());
  }

  // The money entries, the periods and the event kinds.
  void InsertCodes() {
    // SfVln "0" marks these entries with no rate list of their own.
    TDemoInsert sfvp(db_, "SFVP",
                     {"SfVP", "SfFin", "SfGlvEnt", "SfVln", "Krt", "Nzv", "GlvNmn", "SfVltNmn",
                      "SfGlvEntTrg", "NetPrikaz", "ID_SKUPINE_FIN"});
    // Money is never offered to a client, so it is not shown online; the profile's checks
    // want a group on every entry, and money sits in the most cautious one.
    constexpr int64_t kMostCautiousGroup = 1;
    for (const auto& [sf_vp, currency, krt, nzv] :
         {std::tuple{kEuro, "E", "EUR", "Denarna sredstva v evrih"},
          std::tuple{kDollar, "U", "USD", "Denarna sredstva v ameriških dolarjih"}}) {
      sfvp.Run({Int(sf_vp), Text(kDemoMoneyKind), Text(currency), Text("0"), Text(krt), Text(nzv),
                Num(1), Text(currency), Text(currency), Text("N"), Int(kMostCautiousGroup)});
      InsertDemoRow(db_, "EUROSFVP", {{"SfVp", Int(sf_vp)}});
      TSecurity s;
      s.sf_vp = sf_vp;
      s.sf_glv_ent = currency;
      s.sf_fis = "G";
      // The money entries get no prices or coupons, so LotValue values them at 0. Their balances
      // live in money_, not in positions_.
      securities_[sf_vp] = s;
    }
    // The changeover row names the euro's entry beside the euro's code it already holds.
    db_.Execute("UPDATE EUROOBD SET SFVPFROM = :SFVP WHERE OZNAKA = 'ES'", {{"SFVP", Int(kEuro)}});

    // A period is keyed by its year, which is what Emit writes as IdObd. Four years reach back
    // past the 400 days of history.
    for (int year = Year(today_) - 3; year <= Year(today_); ++year)
      InsertDemoRow(db_, "OBD",
                    {{"IDOBD", Int(year)}, {"DAN", Day(TDateTime::Encode(year, 1, 1))}});
    for (const auto& [sf_dog, nzv] : kDogNames)
      InsertDemoRow(db_, "SFDOG", {{"SFDOG", Int(sf_dog)}, {"NZV", Text(nzv)}, {"AKT", Text("D")}});
  }

  std::vector<TContract> ReadContracts() {
    TMemTable p = db_.Query(
        "SELECT IdPog, SfOsb, SfDjv, DanPog, DanPrp, PogTT FROM POG WHERE SfOsb IS NOT NULL "
        "ORDER BY IdPog");
    std::vector<TContract> contracts;
    for (p.First(); !p.Eof(); p.Next()) {
      TContract c;
      c.id_pog = p.FieldByName("IdPog").AsInteger();
      c.sf_osb = p.FieldByName("SfOsb").AsInteger();
      c.sf_djv = p.FieldByName("SfDjv").AsString();
      c.opened = p.FieldByName("DanPog").AsDateTime();
      // A NULL DanPrp leaves closed at zero, and RunContract reads zero as "still open".
      if (!p.FieldByName("DanPrp").IsNull()) c.closed = p.FieldByName("DanPrp").AsDateTime();
      c.foreign = p.FieldByName("PogTT").AsString() == "D";
      contracts.push_back(c);
    }
    return contracts;
  }

  // The value of one lot of `s` on `day`: a bond's principal is the coupon's outstanding
  // principal at the day's price, its interest accrues on actual days from the coupon's
  // first day.
  TLotValue LotValue(const TSecurity& s, TDateTime day) const {
    TLotValue v;
    v.price = s.PriceAt(day);
    v.principal = v.price;
    if (!s.bond) return v;
    const TCouponRow* c = s.CouponAt(day);
    if (c == nullptr) return v;
    v.principal = Round(c->glv * v.price / 100, 4);
    const double rate = c->sf_obr == "A" ? c->obr_obr / c->glv * 100 : c->obr_prc;
    v.interest =
        Round(c->glv * rate / 100 * static_cast<double>(day.Days() - c->prv_dan.Days()) / 365, 4);
    return v;
  }

  // The revaluation of one lot of coupon `c`: the index's monthly changes compounded over
  // the months the coupon spans.
  double Revaluation(const TCouponRow& c) const {
    // The loop steps month by month from the coupon's first day, clamping the day to the month's
    // length. For example, 31 January becomes 29 February in a leap year and then stays 29. Three
    // monthly changes of 0.5 on glv 1000 give 1000 × (1.005³ − 1) = 15.08.
    if (!c.indexed) return 0;
    double factor = 1;
    for (TDateTime month = c.prv_dan; month < c.zdn_dan;) {
      double change = 0;
      for (const auto& [d, value] : index_)
        if (d <= month) change = value;
      factor *= 1 + change / 100;
      const TDateParts p = month.Decode();
      const int next_month = p.month % 12 + 1, year = p.year + (p.month == 12 ? 1 : 0);
      month = TDateTime::Encode(year, next_month, std::min(p.day, DaysInMonth(year, next_month)));
    }
    return Round(c.glv * (factor - 1), 2);
  }

  // A missing rate list gives 1, so dollar rows still carry a rate.
  double DollarRate(TDateTime day) const {
    double rate = dollar_.empty() ? 1 : dollar_.front().second;
    for (const auto& [d, r] : dollar_) {
      if (d > day) break;
      rate = r;
    }
    return rate;
  }

  // One event row. `Emit` fills the columns that follow from the contract, the day and the
  // security; it returns the event's key.
  struct TRow {
    TDateTime dan;
    int sf_dog = 0;
    std::string_view sf_pdg = kPlain;
    int sf_vp = 0;
    double lot = 0, glv_tcj = 0, glv_vlt = 0, obr_vlt = 0, rev_vlt = 0;
    double vp = 0, rez = 0;
    int sf_vp_got = 0;
    double got = 0, obv = 0, ter = 0;
    int sf_kpn = 0;
    int64_t id_psl = 0, id_nrc = 0, id_vp_prd = 0, id_dog_got = 0;
  };

  // The values follow dog_'s columns one for one. IdObd is the year of the day, and SfZrr gets the
  // money code only when the row names a money entry in SfVpGot. The event key comes from a
  // counter that starts at 1 for each run.
  int64_t Emit(const TContract& c, const TRow& r) {
    const TSecurity& s = securities_.at(r.sf_vp);
    const bool dollars = r.sf_vp == kDollar;
    dog_.Run({Int(++id_dog_),
              Int(c.id_pog),
              Int(Year(r.dan)),
              Day(r.dan),
              Int(r.sf_dog),
              Text(r.sf_pdg),
              OptionalInt(r.id_psl),
              OptionalInt(r.id_nrc),
              Int(r.sf_vp),
              Text(c.sf_djv),
              Text(s.sf_glv_ent),
              Text(s.sf_fis),
              Num(r.lot),
              Num(r.glv_tcj),
              Num(r.glv_vlt),
              Num(r.obr_vlt),
              Num(r.rev_vlt),
              Text(dollars ? "U" : "E"),
              Num(dollars ? DollarRate(r.dan) : 1),
              Num(r.vp),
              Num(r.rez),
              OptionalInt(r.sf_vp_got),
              Num(r.got),
              Num(r.obv),
              Num(r.ter),
              r.sf_vp_got != 0 ? Text(kMoneyCode) : Null(),
              OptionalInt(r.sf_kpn),
              OptionalInt(r.id_vp_prd),
              OptionalInt(r.id_dog_got)});
    return id_dog_;
  }

  // Money in (`amount` > 0) or out of the entry `entry`.
  void Money(const TContract& c, TDateTime day, int sf_dog, int entry, double amount,
             std::string_view sf_pdg = kPlain) {
    TRow r{.dan = day, .sf_dog = sf_dog, .sf_pdg = sf_pdg, .sf_vp = entry};
    r.lot = std::abs(amount);
    r.glv_tcj = r.glv_vlt = 1;
    r.sf_vp_got = entry;
    (amount > 0 ? r.got : r.ter) = std::abs(amount);
    Emit(c, r);
    money_[entry] = Round(money_[entry] + amount, 2);
  }

  // The back-office order and its execution behind a trade; returns their keys.
  std::pair<int64_t, int64_t> Execution(const TContract& c, TDateTime day, std::string_view side,
                                        int sf_vp, double lots, double price) {
    const int64_t id_nrc = ++id_nrc_;
    nrc_.Run({Int(id_nrc), Text(side), Text("O"), Int(c.id_pog), Int(sf_vp), Day(day), Day(day),
              Num(lots)});
    const int64_t id_psl = ++id_psl_;
    psl_.Run({Int(id_psl), Int(id_nrc), Day(day),
              TValue::Time(TDateTime::Encode(1899, 12, 30, 9, 30 + id_psl % 29, id_psl % 60)),
              Num(lots), Num(price), Int(kBroker)});
    return {id_psl, id_nrc};
  }

  // A purchase costs lots × (principal + interest), paid from the euro balance.
  void Buy(const TContract& c, TDateTime day, int sf_vp, double lots) {
    const TSecurity& s = securities_.at(sf_vp);
    const TLotValue v = LotValue(s, day);
    const double cost = Round(lots * (v.principal + v.interest), 2);
    // The client pays in what the purchase lacks, in whole thousands.
    if (money_[kEuro] < cost)
      Money(c, day, kDeposit, kEuro, std::ceil((cost - money_[kEuro] + 500) / 1000) * 1000);
    const auto [id_psl, id_nrc] = Execution(c, day, "N", sf_vp, lots, v.price);
    TRow r{.dan = day, .sf_dog = kBuy, .sf_vp = sf_vp};
    r.lot = r.vp = lots;
    r.glv_tcj = v.price;
    r.glv_vlt = v.principal;
    r.obr_vlt = v.interest;
    r.sf_vp_got = kEuro;
    r.ter = cost;
    r.id_psl = id_psl;
    r.id_nrc = id_nrc;
    // The holding is keyed by the buy event, so its later coupon rows can point back to it.
    positions_[sf_vp].holdings.push_back({Emit(c, r), lots});
    money_[kEuro] = Round(money_[kEuro] - cost, 2);
  }

  void Sell(const TContract& c, TDateTime day, int sf_vp, double lots, bool reserved) {
    TPosition& p = positions_[sf_vp];
    // A reserved sale is capped at the reserved lots and an ordinary one at the free lots. When
    // nothing is left to sell, no order and no event are written.
    lots = Round(std::min(lots, reserved ? p.reserved : p.Free()), 3);
    if (lots <= 0) return;
    const TLotValue v = LotValue(securities_.at(sf_vp), day);
    const double proceeds = Round(lots * (v.principal + v.interest), 2);
    const auto [id_psl, id_nrc] = Execution(c, day, "P", sf_vp, lots, v.price);
    TRow r{.dan = day, .sf_dog = kSell, .sf_vp = sf_vp};
    r.lot = lots;
    r.vp = -lots;
    if (reserved) {
      r.rez = -lots;
      p.reserved = Round(p.reserved - lots, 3);
    }
    r.glv_tcj = v.price;
    r.glv_vlt = v.principal;
    r.obr_vlt = v.interest;
    r.sf_vp_got = kEuro;
    r.got = proceeds;
    r.id_psl = id_psl;
    r.id_nrc = id_nrc;
    Emit(c, r);
    p.Take(lots);
    money_[kEuro] = Round(money_[kEuro] + proceeds, 2);
  }

  // Lots moved in from (`lots` > 0) or out to another account, without money.
  void Transfer(const TContract& c, TDateTime day, int sf_vp, double lots) {
    const TLotValue v = LotValue(securities_.at(sf_vp), day);
    TRow r{.dan = day, .sf_dog = kTransfer, .sf_vp = sf_vp};
    r.lot = std::abs(lots);
    r.vp = lots;
    r.glv_tcj = v.price;
    r.glv_vlt = v.principal;
    r.obr_vlt = v.interest;
    const int64_t id = Emit(c, r);
    if (lots > 0)
      positions_[sf_vp].holdings.push_back({id, lots});
    else
      positions_[sf_vp].Take(-lots);
  }

  // Lots held back (`lots` > 0) or let go, as a pledge or for a sale.
  void HoldBack(const TContract& c, TDateTime day, int sf_dog, int sf_vp, double lots,
                int64_t id_nrc = 0) {
    const TLotValue v = LotValue(securities_.at(sf_vp), day);
    TRow r{.dan = day, .sf_dog = sf_dog, .sf_vp = sf_vp};
    r.lot = std::abs(lots);
    r.rez = lots;
    r.glv_tcj = v.price;
    r.glv_vlt = v.principal;
    r.id_nrc = id_nrc;
    Emit(c, r);
  }

  // Each holding of the bond gets its coupon; the payment follows on a later day.
  void Coupon(const TContract& c, TDateTime day, int sf_vp, TDateTime last_day) {
    const TSecurity& s = securities_.at(sf_vp);
    const TCouponRow* k = nullptr;
    for (const TCouponRow& row : s.coupons)
      if (row.zdn_dan == day) k = &row;
    if (k == nullptr) return;
    const double revaluation = Revaluation(*k);
    const double interest = k->sf_obr == "A" ? k->obr_obr
                            : k->sf_obr == "0"
                                ? 0
                                : Round((k->glv + revaluation) * k->obr_prc / 100, 2);
    TAction pay = Do(TAct::kCouponPayment, sf_vp);
    for (const THolding& h : positions_[sf_vp].holdings) {
      TRow r{.dan = day, .sf_dog = kCoupon, .sf_pdg = kCouponSubKind, .sf_vp = sf_vp};
      r.lot = h.lots;
      r.glv_tcj = s.PriceAt(day);
      r.glv_vlt = k->glv_obr;
      r.obr_vlt = interest;
      r.rev_vlt = revaluation;
      r.sf_kpn = k->sf_kpn;
      r.id_vp_prd = h.id_dog;
      pay.dues.push_back({Emit(c, r), h.lots, k->glv_obr, interest, revaluation, k->sf_kpn});
    }
    // The payment comes seven days later, moved to a business day. It is dropped when that day
    // falls after the contract's last day, so a coupon that is due but not yet paid remains.
    const TDateTime pay_day = BusinessDayFrom(day.AddDays(kPaymentDelay));
    if (!pay.dues.empty() && pay_day <= last_day) Schedule(pay_day, std::move(pay));
  }

  // Each due gets its own payment row, linked to its coupon event. For example, 10 lots with
  // principal 20, interest 4.08 and revaluation 2 give Got 200 and Obv 60.8.
  void PayCoupons(const TContract& c, TDateTime day, const TAction& a) {
    for (const TDue& d : a.dues) {
      TRow r{.dan = day, .sf_dog = kCouponPayment, .sf_vp = a.sf_vp};
      r.lot = d.lots;
      r.glv_vlt = d.principal;
      r.obr_vlt = d.interest;
      r.rev_vlt = d.revaluation;
      r.sf_kpn = d.sf_kpn;
      r.id_dog_got = d.id_dog;
      r.sf_vp_got = kEuro;
      r.got = Round(d.lots * d.principal, 2);
      r.obv = Round(d.lots * (d.interest + d.revaluation), 2);
      Emit(c, r);
      money_[kEuro] = Round(money_[kEuro] + r.got + r.obv, 2);
    }
  }

  // The bond leaves the account on its maturity; its last coupon pays the principal.
  void Redeem(const TContract& c, TDateTime day, int sf_vp) {
    TPosition& p = positions_[sf_vp];
    const double lots = p.Lots();
    if (lots <= 0) return;
    TRow r{.dan = day, .sf_dog = kRedemption, .sf_vp = sf_vp};
    r.lot = lots;
    r.vp = -lots;
    r.glv_tcj = 100;
    r.glv_vlt = securities_.at(sf_vp).coupons.back().glv;
    Emit(c, r);
    p.holdings.clear();
  }

  // The balances of the period that ended yesterday open the period that begins on `day`.
  void CarryOver(const TContract& c, TDateTime day) {
    for (const auto& [sf_vp, p] : positions_) {
      const double lots = p.Lots(), held_back = p.pledged + p.reserved;
      if (lots == 0 && held_back == 0) continue;
      const TLotValue v = LotValue(securities_.at(sf_vp), day);
      TRow r{.dan = day, .sf_dog = kCarryOver, .sf_pdg = kCarried, .sf_vp = sf_vp};
      r.lot = r.vp = lots;
      r.rez = held_back;
      r.glv_tcj = v.price;
      r.glv_vlt = v.principal;
      r.obr_vlt = v.interest;
      Emit(c, r);
    }
    // The loop works on a copy because Money writes into money_. Setting the balance to zero first
    // makes Money's addition bring it back to the same figure, now as the carried-over row.
    for (const auto& [entry, balance] : std::map<int, double>(money_)) {
      if (balance == 0) continue;
      money_[entry] = 0;
      Money(c, day, kCarryOver, entry, balance, kCarried);
    }
  }

  // Keys sort by day number and then by action kind. Equal keys keep the order in which they were
  // scheduled.
  void Schedule(TDateTime day, TAction a) {
    agenda_.emplace(std::pair{day.Days(), static_cast<int>(a.act)}, std::move(a));
  }

  // History starts at the later of the opening day and 400 days back, moved to a business day, and
  // ends at the closing day or today. Trading days stop before today, and at least two are needed
  // so that day_after always has somewhere to go.
  void RunContract(const TContract& c, int ordinal) {
    positions_.clear();
    money_.clear();
    agenda_.clear();
    const TDateTime first = BusinessDayFrom(std::max(c.opened, today_.AddDays(-kHistoryDays)));
    const TDateTime last = c.closed.IsZero() ? today_ : c.closed;
    if (first > last) return;
    // Trades stay off today, so no executed order still counts as open.
    std::vector<TDateTime> days;
    for (TDateTime d = first; d <= last && d < today_; d = d.AddDays(1))
      if (IsBusinessDay(d)) days.push_back(d);
    if (days.size() < 2) return;
    // The seed depends only on the contract key, so repeated runs choose the same days, amounts
    // and securities.
    std::mt19937 random(static_cast<uint32_t>(c.id_pog * 7919 + 17));
    const auto uniform = [&random](double low, double high) {
      return std::uniform_real_distribution<double>(low, high)(random);
    };
    // Picks a trading day after `from`. When `from` is the last day, it returns that same day:
    // with 10 days and from 9, the range is 9..9.
    const auto day_after = [&](size_t from) {
      return std::uniform_int_distribution<size_t>(std::min(from + 1, days.size() - 1),
                                                   days.size() - 1)(random);
    };

    // Each 1 January inside the history opens a period with carried-over balances, even when it
    // falls on a weekend.
    for (int year = Year(first) + 1; year <= Year(last); ++year)
      Schedule(TDateTime::Encode(year, 1, 1), Do(TAct::kYearStart));

    // The client's previous contract handed over its holdings and money on this one's
    // first day.
    std::vector<int> held;
    const auto handed = handovers_.find(c.sf_osb);
    // Only a contract with SfDjv "N" that opens on the handover day takes over a predecessor.
    // Because contracts run in key order, the closed contract must have the lower key.
    const bool successor =
        handed != handovers_.end() && handed->second.day == c.opened && c.sf_djv == "N";
    if (successor) {
      const TDateTime day = handed->second.day;
      for (const auto& [sf_vp, lots] : handed->second.lots) {
        Schedule(day, Do(TAct::kTransferIn, sf_vp, lots));
        held.push_back(sf_vp);
      }
      for (const auto& [entry, amount] : handed->second.money)
        Schedule(day, Pay(TAct::kMoneyTransferIn, entry, amount));
    } else {
      // A contract that takes nothing over starts with a deposit of 5,000 to 40,000 in whole
      // thousands.
      Schedule(first, Pay(TAct::kMoneyIn, kEuro, std::round(uniform(5, 40)) * 1000));
    }
    // Contracts marked as foreign also get a dollar deposit of 2,000 to 10,000, and half of them
    // later withdraw part of it.
    if (c.foreign) {
      const size_t in = day_after(0);
      Schedule(days[in], Pay(TAct::kDollarIn, 0, std::round(uniform(2, 10)) * 1000));
      if (random() % 2 == 0) Schedule(days[day_after(in)], Do(TAct::kDollarOut));
    }

    // The securities: funds on a fund-marketing contract, anything on the others.
    const bool funds_only = c.sf_djv == "X";
    std::vector<int> pool;
    for (const auto& [sf_vp, s] : securities_) {
      if (s.sf_fis != "P" || s.prices.empty()) continue;
      // Only entries with SFFIS "P" and at least one price are used. Fund-marketing contracts take
      // funds only, and the others skip anything that matures by the first day. Securities already
      // taken over are not picked again.
      if (funds_only ? !s.fund : (s.maturity.IsZero() ? false : s.maturity <= days[0])) continue;
      if (std::find(held.begin(), held.end(), sf_vp) != held.end()) continue;
      pool.push_back(sf_vp);
    }
    std::shuffle(pool.begin(), pool.end(), random);
    // Fund-marketing contracts get 1–3 securities, successors 2–4 and the others 5–20.
    const size_t wanted = funds_only  ? 1 + random() % 3
                          : successor ? 2 + random() % 3
                                      : 5 + random() % 16;
    pool.resize(std::min(pool.size(), wanted));

    // On open contracts that are not fund-marketing, the first share is kept out of random sales,
    // so the pledges and reservations below find lots.
    const bool special = !funds_only && c.closed.IsZero();
    int first_share = 0;
    size_t share_entry = 0;
    for (int sf_vp : pool) {
      const TSecurity& s = securities_.at(sf_vp);
      // Entries leave at least a fortnight for what follows, and a bond is bought a
      // fortnight before its maturity at the latest.
      size_t horizon = days.size() > 12 ? days.size() - 12 : 1;
      while (!s.maturity.IsZero() && horizon > 0 && days[horizon - 1] >= s.maturity.AddDays(-14))
        --horizon;
      if (horizon == 0) continue;
      const size_t entry = std::uniform_int_distribution<size_t>(0, horizon - 1)(random);
      const double value = uniform(1000, 15000);
      const double price = std::max(0.01, s.PriceAt(days[entry]));
      // Bonds get 1–20 whole lots. Other securities get a value of 1,000–15,000 divided by the
      // price, and at least one lot. For example, 5,000 at 37.4 gives 134 shares, and at 12.345
      // gives 405.022 fund units.
      double lots = s.bond ? std::round(uniform(1, 20))
                           : std::max(1.0, Round(value / price, static_cast<int>(s.lot_decimals)));
      // About a quarter of the positions outside fund-marketing contracts arrive by transfer,
      // without money.
      const bool transferred = !funds_only && random() % 4 == 0;
      Schedule(days[entry], Do(transferred ? TAct::kTransferIn : TAct::kBuy, sf_vp, lots));
      size_t last_buy = entry;
      // About 35 % of the positions get a later purchase of half as many lots.
      if (random() % 100 < 35 && entry + 1 < horizon) {
        last_buy = std::uniform_int_distribution<size_t>(entry + 1, horizon - 1)(random);
        const double more = std::max(s.lot_decimals > 0 ? 0.001 : 1.0,
                                     Round(lots / 2, static_cast<int>(s.lot_decimals)));
        Schedule(days[last_buy], Do(TAct::kBuy, sf_vp, more));
        lots += more;
      }
      if (s.share && first_share == 0) {
        first_share = sf_vp;
        share_entry = last_buy;
      }
      // About 30 % of the positions are later sold, all of them or half. A sale that would fall on
      // or after maturity is not scheduled.
      if (random() % 100 < 30 && !(special && sf_vp == first_share)) {
        const size_t sale = day_after(last_buy);
        const bool all = random() % 2 == 0;
        if (s.maturity.IsZero() || days[sale] < s.maturity)
          Schedule(days[sale], Do(TAct::kSell, sf_vp,
                                  all ? lots : Round(lots / 2, static_cast<int>(s.lot_decimals))));
      }
      held.push_back(sf_vp);
    }

    // Coupons and maturities of every bond the contract holds at some time.
    for (int sf_vp : held) {
      const TSecurity& s = securities_.at(sf_vp);
      for (const TCouponRow& k : s.coupons) {
        if (k.zdn_dan <= first || k.zdn_dan > last) continue;
        Schedule(k.zdn_dan, Do(TAct::kCoupon, sf_vp));
        if (k.last) Schedule(k.zdn_dan, Do(TAct::kRedemption, sf_vp));
      }
    }

    // Pledges and reservations on the first share of some contracts.
    if (special && first_share != 0 && share_entry + 4 < days.size()) {
      if (ordinal % 4 == 0) Schedule(days[day_after(share_entry)], Do(TAct::kPledge, first_share));
      if (ordinal % 6 == 3) {
        const size_t pledged = day_after(share_entry);
        Schedule(days[pledged], Do(TAct::kPledge, first_share));
        Schedule(days[day_after(pledged)], Do(TAct::kPledgeRelease, first_share));
      }
      if (ordinal % 5 == 1) {
        const size_t reserved = day_after(share_entry);
        Schedule(days[reserved], Do(TAct::kReserve, first_share));
        Schedule(days[day_after(reserved)], ReservedSale(first_share));
      }
      if (ordinal % 7 == 2)
        Schedule(days[std::max(share_entry + 1, days.size() - 3)],
                 Do(TAct::kOpenReservation, first_share));
    }
    // Two withdrawals fall after the first third of the history. Each one happens only if the
    // balance then exceeds 1,000.
    for (int n = 0; n < 2; ++n) Schedule(days[day_after(days.size() / 3)], Do(TAct::kWithdrawal));
    if (!c.closed.IsZero()) Schedule(c.closed, Do(TAct::kCloseOut));

    // The loop reads the agenda's front again each time because Coupon adds payments while it
    // runs. Those payments always land on a later day.
    while (!agenda_.empty()) {
      auto next = agenda_.begin();
      const TDateTime day = TDateTime::Encode(1899, 12, 30).AddDays(next->first.first);
      const TAction a = std::move(next->second);
      agenda_.erase(next);
      Act(c, day, last, a);
    }
  }

  void Act(const TContract& c, TDateTime day, TDateTime last, const TAction& a) {
    // operator[] creates an empty position for money and year-start actions too. CarryOver and the
    // close-out skip such positions because they hold no lots.
    TPosition& p = positions_[a.sf_vp];
    switch (a.act) {
      case TAct::kYearStart:
        CarryOver(c, day);
        break;
      case TAct::kTransferIn:
        Transfer(c, day, a.sf_vp, a.lots);
        break;
      case TAct::kMoneyTransferIn:
        Money(c, day, kTransfer, a.sf_vp, a.amount);
        break;
      case TAct::kMoneyIn:
        Money(c, day, kDeposit, a.sf_vp, a.amount);
        break;
      case TAct::kDollarIn:
        Money(c, day, kDeposit, kDollar, a.amount);
        break;
      case TAct::kDollarOut:
        // Withdraws 40 % of the dollar balance, rounded to hundreds, when the balance exceeds 100.
        // For example, 3,000 gives 1,200.
        if (money_[kDollar] > 100)
          Money(c, day, kWithdrawal, kDollar, -std::round(money_[kDollar] * 0.4 / 100) * 100);
        break;
      case TAct::kCoupon:
        Coupon(c, day, a.sf_vp, last);
        break;
      case TAct::kRedemption:
        Redeem(c, day, a.sf_vp);
        break;
      case TAct::kCouponPayment:
        PayCoupons(c, day, a);
        break;
      case TAct::kBuy:
        Buy(c, day, a.sf_vp, a.lots);
        break;
      case TAct::kSell:
        Sell(c, day, a.sf_vp, a.lots, a.reserved);
        break;
      case TAct::kPledge: {
        // Pledges half of the free lots, rounded down; for example, 134 free lots give 67. Fewer
        // than two free lots means no pledge.
        const double lots = std::floor(p.Free() / 2);
        if (lots < 1) break;
        HoldBack(c, day, kPledge, a.sf_vp, lots);
        p.pledged += lots;
        break;
      }
      case TAct::kPledgeRelease:
        if (p.pledged <= 0) break;
        // Releases the whole pledge in one event.
        HoldBack(c, day, kPledgeRelease, a.sf_vp, -p.pledged);
        p.pledged = 0;
        break;
      case TAct::kReserve:
      case TAct::kOpenReservation: {
        // Holds back a third of the free lots, rounded down. The open variant first writes a sell
        // order dated today + 30 days and links the reservation to it.
        const double lots = std::floor(p.Free() / 3);
        if (lots < 1) break;
        int64_t id_nrc = 0;
        // A sell order still open holds its lots back until it is executed.
        if (a.act == TAct::kOpenReservation) {
          id_nrc = ++id_nrc_;
          nrc_.Run({Int(id_nrc), Text("P"), Text("O"), Int(c.id_pog), Int(a.sf_vp),
                    Day(today_.AddDays(30)), Day(day), Num(lots)});
        }
        HoldBack(c, day, kReservation, a.sf_vp, lots, id_nrc);
        p.reserved += lots;
        break;
      }
      case TAct::kWithdrawal:
        // Withdraws 30 % of the euro balance, rounded to hundreds, when it exceeds 1,000. For
        // example, 13,450 gives round(40.35) × 100 = 4,000.
        if (money_[kEuro] > 1000)
          Money(c, day, kWithdrawal, kEuro, -std::round(money_[kEuro] * 0.3 / 100) * 100);
        break;
      case TAct::kCloseOut: {
        // Everything goes to the client's next contract, which opens on this day.
        THandover h;
        h.day = day;
        for (auto& [sf_vp, position] : positions_) {
          const double lots = position.Lots();
          if (lots <= 0) continue;
          if (position.pledged + position.reserved > 0) {
            HoldBack(c, day, kReservationRelease, sf_vp, -(position.pledged + position.reserved));
            position.pledged = position.reserved = 0;
          }
          Transfer(c, day, sf_vp, -lots);
          h.lots[sf_vp] = lots;
        }
        for (const auto& [entry, balance] : std::map<int, double>(money_)) {
          if (balance <= 0) continue;
          Money(c, day, kTransfer, entry, -balance);
          h.money[entry] = balance;
        }
        handovers_[c.sf_osb] = h;
        break;
      }
    }
  }

  TDbConnection& db_;
  const TDateTime today_;
  TDemoInsert dog_, nrc_, psl_;
  std::map<int, TSecurity> securities_;
  std::vector<std::pair<TDateTime, double>> index_, dollar_;
  // Keyed by the client's SfOsb, not by the contract, so a later contract of the same client can
  // find it.
  std::map<int64_t, THandover> handovers_;  // by client
  int64_t id_dog_ = 0, id_nrc_ = 0, id_psl_ = 0;
  // The state of the contract being written.
  std::map<int, TPosition> positions_;
  std::map<int, double> money_;
  // Cleared for each contract and emptied by RunContract's loop.
  std::multimap<std::pair<int64_t, int>, TAction> agenda_;
};

}  // namespace

void InsertDemoDepository(TDbConnection& db, TDateTime today) {
  // DatePart drops the time of day, so `today` compares equal to the whole-day dates in the
  // database and in the agenda.
  TDepository(db, today.DatePart()).Run();
}

}  // namespace zoras
