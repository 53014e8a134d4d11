/*
 * Serves the branch forms that edit an order package's parties: authorised persons, money
 * accounts, the correspondence address and third rights. Most handlers read the request packet
 * from the kRequest call string and look up the package. From its status and owner against the
 * caller's user they get an edit or browse mode. They then gather a multi-packet response from
 * business-object modules created on the call's connection, write it to kResponse and, for the Get
 * handlers, return the mode as the call result. Third-right calls go through TThirdRightForm,
 * which dispatches on the request's SF command and creates the package, person and contract
 * modules only on first use.
 */
#include "services/branch/order_parties.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/messages.h"
#include "base/regional.h"
#include "clients/bank_register.h"
#include "clients/osb.h"
#include "clients/packet_layout.h"
#include "clients/pog.h"
#include "orders/netnrc.h"
#include "orders/netpaket.h"
#include "orders/netpoo.h"
#include "orders/netrcn.h"
#include "orders/package_mode.h"
#include "orders/text_keys.h"
#include "orders/thirdright.h"
#include "packet/multi_packet.h"
#include "packet/request.h"
#include "packet/text_packet.h"
#include "services/register_log.h"
#include "settings/codelists.h"

namespace zoras {
namespace {

// The call variables the request packet is read from and the response packet is written to.
constexpr std::string_view kRequest = "AXMLDPREQUEST";
constexpr std::string_view kResponse = "AXMLMPDPRESPONSE";
// Modes returned by zoras::PackageMode; handlers compare against kEdit to decide whether to add
// lists that only editing needs.
constexpr std::string_view kEdit = kEditMode;
constexpr std::string_view kBrowse = kBrowseMode;

// The contract key of a package that opens a new contract.
constexpr std::string_view kNewContract = "-1";
// The order kind that opens a trading account.
constexpr std::string_view kAccountOpening = "O";
// The authorisation kinds a clerk may give a package's person: full and limited.
constexpr std::string_view kPackagePersonKinds = "PZ";
// The service group of the services a third right is charged by.
constexpr std::string_view kThirdRightServices = "S";
// The role of a person with a role that is the package's own client.
constexpr std::string_view kClientRole = "I";

// A key the forms send, "0" when empty.
std::string KeyText(const TRequest& request, std::string_view name) {
  // An absent or empty key becomes "0", so KeyOrZero and the list queries below get a number
  // rather than an empty string.
  std::string text = request.Text(name);
  return text.empty() ? "0" : text;
}

// The mode of the package that FindPackage found, for `caller`.
std::string_view PackageMode(const TMemTable& package, std::string_view caller) {
  // The qualified name is needed: unqualified lookup here would stop at this two-argument overload
  // and fail on three arguments.
  return zoras::PackageMode(FieldText(package, "Status"), FieldText(package, "Usr"), caller);
}

// A one-row packet of the one text field `name`.
std::string OneFieldPacket(const std::string& name, std::string_view value) {
  // Builds a name/value list with the single pair and appends it as one text row whose only column
  // is `name`.
  TNameValueList row;
  row.Add(name, value);
  return AppendTextRow({name}, {}, row, "", "");
}

// A number the third-right form sends as typed: every thousands point dropped, then a
// number in the regional form; nothing when empty. Throws EZoras "'%s' is not a valid
// floating point value" otherwise.
std::optional<double> TypedNumber(const TRequest& request, std::string_view name) {
  // The error quotes the text as typed, points included. Text made only of points, such as "...",
  // becomes empty and yields nothing rather than an error.
  const std::string typed = request.Text(name);
  std::string text;
  for (char c : typed)
    if (c != '.') text += c;
  if (text.empty()) return std::nullopt;
  double value = 0;
  if (!regional::TryParseFloat(text, &value)) throw EZoras(Msg(msg::ecInvalidFloat, {typed}));
  return value;
}

// The SfDjv of contract `id_pog`; empty when there is none.
std::string ContractActivity(TPOGBODM& contracts, int64_t id_pog) {
  // LocatePog moves the contracts module's current record, so later CurrentPog reads see this
  // contract.
  return contracts.LocatePog(id_pog) ? FieldText(contracts.CurrentPog(), "SfDjv") : "";
}

}  // namespace

// ---- Authorised persons

void GetOrderPooWork(TOperationScope& scope) {
  // Answers the authorised-persons form. When KrtBnk is sent, the client is first imported from
  // the bank register and added to the package with kind SfSpo, so the new row is already in the
  // NETPOO list read afterwards.
  TInvocation& call = scope.Call();
  TDM& connection = scope.Connection();
  const TRequest request = LoadRequest(call.Str(kRequest));
  const std::string id_pog = KeyText(request, "IdPog");
  const std::string id_net_paket = KeyText(request, "IdNetPaket");
  const std::string sf_osb = request.Text("SfOsb");
  const std::string krt_bnk = request.Text("KrtBnk");
  const std::string sf_spo = request.Text("SfSpo");

  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  // A missing package is raised as an internal error, not as a user message.
  if (!packages->FindPackage(KeyOrZero(id_net_paket)))
    ThrowInternalError("NETPAKET " + std::string(id_net_paket) + " not found");
  const std::string_view mode =
      PackageMode(packages->CurrentPackage(), connection.CallContext().Usr);

  auto poo = TBODM::CreateOnConnection<TNETPOOBODM>(connection);
  auto persons = TBODM::CreateOnConnection<TOSBBODM>(connection);
  TMultiPacketWriter response;
  if (!krt_bnk.empty()) {
    auto bank_register = OpenBankRegister(connection);
    const int64_t imported = bank_register->ImportClient(krt_bnk);
    // ImportClient returns a person key. If no person can be located under it, the call fails
    // before any package person is added.
    if (!persons->LocateOsb(imported))
      ThrowInternalError("OSB " + std::to_string(imported) + " not found");
    // The RESPONSE packet with an empty OsbDataErr is sent only on the import path.
    response.Add("RESPONSE", OneFieldPacket("OsbDataErr", ""));
    poo->AddNetPoo(id_net_paket, std::to_string(imported), sf_spo);
  }
  // NETPOO holds the rows of this package, and POO those of contract IdPog ("0" when the form
  // sends none).
  response.Add("NETPOO", poo->GetPooList(id_net_paket, "", "", false));
  response.Add("POO", poo->GetPooList("", id_pog, "", false));
  if (!sf_osb.empty()) response.Add("OSB", persons->GetOsb(KeyOrZero(sf_osb)));
  auto contracts = TBODM::CreateOnConnection<TPOGBODM>(connection);
  response.Add("POG", contracts->GetPog(KeyOrZero(id_pog)));
  // The kind code list is needed only for editing and is limited to the kinds in
  // kPackagePersonKinds.
  if (mode == kEdit) {
    auto codes = TBODM::CreateOnConnection<TSIFBODM>(connection);
    response.Add("SIFSPO", codes->CodeListPacket("SPO", kPackagePersonKinds));
  }
  call.Var(kResponse) = response.Text();
  call.SetResult(std::string(mode));
}

void DeleteOrderPooWork(TOperationScope& scope) {
  // An empty AIdNetPoo reaches DeleteNetPoo as key 0 through KeyOrZero.
  auto poo = TBODM::CreateOnConnection<TNETPOOBODM>(scope.Connection());
  poo->DeleteNetPoo(KeyOrZero(scope.Call().Str("AIdNetPoo")));
}

// ---- Money accounts

void GetOrderRcnWork(TOperationScope& scope) {
  // Answers the money-accounts form in the same way as the persons form. NETRCN holds either all
  // of the package's accounts or only the one the request names, and the bank list is sent only in
  // edit mode.
  TInvocation& call = scope.Call();
  TDM& connection = scope.Connection();
  const TRequest request = LoadRequest(call.Str(kRequest));
  const std::string id_pog = KeyText(request, "IdPog");
  const std::string id_net_paket = KeyText(request, "IdNetPaket");
  const std::string sf_osb = request.Text("SfOsb");
  // A missing field and an empty one both give "" and so both select the package's whole list.
  const std::string id_net_rcn = request.OptionalText("IdNetRcn").value_or("");

  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  if (!packages->FindPackage(KeyOrZero(id_net_paket)))
    ThrowInternalError("NETPAKET " + std::string(id_net_paket) + " not found");
  const std::string_view mode =
      PackageMode(packages->CurrentPackage(), connection.CallContext().Usr);

  auto accounts = TBODM::CreateOnConnection<TNETRCNBODM>(connection);
  auto persons = TBODM::CreateOnConnection<TOSBBODM>(connection);
  TMultiPacketWriter response;
  response.Add("NETRCN", id_net_rcn.empty() ? accounts->GetPaketRcns(KeyOrZero(id_net_paket), "")
                                            : accounts->GetNetRcn(KeyOrZero(id_net_rcn)));
  if (!sf_osb.empty()) response.Add("OSB", persons->GetOsb(KeyOrZero(sf_osb)));
  if (mode == kEdit) response.Add("OSBBNK", persons->GetBanks());
  auto contracts = TBODM::CreateOnConnection<TPOGBODM>(connection);
  response.Add("POG", contracts->GetPog(KeyOrZero(id_pog)));
  call.Var(kResponse) = response.Text();
  call.SetResult(std::string(mode));
}

// The request packet is passed whole to the accounts module. An empty IdNetRcn adds a new account
// and any other value saves the existing one. Either way the resulting key is the call result.
void SaveOrderRcnWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const std::string& packet = call.Str(kRequest);
  const TRequest request = LoadRequest(packet);
  const std::string id_net_rcn = request.Text("IdNetRcn");
  // The bank check runs before the module is created, so an account without a bank is refused with
  // a user message and nothing is written.
  if (request.Text("SfOsbBnk").empty()) throw EZoras(Msg(msg::ecRequestBankaSelect));
  auto accounts = TBODM::CreateOnConnection<TNETRCNBODM>(scope.Connection());
  const int64_t key =
      id_net_rcn.empty() ? accounts->AddNetRcn(packet) : accounts->SaveNetRcn(packet);
  call.SetResult(std::to_string(key));
}

