// TNETNRCBODM: the order packets, in the single order's layout and the listing's, and
// their display fields: the names, texts and figures a screen shows beside an order's
// columns, one group at a time, from the row and the rows it names.
#include "orders/netnrc.h"

#include <cmath>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "base/regional.h"
#include "clients/packet_layout.h"
#include "orders/order_kinds.h"
#include "packet/packet_writer.h"
#include "settings/euro.h"

namespace zoras {
namespace {

// The depository member code of the house.
constexpr std::string_view kHouseMember = "2P";
constexpr std::string_view kClauseTextSql =
    "SELECT TEKST FROM KLAVZULA WHERE KLAVZULAID = :BEKLAVZULAID";

// The single-order packet: result columns and computed fields (with their widths; 0 is
// the boolean IsStornable, -1 the clause's memo) in this order.
struct TPacketField {
  std::string_view name;
  int computed = -2;  // -2: a column of NETNRC
};
constexpr int kColumn = -2;
constexpr int kBoolean = 0;
constexpr int kMemo = -1;
const TPacketField kHead[] = {{"IdNetNrc"},
                              {"IdNetPaket"},
                              {"Vneseno"},
                              {"Transakcija"},
                              {"Status"},
                              {"IdNrc"},
                              {"StNrc"},
                              {"Opomba"},
                              {"SfVP"},
                              {"Lot"},
                              {"LotMin"},
                              {"GlvTcj"},
                              {"Dan"},
                              {"Rok"},
                              {"SfNrcTcj"},
                              {"SfNrcTrm"},
                              {"SfNrcPgj"},
                              {"Ptz"},
                              {"SfRcn"},
                              {"Avans"},
                              {"Stranka"},
                              {"Naslov"},
                              {"Dvs"},
                              {"Mts"},
                              {"KrtKDD"},
                              {"Clan"},
                              {"Stranka2"},
                              {"Naslov2"},
                              {"Mts2"},
                              {"OpombaC"},
                              {"TransakcijaLKP", 80},
                              {"TransakcijaGRPLKP", 40},
                              {"StatusLKP", 20},
                              {"SfVPLKP", 10},
                              {"SfVPLKPNZV", 80},
                              {"Opis", 250},
                              {"SfNrcTcjLKP", 80},
                              {"SfNrcTrmLKP", 80},
                              {"SfNrcPgjLKP", 80},
                              {"SfNrcTcjLKPGlvTcj", 120},
                              {"SfNrcTrmLKPRok", 120},
                              {"SfNrcPgjLKPLotMin", 120},
                              {"RcnLKP", 40},
                              {"RcnOsbBnkLKP", 20}};
const TPacketField kSingleMiddle[] = {{"IdPog2"},
                                      {"IdClan"},
                                      {"SfOsb2"},
                                      {"Lastni"},
                                      {"TxtNsl"},
                                      {"PtzOpis", 40},
                                      {"IdNetRcn"},
                                      {"StNrcInt"},
                                      {"SfBnt"},
                                      {"SfBntLKP", 80},
                                      {"ClanKDDLkp", 10},
                                      {"ClanKddToLkp", 10},
                                      {"Obr"},
                                      {"Glv"},
                                      {"DanDos"},
                                      {"Stranka3"},
                                      {"Naslov3"},
                                      {"Mts3"},
                                      {"SfOsbDns"},
                                      {"SfOsbDnsLkp", 20},
                                      {"KrtKddToLkp", 10},
                                      {"KrtKddLkp", 10},
                                      {"IdClanLkp", 10},
                                      {"PDosLkp", 40},
                                      {"PDos"}};
const TPacketField kListingMiddle[] = {{"Lastni"},
                                       {"SfOsb2"},
                                       {"IdClan"},
                                       {"IdPog2"},
                                       {"TxtNsl"},
                                       {"PtzOpis", 40},
                                       {"IdNetRcn"},
                                       {"StNrcInt"},
                                       {"SfBnt"},
                                       {"SfBntLKP", 80},
                                       {"Obr"},
                                       {"Glv"},
                                       {"DanDos"},
                                       {"Stranka3"},
                                       {"Naslov3"},
                                       {"Mts3"},
                                       {"SfOsbDns"},
                                       {"SfOsbDnsLkp", 20},
                                       {"IdClanLkp", 10},
                                       {"ClanKDDLkp", 10},
                                       {"ClanKddToLkp", 10},
                                       {"KrtKddLkp", 10},
                                       {"KrtKddToLkp", 10},
                                       {"PDos"},
                                       {"PDosLkp", 40}};
const TPacketField kTail[] = {{"SfVPLKPISIN", 14},
                              {"VrdNrc"},
                              {"PvzPrj"},
                              {"PvzPrjVrd"},
                              {"InvVrdNrc"},
                              {"SfVPLKPENOTA", 10},
                              {"SfVlt"},
                              {"TIPINX"},
                              {"SfVP2"},
                              {"SfVP2LKP", 10},
                              {"SfVP2LKPNZV", 80},
                              {"SfVltLKP", 3},
                              {"SFVLTAVANS"},
                              {"VLTAVANSLKP", 80},
                              {"SfGlvEntLKP", 10},
                              {"DMCVLT", 1},
                              {"DMCVLTLKP", 3},
                              {"IdPogPsr"},
                              {"IdPogPsrLKP", 80},
                              {"IsStornable", kBoolean},
                              {"IdNetNrcGen"},
                              {"TransakcijaGRPGENLKP", 40},
                              {"SfNrcGlvTclVltLkp", 60},
                              {"LotToStringLKP", 250},
                              {"SfPri"},
                              {"SfPro"},
                              {"BestExec"},
                              {"BestExecLkp", 80},
                              {"SfPriLkp", 80},
                              {"SfProLkp", 80},
                              {"BEKLAVZULAID"},
                              {"PROKLAVZULAID"},
                              {"BeKlavzulaText", kMemo},
                              {"SfSnr"},
                              {"LotGlvTcj", 40}};

void AddFields(TPacketLayout* layout, const std::vector<TFieldDef>& columns,
               std::span<const TPacketField> fields) {
  for (const TPacketField& f : fields) {
    if (f.computed == kColumn) {
      layout->AddColumn(columns, f.name);
    } else if (f.computed == kBoolean) {
      layout->AddComputed(std::string(f.name), TFieldType::kBoolean);
    } else if (f.computed == kMemo) {
      layout->AddComputed(std::string(f.name), TFieldType::kMemo);
    } else {
      layout->AddText(std::string(f.name), f.computed);
    }
  }
}

void SetDisplay(TMemTable* row, std::string_view name, std::string_view text) {
  if (!text.empty()) SetFieldText(row, name, text);
}

}  // namespace

// What the display fields read besides the row, through the module's tables. The rows
// of one packet repeat their codes, securities and packages, so those are read once per
// packet; the other look-ups are read for each row.
class TOrderLookups {
 public:
  struct TSecurity {
    std::string krt, nzv, isin, sf_glv_ent, sf_vlt_nmn;
  };
  // A money account: its number and the name of the bank that keeps it.
  struct TAccount {
    std::string number, bank;
  };

