// Rows of the coupon engine's tests: instrument kinds, price units, the euro changeover,
// and securities with their coupons, index values and theoretical values, each stored
// with bound values on either driver.
#pragma once

#include <optional>
#include <string>

#include "base/clock.h"
#include "db/bodm.h"
#include "securities/market_data_test_util.h"
#include "settings/euro.h"
#include "support/schema_db.h"

namespace zoras {

// A coupon row; what a test leaves out is empty.
struct TCouponSpec {
  // Defaults describe a fixed-amount coupon ("A") with principal 100, period code 12 and boundary
  // mode "=". Coupon() writes empty strings and unset dates as NULL, so the trading modes, index
  // codes and rounding code stay NULL unless a test sets them.
  int sf_kpn = 0;
  int sf_vp = 0;
  int st_kpn = 1;
  std::optional<TDateTime> prv_dan, zdn_dan, prv_dan_trg, zdn_dan_trg;
  std::string zdn_kpn = "N";
  double glv = 100;
  double glv_obr = 0;
  std::string sf_obr = "A";
  double obr_obr = 0;
  double obr_prc = 0;
  int sf_obd = 12;
  std::string sf_obm = "=";
  std::string sf_obm_trg;
  std::string sf_inx;
  double inx_obr = 0;
  std::string sf_inx_obr, sf_inx_inx;
  double obr_prp_prc = 0;
  double inx_prp_prc = 0;
  std::string sf_frq_obr_prp, sf_frq_inx_prp;
  std::string sfzkr;
  std::string usedtvo;
  double inxvrd = 0;
};

class TSecurityValuesTest : public TSchemaDatabaseTest {
 protected:
  // The base SetUp must run first because it opens dm_. A skipped driver returns before any row is
  // written.
  void SetUp() override {
    TSchemaDatabaseTest::SetUp();
    if (IsSkipped()) return;
    using namespace market_data_test;
    // Bonds ("O", "F" for the kind whose first coupon may lie ahead), shares, money.
    for (auto [fin, lst, fis] : {std::tuple{"O", "D", "P"}, std::tuple{"F", "D", "P"},
                                 std::tuple{"D", "L", "P"}, std::tuple{"G", "G", "G"}})
      Insert(*dm_, "FIN",
             {{"SfFin", S(fin)}, {"NZV", S(fin)}, {"SFLST", S(lst)}, {"SFFIS", S(fis)}});
    // Price units: "%" plus one unit per currency code, all under SSF "ENT". Security() refers to
    // them through SfGlvEnt and SfVltNmn.
    for (auto [sif, krt] : {std::pair{"%", "%"}, std::pair{"E", "EUR"}, std::pair{"U", "USD"},
                            std::pair{"D", "DEM"}, std::pair{"S", "SIT"}})
      Insert(*dm_, "SIF", {{"SSF", S("ENT")}, {"SIF", S(sif)}, {"KRT", S(krt)}});
    // One euro changeover row, which must exist before LoadEuroChangeover below reads the table.
    // Computations on this connection then see the changeover that was loaded.
    Insert(*dm_, "EUROOBD",
           {{"OZNAKA", S("ES")},
            {"DANOD", TValue::DateTime(Day(2007, 1, 1))},
            {"SFVPFROM", I(900)},
            {"SFVLTFROM", S("E")},
            {"TCJVLTFAKTOR", I(-1)}});
    TBODM::CreateOnConnection<TEUROOBDBODM>(*dm_)->LoadEuroChangeover();
  }
  // TearDown only touches the database when dm_ was created, so a skipped driver tears down
  // without it.
  void TearDown() override {
    if (dm_) {
      // Emptying EUROOBD and reloading clears the loaded changeover, so it cannot leak into the
      // next test on the same connection.
      dm_->dbZor().Execute("DELETE FROM EUROOBD");
      TBODM::CreateOnConnection<TEUROOBDBODM>(*dm_)->LoadEuroChangeover();
    }
    // Resets the test clock before the base TearDown releases the connection.
    ResetClockForTesting();
    TSchemaDatabaseTest::TearDown();
  }

