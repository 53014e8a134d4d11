// GetTransaction: the data of a branch clerk's entry screen for one order. A new order
// gets its row at once (status "0"), so the screen always edits a stored order; the
// screen's mode says whether the clerk may change it. The response's packets come in the
// order the screen is built in, which the client relies on.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/regional.h"
#include "clients/bank_register.h"
#include "clients/katosb.h"
#include "clients/osb.h"
#include "clients/pog.h"
#include "clients/pos.h"
#include "clients/profil.h"
#include "clients/rcn.h"
#include "orders/netnrc.h"
#include "orders/netpaket.h"
#include "orders/netrcn.h"
#include "orders/order_entry.h"
#include "orders/package_mode.h"
#include "orders/text_keys.h"
#include "packet/multi_packet.h"
#include "packet/packet_reader.h"
#include "packet/request.h"
#include "securities/prices.h"
#include "securities/sfvp.h"
#include "services/branch/order_entry.h"
#include "services/register_log.h"
#include "settings/codelists.h"
#include "settings/iniset.h"
#include "settings/obvestila.h"

namespace zoras {
namespace {

constexpr std::string_view kRequest = "AXMLDPREQUEST";
constexpr std::string_view kResponse = "AXMLMPDPRESPONSE";

constexpr std::string_view kInsert = "INSERT";
constexpr std::string_view kEdit = kEditMode;
constexpr std::string_view kBrowse = kBrowseMode;

// The fields of the RESPONSE row, in the order the client reads them.
const std::vector<std::string> kResponseFields = {
    "IdNetPaket",  "IdNetNrc",     "Transakcija", "SfVp",       "SfVp2",     "SfOsb",
    "SfRcn",       "KrtBnk",       "GlvTcj",      "PvzPrj",     "InvVrdNrc", "VltDec",
    "PvzPrjVrd",   "SfVPLkpEnota", "DmcVltLkp",   "IdPogPsr",   "SfPri",     "SfPro",
    "NetNrcSfPri", "NetNrcSfPro",  "BestExec",    "KatOsbComb", "UstrProfil"};

// The market whose trading contracts a transfer to another member may name.
constexpr int64_t kTransferMarket = 8;
// The activity of the house's own contracts on a market (the counter accounts).
constexpr std::string_view kHouseActivity = "A";
// The categorisation levels that decide KatOsbComb: for every contract by instrument,
// and for the contract by instrument.
constexpr int kLevelAllContractsByCfi = 3;
constexpr int kLevelContractByCfi = 4;

bool OneOf(std::string_view kind, std::string_view kinds) {
  return kind.size() == 1 && kinds.find(kind[0]) != std::string_view::npos;
}

// `value` in the pattern "#,##0" followed by `decimals` fixed decimals, in the server's
// separators: 1234.5 with 2 decimals is "1.234,50".
std::string FormatGrouped(double value, int decimals) {
  if (!std::isfinite(value)) return regional::FormatFloat(value);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(value));
  const std::string digits(buffer);
  const size_t point = digits.find('.');
  const std::string whole = digits.substr(0, point);
  std::string out;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) out += regional::kThousandSeparator;
    out += whole[i];
  }
  if (point != std::string::npos) {
    out += regional::kDecimalSeparator;
    out += digits.substr(point + 1);
  }
  const bool zero = digits.find_first_not_of("0.") == std::string::npos;
  return std::signbit(value) && !zero ? "-" + out : out;
}

// A float column's text as the client shows it: empty for null.
std::string FloatText(const TFieldView& field) {
  return field.IsNull() ? std::string() : regional::FormatFloat(field.AsFloat());
}

// A security key as the caller sent it; 0 for a text that is no key of a security.
int64_t SecurityKey(std::string_view text) {
  const int64_t key = KeyOrZero(text);
  return key > 0 && key <= INT32_MAX ? key : 0;
}