  explicit TOrderLookups(TNETNRCBODM* module) : module_(*module) {}

  // The name (NZV) and the short text (KRT) of code `value` of code list `list`; "" for
  // an empty value or one the list does not have.
  std::string CodeName(std::string_view list, std::string_view value) {
    return Code(list, value).first;
  }
  std::string CodeShort(std::string_view list, std::string_view value) {
    return Code(list, value).second;
  }

  // The security `sf_vp`; nullptr for null or a security that does not exist.
  const TSecurity* Security(const TFieldView& sf_vp) {
    if (sf_vp.IsNull()) return nullptr;
    const int64_t key = sf_vp.AsInteger();
    auto found = securities_.find(key);
    if (found == securities_.end()) {
      std::optional<TSecurity> value;
      TFilter& table = module_.tblSFVP;
      if (IntegerFits(TFieldType::kI2, key) && table.FindByKey({TValue::Integer(key)})) {
        const TMemTable& s = table.DataSet();
        value = TSecurity{FieldText(s, "Krt"), FieldText(s, "Nzv"), FieldText(s, "Isin"),
                          FieldText(s, "SfGlvEnt"), FieldText(s, "SfVltNmn")};
      }
      found = securities_.emplace(key, value).first;
    }
    return found->second ? &*found->second : nullptr;
  }

