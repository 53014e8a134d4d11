/*
 * Caches the database rows that coupon computations read. Per security, it holds the security with
 * its FIN row, its coupons from a day on, the index values those coupons name, index periods, and
 * the latest TRN row on or before a day. Prepare loads all of these for a set of securities, in
 * statements of at most 400 keys. The single-key accessors load only what is still missing.
 * Missing keys get empty entries before the query, so keys with no rows are not queried again.
 * Coupons are cached with the day they were loaded from, and an earlier day reloads them.
 */
#include "securities/coupon_data.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "base/messages.h"
#include "settings/quoted_codes.h"

namespace zoras {
namespace {

// Set statements take their keys as bound parameters, a bounded number at a time.
constexpr size_t kKeysPerStatement = 400;

// The left outer join keeps securities that have no FIN row; LoadSecurities sets has_fin from
// whether FinSfFin is null.
constexpr const char* kSecuritiesSql[] = {
    "SELECT V.SfVp, V.Krt, V.GlvNmn, V.SfGlvEnt, V.SfVltNmn, V.SfVln,",
    "F.SfFin AS FinSfFin, F.SfLst, F.SfFis",
    "FROM SFVP V",
    "LEFT OUTER JOIN FIN F ON V.SfFin = F.SfFin",
};
// The coupons a computation at a date or later can use: the first, and those whose period
// has not ended before the date or starts after it. A bond's past coupons are left out.
constexpr const char* kCouponsSql = "SELECT K.* FROM KPN K";
// With DAN at day 100, a coupon is kept when any of these four days is 100 or later, and coupon
// StKpn 1 is kept whatever its days.
constexpr const char* kCouponsCurrent =
    "AND (K.StKpn = 1 OR K.ZdnDan >= :DAN OR K.ZdnDanTrg >= :DAN OR K.PrvDan >= :DAN OR "
    "K.PrvDanTrg >= :DAN)";
// The coupon columns the engines read, and their positions in kCouponColumns.
enum TCouponColumn {
  cSfKpn,
  cSfVp,
  cStKpn,
  cPrvDan,
  cZdnDan,
  cPrvDanTrg,
  cZdnDanTrg,
  cZdnKpn,
  cGlv,
  cGlvObr,
  cSfObr,
  cObrObr,
  cObrPrc,
  cSfObd,
  cSfObm,
  cSfObmTrg,
  cSfInx,
  cInxObr,
  cSfInxObr,
  cSfInxInx,
  cObrPrpPrc,
  cInxPrpPrc,
  cSfFrqObrPrp,
  cSfFrqInxPrp,
  cSFZKR,
  cUSEDTVO,
  cINXVRD
};
// Position i names the column of enumerator i, so both lists must keep the same order and length:
// LoadCoupons sizes its index table from this array and reads it through the enum.
constexpr const char* kCouponColumns[] = {
    "SfKpn",     "SfVp",        "StKpn",       "PrvDan", "ZdnDan",   "PrvDanTrg", "ZdnDanTrg",
    "ZdnKpn",    "Glv",         "GlvObr",      "SfObr",  "ObrObr",   "ObrPrc",    "SfObd",
    "SfObm",     "SfObmTrg",    "SfInx",       "InxObr", "SfInxObr", "SfInxInx",  "ObrPrpPrc",
    "InxPrpPrc", "SfFrqObrPrp", "SfFrqInxPrp", "SFZKR",  "USEDTVO",  "INXVRD"};
// FirstCoupon loads with this day, so the filter keeps StKpn 1 and only those coupons with a day
// on or after it.
const TDateTime kLastDay = TDateTime::Encode(9999, 12, 31);
// A security's coupons arrive in StKpn order, so CouponAt returns the lowest-numbered match and
// FirstCoupon the first StKpn 1 row.
constexpr const char* kCouponsOrder = "ORDER BY K.SfVp, K.StKpn, K.SfKpn";
constexpr const char* kIndicesSql[] = {
    "SELECT SfInx, Dan, Inx",
    "FROM INX",
    "WHERE Inx IS NOT NULL",
};
// Each code's values are appended in day order, which the binary search in IndexValues depends on.
constexpr const char* kIndicesOrder = "ORDER BY SfInx, Dan";
constexpr const char* kIndexPeriodsSql = "SELECT SfInx, Obd FROM SfInx";
// Each security's latest day through its (SfVp, Dan) index, then that day's rows.
constexpr const char* kTheoreticalSql[] = {
    "SELECT T.SfVp, T.Dan, T.GLVVLT, T.OBRVLT, T.REVVLT",
    "FROM SFVP V",
    "JOIN TRN T ON T.SfVp = V.SfVp",
    "AND T.Dan = (SELECT MAX(T2.Dan) FROM TRN T2 WHERE T2.SfVp = V.SfVp AND T2.Dan <= :DAN)",
};

// A missing day fails every comparison, so a null day never matches in CouponAt or
// NextCouponStart.
bool NotAfter(const std::optional<TDateTime>& day, TDateTime date) { return day && *day <= date; }
bool After(const std::optional<TDateTime>& day, TDateTime date) { return day && *day > date; }
bool NotBefore(const std::optional<TDateTime>& day, TDateTime date) { return day && *day >= date; }
bool Same(const std::optional<TDateTime>& day, TDateTime date) { return day && *day == date; }

}  // namespace

TCouponData::TCouponData(TBODM* owner)
    : qSecurities(owner, "qSecurities"),
      qCoupons(owner, "qCoupons"),
      qIndices(owner, "qIndices"),
      qIndexPeriods(owner, "qIndexPeriods"),
      qTheoretical(owner, "qTheoretical") {}

// Coupons must be loaded before index codes are gathered from them. Codes already cached are
// skipped, and the rest are sorted and deduplicated so each is queried once.
void TCouponData::Prepare(const std::vector<int64_t>& securities, TDateTime date) {
  LoadSecurities(securities);
  LoadCoupons(securities, date);
  std::vector<std::string> codes;
  for (const int64_t sf_vp : securities) {
    for (const TCoupon& coupon : coupons_[sf_vp].rows) {
      for (const std::string* code : {&coupon.sf_inx, &coupon.sf_inx_obr, &coupon.sf_inx_inx})
        if (!code->empty() && !indices_.count(*code)) codes.push_back(*code);
    }
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  LoadIndices(codes);
  LoadTheoretical(securities, date);
}

void TCouponData::LoadSecurities(const std::vector<int64_t>& securities) {
  std::vector<int64_t> missing;
  // The set drops duplicate keys, and only keys never asked for before are queried.
  for (const int64_t sf_vp : std::set<int64_t>(securities.begin(), securities.end()))
    if (!securities_.count(sf_vp)) missing.push_back(sf_vp);
  if (missing.empty()) return;
  // Every missing key gets an empty entry first, so a security with no row stays nullopt and is
  // not queried again.
  for (const int64_t sf_vp : missing) securities_[sf_vp] = std::nullopt;
  for (const std::vector<int64_t>& keys : Pieces(missing, kKeysPerStatement)) {
    qSecurities.Close();
    qSecurities.SQL().Clear();
    qSecurities.SQL().AddAll(kSecuritiesSql);
    qSecurities.SQL().Add("WHERE V.SfVp IN (" + CodeListParams("S", keys.size()) + ")");
    BindKeyList(qSecurities, "S", keys);
    qSecurities.Open();
    for (qSecurities.First(); !qSecurities.Eof(); qSecurities.Next()) {
      TSecurityRow row;
      row.sf_vp = qSecurities.FieldByName("SfVp").AsInteger();
      row.krt = qSecurities.FieldByName("Krt").AsString();
      row.glv_nmn = qSecurities.FieldByName("GlvNmn").AsFloat();
      row.sf_glv_ent = qSecurities.FieldByName("SfGlvEnt").AsString();
      row.sf_vlt_nmn = qSecurities.FieldByName("SfVltNmn").AsString();
      row.sf_vln = qSecurities.FieldByName("SfVln").AsString();
      row.has_fin = !qSecurities.FieldByName("FinSfFin").IsNull();
      row.sf_fin = qSecurities.FieldByName("FinSfFin").AsString();
      row.sf_lst = qSecurities.FieldByName("SfLst").AsString();
      row.sf_fis = qSecurities.FieldByName("SfFis").AsString();
      securities_[row.sf_vp] = std::move(row);
    }
  }
}

void TCouponData::LoadCoupons(const std::vector<int64_t>& securities, TDateTime date) {
  date = date.DatePart();
  std::vector<int64_t> missing;
  for (const int64_t sf_vp : std::set<int64_t>(securities.begin(), securities.end())) {
    const auto it = coupons_.find(sf_vp);
    // A cache loaded from day 100 serves day 120, because the filter kept every coupon with a day
    // from 100 on; a request for day 90 reloads.
    if (it == coupons_.end() || it->second.from > date) missing.push_back(sf_vp);
  }
  if (missing.empty()) return;
  // The rows are cleared so a reload replaces the old rows instead of extending them, and the from
  // day becomes the new date.
  for (const int64_t sf_vp : missing) coupons_[sf_vp] = TCoupons{date, {}};
  for (const std::vector<int64_t>& keys : Pieces(missing, kKeysPerStatement)) {
    qCoupons.Close();
    qCoupons.SQL().Clear();
    qCoupons.SQL().Add(kCouponsSql);
    qCoupons.SQL().Add("WHERE K.SfVp IN (" + CodeListParams("S", keys.size()) + ")");
    qCoupons.SQL().Add(kCouponsCurrent);
    qCoupons.SQL().Add(kCouponsOrder);
    BindKeyList(qCoupons, "S", keys);
    qCoupons.ParamByName("DAN").AsDate(date);
    qCoupons.Open();
    // The columns are found once: a look-up by name on every row compares every name.
    const TMemTable& rows = qCoupons.DataSet();
    // at[i] is the dataset column of kCouponColumns[i]; a missing column throws before any row is
    // read.
    size_t at[std::size(kCouponColumns)];
    for (size_t i = 0; i < std::size(kCouponColumns); ++i) {
      const int index = rows.FindField(kCouponColumns[i]);
      if (index < 0) throw EZoras(Msg(msg::ecFieldNotFound, {kCouponColumns[i]}));
      at[i] = static_cast<size_t>(index);
    }
    // These read the open query's current row through at, so they are only meaningful inside the
    // row loop.
    const auto value = [&](TCouponColumn c) -> const TValue& { return rows.Value(at[c]); };
    const auto text = [&](TCouponColumn c) { return value(c).AsString(); };
    const auto number = [&](TCouponColumn c) { return value(c).AsFloat(); };
    const auto day = [&](TCouponColumn c) -> std::optional<TDateTime> {
      if (value(c).IsNull()) return std::nullopt;
      // Times are cut to the day, so CouponAt and NextCouponStart compare whole days.
      return value(c).AsDateTime().DatePart();
    };
    for (qCoupons.First(); !qCoupons.Eof(); qCoupons.Next()) {
      TCoupon k;
      k.sf_kpn = value(cSfKpn).AsInteger();
      k.sf_vp = value(cSfVp).AsInteger();
      k.st_kpn = value(cStKpn).AsInteger();
      k.prv_dan = day(cPrvDan);
      k.zdn_dan = day(cZdnDan);
      k.prv_dan_trg = day(cPrvDanTrg);
      k.zdn_dan_trg = day(cZdnDanTrg);
      k.zdn_kpn = text(cZdnKpn);
      k.glv = number(cGlv);
      k.glv_obr = number(cGlvObr);
      k.sf_obr = text(cSfObr);
      k.obr_obr = number(cObrObr);
      k.obr_prc = number(cObrPrc);
      k.sf_obd = static_cast<int>(value(cSfObd).AsInteger());
      k.sf_obm = text(cSfObm);
      k.sf_obm_trg = text(cSfObmTrg);
      k.sf_inx = text(cSfInx);
      k.inx_obr = number(cInxObr);
      k.sf_inx_obr = text(cSfInxObr);
      k.sf_inx_inx = text(cSfInxInx);
      k.obr_prp_prc = number(cObrPrpPrc);
      k.inx_prp_prc = number(cInxPrpPrc);
      k.sf_frq_obr_prp = text(cSfFrqObrPrp);
      k.sf_frq_inx_prp = text(cSfFrqInxPrp);
      k.sfzkr = text(cSFZKR);
      k.usedtvo = text(cUSEDTVO);
      k.inxvrd = number(cINXVRD);
      // Rows are filed under their own SfVp, which is one of the keys just queried.
      coupons_[k.sf_vp].rows.push_back(std::move(k));
    }
  }
}

void TCouponData::LoadIndices(const std::vector<std::string>& codes) {
  std::vector<std::string> missing;
  for (const std::string& code : codes)
    if (!indices_.count(code)) missing.push_back(code);
  if (missing.empty()) return;
  // operator[] creates an empty list, marking the code as loaded even when it has no values.
  for (const std::string& code : missing) indices_[code];
  for (const std::vector<std::string>& keys : Pieces(missing, kKeysPerStatement)) {
    qIndices.Close();
    qIndices.SQL().Clear();
    qIndices.SQL().AddAll(kIndicesSql);
    qIndices.SQL().Add("AND SfInx IN (" + CodeListParams("X", keys.size()) + ")");
    qIndices.SQL().Add(kIndicesOrder);
    BindCodeList(qIndices, "X", keys);
    qIndices.Open();
    for (qIndices.First(); !qIndices.Eof(); qIndices.Next()) {
      indices_[qIndices.FieldByName("SfInx").AsString()].push_back(
          {qIndices.FieldByName("Dan").AsDateTime().DatePart(),
           qIndices.FieldByName("Inx").AsFloat()});
    }
  }
}

void TCouponData::LoadTheoretical(const std::vector<int64_t>& securities, TDateTime date) {
  // Theoretical rows are cached per security and day number, unlike coupons, so each new day
  // queries again.
  const int64_t day = date.DatePart().Days();
  std::vector<int64_t> missing;
  for (const int64_t sf_vp : std::set<int64_t>(securities.begin(), securities.end()))
    if (!theoretical_.count({sf_vp, day})) missing.push_back(sf_vp);
  if (missing.empty()) return;
  for (const int64_t sf_vp : missing) theoretical_[{sf_vp, day}] = std::nullopt;
  for (const std::vector<int64_t>& keys : Pieces(missing, kKeysPerStatement)) {
    qTheoretical.Close();
    qTheoretical.SQL().Clear();
    qTheoretical.SQL().AddAll(kTheoreticalSql);
    qTheoretical.SQL().Add("WHERE V.SfVp IN (" + CodeListParams("S", keys.size()) + ")");
    qTheoretical.ParamByName("DAN").AsDate(date.DatePart());
    BindKeyList(qTheoretical, "S", keys);
    qTheoretical.Open();
    for (qTheoretical.First(); !qTheoretical.Eof(); qTheoretical.Next()) {
      // The row found may be dated before the requested day, but it is filed under the requested
      // day.
      auto& slot = theoretical_[{qTheoretical.FieldByName("SfVp").AsInteger(), day}];
      if (slot) continue;  // several rows of one day: the first counts
      slot = TTheoreticalRow{qTheoretical.FieldByName("Dan").AsDateTime().DatePart(),
                             qTheoretical.FieldByName("GLVVLT").AsFloat(),
                             qTheoretical.FieldByName("OBRVLT").AsFloat(),
                             qTheoretical.FieldByName("REVVLT").AsFloat()};
    }
  }
}

const std::optional<TSecurityRow>& TCouponData::Security(int64_t sf_vp) {
  LoadSecurities({sf_vp});
  return securities_[sf_vp];
}

const std::vector<TCoupon>& TCouponData::Coupons(int64_t sf_vp, TDateTime date) {
  LoadCoupons({sf_vp}, date);
  return coupons_[sf_vp].rows;
}

std::optional<TCoupon> TCouponData::CouponAt(int64_t sf_vp, TDateTime date) {
  date = date.DatePart();
  for (const TCoupon& k : Coupons(sf_vp, date)) {
    const bool trading = k.zdn_dan_trg.has_value();
    // With prv_dan 10, zdn_dan 20 and no zdn_dan_trg, days 10 to 19 pass the second test, while
    // day 20 matches only when zdn_kpn or sf_obr is "D". With zdn_dan_trg set, its range from
    // prv_dan_trg includes both ends.
    if ((k.sf_obr == "D" && Same(k.zdn_dan, date)) ||
        (!trading && NotAfter(k.prv_dan, date) && After(k.zdn_dan, date)) ||
        (!trading && k.zdn_kpn == "D" && Same(k.zdn_dan, date)) ||
        (trading && NotAfter(k.prv_dan_trg, date) && NotBefore(k.zdn_dan_trg, date)))
      return k;
  }
  return std::nullopt;
}

std::optional<TCoupon> TCouponData::FirstCoupon(int64_t sf_vp) {
  // The first coupon is read with the coupons of any date; without them, alone.
  const auto loaded = coupons_.find(sf_vp);
  // Coupons already cached for any date are searched as they are. Otherwise the load at kLastDay
  // leaves the cache marked from kLastDay, so a later Coupons call for an earlier date reloads it.
  const std::vector<TCoupon>& coupons =
      loaded != coupons_.end() ? loaded->second.rows : Coupons(sf_vp, kLastDay);
  for (const TCoupon& k : coupons)
    if (k.st_kpn == 1) return k;
  return std::nullopt;
}

std::optional<TDateTime> TCouponData::NextCouponStart(int64_t sf_vp, TDateTime date) {
  date = date.DatePart();
  std::optional<TDateTime> next;
  for (const TCoupon& k : Coupons(sf_vp, date)) {
    // The start is prv_dan_trg when zdn_dan_trg is set, else prv_dan; the earliest start on or
    // after the date wins, so starts 5, 12 and 9 at day 8 give 9.
    const std::optional<TDateTime>& start = k.zdn_dan_trg ? k.prv_dan_trg : k.prv_dan;
    if (NotBefore(start, date) && (!next || *start < *next)) next = start;
  }
  return next;
}

const std::vector<TIndexRow>& TCouponData::Index(const std::string& code) {
  LoadIndices({code});
  return indices_[code];
}

std::optional<double> TCouponData::IndexValue(const std::string& code, TDateTime date) {
  // This is the value in force at the date: the last one dated on or before it, and the first of
  // several on that day.
  const std::vector<TIndexRow> values = IndexValues(code, date, date);
  if (values.empty()) return std::nullopt;
  return values.front().inx;
}

std::vector<TIndexRow> TCouponData::IndexValues(const std::string& code, TDateTime start,
                                                TDateTime last) {
  start = start.DatePart();
  last = last.DatePart();
  const std::vector<TIndexRow>& rows = Index(code);
  // The first value dated after the start; the one before it is in force at the start.
  auto first = std::upper_bound(rows.begin(), rows.end(), start,
                                [](TDateTime day, const TIndexRow& row) { return day < row.dan; });
  // Take days 5, 10, 10 and 15 with start 12 and last 15. The search lands on 15, steps back to
  // the second 10 and then to the first, so the result holds the first 10 and the 15. A start
  // before day 5 gives nothing.
  if (first == rows.begin()) return {};
  --first;
  // Several values of one day: the first of them counts.
  while (first != rows.begin() && (first - 1)->dan == first->dan) --first;
  std::vector<TIndexRow> values;
  // Only the first value of each day is kept, and the walk stops after the last day.
  for (auto it = first; it != rows.end() && it->dan <= last; ++it)
    if (values.empty() || values.back().dan != it->dan) values.push_back(*it);
  return values;
}

int TCouponData::IndexPeriod(const std::string& code) {
  // The whole period table is read once, on first use; a code not in it gives 0.
  if (!index_periods_) {
    index_periods_.emplace();
    qIndexPeriods.Close();
    qIndexPeriods.SQL().Clear();
    qIndexPeriods.SQL().Add(kIndexPeriodsSql);
    qIndexPeriods.Open();
    for (qIndexPeriods.First(); !qIndexPeriods.Eof(); qIndexPeriods.Next())
      (*index_periods_)[qIndexPeriods.FieldByName("SfInx").AsString()] =
          static_cast<int>(qIndexPeriods.FieldByName("Obd").AsInteger());
  }
  const auto it = index_periods_->find(code);
  return it == index_periods_->end() ? 0 : it->second;
}

std::optional<TTheoreticalRow> TCouponData::Theoretical(int64_t sf_vp, TDateTime date) {
  LoadTheoretical({sf_vp}, date);
  // The key uses the same day number LoadTheoretical stored under; nullopt means there is no row
  // on or before that day.
  return theoretical_[{sf_vp, date.DatePart().Days()}];
}

}  // namespace zoras
