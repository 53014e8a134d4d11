// The branch's order queries. The package screen opens with GetOrderAccount (which enters
// a new package at once, so the screen always works on a stored one), lists the orders
// with GetOrderTransactions and shows the status history with GetRevision; GetOrders
// pages through the unit's packages. The response's packets come in the order the
// screen is built in, which the client relies on.
#include "services/branch/order_queries.h"
#include "orders/package_listing.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/regional.h"
#include "clients/bank_register.h"
#include "clients/katosb.h"
#include "clients/osb.h"
#include "clients/pog.h"
#include "clients/rcn.h"
#include "db/database.h"
#include "orders/netnrc.h"
#include "orders/netpaket.h"
#include "orders/netpoo.h"
#include "orders/netrcn.h"
#include "orders/order_entry.h"
#include "orders/package_mode.h"
#include "orders/text_keys.h"
#include "packet/multi_packet.h"
#include "packet/packet_reader.h"
#include "packet/request.h"
#include "security/activity.h"
#include "services/register_log.h"
#include "settings/codelists.h"
#include "settings/iniset.h"
#include "settings/quoted_codes.h"

namespace zoras {
namespace {

// The mode for a package this call created. Editing() treats it like "EDIT", so a new package
// still gets the lists offered for editing.
constexpr std::string_view kInsert = "INSERT";
constexpr std::string_view kEdit = kEditMode;
constexpr std::string_view kBrowse = kBrowseMode;

// The sort clause GetOrders hands to ListRequestedPackages.
constexpr std::string_view kListingOrder = "N.VNESENO DESC";

// A contract the package is to open; the contract key "-1".
constexpr std::string_view kNewContract = "-1";
// The house's own person: it opens no contract through a package screen.
constexpr int64_t kHousePerson = 2;
// The categorisation level that makes a client's categorisation a combined one: one for
// the contract, whatever the instrument.
constexpr int kLevelContract = 2;
// The consent codes a clerk may record for a client without consent.
constexpr std::string_view kConsentCodes = "NPU";

// The order statuses the package screen lists, the order groups it offers.
constexpr std::string_view kListedOrderStatuses = "'V','Z','P','B','D','S','N','R'";
constexpr std::string_view kEnteredOrders = "'V'";
// Passed unchanged to ListTransactionGroups for the GRPTRANSAKCIJA packet.
constexpr std::string_view kOfferedGroups = "NPBT3";

const std::vector<std::string> kOrdersResponseFields = {"DATEFROM", "DATETO", "PAGES", "VPRASALNIK",
                                                        "OSBDATAERR"};
// ResponseRow gives values to only some of these names; "First", "Soglasje" and "OsbDataErr" are
// never set in this file.
const std::vector<std::string> kAccountResponseFields = {
    "IdNetPaket",    "SfOsb",        "IdPog",      "SfDjv",    "PogDMC", "PogDMCLKPOpis",
    "PogTT",         "PogTTLKPOpis", "First",      "CbPoo",    "SfRcn",  "Krt",
    "IdNetPaketGen", "SfPri",        "SfPro",      "Prim",     "Prof",   "KatOsbComb",
    "Soglasje",      "OsbDataErr",   "VPRASALNIK", "SfOsbPoo", "SfBnt",  "SfBntTT"};
// The columns of each DJV row that Activities appends.
const std::vector<std::string> kActivityFields = {"SfDjv", "Nzv"};
// The columns of the single INISET row of GetOrderTransactions.
const std::vector<std::string> kIniSetFields = {"SGSINISET", "PODDEPO3INISET"};

// Booleans travel as text in rows; ReadRequest reads ChangePoo back with the same "TRUE" spelling.
std::string Flag(bool on) { return on ? "TRUE" : "FALSE"; }

// The text of field `name` of a request; "" when the request lacks it.
std::string Field(const TRequest& request, std::string_view name) {
  // A field that is present but empty reads the same as a missing one, so every "take from the
  // package" step below treats both as not given.
  return request.OptionalText(name).value_or(std::string());
}

// The one row of a row packet, for reading its fields as text; the empty packet (nothing
// found) reads as all fields empty.
class TRow {
 public:
  // An empty packet leaves table_ inactive, and Text then answers "" through its first guard.
  explicit TRow(std::string_view packet) {
    if (packet.empty()) return;
    table_ = LoadPacket(packet);
    // Only the first row is ever read; any later rows are ignored.
    table_.First();
  }
  std::string Text(std::string_view name) const {
    // Three cases give "": no packet, a packet with no rows, or a field the packet lacks.
    if (!table_.Active() || table_.IsEmpty() || table_.FindField(name) < 0) return {};
    return table_.FieldByName(name).AsString();
  }