void DeleteOrderRcnWork(TOperationScope& scope) {
  auto accounts = TBODM::CreateOnConnection<TNETRCNBODM>(scope.Connection());
  const int64_t id = KeyOrZero(scope.Call().Str("AIdNetRcn"));
  // A key that locates no account, including 0 from an empty AIdNetRcn, deletes nothing and
  // returns without error.
  if (!accounts->LocateNetRcn(id)) {
    scope.OmitEndLine();
    return;
  }
  accounts->DeleteNetRcn(id);
}

// ---- The correspondence address

void GetOrderAddressWork(TOperationScope& scope) {
  // Answers the correspondence-address form by one of two paths. A contract whose TxtNsl is filled
  // gets only its POG packet. Otherwise the package and its account-opening order, if any, are
  // returned.
  TInvocation& call = scope.Call();
  TDM& connection = scope.Connection();
  const TRequest request = LoadRequest(call.Str(kRequest));
  const int64_t id_net_paket = KeyOrZero(request.Text("IdNetPaket"));
  const std::string id_pog = request.Text("IdPog");

  auto contracts = TBODM::CreateOnConnection<TPOGBODM>(connection);
  TMultiPacketWriter response;
  // A contract that has its address already: the form shows it whoever holds the package.
  if (!id_pog.empty() && contracts->LocatePog(KeyOrZero(id_pog)) &&
      !FieldText(contracts->CurrentPog(), "TxtNsl").empty()) {
    // On this path the package is never looked up, so a missing package raises no error, and the
    // result is kEdit whatever the package's mode.
    response.Add("POG", contracts->GetPog(KeyOrZero(id_pog)));
    call.Var(kResponse) = response.Text();
    call.SetResult(std::string(kEdit));
    scope.OmitEndLine();
    return;
  }

  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  if (!packages->FindPackage(id_net_paket))
    ThrowInternalError("NETPAKET " + std::to_string(id_net_paket) + " not found");
  const std::string_view mode =
      PackageMode(packages->CurrentPackage(), connection.CallContext().Usr);
  response.Add("NETPAKET", packages->GetPackage(id_net_paket));

  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
  // An account opening belongs only to a package that opens a new contract.
  if (mode == kEdit && id_pog != kNewContract &&
      orders->FindOrderOfKind(id_net_paket, kAccountOpening)) {
    // After the order is removed the package summary is updated (with false), before the response
    // is built.
    orders->RemoveOrder(orders->CurrentOrder().FieldByName("IdNetNrc").AsInteger());
    packages->UpdatePackageSummary(id_net_paket, false);
  }
  // This second lookup runs after a possible removal. Example: in edit mode, IdPog "123" or an
  // empty IdPog removes the "O" order, so no NETNRC is sent, while IdPog "-1" keeps it and returns
  // it. In browse mode the order is always kept and shown.
  if (orders->FindOrderOfKind(id_net_paket, kAccountOpening)) {
    response.Add("NETNRC",
                 orders->GetOrder(orders->CurrentOrder().FieldByName("IdNetNrc").AsInteger()));
  }
  call.Var(kResponse) = response.Text();
  call.SetResult(std::string(mode));
}