  // The depository account (KrtKDD) of the contract of package `id_net_paket`; "" for
  // null or a package without contract.
  std::string DepositoryAccount(const TFieldView& id_net_paket) {
    if (id_net_paket.IsNull()) return {};
    auto found = depository_accounts_.find(id_net_paket.AsInteger());
    if (found == depository_accounts_.end()) {
      const int64_t id_pog = module_.PackageContract(id_net_paket.AsInteger());
      TFilter& contracts = module_.tblPOG;
      std::string krt_kdd;
      if (id_pog != 0 && contracts.FindByKey({TValue::Integer(id_pog)})) {
        krt_kdd = FieldText(contracts.DataSet(), "KrtKDD");
      }
      found = depository_accounts_.emplace(id_net_paket.AsInteger(), krt_kdd).first;
    }
    return found->second;
  }

  // Column `column` of contract `id_pog`; "" for null or a contract that does not exist.
  std::string Contract(const TFieldView& id_pog, std::string_view column) {
    if (id_pog.IsNull()) return {};
    return Find(module_.tblPOG, TValue::Integer(id_pog.AsInteger()), column);
  }
  // Column `column` of currency `code`; "" for none.
  std::string Currency(std::string_view code, std::string_view column) {
    if (code.empty()) return {};
    return Find(module_.tblVLT, TValue::Text(std::string(code)), column);
  }
  // The name of the BNT row `sf_bnt` (an account opening's group); "" for none.
  std::string BntName(const TFieldView& sf_bnt) {
    if (sf_bnt.IsNull() || !IntegerFits(TFieldType::kI2, sf_bnt.AsInteger())) return {};
    return Find(module_.tblBNT, TValue::Integer(sf_bnt.AsInteger()), "Nzv");
  }

  // The client's money account `sf_rcn` (RCN), the package's `id_net_rcn` (NETRCN);
  // nothing for null or an account that does not exist.
  std::optional<TAccount> MoneyAccount(const TFieldView& sf_rcn) {
    return Account(module_.tblRCN, sf_rcn);
  }
  std::optional<TAccount> PackageMoneyAccount(const TFieldView& id_net_rcn) {
    return Account(module_.tblNETRCN, id_net_rcn);
  }

  // The text of best-execution clause `id`; nothing for null, a clause that does not
  // exist or one without text.
  std::optional<std::string> ClauseText(const TFieldView& id) {
    if (id.IsNull()) return std::nullopt;
    TFQuery& q = module_.qLookup;
    q.SQL().SetText(kClauseTextSql);
    q.ParamByName("BEKLAVZULAID").AsInteger(id.AsInteger());
    q.Open();
    std::optional<std::string> text;
    if (!q.IsEmpty()) {
      q.First();
      const TFieldView found = q.FieldByName("TEKST");
      if (!found.IsNull()) text = found.AsString();
    }
    q.Close();
    return text;
  }

 private:
  std::pair<std::string, std::string> Code(std::string_view list, std::string_view value) {
    std::pair<std::string, std::string> texts;
    if (value.empty()) return texts;
    const auto key = std::make_pair(std::string(list), std::string(value));
    auto found = codes_.find(key);
    if (found == codes_.end()) {
      TSIFBODM& codes = module_.codes_;
      if (codes.FindCode(list, value)) texts = {codes.Nzv(), codes.Krt()};
      found = codes_.emplace(key, texts).first;
    }
    return found->second;
  }

  // Column `column` of the row of `table` with key `key`; "" when there is none.
  static std::string Find(TFilter& table, TValue key, std::string_view column) {
    if (!table.FindByKey({std::move(key)})) return {};
    return FieldText(table.DataSet(), column);
  }