 private:
  TMemTable table_;
};

// A one-row text packet of `names` from `values` (each escaped).
std::string RowPacket(const std::vector<std::string>& names,
                      const std::map<std::string, std::string>& values) {
  // The map is walked in key order, not in the order of `names`; `names` is passed to
  // AppendTextRow separately.
  TNameValueList row;
  for (const auto& [name, value] : values) row.Add(name, value);
  return AppendTextRow(names, {}, row, "", "");
}

// ---- GetOrders

// ---- GetOrderAccount

// What the package screen works with, request values first, completed from the package.
struct TAccountState {
  // Every key is held as text, and empty means "not chosen". sf_rcn is a contract's money account
  // and id_net_rcn one of the package; when both are set, MoneyAccountText prefers id_net_rcn.
  std::string id_net_paket, sf_osb, krt_bnk, id_pog, sf_rcn, id_net_rcn, sf_djv, pog_dmc, pog_tt,
      sf_bnt, sf_bnt_tt;
  // Copied from the package row in OpenPackage and handed back in RESPONSE without change.
  std::string pog_dmc_name, pog_tt_name, krt, id_net_paket_gen, sf_pri, sf_pro, prim, prof;
  // cb_poo is filled only when the request named no client; kat_osb_comb is set by Contract.
  std::string cb_poo, sf_osb_poo, kat_osb_comb;
};

// One instance serves one call. Build runs the steps in a fixed order, and each step reads the
// fields of s_ that the earlier steps settled.
class TOrderAccount {
 public:
  // caller_ is the login that PackageMode compares with the package's Usr.
  explicit TOrderAccount(TOperationScope& scope)
      : connection_(scope.Connection()), caller_(connection_.CallContext().Usr) {}

  // Opens the package of the request; returns the mode, the packets in `response`.
  std::string Build(std::string_view request_packet, std::string* response);

 private:
  // Each module is created on first use and kept for the rest of the call. Contract, Activities
  // and MoneyAccounts therefore share one contract module, including the record that LocatePog
  // positions.
  template <class T>
  T& Module(std::unique_ptr<T>& slot) {
    if (!slot) slot = TBODM::CreateOnConnection<T>(connection_);
    return *slot;
  }
  TNETPaketBODM& Packages() { return Module(packages_); }
  TPOGBODM& Contracts() { return Module(contracts_); }
  TNETRCNBODM& PackageAccounts() { return Module(package_accounts_); }
  TSIFBODM& Codes() { return Module(codes_); }

  // True in both "EDIT" and "INSERT".
  bool Editing() const { return mode_ != kBrowse; }
  bool MoneyAccountSelected() const { return !s_.sf_rcn.empty() || !s_.id_net_rcn.empty(); }

  void ReadRequest(std::string_view request_packet);
  void OpenPackage();
  void TakeFromPackage();
  void Client();
  void Contract();
  void Activities();
  void MoneyAccounts();
  std::string MoneyAccountText() const;
  std::string ResponseRow(bool with_client) const;

