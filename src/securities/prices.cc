#include "securities/prices.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/ascii.h"
#include "base/errors.h"
#include "base/messages.h"
#include "db/sql_text.h"
#include "settings/quoted_codes.h"

namespace zoras {
namespace {

// The latest price: among all markets the security's last day with a price on or before
// :DAN and on it the highest IdTcn, kept only on a market of kind :SFTRZ while current.
constexpr const char* kLastPriceSql[] = {
    "SELECT  T.*",
    "FROM TRG R, TCN T",
    "WHERE R.SfTrg = T.SfTrg",
    "AND T.SfVP = :SFVP",
    "AND R.SfTrz = :SFTRZ",
    "AND T.IDTCN=(SELECT MAX(IDTCN) AS IDTCN FROM TCN",
    "WHERE DAN=(SELECT MAX(DAN) AS DAN FROM TCN WHERE SFVP = :SFVP AND DAN <= :DAN AND TCJ IS "
    "NOT NULL)",
    "AND SFVP = :SFVP AND TCJ IS NOT NULL)",
    "AND T.DanSpr >= :DAN",
};
constexpr const char* kLastPriceDefaultOrder = "T.DAN DESC, T.IdTCN DESC";

// The columns a caller may sort the latest price by.
constexpr std::array<std::string_view, 16> kTcnColumns = {
    "SfTrg",   "SfVp",   "Dan",    "Tcj", "Spr", "DanSpr", "TcjBid", "TcjOff",
    "Pmt1000", "TcjMax", "TcjMin", "Prv", "Zdn", "PmtLot", "Txt",    "IdTcn"};

// The market that counts for a security, chosen in the outer WHERE: its valuation market
// (VPKRO), else its current listing on a market of kind :SfTrzOrg, else any current
// listing.
constexpr const char* kMarketThatCounts[] = {
    ") RS",
    "WHERE",
    "RS.SfTrg = (CASE WHEN SfTrgVrd IS NOT NULL THEN SfTrgVrd WHEN SfTrgKtcOrg IS NOT NULL THEN "
    "SfTrgKtcOrg ELSE SfTrgKtc END)",
};

// The outer select lists name the columns (in the order of the inner ones) instead of
// "SELECT *": the markets chosen by subqueries are cast, so that SQLite types them as
// PostgreSQL does (a small integer) even when no row shows a value.
constexpr const char* kChosenMarkets =
    "CAST(RS.SfTrgVrd AS SMALLINT) AS SfTrgVrd, CAST(RS.SfTrgKtcOrg AS SMALLINT) AS "
    "SfTrgKtcOrg, CAST(RS.SfTrgKtc AS SMALLINT) AS SfTrgKtc,";
constexpr const char* kTcnColumnsOfRs =
    "RS.SfTrg, RS.SfVp, RS.Dan, RS.Tcj, RS.Spr, RS.DanSpr, RS.TcjBid, RS.TcjOff, RS.Pmt1000, "
    "RS.TcjMax, RS.TcjMin, RS.Prv, RS.Zdn, RS.PmtLot, RS.Txt, RS.IdTcn FROM (";

// The price list V2, driven by the securities: for each one the market that counts (S,
// M), the last day with a price on it (C, a seek on TCN (SfTrg, SfVp, Dan)), then that
// day's rows (another seek), so that the cost follows the securities listed and not the
// days of prices stored. The GROUP BY over the key keeps both databases from merging S
// into the outer query, which would compute the subqueries of the market that counts
// again for every use.
constexpr const char* kPriceListV2Sql[] = {
    "SELECT T.Krt AS Trg, C.Krt, C.VltKrt, C.SFVLT,",
    "CAST(C.SfTrgVrd AS SMALLINT) AS SfTrgVrd, CAST(C.SfTrgKtcOrg AS SMALLINT) AS SfTrgKtcOrg, "
    "CAST(C.SfTrgKtc AS SMALLINT) AS SfTrgKtc,",
    "N.SfTrg, N.SfVp, N.Dan, N.Tcj, N.Spr, N.DanSpr, N.TcjBid, N.TcjOff, N.Pmt1000, N.TcjMax, "
    "N.TcjMin, N.Prv, N.Zdn, N.PmtLot, N.Txt, N.IdTcn",
    "FROM (",
    "SELECT M.*, (SELECT MAX(N2.Dan) FROM TCN N2 WHERE N2.SfTrg = M.SfTrgCounts AND N2.SfVp = "
    "M.SfVp AND N2.Dan <= :Dan) AS LastDan",
    "FROM (",
    "SELECT S.*, CASE WHEN S.SfTrgVrd IS NOT NULL THEN S.SfTrgVrd WHEN S.SfTrgKtcOrg IS NOT NULL "
    "THEN S.SfTrgKtcOrg ELSE S.SfTrgKtc END AS SfTrgCounts",
    "FROM (",
    "SELECT V.SfVp, V.Krt, VLT.KRT AS VltKrt, VLT.SFVLT,",
    "(SELECT MAX(P.SfTrgVrd) FROM VPKRO P WHERE P.SfVp = V.SfVp AND P.Dan = (SELECT MAX(P2.Dan) "
    "FROM VPKRO P2 WHERE P2.SfVp = V.SfVp AND P2.Dan <= :Dan)) AS SfTrgVrd,",
    "(SELECT MAX(K.SfTrg) FROM KTC K JOIN TRG T ON T.SfTrg = K.SfTrg WHERE K.SfVp = V.SfVp AND "
    "T.SfTrz = :SfTrzOrg",
    "AND (K.DanPrk IS NULL OR K.DanPrk > :Dan) AND",
    "K.Dan = (SELECT MAX(K2.Dan) FROM KTC K2 WHERE K2.SfVp = K.SfVp AND K2.Dan <= :Dan AND "
    "(K2.DanPrk IS NULL OR K2.DanPrk > :Dan))) AS SfTrgKtcOrg,",
    "(SELECT MAX(K.SfTrg) FROM KTC K JOIN TRG T ON T.SfTrg = K.SfTrg WHERE K.SfVp = V.SfVp AND "
    "(K.DanPrk IS NULL OR K.DanPrk > :Dan) AND",
    "K.Dan = (SELECT MAX(K2.Dan) FROM KTC K2 WHERE K2.SfVp = K.SfVp AND K2.Dan <= :Dan AND "
    "(K2.DanPrk IS NULL OR K2.DanPrk > :Dan))) AS SfTrgKtc",
    "FROM SFVP V JOIN VLT ON V.SFGLVENT = VLT.SFVLT",
    "WHERE (V.ZpdVp IS NULL OR V.ZpdVp >= :Dan)",
};
constexpr const char* kPriceListV2Codes = "AND V.KRT IN (";
constexpr const char* kPriceListV2Tail[] = {
    "GROUP BY V.SfVp, V.Krt, VLT.KRT, VLT.SFVLT",
    ") S ) M ) C",
    "JOIN TCN N ON N.SfTrg = C.SfTrgCounts AND N.SfVp = C.SfVp AND N.Dan = C.LastDan",
    "JOIN TRG T ON T.SfTrg = N.SfTrg",
};
constexpr const char* kPriceListV2Market = "WHERE T.KRT = :MarketCode";
constexpr const char* kPriceListV2OrderByMarket = "ORDER BY C.KRT, N.IdTCN DESC";
constexpr const char* kPriceListV2Order = "ORDER BY C.KRT ASC/*, KRT, IdTCN DESC*/";

// The older list: only the markets 8 and 44, at each security's last priced day over all
// markets (or over the markets with the given short code). Driven by the securities as
// V2: the last day is a backward seek on TCN (SfVp, Dan), on a named market one on TCN
// (SfTrg, SfVp, Dan) per market of that code. CROSS JOIN makes SQLite, which has no
// statistics, keep this order instead of reading every price of markets 8 and 44.
constexpr const char* kPriceListHead[] = {
    "SELECT M.KRT AS TRG, T.*, V.KRT, V.VltKrt, V.SFVLT",
    "FROM (SELECT V.SFVP, V.KRT, VLT.KRT AS VltKrt, VLT.SFVLT,",
};
constexpr const char* kPriceListLastDay =
    "(SELECT P.DAN FROM TCN P, TRG R WHERE P.SFTRG = R.SFTRG AND P.SFVP = V.SFVP AND P.DAN <= "
    ":DAN AND P.TCJ IS NOT NULL ORDER BY P.DAN DESC LIMIT 1) AS DAN";
constexpr const char* kPriceListLastDayOnMarket =
    "(SELECT MAX((SELECT P.DAN FROM TCN P WHERE P.SFTRG = R.SFTRG AND P.SFVP = V.SFVP AND P.DAN "
    "<= :DAN AND P.TCJ IS NOT NULL ORDER BY P.DAN DESC LIMIT 1)) FROM TRG R WHERE R.KRT = "
    ":MarketCode) AS DAN";
constexpr const char* kPriceListMiddle[] = {
    "FROM SFVP V JOIN VLT ON V.SFGLVENT = VLT.SFVLT",
    "WHERE (V.ZPDVP IS NULL OR V.ZPDVP >= :DAN)",
};
constexpr const char* kPriceListCodes = "AND V.KRT IN (";
constexpr const char* kPriceListTail[] = {
    "GROUP BY V.SFVP, V.KRT, VLT.KRT, VLT.SFVLT) V CROSS JOIN TCN T CROSS JOIN TRG M",
    "WHERE T.SFVP = V.SFVP AND T.DAN = V.DAN AND M.SFTRG = T.SFTRG",
    "AND (M.SFTRG = 8 or M.SFTRG = 44)",
};
constexpr const char* kPriceListOrderByMarket = "ORDER BY V.KRT, T.IdTCN DESC";
constexpr const char* kPriceListOrder = "ORDER BY M.KRT ASC/*, V.KRT, T.IdTCN DESC*/";

// A security's prices in a period on the market that counts as of its last day.
constexpr const char* kPriceHistoryV2Sql[] = {
    "SELECT RS.Krt,",
    kChosenMarkets,
    kTcnColumnsOfRs,
    "SELECT V.Krt,",
    "(SELECT MAX(V.SfTrgVrd) FROM VPKRO V JOIN SFVP ON SFVP.SfVp = V.SfVp WHERE SFVP.Krt = :Krt "
    "AND V.SfVp = N.SfVp AND V.Dan = (SELECT MAX(V2.Dan) FROM VPKRO V2 WHERE V2.SfVp = V.SfVp "
    "AND V2.Dan <= :DanDo)) AS SfTrgVrd,",
    "(SELECT MAX(K.SfTrg) FROM KTC K JOIN TRG T ON T.SfTrg = K.SfTrg JOIN SFVP ON SFVP.SfVp = "
    "K.SfVp WHERE",
    "SFVP.Krt = :Krt AND K.SfVp = N.SfVp AND T.SfTrz = :SfTrzOrg",
    "AND (K.DanPrk IS NULL OR K.DanPrk > :DanDo) AND",
    "K.Dan = (SELECT MAX(K2.Dan) FROM KTC K2 WHERE K2.SfVp = K.SfVp AND K2.Dan <= :DanDo AND "
    "(K2.DanPrk IS NULL OR K2.DanPrk > :DanDo))) AS SfTrgKtcOrg,",
    "(SELECT MAX(K.SfTrg) FROM KTC K JOIN TRG T ON T.SfTrg = K.SfTrg JOIN SFVP ON SFVP.SfVp = "
    "K.SfVp WHERE K.SfVp = N.SfVp",
    "AND SFVP.Krt = :Krt AND (K.DanPrk IS NULL OR K.DanPrk > :DanDo) AND",
    "K.Dan = (SELECT MAX(K2.Dan) FROM KTC K2 WHERE K2.SfVp = K.SfVp AND K2.Dan <= :DanDo AND "
    "(K2.DanPrk IS NULL OR K2.DanPrk > :DanDo))) AS SfTrgKtc,",
    "N.*",
    "FROM TCN N JOIN SFVP V ON V.SfVp = N.SfVp",
    "WHERE V.Krt = :Krt AND N.Dan >= :DanOd AND N.Dan <= :DanDo",
};
constexpr const char* kPriceHistoryV2Order = "ORDER BY RS.Dan";

constexpr const char* kPriceHistorySql[] = {
    "SELECT T.*, V.KRT",       "FROM TCN T, SFVP V",    "WHERE T.SFVP = V.SFVP",
    "AND T.DAN >= :STARTDATE", "AND T.DAN <= :ENDDATE", "AND V.KRT = :SFVPKRT",
    "ORDER BY T.DAN ASC",
};

// The market kind whose listing counts when a security has no valuation market.
constexpr const char* kSfTrzOrg = "2";

// `order` when it is a list of TCN columns (optionally qualified, each optionally ASC or
// DESC), the default order when it is blank. Throws EZoras "Neveljaven vrstni red: %s"
// otherwise.
std::string CheckedOrder(std::string_view order) {
  if (TrimBlanks(order).empty()) return kLastPriceDefaultOrder;
  return OrderListText(ParseOrderList(order, kTcnColumns));
}

}  // namespace

TTCNBODM::TTCNBODM() {
  DeclarePriceLookup(qLastPrice);
  DeclarePriceLookup(qPriceHistory);
}

void TTCNBODM::DeclarePriceLookup(TFQuery& query) {
  query.DeclareField(TFieldDecl::Calculated("SfVPLkp", TFieldType::kString, 10));
}

std::string TTCNBODM::GetLastPrice(std::string_view sf_trz, int sf_vp, std::string_view order,
                                   TDateTime date) {
  const std::string order_by = "ORDER BY " + CheckedOrder(order);
  qLastPrice.Close();
  qLastPrice.SQL().Clear();
  qLastPrice.SQL().AddAll(kLastPriceSql);
  qLastPrice.SQL().Add(order_by);
  qLastPrice.ParamByName("SFVP").AsInteger(sf_vp);
  qLastPrice.ParamByName("SFTRZ").AsString(sf_trz);
  qLastPrice.ParamByName("DAN").AsDate(date.DatePart());
  return ProvidePacket(qLastPrice);
}

std::string TTCNBODM::GetPriceListV2(std::string_view codes, std::string_view market,
                                     TDateTime date) {
  const std::vector<std::string> krt = ParseQuotedCodes(codes);
  qPriceList.Close();
  qPriceList.SQL().Clear();
  qPriceList.SQL().AddAll(kPriceListV2Sql);
  if (!krt.empty())
    qPriceList.SQL().Add(kPriceListV2Codes + CodeListParams("KRT", krt.size()) + ")");
  qPriceList.SQL().AddAll(kPriceListV2Tail);
  if (!market.empty()) qPriceList.SQL().Add(kPriceListV2Market);
  qPriceList.SQL().Add(market.empty() ? kPriceListV2Order : kPriceListV2OrderByMarket);
  qPriceList.ParamByName("Dan").AsDate(date.DatePart());
  qPriceList.ParamByName("SfTrzOrg").AsString(kSfTrzOrg);
  if (!market.empty()) qPriceList.ParamByName("MarketCode").AsString(market);
  BindCodeList(qPriceList, "KRT", krt);
  return ProvidePacket(qPriceList);
}

std::string TTCNBODM::GetPriceList(std::string_view codes, std::string_view market,
                                   TDateTime date) {
  const std::vector<std::string> krt = ParseQuotedCodes(codes);
  qPriceList.Close();
  qPriceList.SQL().Clear();
  qPriceList.SQL().AddAll(kPriceListHead);
  qPriceList.SQL().Add(market.empty() ? kPriceListLastDay : kPriceListLastDayOnMarket);
  qPriceList.SQL().AddAll(kPriceListMiddle);
  if (!krt.empty()) qPriceList.SQL().Add(kPriceListCodes + CodeListParams("KRT", krt.size()) + ")");
  qPriceList.SQL().AddAll(kPriceListTail);
  qPriceList.SQL().Add(market.empty() ? kPriceListOrder : kPriceListOrderByMarket);
  qPriceList.ParamByName("DAN").AsDate(date.DatePart());
  if (!market.empty()) qPriceList.ParamByName("MarketCode").AsString(market);
  BindCodeList(qPriceList, "KRT", krt);
  return ProvidePacket(qPriceList);
}

std::string TTCNBODM::GetPriceHistoryV2(std::string_view krt, TDateTime last_day,
                                        TDateTime first_day) {
  qPriceHistory.Close();
  qPriceHistory.SQL().Clear();
  qPriceHistory.SQL().AddAll(kPriceHistoryV2Sql);
  qPriceHistory.SQL().AddAll(kMarketThatCounts);
  qPriceHistory.SQL().Add(kPriceHistoryV2Order);
  qPriceHistory.ParamByName("Krt").AsString(krt);
  qPriceHistory.ParamByName("SfTrzOrg").AsString(kSfTrzOrg);
  qPriceHistory.ParamByName("DanOd").AsDate(first_day.DatePart());
  qPriceHistory.ParamByName("DanDo").AsDate(last_day.DatePart());
  return ProvidePacket(qPriceHistory);
}

std::string TTCNBODM::GetPriceHistory(std::string_view krt, TDateTime last_day,
                                      TDateTime first_day) {
  qPriceHistory.Close();
  qPriceHistory.SQL().Clear();
  qPriceHistory.SQL().AddAll(kPriceHistorySql);
  qPriceHistory.ParamByName("SFVPKRT").AsString(krt);
  qPriceHistory.ParamByName("STARTDATE").AsDate(first_day.DatePart());
  qPriceHistory.ParamByName("ENDDATE").AsDate(last_day.DatePart());
  return ProvidePacket(qPriceHistory);
}

}  // namespace zoras