  std::optional<TAccount> Account(TFilter& table, const TFieldView& id) {
    if (id.IsNull()) return std::nullopt;
    if (!table.FindByKey({TValue::Integer(id.AsInteger())})) return std::nullopt;
    const TMemTable& account = table.DataSet();
    return TAccount{FieldText(account, "Rcn"), PersonName(account.FieldByName("SfOsbBnk"))};
  }

  std::string PersonName(const TFieldView& sf_osb) {
    if (sf_osb.IsNull()) return {};
    return Find(module_.tblOSB, TValue::Integer(sf_osb.AsInteger()), "Nzv");
  }

  TNETNRCBODM& module_;
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> codes_;
  std::map<int64_t, std::optional<TSecurity>> securities_;
  std::map<int64_t, std::string> depository_accounts_;
};

namespace {

// The names of the order's kind, its group and status, and whether it may still be
// cancelled or changed as far as its row tells.
void SetStateFields(TMemTable* row) {
  const std::string kind = FieldText(*row, "Transakcija");
  const std::string status = FieldText(*row, "Status");
  SetDisplay(row, "TransakcijaLKP", TNETNRCBODM::KindName(kind));
  SetDisplay(row, "TransakcijaGRPLKP", TNETNRCBODM::KindGroupName(kind));
  SetDisplay(row, "StatusLKP", TNETNRCBODM::StatusName(status));
  row->FieldByName("IsStornable")
      .SetBoolean(TNETNRCBODM::IsStornableState(kind, status, FieldText(*row, "SfSnr")));
}

// The security's codes, names and units; a switch's second security.
void SetSecurityFields(TMemTable* row, TOrderLookups& lookups) {
  if (const TOrderLookups::TSecurity* vp = lookups.Security(row->FieldByName("SfVP"))) {
    SetDisplay(row, "SfVPLKP", vp->krt);
    SetDisplay(row, "SfVPLKPNZV", vp->nzv);
    SetDisplay(row, "SfVPLKPISIN", vp->isin);
    SetDisplay(row, "SfGlvEntLKP", lookups.CodeShort("ENT", vp->sf_glv_ent));
    SetDisplay(row, "SfVPLKPENOTA", lookups.CodeShort("ENT", vp->sf_vlt_nmn));
  }
  if (FieldText(*row, "Transakcija") != "X") return;
  if (const TOrderLookups::TSecurity* vp2 = lookups.Security(row->FieldByName("SfVP2"))) {
    SetDisplay(row, "SfVP2LKP", vp2->krt);
    SetDisplay(row, "SfVP2LKPNZV", vp2->nzv);
  }
}

// The names of the price, validity and condition codes, each alone and with its figure
// (the limit price, the last day, the least lots).
void SetTermFields(TMemTable* row, TOrderLookups& lookups) {
  const std::string price_name = lookups.CodeName("NRCTCJ", FieldText(*row, "SfNrcTcj"));
  const std::string term_name = lookups.CodeName("NRCTRM", FieldText(*row, "SfNrcTrm"));
  const std::string condition_name = lookups.CodeName("NRCPGJ", FieldText(*row, "SfNrcPgj"));
  SetDisplay(row, "SfNrcTcjLKP", price_name);
  SetDisplay(row, "SfNrcTrmLKP", term_name);
  SetDisplay(row, "SfNrcPgjLKP", condition_name);
  const TFieldView price = row->FieldByName("GlvTcj");
  const TFieldView rok = row->FieldByName("Rok");
  const TFieldView lot_min = row->FieldByName("LotMin");
  SetDisplay(row, "SfNrcTcjLKPGlvTcj",
             price.IsNull()
                 ? price_name
                 : Msg(msg::ecInformCena, {price_name, FormatOrderNumber(price.AsFloat(), 0)}));
  SetDisplay(row, "SfNrcTrmLKPRok",
             rok.IsNull()
                 ? term_name
                 : Msg(msg::ecInformVeljaDo, {term_name, regional::FormatDate(rok.AsDateTime())}));
  SetDisplay(row, "SfNrcPgjLKPLotMin",
             lot_min.IsNull() ? condition_name
                              : Msg(msg::ecInformLotov1,
                                    {condition_name, FormatOrderNumber(lot_min.AsFloat(), 0)}));
}

// The client's categorisation and best-execution choice, with the clause a buy or sell
// order executed at best was given.
void SetClientChoiceFields(TMemTable* row, TOrderLookups& lookups) {
  const std::string best = FieldText(*row, "BestExec");
  SetDisplay(row, "BestExecLkp", lookups.CodeName("PIR", best));
  SetDisplay(row, "SfPriLkp", lookups.CodeName("PRI", FieldText(*row, "SfPri")));
  SetDisplay(row, "SfProLkp", lookups.CodeName("PRO", FieldText(*row, "SfPro")));
  const std::string kind = FieldText(*row, "Transakcija");
  if (best != "D" || (kind != "N" && kind != "P")) return;
  if (const std::optional<std::string> text =
          lookups.ClauseText(row->FieldByName("BEKLAVZULAID"))) {
    row->FieldByName("BeKlavzulaText").SetString(*text);
  }
}

// The money account with its bank: the client's, else the one entered with the package;
// and the contract the order reaches the market through.
void SetAccountFields(TMemTable* row, TOrderLookups& lookups) {
  std::optional<TOrderLookups::TAccount> account = lookups.MoneyAccount(row->FieldByName("SfRcn"));
  if (!account) account = lookups.PackageMoneyAccount(row->FieldByName("IdNetRcn"));
  if (account) {
    SetDisplay(row, "RcnLKP", account->number);
    SetDisplay(row, "RcnOsbBnkLKP", account->bank);
  }
  SetDisplay(row, "IdPogPsrLKP", lookups.Contract(row->FieldByName("IdPogPsr"), "Nzv"));
}

// The depository view: from which member and account to which the securities move.
void SetDepositoryFields(TMemTable* row, TOrderLookups& lookups) {
  const std::string kind = FieldText(*row, "Transakcija");
  const std::string member = lookups.Contract(row->FieldByName("IdClan"), "KrtBIS");
  SetDisplay(row, "IdClanLkp", member);
  const std::string package_account = lookups.DepositoryAccount(row->FieldByName("IdNetPaket"));
  std::string from_member(kHouseMember), to_member(kHouseMember), from_account = package_account,
                                                                  to_account = package_account;
  if (kind == "+") {
    from_member = Msg(msg::ecTextKDD);
    from_account.clear();
  } else if (kind == "b") {
    to_account = lookups.Contract(row->FieldByName("IdPog2"), "KrtKDD");
  } else if (kind == "-") {
    to_member = member;
    to_account = FieldText(*row, "KrtKDD");
  }
  SetDisplay(row, "ClanKDDLkp", from_member);
  SetDisplay(row, "ClanKddToLkp", to_member);
  SetDisplay(row, "KrtKddLkp", from_account);
  SetDisplay(row, "KrtKddToLkp", to_account);
}

// The texts of single kinds' codes: a sell order's Ptz, an account opening's group, a
// pledge's owner role and early maturity.
void SetKindTexts(TMemTable* row, TOrderLookups& lookups) {
  if (FieldText(*row, "Ptz") == "D") SetDisplay(row, "PtzOpis", Msg(msg::ecTextPtzOpis));
  SetDisplay(row, "SfBntLKP", lookups.BntName(row->FieldByName("SfBnt")));
  SetDisplay(row, "SfOsbDnsLkp", TNETNRCBODM::OwnerRoleName(FieldText(*row, "SfOsbDns")));
  const std::string early = FieldText(*row, "PDos");
  if (early == "D") SetDisplay(row, "PDosLkp", Msg(msg::ecInformPredcasnaDosp));
  if (early == "N") SetDisplay(row, "PDosLkp", Msg(msg::ecWarningPredcasnaDosp));
}

// The order's currency and advance currency, and the home currency of its entry date.
void SetCurrencyFields(TMemTable* row, TOrderLookups& lookups) {
  SetDisplay(row, "SfVltLKP", lookups.Currency(FieldText(*row, "SfVlt"), "KRT"));
  SetDisplay(row, "VLTAVANSLKP", lookups.Currency(FieldText(*row, "SFVLTAVANS"), "NZV"));
  const TFieldView entered = row->FieldByName("Vneseno");
  if (!entered.IsNull()) {
    SetDisplay(row, "DMCVLT", HomeCurrencyCode(entered.AsDateTime()));
    SetDisplay(row, "DMCVLTLKP", HomeCurrencyLabel(entered.AsDateTime()));
  }
}

// The one-line description of the order. A fund purchase reads the unit the security
// group wrote.
void SetDescription(TMemTable* row, TOrderLookups& lookups) {
  const std::string kind = FieldText(*row, "Transakcija");
  const TOrderLookups::TSecurity* vp = lookups.Security(row->FieldByName("SfVP"));
  const std::string vp_krt = vp ? vp->krt : "";
  const TFieldView lot = row->FieldByName("Lot");
  const std::string lots = lot.IsNull() ? "" : FormatOrderNumber(lot.AsFloat(), 0);
  std::string description;
  if (kind == kAccessionKind) {
    description = vp_krt;
  } else if (kind == "X") {
    const TOrderLookups::TSecurity* vp2 = lookups.Security(row->FieldByName("SfVP2"));
    description = Msg(msg::ecInformLotov3, {lots, vp_krt, vp2 ? vp2->krt : ""});
  } else if (kind == kAccountOpeningKind) {
    description = TNETNRCBODM::KindName(kind);
  } else if (kind == "S") {
    const TFieldView value = row->FieldByName("VrdNrc");
    description = (value.IsNull() ? "" : FormatOrderNumber(value.AsFloat(), 0)) + " " +
                  FieldText(*row, "SfVPLKPENOTA") + " " + vp_krt;
  } else {
    description = Msg(msg::ecInformLotov2, {lots, vp_krt});
  }
  SetDisplay(row, "Opis", description);
}

// The price with its unit, the lots in words and the lots' value at the limit price. The
// unit is the one the security group wrote.
void SetAmountFields(TMemTable* row) {
  const TFieldView price = row->FieldByName("GlvTcj");
  const TFieldView lot = row->FieldByName("Lot");
  if (!price.IsNull()) {
    SetDisplay(row, "SfNrcGlvTclVltLkp",
               FormatOrderNumber(price.AsFloat(), 2) + " " + FieldText(*row, "SfGlvEntLKP"));
  }
  if (!lot.IsNull()) {
    SetDisplay(row, "LotToStringLKP",
               NumberInWords(static_cast<int64_t>(std::nearbyint(lot.AsFloat()))));
  }
  if (!lot.IsNull() && !price.IsNull()) {
    SetDisplay(row, "LotGlvTcj", FormatOrderNumber(lot.AsFloat() * price.AsFloat(), 2));
  }
}

// Every display field of the packet's current row; the security group comes before the
// groups that read what it wrote.
void CalcOrderFields(TMemTable* row, TOrderLookups& lookups) {
  SetStateFields(row);
  SetSecurityFields(row, lookups);
  SetTermFields(row, lookups);
  SetClientChoiceFields(row, lookups);
  SetAccountFields(row, lookups);
  SetDepositoryFields(row, lookups);
  SetKindTexts(row, lookups);
  SetCurrencyFields(row, lookups);
  SetDescription(row, lookups);
  SetAmountFields(row);
}

}  // namespace

std::string TNETNRCBODM::OrderPacket(TSqlDataSet& rows, bool listing) {
  if (rows.IsEmpty()) return {};
  ConnectOwned();
  const std::vector<TFieldDef>& columns = rows.DataSet().FieldDefs();
  TPacketLayout layout;
  AddFields(&layout, columns, kHead);
  if (listing) {
    AddFields(&layout, columns, kListingMiddle);
  } else {
    AddFields(&layout, columns, kSingleMiddle);
  }
  AddFields(&layout, columns, kTail);
  TMemTable packet = layout.NewTable();
  TOrderLookups lookups(this);
  for (rows.First(); !rows.Eof(); rows.Next()) {
    layout.AppendRow(rows.DataSet(), &packet);
    CalcOrderFields(&packet, lookups);
  }
  packet.First();
  return DataSetToPacket(packet, -1);
}

}  // namespace zoras