// A key as the response carries it: empty for none.
std::string KeyText(int64_t key) { return key == 0 ? std::string() : std::to_string(key); }

// The fields of the request as the screen reads them; a field the request lacks reads as
// empty.
struct TScreenRequest {
  std::string id_net_paket, id_net_nrc, sf_vp, sf_vp2, transakcija, sf_osb, krt_bnk, lastni;

  static TScreenRequest Read(std::string_view packet) {
    const TRequest request = LoadRequest(packet);
    auto text = [&request](std::string_view name) {
      return request.OptionalText(name).value_or(std::string());
    };
    return {text("IdNetPaket"),  text("IdNetNrc"), text("SfVp"),   text("SfVp2"),
            text("Transakcija"), text("SfOsb"),    text("KrtBnk"), text("Lastni")};
  }
};

// The columns of the order's package the screen works with.
struct TPackage {
  int64_t id_pog = 0;
  std::string id_pog_text, pog_dmc, pog_tt, sf_pri, sf_pro, status, usr, sf_sgs;
  int64_t sf_osb = 0, sf_rcn = 0, id_net_rcn = 0;
};

// Builds the screen of one call; every module on the call's connection.
class TOrderScreen {
 public:
  explicit TOrderScreen(TOperationScope& scope)
      : connection_(scope.Connection()), caller_(connection_.CallContext().Usr) {}

  // Builds the screen for the request; returns the mode, the packets in `response`.
  std::string Build(std::string_view request_packet, std::string* response);

 private:
  template <class T>
  T& Module(std::unique_ptr<T>& slot) {
    if (!slot) slot = TBODM::CreateOnConnection<T>(connection_);
    return *slot;
  }
  TNETNRCBODM& Orders() { return Module(orders_); }
  TNETPaketBODM& Packages() { return Module(packages_); }
  TSFVPBODM& Securities() { return Module(securities_); }
  TPOGBODM& Contracts() { return Module(contracts_); }
  TOSBBODM& Persons() { return Module(persons_); }
  TNETRCNBODM& PackageAccounts() { return Module(package_accounts_); }
  TSIFBODM& Codes() { return Module(codes_); }

  bool Editing() const { return mode_ != kBrowse; }
  bool MoneyAccountSelected() const { return sf_rcn_ != 0 || id_net_rcn_ != 0; }
  // The package `id` or "INTERNAL ERROR !".
  TPackage RequirePackage(int64_t id);
  // Whether the caller may still edit the package: it entered it and has not sent it.
  bool EditableBy(const TPackage& package) const;
  // Takes the package's contract, markets, client codes and client; its money account
  // when none is selected yet.
  void TakePackage(const TPackage& package);

  void ReadLastni();
  void OpenExistingOrder();
  void OpenNewOrder();
  void AccountOpening();
  void Accession();
  void ChoiceLists();
  void SecurityLists();
  void ClientAndContracts();
  void MoneyAccounts();
  void Suitability();
  std::string ResponseRow() const;

  TDM& connection_;
  const std::string caller_;
  TMultiPacketWriter out_;
  TScreenRequest request_;

  std::string mode_;
  std::string kind_;
  int64_t id_net_paket_ = 0;
  int64_t id_net_nrc_ = 0;
  int64_t sf_vp_ = 0;
  int64_t sf_vp2_ = 0;
  int64_t sf_osb_ = 0;
  int64_t sf_rcn_ = 0;
  int64_t id_net_rcn_ = 0;
  std::string krt_bnk_;
  bool own_account_ = false;  // Lastni "D": a transfer to the client's own account
  TPackage package_;
  int64_t order_sf_osb2_ = 0;
  int64_t order_id_pog2_ = 0;
  std::string cfi_;
  int64_t market_ = 0;  // the security's market of quotation
  std::string glv_tcj_, pvz_prj_, inv_vrd_nrc_, vlt_dec_, pvz_prj_vrd_, sf_vp_lkp_enota_;
  std::string dmc_vlt_lkp_, id_pog_psr_, net_nrc_sf_pri_, net_nrc_sf_pro_, best_exec_;
  bool kat_osb_comb_ = false;
  bool suitable_ = true;

