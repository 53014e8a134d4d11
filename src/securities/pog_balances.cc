/*
 * Builds a contract's portal balance from one of two sources: with the INISET new-valuation switch
 * on, the depository events module values the contract at the date; otherwise the holdings-history
 * module supplies the stored rows of the last valuation day on or before it. One reader maps each
 * source's own column names onto the same balance row and adds up value and interest.
 */
#include "securities/pog_balances.h"

#include "db/bodm.h"
#include "packet/packet_reader.h"
#include "securities/depository.h"
#include "securities/holdings_history.h"
#include "settings/iniset.h"

namespace zoras {
namespace {

// Where each amount of a balance row stands in the packet of one source.
struct TBalanceColumns {
  std::string_view krt, nzv, sf_fis, krt_ent, lots, pledged, price, value, interest, total;
};

// Names are listed in the member order of TBalanceColumns; the valuation packet calls the lots Vp
// and the total ZnesekSIT.
constexpr TBalanceColumns kValuationColumns = {"KRT", "Nzv",  "SFFIS",    "KRTENT",  "Vp",
                                               "Zst", "Cena", "Vrednost", "Obresti", "ZnesekSIT"};
constexpr TBalanceColumns kHistoryColumns = {"Krt", "Nzv",    "SfFis",  "KrtEnt", "Lot",
                                             "Zst", "GlvTcj", "GlvSIT", "ObrSIT", "VrdSIT"};

TPogBalances ReadBalances(std::string_view packet, const TBalanceColumns& columns) {
  TPogBalances balances;
  // Both modules return the empty text when nothing qualifies, which gives no rows and zero
  // totals.
  if (packet.empty()) return balances;
  TMemTable rows = LoadPacket(packet);
  const auto text = [&](std::string_view name) { return rows.FieldByName(name).AsString(); };
  const auto number = [&](std::string_view name) { return rows.FieldByName(name).AsFloat(); };
  for (rows.First(); !rows.Eof(); rows.Next()) {
    TPogBalance row{text(columns.krt),     text(columns.nzv),     text(columns.sf_fis),
                    text(columns.krt_ent), number(columns.lots),  number(columns.pledged),
                    number(columns.price), number(columns.value), number(columns.interest),
                    number(columns.total)};
    balances.value += row.value;
    balances.interest += row.interest;
    balances.rows.push_back(std::move(row));
  }
  return balances;
}

}  // namespace

TPogBalances GetPogBalances(TDM& connection, int64_t id_pog, std::string_view fiscal,
                            TDateTime date) {
  if (TBODM::CreateOnConnection<TINISETBODM>(connection)->PortalNewValuation()) {
    auto events = TBODM::CreateOnConnection<TDOGBODM>(connection);
    return ReadBalances(events->GetPogValuation(id_pog, fiscal, date), kValuationColumns);
  }
  auto history = TBODM::CreateOnConnection<TVPSHSTBODM>(connection);
  // The rows come from the last holdings day, not from `date` itself.
  const TDateTime day = history->GetLastValuationDate(id_pog, date);
  return ReadBalances(history->GetHoldings(id_pog, fiscal, day), kHistoryColumns);
}

}  // namespace zoras