  TDM& connection_;
  const std::string caller_;
  // Packets are written in the order Add is called, and that order is the screen's build order.
  TMultiPacketWriter out_;
  std::string mode_;
  bool change_poo_ = false;
  std::string request_sf_osb_poo_;
  std::string request_sf_rcn_;  // as the request gave it
  bool names_client_ = false;   // the request names a client, KrtBnk, contract or account
  // Filled once by OpenPackage. Every name read later is one of the names copied there, so
  // operator[] never adds an entry.
  std::map<std::string, std::string> package_;  // the package's fields the screen reads
  TAccountState s_;

  std::unique_ptr<TNETPaketBODM> packages_;
  std::unique_ptr<TPOGBODM> contracts_;
  std::unique_ptr<TNETRCNBODM> package_accounts_;
  std::unique_ptr<TSIFBODM> codes_;
};

void TOrderAccount::ReadRequest(std::string_view request_packet) {
  const TRequest request = LoadRequest(request_packet);
  s_.id_net_paket = Field(request, "IdNetPaket");
  s_.sf_osb = Field(request, "SfOsb");
  s_.krt_bnk = Field(request, "KrtBnk");
  s_.id_pog = Field(request, "IdPog");
  request_sf_rcn_ = Field(request, "SfRcn");
  s_.sf_djv = Field(request, "SfDjv");
  s_.pog_dmc = Field(request, "PogDMC");
  s_.pog_tt = Field(request, "PogTT");
  request_sf_osb_poo_ = Field(request, "SfOsbPoo");
  // Any value other than exactly "TRUE" means no change.
  change_poo_ = Field(request, "ChangePoo") == "TRUE";
  s_.sf_bnt = Field(request, "SfBnt");
  s_.sf_bnt_tt = Field(request, "SfBntTT");
  // The raw SfRcn counts even when its prefix is neither "R" nor "N" and it therefore sets no key.
  names_client_ =
      !s_.sf_osb.empty() || !s_.krt_bnk.empty() || !s_.id_pog.empty() || !request_sf_rcn_.empty();
  // "R" + key names a money account of the contract, "N" + key one of the package.
  const std::string_view account(request_sf_rcn_);
  // For example, "R15" sets sf_rcn to "15" and "N7" sets id_net_rcn to "7"; "15" sets neither.
  if (account.starts_with("R")) s_.sf_rcn = std::string(account.substr(1));
  if (account.starts_with("N")) s_.id_net_rcn = std::string(account.substr(1));
}

void TOrderAccount::OpenPackage() {
  TNETPaketBODM& packages = Packages();
  int64_t id = 0;
  // Any IdNetPaket that does not parse, including an empty one, creates a new package instead of
  // raising an error.
  const bool existing = regional::TryParseInt(s_.id_net_paket, &id);
  if (existing) {
    if (!packages.FindPackage(id))
      ThrowInternalError("NETPAKET " + std::to_string(id) + " not found");
    // The stored value is updated only when it differs from the request's; a null stored value
    // compares as "".
    if (change_poo_) {
      const TFieldView stored = packages.CurrentPackage().FieldByName("SfOsbPoo");
      const std::string stored_text = stored.IsNull() ? std::string() : stored.AsString();
      if (request_sf_osb_poo_ != stored_text) {
        packages.SetAuthorisedPerson(id, KeyOrZero(request_sf_osb_poo_));
      }
    }
  } else {
    // The package is written before the screen opens, so every later call works on a stored key.
    id = packages.NewPackage();
  }
  // The parsed or newly created key replaces whatever text the request held.
  s_.id_net_paket = std::to_string(id);
  // Reads the fields back through GetPackage; a packet with nothing in it leaves every entry of
  // package_ as "".
  const TRow row(packages.GetPackage(id));
  for (std::string_view name :
       {"Status", "Usr",   "Krt",      "PogDmcLKPOpis", "PogTTLKPOpis", "IdNetPaketGen",
        "SfPri",  "SfPro", "SfPriLkp", "SfProLkp",      "SfOsbPoo",     "POOBLASCENEC",
        "SfOsb",  "IdPog", "SfRcn",    "IdNetRcn",      "SfDjv",        "PogDMC",
        "PogTT",  "SfBnt", "SfBntTT"}) {
    package_[std::string(name)] = row.Text(name);
  }
  // A package created here is always "INSERT", whatever its status; a stored one gets "EDIT" or
  // "BROWSE" from PackageMode.
  mode_ = existing ? std::string(PackageMode(package_["Status"], package_["Usr"], caller_))
                   : std::string(kInsert);
  s_.krt = package_["Krt"];
  s_.pog_dmc_name = package_["PogDmcLKPOpis"];
  s_.pog_tt_name = package_["PogTTLKPOpis"];
  s_.id_net_paket_gen = package_["IdNetPaketGen"];
  s_.sf_osb_poo = package_["SfOsbPoo"];
  s_.sf_pri = package_["SfPri"];
  s_.sf_pro = package_["SfPro"];
  s_.prim = package_["SfPriLkp"];
  s_.prof = package_["SfProLkp"];
}

// What the clerk left empty is what the package holds: always when browsing, and when
// editing without naming a client.
void TOrderAccount::TakeFromPackage() {
  // Once the request names a client, key or account, cb_poo stays empty.
  if (!names_client_) s_.cb_poo = package_["POOBLASCENEC"];
  // "INSERT" never takes values from the package. For example, in "EDIT" with SfOsb "12", an empty
  // IdPog stays empty and Contract then chooses one.
  if (mode_ == kBrowse || (mode_ == kEdit && s_.sf_osb.empty())) {
    auto take = [this](std::string* value, const char* name) {
      if (value->empty()) *value = package_[name];
    };
    take(&s_.sf_osb, "SfOsb");
    take(&s_.id_pog, "IdPog");
    // The two account keys are taken as a pair, and only when the request chose neither.
    if (!MoneyAccountSelected()) {
      s_.sf_rcn = package_["SfRcn"];
      s_.id_net_rcn = package_["IdNetRcn"];
    }
    take(&s_.sf_djv, "SfDjv");
    take(&s_.pog_dmc, "PogDMC");
    take(&s_.pog_tt, "PogTT");
    take(&s_.sf_bnt, "SfBnt");
    take(&s_.sf_bnt_tt, "SfBntTT");
  }
  // A contract of the kinds that trade on markets starts on the home market, a fund
  // marketing one on the foreign markets only.
  if (mode_ == kEdit && s_.pog_dmc.empty() && s_.pog_tt.empty()) {
    if (s_.sf_djv == "N" || s_.sf_djv == "U" || s_.sf_djv == "L") {
      s_.pog_dmc = "D";
      s_.pog_tt = "N";
    } else if (s_.sf_djv == "X") {
      s_.pog_dmc = "N";
      s_.pog_tt = "D";
    }
  }
}

void TOrderAccount::Client() {
  // A KrtBnk wins over the request's SfOsb: the imported person replaces it.
  if (!s_.krt_bnk.empty()) {
    // The person comes from the bank's register, created or refreshed.
    int64_t imported = 0;
    // The first two clauses let those errors out unchanged. Any other EZoras leaves imported at 0,
    // which the next check turns into the generic internal error.
    try {
      imported = OpenBankRegister(connection_)->ImportClient(s_.krt_bnk);
    } catch (const EInternalError&) {
      throw;
    } catch (const EStatementStopped&) {
      throw;
    } catch (const EZoras&) {
      // The register's refusal (no such entry, a value that does not fit): no person.
      imported = 0;
    }
    if (imported == 0) ThrowInternalError("register entry not imported as a person");
    const std::string person = std::to_string(imported);
    // When no client was chosen before, there is nothing to clear.
    if (!s_.sf_osb.empty() && s_.sf_osb != person) {
      // Another client: nothing chosen for the previous one applies to this one.
      for (std::string* value :
           {&s_.id_pog, &s_.sf_rcn, &s_.id_net_rcn, &s_.sf_djv, &s_.pog_dmc, &s_.pog_tt, &s_.sf_pri,
            &s_.sf_pro, &s_.prim, &s_.prof, &s_.sf_bnt, &s_.sf_bnt_tt}) {
        value->clear();
      }
    }
    s_.sf_osb = person;
  }
  auto persons = TBODM::CreateOnConnection<TOSBBODM>(connection_);
  // The consent is read from this same person packet; an empty packet reads as no consent, so the
  // consent list is offered.
  const std::string person = persons->GetOsb(KeyOrZero(s_.sf_osb));
  out_.Add("OSB", person);
  const std::string consent = TRow(person).Text("SfSgs");
  if (consent == "N" || consent.empty()) {
    out_.Add("SIFSGS", Codes().CodeListPacket("SGS", kConsentCodes));
  }
  // The bank list is sent in every mode.
  out_.Add("BNT", TBODM::CreateOnConnection<TBNTBODM>(connection_)->BankListPacket(true));
}

void TOrderAccount::Contract() {
  const int64_t client = KeyOrZero(s_.sf_osb);
  // For "-1" (a new contract) no existing contract is looked up, and neither POG nor POG2 is sent.
  if (s_.id_pog != kNewContract) {
    const TPogList active = Contracts().GetClientPogs(client, "active", false);
    // With no contract chosen, zero active contracts means a new one and exactly one means that
    // contract. With two or more, IdPog stays empty and the clerk picks from POG2.
    if (s_.id_pog.empty()) {
      if (active.rows == 0) s_.id_pog = kNewContract;
      if (active.rows == 1) s_.id_pog = std::to_string(active.first_id_pog);
    }
    if (s_.id_pog != kNewContract) {
      out_.Add("POG", Contracts().GetPog(KeyOrZero(s_.id_pog)));
      // The client's active contracts, for choosing another one, are sent only when editing.
      if (Editing()) out_.Add("POG2", active.packet);
    }
  }
  auto categories = TBODM::CreateOnConnection<TKatOsbBODM>(connection_);
  const int64_t contract = KeyOrZero(s_.id_pog);
  const TDateTime now = Now();
  out_.Add("KATOSB", categories->GetKatOsb(contract, client, now, ""));
  s_.kat_osb_comb = Flag(categories->HasKatOsbAtLevel(client, contract, kLevelContract, now, ""));
  // Activities run only for a new contract; they may preset sf_djv.
  if (s_.id_pog == kNewContract) Activities();
  // When the client has several contracts and none is chosen yet, no activity is kept.
  if (s_.id_pog.empty()) s_.sf_djv.clear();
}

// The activities of a new contract the caller may open for the client.
void TOrderAccount::Activities() {
  std::string packet;
  int rows = 0;
  std::string only;
  // The house person gets an empty DJV packet and no activity.
  if (KeyOrZero(s_.sf_osb) != kHousePerson) {
    const std::vector<std::string> permitted =
        ParseQuotedCodes(connection_.CallContext().SfDjvList);
    auto permits = [&permitted](std::string_view activity) {
      // An empty permission list means every activity is allowed.
      if (permitted.empty()) return true;
      for (const std::string& code : permitted)
        if (code == activity) return true;
      return false;
    };
    auto add = [&](std::string_view activity, const TMessage& name) {
      TNameValueList row;
      row.Add("SfDjv", std::string(activity));
      row.Add("Nzv", Msg(name));
      packet = AppendTextRow(kActivityFields, {}, row, packet, "");
      ++rows;
      only = activity;
    };
    if (permits("N")) add("N", msg::ecTextTrgovanje);
    // "X" is offered only while the client has no active "X" contract.
    if (permits("X") && !Contracts().HasActivePog(KeyOrZero(s_.sf_osb), "X")) {
      add("X", msg::ecTextTrzenjeSkladov);
    }
    // For example, when only "N" is permitted and added, sf_djv becomes "N"; with two rows, sf_djv
    // keeps its earlier value.
    if (rows == 1) s_.sf_djv = only;
  } else {
    s_.sf_djv.clear();
  }
  // DJV is sent even when it has no rows.
  out_.Add("DJV", packet);
}

void TOrderAccount::MoneyAccounts() {
  TNETRCNBODM& accounts = PackageAccounts();
  TAccountChoices choices;
  // In "BROWSE" no choice list is sent and choices keeps its default, so nothing is preselected.
  if (Editing()) {
    choices = accounts.GetAccountChoices(s_.id_net_paket, s_.id_pog);
    out_.Add("RCN2", choices.packet);
  }
  // A single choice is taken only when none was made: the package's first account comes first,
  // else the contract's own SfRcn when that is not null.
  if (!MoneyAccountSelected() && Editing() && choices.rows == 1) {
    if (accounts.LocateFirstNetRcn(KeyOrZero(s_.id_net_paket))) {
      s_.id_net_rcn = accounts.CurrentNetRcn().FieldByName("IdNetRcn").AsString();
    } else if (KeyOrZero(s_.id_pog) > 0 && Contracts().LocatePog(KeyOrZero(s_.id_pog))) {
      const TFieldView account = Contracts().CurrentPog().FieldByName("SfRcn");
      if (!account.IsNull()) s_.sf_rcn = account.AsString();
    }
  }
  // The package's account takes precedence over the contract's; with neither set, no RCN packet is
  // sent.
  if (!s_.id_net_rcn.empty()) {
    out_.Add("RCN", accounts.GetNetRcn(KeyOrZero(s_.id_net_rcn)));
  } else if (!s_.sf_rcn.empty()) {
    out_.Add("RCN", TBODM::CreateOnConnection<TRCNBODM>(connection_)->GetRcn(KeyOrZero(s_.sf_rcn)));
  }
}

std::string TOrderAccount::MoneyAccountText() const {
  // The inverse of ReadRequest's split: id_net_rcn "7" gives "N7".
  if (!s_.id_net_rcn.empty()) return "N" + s_.id_net_rcn;
  if (!s_.sf_rcn.empty()) return "R" + s_.sf_rcn;
  return {};
}

std::string TOrderAccount::ResponseRow(bool with_client) const {
  std::map<std::string, std::string> row = {{"IdNetPaket", s_.id_net_paket},
                                            {"IdPog", s_.id_pog},
                                            {"SfDjv", s_.sf_djv},
                                            {"CbPoo", s_.cb_poo},
                                            {"Krt", s_.krt},
                                            {"VPRASALNIK", "TRUE"},
                                            {"SfOsbPoo", s_.sf_osb_poo},
                                            {"SfBnt", s_.sf_bnt},
                                            {"SfBntTT", s_.sf_bnt_tt}};
  // The early answer when no client is known echoes the request's SfRcn unchanged and leaves out
  // the client's fields.
  if (!with_client) {
    row["SfRcn"] = request_sf_rcn_;
    return RowPacket(kAccountResponseFields, row);
  }
  row["SfOsb"] = s_.sf_osb;
  row["PogDMC"] = s_.pog_dmc;
  row["PogDMCLKPOpis"] = s_.pog_dmc_name;
  row["PogTT"] = s_.pog_tt;
  row["PogTTLKPOpis"] = s_.pog_tt_name;
  // Rebuilt from whichever key the steps settled on, which may differ from the request's.
  row["SfRcn"] = MoneyAccountText();
  row["IdNetPaketGen"] = s_.id_net_paket_gen;
  row["SfPri"] = s_.sf_pri;
  row["SfPro"] = s_.sf_pro;
  row["Prim"] = s_.prim;
  row["Prof"] = s_.prof;
  row["KatOsbComb"] = s_.kat_osb_comb;
  return RowPacket(kAccountResponseFields, row);
}

std::string TOrderAccount::Build(std::string_view request_packet, std::string* response) {
  // These three steps must run first and in this order: the request, then the package and its
  // mode, then the gaps filled from the package.
  ReadRequest(request_packet);
  OpenPackage();
  TakeFromPackage();
  // The package has already been opened or created at this point. Only a fresh writer with
  // RESPONSE is returned, and out_ is left unused.
  if (s_.sf_osb.empty() && s_.krt_bnk.empty()) {
    *response = TMultiPacketWriter().Add("RESPONSE", ResponseRow(false)).Text();
    return mode_;
  }
  out_.Add("TODO", TBODM::CreateOnConnection<TNETNRCBODM>(connection_)
                       ->ListPackageOrders(KeyOrZero(s_.id_net_paket), kEnteredOrders, ""));
  // Client may replace the client and clear the earlier choices, so it runs before Contract.
  // Contract settles IdPog, which MoneyAccounts then reads.
  Client();
  Contract();
  MoneyAccounts();
  // Written after those steps so that it carries the client, contract and account they chose.
  out_.Add("RESPONSE", ResponseRow(true));
  out_.Add("SIFPROF", Codes().CodeListPacket("PRO"));
  out_.Add("SIFPRIM", Codes().CodeListPacket("PRI"));
  // Only a positive contract key goes to GetCurrentPoo; a new contract or none is passed as 0.
  const int64_t contract = KeyOrZero(s_.id_pog);
  out_.Add("NETPOO", TBODM::CreateOnConnection<TNETPOOBODM>(connection_)
                         ->GetCurrentPoo(KeyOrZero(s_.id_net_paket), contract > 0 ? contract : 0));
  *response = out_.Text();
  return mode_;
}

// ---- GetOrderTransactions

class TOrderTransactions {
 public:
  explicit TOrderTransactions(TOperationScope& scope)
      : connection_(scope.Connection()), caller_(connection_.CallContext().Usr) {}