  std::unique_ptr<TNETNRCBODM> orders_;
  std::unique_ptr<TNETPaketBODM> packages_;
  std::unique_ptr<TSFVPBODM> securities_;
  std::unique_ptr<TPOGBODM> contracts_;
  std::unique_ptr<TOSBBODM> persons_;
  std::unique_ptr<TNETRCNBODM> package_accounts_;
  std::unique_ptr<TSIFBODM> codes_;
};

TPackage TOrderScreen::RequirePackage(int64_t id) {
  if (!Packages().FindPackage(id))
    ThrowInternalError("NETPAKET " + std::to_string(id) + " not found");
  const TMemTable& row = Packages().CurrentPackage();
  auto text = [&row](std::string_view name) { return row.FieldByName(name).AsString(); };
  auto key = [&row](std::string_view name) {
    const TFieldView field = row.FieldByName(name);
    return field.IsNull() ? int64_t{0} : field.AsInteger();
  };
  TPackage package;
  package.id_pog = key("IdPog");
  package.id_pog_text = text("IdPog");
  package.pog_dmc = text("PogDMC");
  package.pog_tt = text("PogTT");
  package.sf_pri = text("SfPri");
  package.sf_pro = text("SfPro");
  package.status = text("Status");
  package.usr = text("Usr");
  package.sf_sgs = text("SfSgs");
  package.sf_osb = key("SfOsb");
  package.sf_rcn = key("SfRcn");
  package.id_net_rcn = key("IdNetRcn");
  return package;
}

bool TOrderScreen::EditableBy(const TPackage& package) const {
  return PackageMode(package.status, package.usr, caller_) == kEditMode;
}

void TOrderScreen::TakePackage(const TPackage& package) {
  package_ = package;
  if (!MoneyAccountSelected()) {
    sf_rcn_ = package.sf_rcn;
    id_net_rcn_ = package.id_net_rcn;
  }
  if (kind_ == "-" && own_account_) sf_osb_ = package.sf_osb;
}

// Lastni is "D" for a transfer to the client's own account, "R<SfRcn>" for a money
// account of the contract, "N<IdNetRcn>" for a money account of the package.
void TOrderScreen::ReadLastni() {
  const std::string& lastni = request_.lastni;
  own_account_ = lastni == "D";
  if (lastni.starts_with("R")) sf_rcn_ = KeyOrZero(std::string_view(lastni).substr(1));
  if (lastni.starts_with("N")) id_net_rcn_ = KeyOrZero(std::string_view(lastni).substr(1));
}

