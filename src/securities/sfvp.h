// The securities catalogue (SFVP and the listings, markets, instrument kinds and fund data
// around it): a security by key or short code, the securities of a market, of a contract's
// markets, priced on a kind of market or held in an order package, the pickers' free-text
// searches and the portal's rows. It writes nothing.
//
// Every list and search returns only securities shown online (NetPrikaz 'D') and not
// matured at the query date (ZpdVp empty or on or after it); a listing counts at the date
// when it started on or before it and has not ended before it. Dates count as whole days.
// Packets are data packets; an empty text when no row qualifies.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/datetime.h"
#include "db/bodm.h"
#include "db/query.h"
#include "db/table.h"
#include "packet/value.h"

namespace zoras {

// A list's result: the packet, its number of rows and the key of its first row (0 when
// there is none).
struct TSecurityList {
  std::string packet;
  int64_t rows = 0;
  int64_t first = 0;
};

class TSFVPBODM : public TBODM {
 public:
  TSFVPBODM();

  // Makes the security `sfvp` the current row of Security(), with its derived fields
  // (matured and hidden securities too); false when it does not exist.
  bool LocateSfvp(int64_t sfvp);
  // The current row of the last LocateSfvp.
  TSqlDataSet& Security() { return tblSFVP; }

  // The security packet (the catalogue columns and the derived fields) of `sfvp`, matured
  // or hidden too; empty when it does not exist.
  std::string GetSfvp(int64_t sfvp);
  // The key of the security whose short code is `krt` (exactly); 0 when none or `krt` is
  // empty.
  int64_t FindSfVpByKrt(std::string_view krt);

  // SfVp, Krt, Nzv of the securities listed at `date`: on the market `sftrg` when above 0;
  // else on the markets of the contract `id_pog` when it is a number above 0; else on the
  // domestic or foreign markets as the flags `domestic`/`foreign` ("D" yes) choose. Without
  // fund markets (kind "S") when `exclude_fund_market`. `order` replaces the order by short
  // code (missing, then empty codes first): column names, each optionally with an alias
  // and ASC/DESC, comma-separated; missing values sort as the smallest, equal rows by key.
  // Throws EZoras "'%s' is not a valid integer value" for an `id_pog` that is not a number
  // and "Neveljaven vrstni red: %s" for another `order`.
  TSecurityList GetListedSecurities(int64_t sftrg, std::string_view domestic,
                                    bool exclude_fund_market, std::string_view order,
                                    std::string_view id_pog, std::string_view foreign,
                                    TDateTime date);
  // Security packets of the securities with a price on a market of kind `sftrz` dated on
  // or before `date` (for kind "T" a price still valid at the date), only open funds
  // (SFVPSKL.STOPNKP 'N') when `fund_units`. Throws for `order` as GetListedSecurities.
  TSecurityList GetPricedSecurities(std::string_view sftrz, bool fund_units, std::string_view order,
                                    TDateTime date);
  // The SFVP rows (no derived fields) of the positions of the package's contract (only
  // open funds when `fund_units`) and of the package's kind "I" orders in status "V".
  // Throws EZoras "'%s' is not a valid integer value" for an `id_net_paket` that is not a
  // number.
  TSecurityList GetPackageSecurities(std::string_view id_net_paket, bool fund_units,
                                     TDateTime date);

  // The picker's search among listed securities: SfVp, Krt, Nzv, IZDAJATELJ (the issuer's
  // name) of those whose short code begins with `code_prefix`, whose name contains
  // `name_part` and whose issuer's name contains `issuer_part` (empty texts do not
  // restrict; LIKE wildcards typed in them act as wildcards). On markets of kind `sftrz`
  // when given, else on the flags' markets (as GetListedSecurities) other than fund
  // markets. Ordered by short code (missing, then empty codes first; equal codes by key).
  std::string SearchListedSecurities(std::string_view code_prefix, std::string_view name_part,
                                     std::string_view foreign, std::string_view domestic,
                                     TDateTime date, std::string_view sftrz,
                                     std::string_view issuer_part);
  // As SearchListedSecurities among the securities priced on a market of kind `sftrz` (as
  // GetPricedSecurities); `first` of the result is 0. Throws for `order` as
  // GetListedSecurities.
  TSecurityList SearchPricedSecurities(std::string_view code_prefix, std::string_view name_part,
                                       std::string_view order, std::string_view sftrz,
                                       std::string_view issuer_part, TDateTime date);

  // The portal's catalogue rows (SfVp, Krt, Nzv, Izd, ISIN, TrgKtc, SFFIN, VrsFinIns,
  // TrgKtcKrt, LOTEMS, GlvNmn, ZpdVp, OBRPRC, INXOBR, SFGLVENT): one per listing current at
  // `date` and coupon period containing it, of all securities or of those whose short
  // codes `quoted_codes` lists ("'KRKG','PETG'", apostrophes inside a code doubled).
  // Throws EZoras "Neveljaven seznam šifer: %s" for another list.
  std::string GetPortalSecurities(std::string_view quoted_codes, TDateTime date);

  // True when the security has a listing current at `date` (one ending on the date no
  // longer counts) with valuation data, and every such listing is on a market of kind "3".
  bool IsListedOnlyOnKind3(int64_t sfvp, TDateTime date);

 private:
  // Adds the derived fields to a query of security rows.
  void DeclareDerivedFields(TSqlDataSet& dataset);
  // Fills the derived fields of the current row.
  void CalcDerivedFields(TSqlDataSet& row);

  // The names of an instrument kind and the code of a currency, read once per module:
  // a list's rows share a few of them.
  struct TKindNames {
    bool found = false;
    TValue name;         // FIN.NZV
    TValue fiscal_name;  // FIS.NZV of FIN.SFFIS
    std::string vrsta;   // the listing class's text
  };
  const TKindNames& KindNames(const std::string& sffin);
  const TValue& CurrencyCode(const std::string& sfvlt);

  TFilter tblSFVP{this, "tblSFVP", "SFVP", "SfVP"};
  std::map<std::string, TKindNames> kinds_;
  std::map<std::string, TValue> currencies_;
};

}  // namespace zoras
