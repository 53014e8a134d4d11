/*
 * Builds the catalogue's SQL from fixed fragments, binds parameters, runs it and turns the rows
 * into packets. Each list method first builds its ORDER BY line, then appends fragments in a fixed
 * order and binds only the parameters whose fragments it added. It then reads the result through
 * ListOf or PacketOrEmpty. Security rows that need the derived fields get them from
 * DeclareDerivedFields, which hooks CalcDerivedFields. That method reads instrument kinds and
 * currency codes through the module's caches `kinds_` and `currencies_`, and queries the issuer,
 * fund data and current listing afresh for every row.
 */
#include "securities/sfvp.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/regional.h"
#include "db/like_prefix.h"
#include "db/sql_text.h"
#include "packet/packet_writer.h"
#include "settings/quoted_codes.h"

namespace zoras {
namespace {

// The catalogue columns of a security packet, in the packet's order.
constexpr std::string_view kSecurityColumns =
    "V.SfVP, V.SfOsbIzd, V.SfFin, V.SfGlvEnt, V.SfVln, V.Krt, V.Nzv, V.GlvNmn, V.SfVltNmn, "
    "V.SfVlp, V.Txt, V.ZpdVp, V.SfFip, V.Isin, V.KrtKDD, V.SfGlvEntTrg, V.LOTEMS, V.CFI, "
    "V.INTERNA, V.POROCANJEBPD, V.SfKntGlv, V.SfKntObr, V.NetPrikaz";

// Only a tail: GetSfvp puts "SELECT " and kSecurityColumns before it.
constexpr std::string_view kSecurityByKey = "FROM SFVP V WHERE V.SfVP = :SFVP";
// An exact match on KRT with no ORDER BY, so when several securities share a code, FindSfVpByKrt
// takes whichever row the database gives first.
constexpr std::string_view kSecurityByKrt =
    "SELECT V.SfVp, V.Krt, V.Nzv FROM SFVP V WHERE V.KRT = :KRT";

// Lookups of the derived fields.
constexpr std::string_view kInstrumentKind =
    "SELECT F.NZV, F.SFLST, S.NZV AS FISNZV FROM FIN F LEFT OUTER JOIN FIS S ON S.SfFis = "
    "F.SFFIS WHERE F.SfFin = :SFFIN";
// CalcDerivedFields joins Nzv and Ime with one space into OsbIzdLkp.
constexpr std::string_view kIssuer = "SELECT Nzv, Ime FROM OSB WHERE SfOsb = :SFOSB";
// Read only for instrument kind "T"; the three columns fill PvzInLKP, PvzOutLKP and SpIzjLKP.
constexpr std::string_view kFundData =
    "SELECT PvzIn, PvzOut, SpIzj FROM SFVPSKL WHERE SfVP = :SFVP";
// Read once per currency key and then served from `currencies_`.
constexpr std::string_view kCurrencyCode = "select KRT from VLT Where SFVLT = :SFVLT";
// The market's name comes with the listing rather than from a second statement.
constexpr std::string_view kCurrentListing =
    "SELECT K.SfKtc, K.SfTrg, T.SfTrz, T.Nzv\n"
    "FROM KTC K, TRG T\n"
    "WHERE K.SfTrg = T.SfTrg\n"
    "AND K.SfVp = :SfVp\n"
    "AND K.Dan <= :DAN\n"
    "AND ( K.DanPrk >= :DAN OR K.DanPrk IS NULL )\n"
    "ORDER BY K.SFKTC DESC";

// The contract's two flags; GetListedSecurities treats "D" as yes for the domestic (PogDmc) and
// the foreign (PogTT) markets.
constexpr std::string_view kContractMarkets = "SELECT PogDmc, PogTT FROM POG WHERE IdPog = :IDPOG";

// The validity of listings and securities at :DAN, shared by the lists.
constexpr std::string_view kListingCurrent =
    "AND K.Dan <= :DAN\n"
    "AND ( K.DanPrk >= :DAN OR K.DanPrk IS NULL )";
// Shared by every list and search: not matured before :DAN and shown online.
constexpr std::string_view kSecurityShown =
    "AND ( V.ZPDVP >= :DAN OR V.ZPDVP IS NULL )\n"
    "AND V.NetPrikaz = 'D'";

// DISTINCT because a security with several current listings would otherwise come once per listing.
constexpr std::string_view kListedHead =
    "SELECT DISTINCT V.SfVp, V.Krt, V.Nzv\n"
    "FROM KTC K, SFVP V, TRG T\n"
    "WHERE K.SFVP = V.SFVP\n"
    "AND K.SfTrg = T.SfTrg";
// Drops listings on markets of kind 'S'; GetListedSecurities adds it only when
// `exclude_fund_market` is set.
constexpr std::string_view kNoFundMarket = "AND T.SfTrz<>'S' ";
constexpr std::string_view kOnMarket = "AND K.SfTrg = :SFTRG";
// Market conditions chosen by MarketsOfFlags or by a contract's flags; at most one of them is
// added.
constexpr std::string_view kDomesticMarkets = "AND T.SfDrzTrg = 'S'";
constexpr std::string_view kForeignMarkets = "AND T.SfDrzTrg <> 'S'";
// Empty and missing codes first and equal codes by key, the same on both databases
// (PostgreSQL would put NULL last).
constexpr std::string_view kOrderByKrt = "ORDER BY V.KRT NULLS FIRST, V.SfVp";

// The priced lists join markets, prices and securities; kPricedFundFrom and kPricedOpenFund are
// added as a pair, because the condition needs the joined SFVPSKL.
constexpr std::string_view kPricedFrom = "FROM TRG R, TCN T, SFVP V";
constexpr std::string_view kPricedFundFrom = ", SFVPSKL S";
constexpr std::string_view kPricedJoin =
    "WHERE R.SfTrg = T.SfTrg\n"
    "AND T.SFVP = V.SFVP";
constexpr std::string_view kPricedOpenFund =
    "AND V.SFVP = S.SFVP\n"
    "AND S.STOPNKP = 'N'";
// A price counts when it is dated on or before :DAN on any market of kind :SFTRZ.
constexpr std::string_view kPricedOnKind =
    "AND R.SfTrz = :SFTRZ\n"
    "AND T.Dan <= :DAN";
// Added only for kind "T", where a price must also still be valid at :DAN.
constexpr std::string_view kPriceStillValid = "AND T.DanSpr >= :DAN";

// The outer DISTINCT merges a security held both as a position and in an order of the package,
// which UNION ALL keeps twice.
constexpr std::string_view kPackageHead =
    "SELECT Distinct V.* \n"
    "From ( \n"
    "SELECT V.* \n"
    "FROM SFVP V, NETPAKET N, POG P, POS S";
constexpr std::string_view kPackageFundFrom = ", SFVPSKL SK";
constexpr std::string_view kPackageJoin =
    "WHERE N.IDPOG = P.IDPOG\n"
    "AND P.IDPOG = S.IDPOG\n"
    "AND V.SFVP = S.SFVP";
// Sits in the positions branch only, so a fund ordered in the package is listed whether or not it
// is open.
constexpr std::string_view kPackageOpenFund =
    "AND V.SFVP = SK.SFVP\n"
    "AND SK.STOPNKP = 'N'";
// The package's orders; ordered by code and key so that both databases give one order.
constexpr std::string_view kPackageTail =
    "AND N.IDNETPAKET = :IDNETPAKET\n"
    "UNION ALL\n"
    "SELECT V.* \n"
    "FROM SFVP V, NETNRC N\n"
    "WHERE N.IdNetPaket = :IDNETPAKET\n"
    "AND N.SFVP=V.SFVP\n"
    "AND N.Status ='V' \n"
    "AND N.Transakcija ='I' \n"
    ") V\n"
    "Where ( V.ZPDVP >= :DAN OR V.ZPDVP IS NULL )\n"
    "AND V.NetPrikaz = 'D'\n"
    "ORDER BY V.KRT, V.SFVP";

// Ties each security to its issuer by an inner join, so a security without a matching OSB row is
// never found.
constexpr std::string_view kSearchListedHead =
    "SELECT DISTINCT V.SfVp, V.Krt, V.Nzv, O.NZV as IZDAJATELJ\n"
    "FROM KTC K, SFVP V, TRG T, OSB O\n"
    "WHERE K.SFVP = V.SFVP\n"
    "AND K.SfTrg = T.SfTrg\n"
    "AND O.SFOSB = V.SFOSBIZD";
// Unlike GetPricedSecurities, this search always binds :SFTRZ and has no fund filter.
constexpr std::string_view kSearchPricedHead =
    "SELECT DISTINCT V.SfVp, V.Krt, V.Nzv, O.NZV as IZDAJATELJ\n"
    "FROM TRG R, TCN T, SFVP V,OSB O\n"
    "WHERE R.SfTrg = T.SfTrg\n"
    "AND T.SFVP = V.SFVP\n"
    "AND R.SfTrz = :SFTRZ\n"
    "AND T.Dan <= :DAN\n"
    "AND O.SFOSB = V.SFOSBIZD";
// The patterns are bound; what the caller types, wildcards included, is matched as typed.
constexpr std::string_view kCodePrefix = " AND   V.KRT like (:KRTPATTERN)";
// LIKE under the Slovenian collation of the column can use no index, so the typed code's
// start before any wildcard is also given as a range of byte order, which the index
// SFVP_KRT_BYTES serves on both databases. LIKE compares bytes on both (SQLite with
// case_sensitive_like), so the range never drops a row the LIKE keeps.
constexpr std::string_view kCodeRange =
    " AND V.KRT COLLATE \"binary\" >= :KRTFROM AND V.KRT COLLATE \"binary\" < :KRTTO";
constexpr std::string_view kNamePart = " AND  V.NZV like (:NZVPATTERN)";
// Bound with % on both sides, so it matches the text anywhere in the issuer's name.
constexpr std::string_view kIssuerPart = " AND  O.NZV like (:IZDPATTERN)";
constexpr std::string_view kOnMarketKind = "AND T.SfTrz = :SFTRZ";
// Used when no market kind is given, so fund markets appear in the listed search only when asked
// for by kind 'S'.
constexpr std::string_view kNotFundMarketKind = "AND T.SfTrz <> 'S' ";

// The portal's rows; ordered beyond the code so that a security's several markets and
// coupon rows come in one order on both databases.
constexpr std::string_view kPortalHead =
    "SELECT DISTINCT V.SfVp, V.Krt, V.Nzv, O.Nzv as Izd, V.ISIN, T.Nzv as TrgKtc,\n"
    "F.SFFIN, F.Nzv as VrsFinIns, T.Krt as TrgKtcKrt\n"
    ",V.LOTEMS, V.GlvNmn, V.ZpdVp, KP.OBRPRC, KP.INXOBR, V.SFGLVENT\n"
    "FROM KTC K, OSB O, TRG T, FIN F, SFVP V\n"
    " LEFT OUTER JOIN KPN KP ON KP.SFVP = V.SFVP AND KP.PRVDAN <= :DAN AND KP.ZDNDAN > :DAN\n"
    "WHERE K.SFVP = V.SFVP AND V.SfOsbIzd=O.SfOsb AND K.SfTrg=T.SfTrg AND V.SfFin=F.SfFin\n"
    "AND K.Dan <= :DAN\n"
    "AND ( V.ZPDVP >= :DAN OR V.ZPDVP IS NULL )";
// The KPN join in kPortalHead is outer, so a security with no coupon period containing :DAN still
// comes, with OBRPRC and INXOBR empty.
constexpr std::string_view kPortalTail =
    "AND ( K.DanPrk >= :DAN OR K.DanPrk IS NULL )\n"
    "AND V.NetPrikaz = 'D'\n"
    "ORDER BY V.KRT, V.SfVp, T.Nzv, T.Krt, KP.OBRPRC, KP.INXOBR";

// The inner join with VPKRO keeps only listings with a valuation row dated on or before :Dan. A
// listing ending on :Dan is excluded here, while kListingCurrent still counts it.
constexpr std::string_view kListingsWithValuation =
    "SELECT\n"
    "  K.SfTrg,\n"
    "  T.SfTrz,\n"
    "  S.SfGlvEnt\n"
    "FROM\n"
    "  KTC K\n"
    "  JOIN SFVP S ON\n"
    "    S.SfVp = K.SfVp\n"
    "  JOIN TRG T ON\n"
    "    T.SfTrg = K.SfTrg\n"
    "  JOIN VPKRO V ON\n"
    "    V.SfVp = K.SfVp\n"
    "    AND V.SfTrgVrd = K.SfTrg\n"
    "    AND V.Dan <= :Dan\n"
    "WHERE\n"
    "  K.SfVp = :SfVp\n"
    "  AND K.Dan <= :Dan\n"
    "  AND (K.DanPrk > :Dan OR K.DanPrk IS NULL)";

bool IsYes(std::string_view flag) { return flag == "D"; }
// Any value other than "D", empty or "N" is neither yes nor no, so MarketsOfFlags adds no
// condition for it.
bool IsNo(std::string_view flag) { return flag.empty() || flag == "N"; }

// The market condition of the domestic and foreign flags; empty for no condition.
std::string_view MarketsOfFlags(std::string_view domestic, std::string_view foreign) {
  // Example: domestic "D" and foreign "" give domestic markets only; "D" and "D", or "N" and "N",
  // give no market condition.
  if (IsYes(domestic) && IsNo(foreign)) return kDomesticMarkets;
  if (IsNo(domestic) && IsYes(foreign)) return kForeignMarkets;
  return {};
}

// The ORDER BY line of a caller's order text, which is written into the statement and
// so may only name columns. Missing values sort as the smallest and equal rows by key,
// so that both databases give one order.
std::string OrderLine(std::string_view order) {
  // The default orders by short code with missing codes first, then by key.
  if (order.empty()) return std::string(kOrderByKrt);
  std::string line = "ORDER BY ";
  for (const TOrderItem& item : ParseOrderList(order))
    line += item.column + (item.descending ? " DESC NULLS LAST, " : " NULLS FIRST, ");
  return line + "V.SfVp";
}

// Throws EZoras with the invalid-integer message that names the text.
int64_t ParseKey(std::string_view text) {
  int64_t value = 0;
  if (!regional::TryParseInt(text, &value)) throw EZoras(Msg(msg::ecInvalidInteger, {text}));
  return value;
}

// Must test the same conditions as BindPatterns, so that every placeholder added here is bound
// there and none is bound without its fragment.
void AddPatterns(TFQuery& query, std::string_view code_prefix, std::string_view name_part,
                 std::string_view issuer_part) {
  if (!code_prefix.empty()) query.SQL().Add(kCodePrefix);
  // A code prefix from which LikePrefixRange derives a range adds the byte-order range next to the
  // LIKE.
  if (LikePrefixRange(code_prefix)) query.SQL().Add(kCodeRange);
  if (!name_part.empty()) query.SQL().Add(kNamePart);
  if (!issuer_part.empty()) query.SQL().Add(kIssuerPart);
}

void BindPatterns(TFQuery& query, std::string_view code_prefix, std::string_view name_part,
                  std::string_view issuer_part) {
  // The code is matched as a prefix: "KRK" binds "KRK%".
  if (!code_prefix.empty())
    query.ParamByName("KRTPATTERN").AsString(std::string(code_prefix) + "%");
  if (const std::optional<TLikePrefixRange> range = LikePrefixRange(code_prefix)) {
    query.ParamByName("KRTFROM").AsString(range->from);
    query.ParamByName("KRTTO").AsString(range->to);
  }
  if (!name_part.empty())
    query.ParamByName("NZVPATTERN").AsString("%" + std::string(name_part) + "%");
  if (!issuer_part.empty())
    query.ParamByName("IZDPATTERN").AsString("%" + std::string(issuer_part) + "%");
}

// Runs `query` and gives its packet, rows and first key (column `key`).
TSecurityList ListOf(TFQuery& query, std::string_view key) {
  // An empty result leaves the packet empty and both counts 0.
  query.Open();
  TSecurityList list;
  if (query.IsEmpty()) return list;
  query.First();
  // The key of the row the cursor is on after First, read from column `key`.
  list.first = query.FieldByName(key).AsInteger();
  list.rows = static_cast<int64_t>(query.RecordCount());
  list.packet = DataSetToPacket(query.DataSet(), -1);
  return list;
}

}  // namespace

// Only tblSFVP gets the derived fields here; GetSfvp and GetPricedSecurities add them to their own
// queries.
TSFVPBODM::TSFVPBODM() { DeclareDerivedFields(tblSFVP); }

void TSFVPBODM::DeclareDerivedFields(TSqlDataSet& dataset) {
  dataset.DeclareField(TFieldDecl::Calculated("SfFinLkp", TFieldType::kString, 80));
  dataset.DeclareField(TFieldDecl::Calculated("SfFisLkp", TFieldType::kString, 80));
  dataset.DeclareField(TFieldDecl::Calculated("OsbIzdLkp", TFieldType::kString, 80));
  dataset.DeclareField(TFieldDecl::Calculated("VrstaLkp", TFieldType::kString, 100));
  dataset.DeclareField(TFieldDecl::Calculated("PvzInLKP", TFieldType::kR8, 0));
  dataset.DeclareField(TFieldDecl::Calculated("PvzOutLKP", TFieldType::kR8, 0));
  dataset.DeclareField(TFieldDecl::Calculated("SfVltNmnLkp", TFieldType::kString, 10));
  dataset.DeclareField(TFieldDecl::Calculated("SfTrgKtcLkp", TFieldType::kString, 100));
  dataset.DeclareField(TFieldDecl::Calculated("SfTrgKtc", TFieldType::kI4, 0));
  dataset.DeclareField(TFieldDecl::Calculated("SpIzjLKP", TFieldType::kString, 20));
  dataset.DeclareField(TFieldDecl::Calculated("SfTrzKtc", TFieldType::kString, 20));
  // The handler captures `this`, so a dataset given to it must not be used after the module is
  // gone.
  dataset.OnCalcFields = [this](TSqlDataSet& row) { CalcDerivedFields(row); };
}

// Misses are cached too (found false), so an unknown kind is queried once per module. The map
// keeps references valid across later insertions.
const TSFVPBODM::TKindNames& TSFVPBODM::KindNames(const std::string& sffin) {
  auto found = kinds_.find(sffin);
  if (found != kinds_.end()) return found->second;
  TSqlParams params;
  params.Set("SFFIN", TValue::Text(sffin));
  TMemTable kind = RequireConnection().dbZor().Query(kInstrumentKind, params);
  kind.First();
  TKindNames names;
  if (!kind.IsEmpty()) {
    names.found = true;
    names.name = kind.FieldByName("NZV").Value();
    names.fiscal_name = kind.FieldByName("FISNZV").Value();
    const std::string listing_class = kind.FieldByName("SFLST").AsString();
    // Listing class "L" gets the shares text, "D" and "K" the bonds text, every other class the
    // other text.
    names.vrsta = Msg(listing_class == "L"                           ? msg::ecTextDelnice
                      : listing_class == "D" || listing_class == "K" ? msg::ecTextObveznice
                                                                     : msg::ecTextOstalo);
  }
  return kinds_.emplace(sffin, std::move(names)).first->second;
}

const TValue& TSFVPBODM::CurrencyCode(const std::string& sfvlt) {
  auto found = currencies_.find(sfvlt);
  if (found != currencies_.end()) return found->second;
  TSqlParams params;
  params.Set("SFVLT", TValue::Text(sfvlt));
  TMemTable code = RequireConnection().dbZor().Query(kCurrencyCode, params);
  code.First();
  // A currency without a row is cached as an empty value and set as such into SfVltNmnLkp.
  TValue krt = code.IsEmpty() ? TValue() : code.FieldByName("KRT").Value();
  return currencies_.emplace(sfvlt, std::move(krt)).first->second;
}

void TSFVPBODM::CalcDerivedFields(TSqlDataSet& row) {
  TDbConnection& db = RequireConnection().dbZor();

  const std::string sffin = row.FieldByName("SfFin").AsString();
  const TKindNames& kind = KindNames(sffin);
  // For an unknown kind the three kind fields stay unset.
  if (kind.found) {
    row.FieldByName("SfFinLkp").SetValue(kind.name);
    row.FieldByName("VrstaLkp").SetString(kind.vrsta);
    row.FieldByName("SfFisLkp").SetValue(kind.fiscal_name);
  }

  // The issuer is queried for every row and is not cached, unlike kinds and currencies.
  if (!row.FieldByName("SfOsbIzd").IsNull()) {
    TSqlParams params;
    params.Set("SFOSB", row.FieldByName("SfOsbIzd").Value());
    TMemTable issuer = db.Query(kIssuer, params);
    issuer.First();
    if (!issuer.IsEmpty())
      row.FieldByName("OsbIzdLkp")
          .SetString(issuer.FieldByName("Nzv").AsString() + " " +
                     issuer.FieldByName("Ime").AsString());
  }

  const TValue sfvp = row.FieldByName("SfVP").Value();
  // Fund data exists only for instrument kind "T"; for other kinds the three fund fields stay
  // unset.
  if (sffin == "T") {
    TSqlParams params;
    params.Set("SFVP", sfvp);
    TMemTable fund = db.Query(kFundData, params);
    fund.First();
    if (!fund.IsEmpty()) {
      row.FieldByName("PvzInLKP").SetValue(fund.FieldByName("PvzIn").Value());
      row.FieldByName("PvzOutLKP").SetValue(fund.FieldByName("PvzOut").Value());
      row.FieldByName("SpIzjLKP").SetValue(fund.FieldByName("SpIzj").Value());
    }
  }

  const std::string currency = row.FieldByName("SfVltNmn").AsString();
  if (!currency.empty()) row.FieldByName("SfVltNmnLkp").SetValue(CurrencyCode(currency));

  // The listing of today, not of a list's query date: a row reads the same wherever it
  // comes from.
  TSqlParams params;
  params.Set("SfVp", sfvp);
  params.Set("DAN", TValue::Date(Now().DatePart()));
  // Several current listings are ordered by SfKtc descending, so the row with the highest listing
  // key supplies the market.
  TMemTable listing = db.Query(kCurrentListing, params);
  listing.First();
  if (listing.IsEmpty()) {
    // Without a current listing only SfTrgKtc is set, to 0; SfTrzKtc and SfTrgKtcLkp stay unset.
    row.FieldByName("SfTrgKtc").SetInteger(0);
    return;
  }
  row.FieldByName("SfTrgKtc").SetValue(listing.FieldByName("SfTrg").Value());
  row.FieldByName("SfTrzKtc").SetValue(listing.FieldByName("SfTrz").Value());
  row.FieldByName("SfTrgKtcLkp").SetValue(listing.FieldByName("Nzv").Value());
}

// Finds the row by its key; the derived fields come through the handler set in the constructor.
bool TSFVPBODM::LocateSfvp(int64_t sfvp) { return tblSFVP.FindByKey({TValue::Integer(sfvp)}); }

std::string TSFVPBODM::GetSfvp(int64_t sfvp) {
  TFQuery query(this, "qSFVP");
  query.SQL().Add("SELECT " + std::string(kSecurityColumns));
  query.SQL().Add(kSecurityByKey);
  query.ParamByName("SFVP").AsInteger(sfvp);
  // Declared before Open so that the packet carries the derived fields.
  DeclareDerivedFields(query);
  query.Open();
  return PacketOrEmpty(query);
}

int64_t TSFVPBODM::FindSfVpByKrt(std::string_view krt) {
  // An empty code returns 0 without querying.
  if (krt.empty()) return 0;
  TFQuery query(this, "qSFVPKrt");
  query.SQL().SetText(kSecurityByKrt);
  query.ParamByName("KRT").AsString(krt);
  query.Open();
  if (query.IsEmpty()) return 0;
  query.First();
  return query.FieldByName("SfVp").AsInteger();
}

TSecurityList TSFVPBODM::GetListedSecurities(int64_t sftrg, std::string_view domestic,
                                             bool exclude_fund_market, std::string_view order,
                                             std::string_view id_pog, std::string_view foreign,
                                             TDateTime date) {
  const std::string order_line = OrderLine(order);
  TFQuery query(this, "qListed");
  query.SQL().Add(kListedHead);
  if (exclude_fund_market) query.SQL().Add(kNoFundMarket);
  int64_t contract = 0;
  // The contract text is parsed only when no market is given, so an invalid `id_pog` throws only
  // then. A contract key of 0 or below falls through to the flags.
  if (sftrg <= 0 && !id_pog.empty()) contract = ParseKey(id_pog);
  if (sftrg > 0) {
    query.SQL().Add(kOnMarket);
  } else if (contract > 0) {
    TSqlParams params;
    params.Set("IDPOG", TValue::Integer(contract));
    TMemTable pog = RequireConnection().dbZor().Query(kContractMarkets, params);
    pog.First();
    // A contract that is not found trades on neither kind: the foreign markets, as the
    // flags of an empty row choose.
    std::string pog_dmc, pog_tt;
    if (!pog.IsEmpty()) {
      pog_dmc = pog.FieldByName("PogDmc").AsString();
      pog_tt = pog.FieldByName("PogTT").AsString();
    }
    // Both flags "D" add no condition. PogDmc "D" alone gives domestic markets, and every other
    // case gives foreign.
    if (!(IsYes(pog_dmc) && IsYes(pog_tt)))
      query.SQL().Add(IsYes(pog_dmc) ? kDomesticMarkets : kForeignMarkets);
  } else if (std::string_view line = MarketsOfFlags(domestic, foreign); !line.empty()) {
    query.SQL().Add(line);
  }
  query.SQL().Add(kListingCurrent);
  query.SQL().Add(kSecurityShown);
  query.SQL().Add(order_line);
  // Bound only in the branch that added kOnMarket.
  if (sftrg > 0) query.ParamByName("SFTRG").AsInteger(sftrg);
  query.ParamByName("DAN").AsDate(date.DatePart());
  return ListOf(query, "SfVp");
}

TSecurityList TSFVPBODM::GetPricedSecurities(std::string_view sftrz, bool fund_units,
                                             std::string_view order, TDateTime date) {
  const std::string order_line = OrderLine(order);
  TFQuery query(this, "qPriced");
  query.SQL().Add("SELECT DISTINCT " + std::string(kSecurityColumns));
  query.SQL().Add(kPricedFrom);
  if (fund_units) query.SQL().Add(kPricedFundFrom);
  query.SQL().Add(kPricedJoin);
  if (fund_units) query.SQL().Add(kPricedOpenFund);
  query.SQL().Add(kPricedOnKind);
  if (sftrz == "T") query.SQL().Add(kPriceStillValid);
  query.SQL().Add(kSecurityShown);
  query.SQL().Add(order_line);
  query.ParamByName("SFTRZ").AsString(sftrz);
  query.ParamByName("DAN").AsDate(date.DatePart());
  DeclareDerivedFields(query);
  // The key column is spelled "SfVP" here and "SfVp" elsewhere; ListOf reads whichever name is
  // passed.
  return ListOf(query, "SfVP");
}

TSecurityList TSFVPBODM::GetPackageSecurities(std::string_view id_net_paket, bool fund_units,
                                              TDateTime date) {
  // Parsed before the statement is built, so an invalid package key throws before any query runs.
  const int64_t package = ParseKey(id_net_paket);
  TFQuery query(this, "qPackage");
  query.SQL().Add(kPackageHead);
  if (fund_units) query.SQL().Add(kPackageFundFrom);
  query.SQL().Add(kPackageJoin);
  if (fund_units) query.SQL().Add(kPackageOpenFund);
  query.SQL().Add(kPackageTail);
  query.ParamByName("IDNETPAKET").AsInteger(package);
  query.ParamByName("DAN").AsDate(date.DatePart());
  return ListOf(query, "SfVP");
}

std::string TSFVPBODM::SearchListedSecurities(std::string_view code_prefix,
                                              std::string_view name_part, std::string_view foreign,
                                              std::string_view domestic, TDateTime date,
                                              std::string_view sftrz,
                                              std::string_view issuer_part) {
  TFQuery query(this, "qSearchListed");
  query.SQL().Add(kSearchListedHead);
  AddPatterns(query, code_prefix, name_part, issuer_part);
  // A given market kind replaces both the flags and the exclusion of fund markets.
  if (!sftrz.empty()) {
    query.SQL().Add(kOnMarketKind);
  } else {
    if (std::string_view line = MarketsOfFlags(domestic, foreign); !line.empty())
      query.SQL().Add(line);
    query.SQL().Add(kNotFundMarketKind);
  }
  query.SQL().Add(kListingCurrent);
  query.SQL().Add(kSecurityShown);
  // Ordered by the default line, since this search takes no order text.
  query.SQL().Add(kOrderByKrt);
  BindPatterns(query, code_prefix, name_part, issuer_part);
  if (!sftrz.empty()) query.ParamByName("SFTRZ").AsString(sftrz);
  query.ParamByName("DAN").AsDate(date.DatePart());
  query.Open();
  return PacketOrEmpty(query);
}

TSecurityList TSFVPBODM::SearchPricedSecurities(std::string_view code_prefix,
                                                std::string_view name_part, std::string_view order,
                                                std::string_view sftrz,
                                                std::string_view issuer_part, TDateTime date) {
  const std::string order_line = OrderLine(order);
  TFQuery query(this, "qSearchPriced");
  query.SQL().Add(kSearchPricedHead);
  AddPatterns(query, code_prefix, name_part, issuer_part);
  if (sftrz == "T") query.SQL().Add(kPriceStillValid);
  query.SQL().Add(kSecurityShown);
  query.SQL().Add(order_line);
  BindPatterns(query, code_prefix, name_part, issuer_part);
  query.ParamByName("SFTRZ").AsString(sftrz);
  query.ParamByName("DAN").AsDate(date.DatePart());
  TSecurityList list = ListOf(query, "SfVp");
  // Zeroed after ListOf, so callers get the packet and row count but no first key.
  list.first = 0;
  return list;
}

std::string TSFVPBODM::GetPortalSecurities(std::string_view quoted_codes, TDateTime date) {
  const std::vector<std::string> codes = ParseQuotedCodes(quoted_codes);
  TFQuery query(this, "qPortal");
  query.SQL().Add(kPortalHead);
  // An empty code list adds no IN condition, so every security qualifies; CodeListParams names one
  // placeholder per code.
  if (!codes.empty()) query.SQL().Add("AND V.KRT IN (" + CodeListParams("KRT", codes.size()) + ")");
  query.SQL().Add(kPortalTail);
  BindCodeList(query, "KRT", codes);
  query.ParamByName("DAN").AsDate(date.DatePart());
  query.Open();
  return PacketOrEmpty(query);
}

bool TSFVPBODM::IsListedOnlyOnKind3(int64_t sfvp, TDateTime date) {
  TSqlParams params;
  params.Set("SfVp", TValue::Integer(sfvp));
  params.Set("Dan", TValue::Date(date.DatePart()));
  TMemTable rows = RequireConnection().dbZor().Query(kListingsWithValuation, params);
  // No current listing with valuation data gives false, not true.
  if (rows.IsEmpty()) return false;
  for (rows.First(); !rows.Eof(); rows.Next())
    if (rows.FieldByName("SfTrz").AsString() != "3") return false;
  return true;
}

}  // namespace zoras