void TOrderScreen::OpenExistingOrder() {
  TNETNRCBODM& orders = Orders();
  if (!orders.FindOrder(id_net_nrc_))
    ThrowInternalError("NETNRC " + std::to_string(id_net_nrc_) + " not found");
  int64_t order_sf_vp2 = 0;
  {
    // The order's row is closed by the next look-up: read what the screen needs now.
    const TMemTable& row = orders.CurrentOrder();
    auto key = [&row](std::string_view name) {
      const TFieldView field = row.FieldByName(name);
      return field.IsNull() ? int64_t{0} : field.AsInteger();
    };
    auto text = [&row](std::string_view name) { return row.FieldByName(name).AsString(); };
    id_net_paket_ = key("IdNetPaket");
    if (!MoneyAccountSelected()) {
      sf_rcn_ = key("SfRcn");
      id_net_rcn_ = key("IdNetRcn");
    }
    if (kind_.empty()) kind_ = text("Transakcija");
    if (sf_vp_ == 0) sf_vp_ = key("SfVP");
    order_sf_vp2 = key("SfVP2");
    order_sf_osb2_ = key("SfOsb2");
    order_id_pog2_ = key("IdPog2");
    if (kind_ == "N" || kind_ == "P") {
      id_pog_psr_ = text("IdPogPsr");
      net_nrc_sf_pri_ = text("SfPri");
      net_nrc_sf_pro_ = text("SfPro");
      best_exec_ = text("BestExec");
    }
  }
  if (kind_ == "X" && sf_vp2_ == 0) sf_vp2_ = order_sf_vp2;
  if (kind_ == "b" && sf_osb_ == 0) sf_osb_ = order_sf_osb2_;
  if (kind_ == "S") {
    // The value order's amounts as the screen shows them, in the security's currency.
    const int64_t decimals = orders.GetVltDec(sf_vp_);
    TMemTable order = LoadPacket(orders.GetOrder(id_net_nrc_));
    order.First();
    inv_vrd_nrc_ = FormatGrouped(order.FieldByName("InvVrdNrc").AsFloat(), decimals == 0 ? 0 : 2);
    vlt_dec_ = std::to_string(decimals);
    pvz_prj_vrd_ = FormatGrouped(order.FieldByName("PvzPrjVrd").AsFloat(), 2);
    sf_vp_lkp_enota_ = order.FieldByName("SfVPLKPENOTA").AsString();
  }
  TakePackage(RequirePackage(id_net_paket_));
  mode_ = EditableBy(package_) ? kEdit : kBrowse;
  if (kind_ == "I") {
    out_.Add("NETNRC", orders.ListEnteredOrders(id_net_paket_, "'I'", ""));
  } else if (request_.sf_vp.empty() || kind_ == "Q" || kind_ == "C") {
    out_.Add("NETNRC", orders.GetOrder(id_net_nrc_));
  }
}

void TOrderScreen::OpenNewOrder() {
  CheckEnteredKind(kind_);
  if (!regional::TryParseInt(request_.id_net_paket, &id_net_paket_))
    ThrowInternalError("IdNetPaket '" + request_.id_net_paket + "' is no key");
  id_net_nrc_ = CreateEnteredOrder(connection_, id_net_paket_, kind_);
  if (id_net_paket_ != 0) {
    TakePackage(RequirePackage(id_net_paket_));
    if (kind_ == "I") {
      out_.Add("NETNRC", Orders().ListEnteredOrders(id_net_paket_, "'I'", ""));
      if (package_.id_pog > 0) {
        auto positions = TBODM::CreateOnConnection<TPOSBODM>(connection_);
        out_.Add("POS", positions->GetPosWithHoldings(package_.id_pog, "S"));
      }
    }
  }
  mode_ = kInsert;
}

// An account opening is edited on the package itself: the clerk who entered it sees the
// package and its client, anyone else the contract it opened.
void TOrderScreen::AccountOpening() {
  const TPackage package = RequirePackage(id_net_paket_);
  if (EditableBy(package)) {
    mode_ = kEdit;
    out_.Add("NETPAKET", Packages().GetPackage(id_net_paket_));
    out_.Add("OSB", Persons().GetOsb(package.sf_osb));
  } else {
    mode_ = kBrowse;
    out_.Add("POG", Contracts().GetPog(package.id_pog));
  }
}

void TOrderScreen::Accession() {
  const TPackage package = RequirePackage(id_net_paket_);
  mode_ = EditableBy(package) ? kEdit : kBrowse;
  std::string positions;
  if (package.id_pog > 0) {
    positions =
        TBODM::CreateOnConnection<TPOSBODM>(connection_)->GetPosWithHoldings(package.id_pog, "S");
  }
  out_.Add("POS", positions);
}