// ---- Third rights

namespace {

// One call of the third-right form: the request's common fields and the modules it uses.
class TThirdRightForm {
 public:
  // The request is held by reference and must outlive the form. The keys are read once here, and
  // only the third-right module is created eagerly.
  TThirdRightForm(TDM& connection, const TRequest& request)
      : connection_(connection),
        request_(request),
        id_net_paket_(KeyOrZero(request.Text("IdNetPaket"))),
        id_pog_(KeyOrZero(request.Text("IdPog"))),
        sf_osb_(KeyOrZero(request.Text("SfOSb"))),
        command_(request.Text("SF")),
        id_net_pt_(KeyOrZero(request.Text("IDNETPT"))),
        rights_(TBODM::CreateOnConnection<TTHIRDRIGHT>(connection)) {}

  // Runs the command and gives the response.
  std::string Run();

 private:
  void Store();
  void SecurityCommand();
  void PersonCommand(bool role_rows);
  void Delete();
  void Registered();
  void Open();

  // Adds the beneficiary or person with a role of the request when the entry's shares
  // allow it.
  void AddPerson(bool role_rows, std::string_view role);
  // The key the request names in `name`; "INTERNAL ERROR !" when it names none.
  int64_t RequiredKey(std::string_view name) const;
  // The package (found once); false when it does not exist.
  bool FindPackage();
  TNETPaketBODM& Packages();
  TOSBBODM& Persons();
  TPOGBODM& Contracts();