  // Writes one SFVP row. An empty fin, unit, nominal_currency or rate_kind is written as NULL,
  // which is how failure cases get a missing unit or currency.
  void Security(int sf_vp, const std::string& krt, const std::string& fin, const std::string& unit,
                double nominal, const std::string& nominal_currency = "E",
                const std::string& rate_kind = "") {
    using namespace market_data_test;
    // Nzv and Isin come from the arguments: Security(37, "ZERONOM", ...) gets "Vrednostni papir
    // ZERONOM" and "SI00037".
    Insert(*dm_, "SFVP",
           {{"SfVP", I(sf_vp)},
            {"Krt", S(krt)},
            {"Nzv", S("Vrednostni papir " + krt)},
            {"SfFin", fin.empty() ? Null() : S(fin)},
            {"SfGlvEnt", unit.empty() ? Null() : S(unit)},
            {"GlvNmn", F(nominal)},
            {"SfVltNmn", nominal_currency.empty() ? Null() : S(nominal_currency)},
            {"SfVln", rate_kind.empty() ? Null() : S(rate_kind)},
            {"Isin", S("SI000" + std::to_string(sf_vp))}});
  }

  void Coupon(const TCouponSpec& k) {
    using namespace market_data_test;
    // A set date is bound as a date value. An unset one is bound as an empty TValue, that is NULL.
    const auto day = [](const std::optional<TDateTime>& d) {
      return d ? TValue::Date(*d) : TValue();
    };
    // Unlike Security, an empty field here is bound as an empty TValue rather than Null().
    const auto text = [](const std::string& v) { return v.empty() ? TValue() : S(v); };
    Insert(*dm_, "KPN",
           {{"SfKpn", I(k.sf_kpn)},
            {"SfVp", I(k.sf_vp)},
            {"StKpn", I(k.st_kpn)},
            {"PrvDan", day(k.prv_dan)},
            {"ZdnDan", day(k.zdn_dan)},
            {"PrvDanTrg", day(k.prv_dan_trg)},
            {"ZdnDanTrg", day(k.zdn_dan_trg)},
            {"ZdnKpn", text(k.zdn_kpn)},
            {"Glv", F(k.glv)},
            {"GlvObr", F(k.glv_obr)},
            {"SfObr", text(k.sf_obr)},
            {"ObrObr", F(k.obr_obr)},
            {"ObrPrc", F(k.obr_prc)},
            {"SfObd", I(k.sf_obd)},
            {"SfObm", text(k.sf_obm)},
            {"SfObmTrg", text(k.sf_obm_trg)},
            {"SfInx", text(k.sf_inx)},
            {"InxObr", F(k.inx_obr)},
            {"SfInxObr", text(k.sf_inx_obr)},
            {"SfInxInx", text(k.sf_inx_inx)},
            {"ObrPrpPrc", F(k.obr_prp_prc)},
            {"InxPrpPrc", F(k.inx_prp_prc)},
            {"SfFrqObrPrp", text(k.sf_frq_obr_prp)},
            {"SfFrqInxPrp", text(k.sf_frq_inx_prp)},
            {"SFZKR", text(k.sfzkr)},
            {"USEDTVO", text(k.usedtvo)},
            {"INXVRD", F(k.inxvrd)}});
  }

  // A nullopt value still inserts the row for that day, with Inx NULL, so the day exists but has
  // no value.
  void Index(const std::string& code, TDateTime day, std::optional<double> value) {
    using namespace market_data_test;
    Insert(*dm_, "INX",
           {{"SfInx", S(code)}, {"Dan", TValue::Date(day)}, {"Inx", value ? F(*value) : Null()}});
  }
  // Writes the index's period (Obd) into the SfInx table, keyed by the same code as the INX rows.
  void IndexPeriod(const std::string& code, int obd) {
    using namespace market_data_test;
    Insert(*dm_, "SfInx", {{"SfInx", S(code)}, {"Obd", I(obd)}});
  }
  // One TRN row per security and day, holding principal, interest and revaluation in that order.
  void Theoretical(int sf_vp, TDateTime day, double glv, double obr, double rev) {
    using namespace market_data_test;
    Insert(*dm_, "TRN",
           {{"SfVp", I(sf_vp)},
            {"Dan", TValue::Date(day)},
            {"GLVVLT", F(glv)},
            {"OBRVLT", F(obr)},
            {"REVVLT", F(rev)}});
  }
  // A VLN row for a currency and rate kind on a day. tcj is the rate and stv is stored beside it
  // in Stv.
  void Rate(const std::string& currency, const std::string& kind, TDateTime day, double tcj,
            double stv) {
    using namespace market_data_test;
    Insert(*dm_, "VLN",
           {{"SfVlt", S(currency)},
            {"SfVln", S(kind)},
            {"Dan", TValue::Date(day)},
            {"Tcj", F(tcj)},
            {"Stv", F(stv)}});
  }
};

}  // namespace zoras