void TOrderScreen::ChoiceLists() {
  if (Editing()) {
    if (kind_ == "y" || kind_ == "Y") {
      out_.Add("SIFTRANSAKCIJA", TNETNRCBODM::ListTransactionKinds("yY"));
      out_.Add("OSBDNS", TNETNRCBODM::ListOwnerRoles(kind_ == "y" ? "IUD" : "IU"));
    } else if (OneOf(kind_, "+b-B")) {
      out_.Add("SIFTRANSAKCIJA", TNETNRCBODM::ListTransactionKinds("+b-B"));
    }
  } else if (kind_ == "b") {
    if (order_sf_osb2_ != 0) out_.Add("OSB", Persons().GetOsb(order_sf_osb2_));
    if (order_id_pog2_ != 0) out_.Add("POGOSB", Contracts().GetPog(order_id_pog2_));
  }
}

void TOrderScreen::SecurityLists() {
  TSFVPBODM& securities = Securities();
  const TDateTime today = Now();
  const std::string package_text = std::to_string(id_net_paket_);
  TSecurityList list;
  TSecurityList buy_list;
  if (kind_ == "T") {
    list = securities.GetPricedSecurities("P", false, "", today);
    out_.Add("SFVP", list.packet);
  } else if (kind_ == "I") {
    list = securities.GetPricedSecurities("S", false, "", today);
    out_.Add("SFVP", list.packet);
  } else if (kind_ == "S") {
    list = securities.GetPricedSecurities("S", true, "", today);
    out_.Add("SFVPFILT", list.packet);
  } else if (kind_ == "s") {
    list = securities.GetPackageSecurities(package_text, true, today);
    out_.Add("SFVPFILT", list.packet);
  } else if (kind_ == "X") {
    list = securities.GetPackageSecurities(package_text, true, today);
    out_.Add("SFVPFILT", list.packet);
    buy_list = securities.GetPricedSecurities("S", true, "", today);
    out_.Add("SFVP", buy_list.packet);
  } else {
    // Securities traded on the markets of the package's contract; a package opening a
    // contract names its markets itself.
    const std::string id_pog = package_.id_pog > 0 ? package_.id_pog_text : std::string();
    list = securities.GetListedSecurities(0, package_.pog_dmc, true, "", id_pog, package_.pog_tt,
                                          today);
    out_.Add("SFVP", list.packet);
  }
  if (sf_vp_ == 0 && list.rows == 1) sf_vp_ = list.first;
  if (kind_ == "X" && sf_vp2_ == 0 && buy_list.rows == 1) sf_vp2_ = buy_list.first;

  if (sf_vp_ != 0) {
    if (securities.LocateSfvp(sf_vp_)) {
      TSqlDataSet& security = securities.Security();
      cfi_ = security.FieldByName("CFI").AsString();
      if (kind_ == "S") pvz_prj_ = FloatText(security.FieldByName("PvzInLKP"));
      const TFieldView market = security.FieldByName("SfTrgKtc");
      if ((kind_ == "N" || kind_ == "P") && !market.IsNull()) market_ = market.AsInteger();
    }
    out_.Add("SFVP2", securities.GetSfvp(sf_vp_));
    if (kind_ == "X" && sf_vp2_ != 0) out_.Add("SFVP3", securities.GetSfvp(sf_vp2_));
  }
  if (kind_ == "N" || kind_ == "P") {
    TSIFBODM& codes = Codes();
    out_.Add("NRCTCJ", codes.CodeListPacket("NRCTCJ", "TLp"));
    out_.Add("NRCTRM", codes.CodeListPacket("NRCTRM", "DT"));
    out_.Add("NRCPGJ", codes.CodeListPacket("NRCPGJ", "mAP"));
    out_.Add("NRCPIR", codes.CodeListPacket("PIR"));
  }
  if (kind_ == "T" && sf_vp_ != 0) {
    auto prices = TBODM::CreateOnConnection<TTCNBODM>(connection_);
    const std::string price = prices->GetLastPrice("P", static_cast<int>(sf_vp_), "", today);
    if (!price.empty()) {
      TMemTable row = LoadPacket(price);
      row.First();
      if (!row.IsEmpty()) glv_tcj_ = FloatText(row.FieldByName("Tcj"));
    }
  }
  if (OneOf(kind_, "+b-NP")) ClientAndContracts();
}