  std::string Build(std::string_view request_packet, std::string* response);

 private:
  TDM& connection_;
  const std::string caller_;
  int64_t id_ = 0;
  std::string id_pog_, sf_djv_;
};

std::string TOrderTransactions::Build(std::string_view request_packet, std::string* response) {
  const TRequest request = LoadRequest(request_packet);
  // Unlike OpenPackage, a key that does not parse is an error here, not a new package.
  if (!regional::TryParseInt(Field(request, "IdNetPaket"), &id_))
    ThrowInternalError("IdNetPaket '" + Field(request, "IdNetPaket") + "' is no key");
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection_);
  if (!packages->FindPackage(id_))
    ThrowInternalError("NETPAKET " + std::to_string(id_) + " not found");
  std::string sf_osb = Field(request, "SfOsb");
  id_pog_ = Field(request, "IdPog");
  std::string sf_rcn = Field(request, "SfRcn");
  std::string id_net_rcn = Field(request, "IdNetRcn");
  sf_djv_ = Field(request, "SfDjv");
  std::string mode;
  {
    // The package's row is closed by the next look-up: read what the list needs now.
    const TMemTable& row = packages->CurrentPackage();
    auto text = [&row](std::string_view name) { return row.FieldByName(name).AsString(); };
    auto take = [&text](std::string* value, std::string_view name) {
      if (value->empty()) *value = text(name);
    };
    // Request values win; only empty ones are filled from the stored package.
    mode = PackageMode(text("Status"), text("Usr"), caller_);
    take(&sf_osb, "SfOsb");
    take(&id_pog_, "IdPog");
    take(&sf_rcn, "SfRcn");
    take(&id_net_rcn, "IdNetRcn");
    take(&sf_djv_, "SfDjv");
  }

