#include "securities/rates.h"

#include <vector>

#include "settings/euro.h"
#include "settings/quoted_codes.h"

namespace zoras {
namespace {

// One row per currency from the three kinds of one day. The sums are cast so that SQLite
// types them without a row to look at, as PostgreSQL does.
constexpr const char* kRatesOfDaySql[] = {
    "SELECT V.SfVlt, S.Krt, CAST(MAX(V.Stv) AS DOUBLE PRECISION) AS Stv,",
    "CAST(SUM(V.Nkp) AS DOUBLE PRECISION) AS Nkp, CAST(SUM(V.Prd) AS DOUBLE PRECISION) AS Prd,",
    "CAST(SUM(V.Srd) AS DOUBLE PRECISION) AS Srd",
    "FROM ( SELECT SfVlt, Stv, 0 AS Nkp,0 AS Prd, Tcj AS Srd",
    "FROM VLN",
    "WHERE DAN = :DAN",
    "AND SFVLN = '0'",
    "UNION",
    "SELECT SfVlt, Stv, Tcj AS Nkp,0 AS Prd, 0 AS Srd",
    "FROM VLN",
    "WHERE DAN = :DAN",
    "AND SFVLN = 's'",
    "UNION",
    "SELECT SfVlt, Stv, 0 AS Nkp, Tcj AS Prd, 0 AS Srd",
    "FROM VLN",
    "WHERE DAN = :DAN",
    "AND SFVLN = 'S'",
    ") V, VLT S",
    "WHERE V.SfVlt = S.SfVlt",
};
constexpr const char* kRatesOfDayCodes = "AND S.Krt IN (";
constexpr const char* kRatesOfDayGroup[] = {
    "GROUP BY V.SfVlt, S.Krt",
    "ORDER BY S.KRT",
};

// The latest positive rate of a kind and currency on or before a day.
// clang-format off
constexpr const char* kRateSql[] = {
    "SELECT Tcj, Stv ",
    "FROM VLN V,",
    "(SELECT MAX(Dan) AS Dan",
    "FROM VLN",
    "WHERE SfVln = :SFVLN",
    "AND SfVlt = :SFVLT",
    "AND Dan <= :DAN",
    "AND Tcj > 0",
    "AND Stv > 0) T",
    "WHERE V.SfVln = :SFVLN",
    "AND V.SfVlt = :SFVLT",
    "AND V.Dan = T.DAN",
    "AND V.Tcj > 0",
    "AND V.Stv > 0",
};
// clang-format on

}  // namespace

TVLNBODM::TVLNBODM() = default;

std::string TVLNBODM::GetRatesOfDay(std::string_view codes, TDateTime day) {
  const std::vector<std::string> krt = ParseQuotedCodes(codes);
  qRatesOfDay.Close();
  qRatesOfDay.SQL().Clear();
  qRatesOfDay.SQL().AddAll(kRatesOfDaySql);
  if (!krt.empty())
    qRatesOfDay.SQL().Add(kRatesOfDayCodes + CodeListParams("KRT", krt.size()) + ")");
  qRatesOfDay.SQL().AddAll(kRatesOfDayGroup);
  qRatesOfDay.ParamByName("DAN").AsDate(day.DatePart());
  BindCodeList(qRatesOfDay, "KRT", krt);
  return ProvidePacket(qRatesOfDay);
}

double TVLNBODM::GetRate(std::string_view sf_vln, std::string_view sf_vlt, TDateTime date) {
  if (sf_vlt == HomeCurrencyCode(date)) return 1;
  qRate.Close();
  qRate.SQL().Clear();
  qRate.SQL().AddAll(kRateSql);
  qRate.ParamByName("SFVLN").AsString(sf_vln);
  qRate.ParamByName("SFVLT").AsString(sf_vlt);
  qRate.ParamByName("DAN").AsDate(date.DatePart());
  qRate.Open();
  if (qRate.IsEmpty()) return 0;
  return qRate.FieldByName("Tcj").AsFloat() / qRate.FieldByName("Stv").AsFloat();
}

}  // namespace zoras