  TDM& connection_;
  // Refers to the request owned by GetThirdRightWork's stack frame.
  const TRequest& request_;
  const int64_t id_net_paket_;
  const int64_t id_pog_;
  const int64_t sf_osb_;
  const std::string command_;
  // Not const: Open replaces it with a newly allocated key for the NEW command.
  int64_t id_net_pt_;
  std::unique_ptr<TTHIRDRIGHT> rights_;
  // The three module pointers stay null until Packages, Persons or Contracts first needs them.
  std::unique_ptr<TNETPaketBODM> packages_;
  std::unique_ptr<TOSBBODM> persons_;
  std::unique_ptr<TPOGBODM> contracts_;
  // Unset until the first FindPackage. A false result is cached too, so the lookup runs at most
  // once.
  std::optional<bool> package_found_;
  // The packets the command adds. Run returns its text, which is empty when a command adds
  // nothing.
  TMultiPacketWriter response_;
};

// Exact commands are checked before the "PT" prefix, so any other SF starting with PT goes to
// Registered. Anything else, including "NEW" and an empty SF, opens the form. Example: "PT_VP"
// goes to Registered and "XYZ" goes to Open.
std::string TThirdRightForm::Run() {
  if (command_ == "SAVE_PRINT" || command_ == "SAVE_PRINT_0") {
    Store();
  } else if (command_ == "VP" || command_ == "DODAJ_VP" || command_ == "BRISI_VP") {
    SecurityCommand();
  } else if (command_ == "UPR" || command_ == "DODAJ_UPR" || command_ == "BRISI_UPR") {
    PersonCommand(false);
  } else if (command_ == "UPR_DNS" || command_ == "DODAJ_UPR_DNS" || command_ == "BRISI_UPRDNS") {
    PersonCommand(true);
  } else if (command_ == "DELETE") {
    Delete();
  } else if (command_.starts_with("PT")) {
    Registered();
  } else {
    Open();
  }
  return response_.Text();
}

void TThirdRightForm::Store() {
  TNetPtSave entry;
  // SFPT, Depo and KDD default to 0 when absent, while Storitev stays unset.
  entry.sfpt = request_.Integer("SFPT").value_or(0);
  entry.id_net_paket = id_net_paket_;
  entry.depository_contract = request_.Integer("Depo").value_or(0);
  entry.member_contract = request_.Integer("KDD").value_or(0);
  entry.service = request_.Integer("Storitev");
  entry.legal_basis = request_.Text("PravniTemelj");
  entry.entitlement_type = request_.Text("Upravicenci");
  entry.legal_basis_note = request_.Text("Opomba");
  entry.early_maturity = request_.Text("Dospelost");
  const std::optional<TDateTime> date_from = request_.Date("DateFrom");
  entry.date_to = request_.Date("DateTo");
  // The numbers are parsed before the date check, so a malformed number throws its own message
  // ahead of the missing-date one.
  entry.price = TypedNumber(request_, "Cena");
  entry.value = TypedNumber(request_, "Vrednost");
  entry.principal = TypedNumber(request_, "Glavnica");
  entry.interest = TypedNumber(request_, "Obresti");
  // The entry's date is required: an entry without it is refused before anything is stored.
  if (!date_from) throw EZoras(Msg(msg::ecWarningPtDateNotEntered));
  entry.date_from = *date_from;
  // "SAVE_PRINT" stores status "V" and "SAVE_PRINT_0" stores "0".
  entry.status = command_ == "SAVE_PRINT" ? "V" : "0";
  entry.contract = id_pog_;
  // The activity kind comes from the package's own IdPog field, not the request's, and stays unset
  // when the package is missing.
  if (FindPackage()) {
    const int64_t package_contract = KeyOrZero(FieldText(Packages().CurrentPackage(), "IdPog"));
    entry.activity_kind = ContractActivity(Contracts(), package_contract);
  }
  // The current id_net_pt_ is passed along with the entry, and the key that comes back is what the
  // reply reports.
  const int64_t key = rights_->SaveNetPt(entry, id_net_pt_);
  Packages().UpdatePackageSummary(id_net_paket_, true);
  // Example row text for key 17 and SFPT 3: "IDNETPT=17\r\nSFPT=3\r\n".
  response_.Add("THIRDRIGHTSAVE", MakeRowPacket({"IDNETPT", "SFPT"}, {},
                                                "IDNETPT=" + std::to_string(key) + "\r\nSFPT=" +
                                                    std::to_string(entry.sfpt) + "\r\n",
                                                "", ""));
}

void TThirdRightForm::SecurityCommand() {
  // DODAJ_VP needs SFVP and Lot (Depo defaults to 0), BRISI_VP needs IDNETPTVP, and VP only lists.
  if (command_ == "DODAJ_VP") {
    const std::optional<int64_t> sfvp = request_.Integer("SFVP");
    const std::optional<int64_t> depo = request_.Integer("Depo");
    const std::optional<double> lot = TypedNumber(request_, "Lot");
    if (!sfvp) throw EZoras(Msg(msg::ecWarningPtVpNotSelected));
    if (!lot) throw EZoras(Msg(msg::ecWarningPtLotNotEntered));
    rights_->AddNetPtVp(id_net_pt_, *sfvp, *lot, id_net_paket_, depo.value_or(0));
  } else if (command_ == "BRISI_VP") {
    rights_->DeleteNetPtChild(TNetPtChild::kSecurity, RequiredKey("IDNETPTVP"));
  }
  // The pledgeable securities are sent only when the request's SFVP_LIST is empty.
  const bool with_securities = request_.Text("SFVP_LIST").empty();
  response_ = TMultiPacketWriter();
  response_.Add("Depo", rights_->GetDepoContracts());
  response_.Add("PTVP_list", rights_->GetNetPtVpList(0, id_net_pt_));
  response_.Add("PT", rights_->GetNetPt(id_net_pt_, false));
  if (with_securities) response_.Add("SFVP", rights_->GetPledgeableSecurities());
}

void TThirdRightForm::PersonCommand(bool role_rows) {
  response_ = TMultiPacketWriter();
  // Only role rows carry a role. For beneficiaries it stays empty.
  const std::string role = role_rows ? request_.Text("TipUpr") : "";
  const std::string_view add = role_rows ? "DODAJ_UPR_DNS" : "DODAJ_UPR";
  const std::string_view list = role_rows ? "UPR_DNS" : "UPR";
  if (command_ == add) {
    AddPerson(role_rows, role);
  } else if (command_ == list) {
    // The client role shows the package's own client taken from its SfOsb field, or person 0 when
    // the package is missing. Other roles look the person up by KRTBNK, and nothing is added when
    // it is empty.
    if (role_rows && role == kClientRole) {
      const int64_t client =
          FindPackage() ? KeyOrZero(FieldText(Packages().CurrentPackage(), "SfOsb")) : 0;
      response_.Add("UPR", Persons().GetOsb(client));
    } else {
      const std::string krt_bnk = request_.Text("KRTBNK");
      if (!krt_bnk.empty()) response_.Add("UPR", Persons().GetOsbByKrtBnk(krt_bnk));
    }
  } else if (role_rows) {
    rights_->DeleteNetPtChild(TNetPtChild::kRolePerson, RequiredKey("IDNETPTUPRDNS"));
  } else {
    rights_->DeleteNetPtChild(TNetPtChild::kBeneficiary, RequiredKey("IDNETPTUPR"));
  }
  // The lists are rebuilt after every command, so an add or delete is reflected in the same reply.
  if (role_rows) {
    response_.Add("UPRDNS_list", rights_->GetNetPtUprList(0, id_net_pt_, true));
    response_.Add("TIPUPR", rights_->GetUprDnsKinds());
  } else {
    response_.Add("UPR_list", rights_->GetNetPtUprList(0, id_net_pt_, false));
  }
}

void TThirdRightForm::AddPerson(bool role_rows, std::string_view role) {
  TNetPtPerson person;
  person.role = std::string(role);
  person.account = request_.Text("RCN");
  person.name = request_.Text("NZV");
  person.address = request_.Text("NSL");
  person.place = request_.Text("MTS");
  // An empty share counts as 0. ShareFits is checked first, so a refused share adds nothing.
  person.share = TypedNumber(request_, "DELEZ").value_or(0);
  if (!rights_->ShareFits(id_net_pt_, role_rows, person.share))
    throw EZoras(Msg(msg::ecPTDelezWarning));
  rights_->AddNetPtUpr(id_net_pt_, id_net_paket_, role_rows, person);
}

void TThirdRightForm::Delete() {
  rights_->DeleteNetPt(id_net_pt_);
  // The package summary is updated after the entry is deleted.
  Packages().UpdatePackageSummary(id_net_paket_, true);
}

void TThirdRightForm::Registered() {
  // Commands starting with PT but not listed here, or sent without IDPT, return with an empty
  // response.
  const bool listed = command_ == "PT" || command_ == "PT_VP" || command_ == "PT_UPR" ||
                      command_ == "PT_UPR_DNS" || command_ == "PT_DELETE";
  if (!listed) return;
  const std::string id_pt_text = request_.Text("IDPT");
  if (id_pt_text.empty()) return;
  const int64_t id_pt = KeyOrZero(id_pt_text);
  if (command_ == "PT_DELETE") {
    const std::optional<TDateTime> day = request_.Date("DANIZBRISA");
    // PT_DELETE needs the day in DANIZBRISA. The deletion request leaves the response empty.
    if (!day) throw EZoras(Msg(msg::ecWarningPtDateNotEntered));
    rights_->RequestPtDeletion(id_net_paket_, id_pt, *day);
    Packages().UpdatePackageSummary(id_net_paket_, true);
    return;
  }
  response_ = TMultiPacketWriter();
  if (command_ == "PT") {
    response_.Add("THIRDRIGHTDETAIL", rights_->GetPt(id_pt));
  } else if (command_ == "PT_VP") {
    response_.Add("PTVP_list", rights_->GetPtVpList(id_pt));
  } else {
    // This branch serves PT_UPR and PT_UPR_DNS, and the flag selects role rows for the latter.
    response_.Add("UPR_list", rights_->GetPtUprList(id_pt, command_ == "PT_UPR_DNS"));
  }
}

void TThirdRightForm::Open() {
  // OSB is always sent. Without a package the reply stops after it (and after IDNETPT for NEW).
  response_.Add("OSB", Persons().GetOsb(sf_osb_));
  if (command_ == "NEW") {
    id_net_pt_ = rights_->NewNetPtId();
    response_.Add("IDNETPT", OneFieldPacket("IDNETPT", std::to_string(id_net_pt_)));
  }
  if (!FindPackage()) return;
  const int64_t contract = KeyOrZero(FieldText(Packages().CurrentPackage(), "IdPog"));
  response_.Add("POG", Contracts().GetPog(contract));
  const std::string activity = ContractActivity(Contracts(), contract);
  // For NEW this reads the entry under the key just allocated above.
  response_.Add("THIRDRIGHTDETAIL", rights_->GetNetPt(id_net_pt_, false));
  response_.Add("SFPT", rights_->GetSfPt());
  response_.Add("Depo", rights_->GetDepoContracts());
  // The services are filtered by the contract's SfDjv and by the group kThirdRightServices.
  response_.Add("Storitev", rights_->GetServices(activity, kThirdRightServices));
  response_.Add("KDD", rights_->GetKddMembers());
  response_.Add("PravTemelj", rights_->GetLegalBases());
  response_.Add("UPR", rights_->GetEntitlementTypes());
}

int64_t TThirdRightForm::RequiredKey(std::string_view name) const {
  const std::string text = request_.Text(name);
  // The message names the missing field.
  if (text.empty()) ThrowInternalError("third-right form without " + std::string(name));
  return KeyOrZero(text);
}

bool TThirdRightForm::FindPackage() {
  if (!package_found_) package_found_ = Packages().FindPackage(id_net_paket_);
  return *package_found_;
}

TNETPaketBODM& TThirdRightForm::Packages() {
  // Created on first use on the same connection as the other modules.
  if (!packages_) packages_ = TBODM::CreateOnConnection<TNETPaketBODM>(connection_);
  return *packages_;
}

TOSBBODM& TThirdRightForm::Persons() {
  if (!persons_) persons_ = TBODM::CreateOnConnection<TOSBBODM>(connection_);
  return *persons_;
}

TPOGBODM& TThirdRightForm::Contracts() {
  if (!contracts_) contracts_ = TBODM::CreateOnConnection<TPOGBODM>(connection_);
  return *contracts_;
}

}  // namespace

// Only the response variable is written. No call result is set for third-right commands.
void GetThirdRightWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const TRequest request = LoadRequest(call.Str(kRequest));
  TThirdRightForm form(scope.Connection(), request);
  call.Var(kResponse) = form.Run();
}

}  // namespace zoras