  TMultiPacketWriter out;
  const std::string person =
      TBODM::CreateOnConnection<TOSBBODM>(connection_)->GetOsb(KeyOrZero(sf_osb));
  // The checks follow the screen's order: client, then contract, then money account. On a throw
  // the packets already added are discarded.
  if (person.empty()) throw EZoras(Msg(msg::ecWarningKomitentNotSelected));
  out.Add("OSB", person);
  if (id_pog_.empty()) throw EZoras(Msg(msg::ecWarningTrgRacNotSelected));
  auto contracts = TBODM::CreateOnConnection<TPOGBODM>(connection_);
  if (contracts->LocatePog(KeyOrZero(id_pog_))) {
    // A contract that is found overrides the activity given by the request or the package with its
    // own SfDjv.
    sf_djv_ = contracts->CurrentPog().FieldByName("SfDjv").AsString();
  }
  out.Add("POG", contracts->GetPog(KeyOrZero(id_pog_)));
  if (sf_rcn.empty() && id_net_rcn.empty()) throw EZoras(Msg(msg::ecWarningDenRacNotSelected));

  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection_);
  // Runs only in "EDIT" and before the listing, so NETNRC already shows the account opening
  // matched to the contract.
  if (mode == kEdit) MatchAccountOpening(connection_, id_, id_pog_, sf_djv_);
  out.Add("NETNRC", orders->ListPackageOrders(id_, kListedOrderStatuses, ""));
  out.Add("NETPT", orders->ListNetPt(id_, "IDNETPT"));
  out.Add("GRPTRANSAKCIJA", TNETNRCBODM::ListTransactionGroups(kOfferedGroups));
  // SGSINISET follows the setting's SgsCheck; PODDEPO3INISET is always "TRUE".
  out.Add("INISET", RowPacket(kIniSetFields, {{"SGSINISET", Flag(PoslDjvLU().SgsCheck)},
                                              {"PODDEPO3INISET", "TRUE"}}));
  *response = out.Text();
  return mode;
}

}  // namespace

void GetOrdersWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const TRequestedListing listing = ListRequestedPackages(
      scope.Connection(), LoadRequest(call.Str("AXMLDPRequest")), kListingOrder);
  TMultiPacketWriter out;
  out.Add("NETPAKET", listing.list.packet);
  out.Add("RESPONSE",
          RowPacket(kOrdersResponseFields, {{"DATEFROM", regional::FormatDate(listing.from)},
                                            {"DATETO", regional::FormatDate(listing.to)},
                                            {"PAGES", std::to_string(listing.list.pages)},
                                            {"VPRASALNIK", "TRUE"},
                                            {"OSBDATAERR", ""}}));
  call.Var("AXMLMPDPResponse") = out.Text();
  // This query reports no mode; its result is empty.
  call.SetResult(std::string());
}

void GetOrderAccountWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  TOrderAccount screen(scope);
  std::string response;
  // The screen's mode becomes the call's result, and the packets go to the var parameter.
  const std::string mode = screen.Build(call.Str("AXMLDPREQUEST"), &response);
  call.Var("AXMLMPDPRESPONSE") = std::move(response);
  call.SetResult(mode);
}

void GetOrderTransactionsWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  TOrderTransactions screen(scope);
  std::string response;
  const std::string mode = screen.Build(call.Str("AXMLDPRequest"), &response);
  call.Var("AXMLMPDPResponse") = std::move(response);
  call.SetResult(mode);
}

void GetRevisionWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  int64_t id = 0;
  if (!regional::TryParseInt(call.Str("AIdNetPaket"), &id))
    ThrowInternalError("AIdNetPaket '" + call.Str("AIdNetPaket") + "' is no key");
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(scope.Connection());
  if (!packages->FindPackage(id))
    ThrowInternalError("NETPAKET " + std::to_string(id) + " not found");
  std::string mode;
  {
    const TMemTable& row = packages->CurrentPackage();
    // The same mode rule as the other screens, read before the history look-up.
    mode = PackageMode(row.FieldByName("Status").AsString(), row.FieldByName("Usr").AsString(),
                       scope.Connection().CallContext().Usr);
  }
  call.Var("AXMLMPDPRESPONSE") =
      TMultiPacketWriter().Add("REVISION", PackageRevision(scope.Connection(), id)).Text();
  call.SetResult(mode);
}

}  // namespace zoras