// The client of a transfer or a buy or sell, its categorisation for the security and
// the contracts the order may name.
void TOrderScreen::ClientAndContracts() {
  if (kind_ == "b") {
    if (krt_bnk_.empty() && sf_osb_ != 0) {
      if (Persons().LocateOsb(sf_osb_)) {
        krt_bnk_ = Persons().CurrentOsb().FieldByName("KrtBnk").AsString();
      }
    } else if (!krt_bnk_.empty()) {
      // The receiving client comes from the bank's register, created or refreshed.
      auto bank_register = OpenBankRegister(connection_);
      int64_t imported = 0;
      try {
        imported = bank_register->ImportClient(krt_bnk_);
      } catch (const EInternalError&) {
        throw;
      } catch (const EZoras&) {
        // The register has no such current entry, or one the persons cannot hold.
        imported = 0;
      }
      if (imported == 0) throw EZoras(Msg(msg::ecInternalErrorDadAruOsb));
      sf_osb_ = imported;
    }
  } else {
    krt_bnk_.clear();
  }
  if (kind_ == "-" && own_account_) out_.Add("OSB", Persons().GetOsb(sf_osb_));
  // A buy or sell names no client of its own: it is the package's.
  const bool trade = kind_ == "N" || kind_ == "P";
  const int64_t client = sf_osb_ == 0 && trade ? package_.sf_osb : sf_osb_;
  auto categories = TBODM::CreateOnConnection<TKatOsbBODM>(connection_);
  const TDateTime now = Now();
  out_.Add("KatOsb", categories->GetKatOsb(package_.id_pog, client, now, cfi_));
  kat_osb_comb_ =
      categories->HasKatOsbAtLevel(client, package_.id_pog, kLevelAllContractsByCfi, now, cfi_) ||
      categories->HasKatOsbAtLevel(client, package_.id_pog, kLevelContractByCfi, now, cfi_);
  if (kind_ != "+" && kind_ != "-") {
    out_.Add("POGOSB", Contracts().GetClientPogs(client, "active", false).packet);
  }
  if (kind_ == "-") out_.Add("POG2", Contracts().GetPogsByDjvTrg(kHouseActivity, kTransferMarket));
  if (trade) out_.Add("IDPOGPSR", Contracts().GetPogsByDjvTrg(kHouseActivity, market_));
}

void TOrderScreen::MoneyAccounts() {
  TNETRCNBODM& accounts = PackageAccounts();
  if (id_net_rcn_ != 0) {
    out_.Add("RCN", accounts.GetNetRcn(id_net_rcn_));
  } else {
    if (Editing() && sf_rcn_ == 0) {
      if (accounts.LocateFirstNetRcn(id_net_paket_)) {
        id_net_rcn_ = accounts.CurrentNetRcn().FieldByName("IdNetRcn").AsInteger();
        out_.Add("RCN", accounts.GetNetRcn(id_net_rcn_));
      } else if (package_.id_pog > 0 && Contracts().LocatePog(package_.id_pog)) {
        const TFieldView default_account = Contracts().CurrentPog().FieldByName("SfRcn");
        sf_rcn_ = default_account.IsNull() ? 0 : default_account.AsInteger();
      }
    }
    if (id_net_rcn_ == 0 && sf_rcn_ != 0) {
      out_.Add("RCN", TBODM::CreateOnConnection<TRCNBODM>(connection_)->GetRcn(sf_rcn_));
    }
  }
  if (Editing()) {
    out_.Add(
        "RCN2",
        accounts.GetAccountChoices(std::to_string(id_net_paket_), package_.id_pog_text).packet);
  }
}

void TOrderScreen::Suitability() {
  // With no security chosen yet there is nothing to judge.
  if ((kind_ == "N" || kind_ == "P") && package_.sf_osb != 0 && sf_vp_ != 0) {
    auto profile = TBODM::CreateOnConnection<TPROFILBODM>(connection_);
    suitable_ = profile->IsSuitable(package_.sf_osb, sf_vp_);
  }
}

std::string TOrderScreen::ResponseRow() const {
  std::string sf_rcn;
  if (id_net_rcn_ != 0) {
    sf_rcn = "N" + std::to_string(id_net_rcn_);
  } else if (sf_rcn_ != 0) {
    sf_rcn = "R" + std::to_string(sf_rcn_);
  }
  TNameValueList row;
  auto add = [&row](std::string_view name, std::string_view value) { row.Add(name, value); };
  add("IdNetPaket", std::to_string(id_net_paket_));
  add("IdNetNrc", std::to_string(id_net_nrc_));
  add("Transakcija", kind_);
  add("SfVp", KeyText(sf_vp_));
  add("SfVp2", KeyText(sf_vp2_));
  add("SfOsb", KeyText(sf_osb_));
  add("SfRcn", sf_rcn);
  add("KrtBnk", krt_bnk_);
  add("GlvTcj", glv_tcj_);
  add("PvzPrj", pvz_prj_);
  add("InvVrdNrc", inv_vrd_nrc_);
  add("VltDec", vlt_dec_);
  add("PvzPrjVrd", pvz_prj_vrd_);
  add("SfVPLkpEnota", sf_vp_lkp_enota_);
  add("DmcVltLkp", dmc_vlt_lkp_);
  add("IdPogPsr", id_pog_psr_);
  add("SfPri", package_.sf_pri);
  add("SfPro", package_.sf_pro);
  add("NetNrcSfPri", net_nrc_sf_pri_);
  add("NetNrcSfPro", net_nrc_sf_pro_);
  add("BestExec", best_exec_);
  add("KatOsbComb", kat_osb_comb_ ? "TRUE" : "FALSE");
  add("UstrProfil", suitable_ ? "TRUE" : "FALSE");
  return AppendTextRow(kResponseFields, {}, row, "", "");
}

std::string TOrderScreen::Build(std::string_view request_packet, std::string* response) {
  request_ = TScreenRequest::Read(request_packet);
  kind_ = request_.transakcija;
  sf_vp_ = SecurityKey(request_.sf_vp);
  sf_vp2_ = SecurityKey(request_.sf_vp2);
  sf_osb_ = KeyOrZero(request_.sf_osb);
  krt_bnk_ = request_.krt_bnk;
  ReadLastni();
  dmc_vlt_lkp_ = TVLTBODM::HomeCurrencyLabel(Now());

  if (!request_.id_net_nrc.empty()) {
    // A key that is no number names no order.
    id_net_nrc_ = KeyOrZero(request_.id_net_nrc);
    OpenExistingOrder();
  } else {
    OpenNewOrder();
  }
  if (kind_ == "O") AccountOpening();
  if (kind_ == "I") Accession();
  out_.Add("VLT",
           TBODM::CreateOnConnection<TVLTBODM>(connection_)->CurrencyListPacket("KRT", false));
  ChoiceLists();
  if (Editing()) SecurityLists();
  MoneyAccounts();
  if (kind_ == "N" || kind_ == "P") {
    out_.Add("OBVESTILA", TBODM::CreateOnConnection<TOBVESTILABODM>(connection_)->GetObvestila());
  }
  out_.Add("SIFPROF", Codes().CodeListPacket("PRO"));
  out_.Add("SIFPRIM", Codes().CodeListPacket("PRI"));
  Suitability();
  out_.Add("RESPONSE", ResponseRow());
  *response = out_.Text();
  return mode_;
}

}  // namespace

void GetTransactionWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  TOrderScreen screen(scope);
  std::string response;
  const std::string mode = screen.Build(call.Str(kRequest), &response);
  call.Var(kResponse) = std::move(response);
  call.SetResult(mode);
}

}  // namespace zoras
