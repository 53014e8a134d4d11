#include "services/branch/client_operations.h"

#include <climits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/messages.h"
#include "base/regional.h"
#include "clients/katosb.h"
#include "clients/osb.h"
#include "clients/pog.h"
#include "clients/rcn.h"
#include "clients/sektorizacija.h"
#include "orders/netpaket.h"
#include "orders/netrcn.h"
#include "orders/package_mode.h"
#include "packet/multi_packet.h"
#include "packet/packet_reader.h"
#include "packet/request.h"
#include "securities/sfvp.h"
#include "services/register_log.h"
#include "settings/codelists.h"
#include "settings/obvestila.h"
#include "settings/sql_query.h"

namespace zoras {
namespace {

constexpr std::string_view kRequest = "AXMLDPREQUEST";
constexpr std::string_view kResponse = "AXMLMPDPRESPONSE";

// The order kinds of fund units (subscription, redemption, accession statement, switch):
// their securities are those listed on fund markets.
constexpr std::string_view kFundOrderKinds[] = {"S", "s", "I", "X"};

// The fields of the accounts list, all text.
const std::vector<std::string> kAccountFields = {"Id", "SfRcn", "SfRcvLKP", "Rcn", "SfOsbBnkLKP"};

// A page number or count as the caller sent it: 0 for a text that is no integer of int's
// range.
int PageNumber(std::string_view text) {
  int64_t value = 0;
  if (!regional::TryParseInt(text, &value) || value < INT_MIN || value > INT_MAX) return 0;
  return static_cast<int>(value);
}

// A request packet that holds a row; "INTERNAL ERROR !" for one that does not open or
// holds none.
TRequest RequireRequestRow(std::string_view packet) {
  TRequest request = LoadRequest(packet);
  if (request.Table().IsEmpty()) ThrowInternalError("request packet without a row");
  return request;
}

// The package `id`, found on `packages`; "INTERNAL ERROR !" when there is none.
const TMemTable& RequirePackage(TNETPaketBODM& packages, int64_t id) {
  if (!packages.FindPackage(id))
    ThrowInternalError("NETPAKET " + std::to_string(id) + " not found");
  return packages.CurrentPackage();
}

// Appends to `list` one row of the accounts list per row of the account packet
// `accounts` (a contract's or a package's: both carry these fields), numbering the rows
// on from *next_id.
void AppendAccountRows(std::string_view accounts, int* next_id, std::string* list) {
  if (accounts.empty()) return;
  TMemTable rows = LoadPacket(accounts);
  for (rows.First(); !rows.Eof(); rows.Next()) {
    TNameValueList row;
    row.Add("Id", std::to_string((*next_id)++));
    for (std::string_view name : {"SfRcn", "SfRcvLKP", "Rcn", "SfOsbBnkLKP"})
      row.Add(name, rows.FieldByName(name).AsString());
    *list = AppendTextRow(kAccountFields, {}, row, *list, "");
  }
}

bool IsOneOf(std::string_view value, std::span<const std::string_view> set) {
  for (std::string_view s : set)
    if (value == s) return true;
  return false;
}

}  // namespace

void GetClientsWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  std::string& pages_text = call.Var("APages");
  int pages = PageNumber(pages_text);
  // The surname parameter is part of the interface but the register searches by ANzv.
  const TRegisterSearch criteria{.key = call.Str("AKrtBnk"),
                                 .first_name = call.Str("AIme"),
                                 .name = call.Str("ANzv"),
                                 .identity = call.Str("AMTS"),
                                 .tax_number = call.Str("ADVS")};
  const std::string packet = OpenBankRegister(scope.Connection())
                                 ->SearchRegister(criteria, PageNumber(call.Str("APage")), &pages);
  pages_text = std::to_string(pages);
  call.SetResult(packet);
}

void GetStocksWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  call.SetResult(std::string());
  const std::string& package_key = call.Str("ANetPaket");
  int64_t id_net_paket = 0;
  if (!regional::TryParseInt(package_key, &id_net_paket))
    throw EZoras(Msg(msg::ecInvalidInteger, {package_key}));
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(scope.Connection());
  const TMemTable& package = RequirePackage(*packages, id_net_paket);
  const std::string domestic = package.FieldByName("PogDMC").AsString();
  const std::string foreign = package.FieldByName("PogTT").AsString();

  const std::string& code = call.Str("AKrt");
  const std::string& name = call.Str("ANzv");
  const std::string& issuer = call.Str("AIzdNzv");
  const std::string& kind = call.Str("ATransaction");
  const TDateTime today = Now();
  auto securities = TBODM::CreateOnConnection<TSFVPBODM>(scope.Connection());
  if (call.Str("AFindWhat") == "FINDFUNDS") {
    call.SetResult(securities->SearchPricedSecurities(code, name, "", "S", issuer, today).packet);
    return;
  }
  // Bonds and shares ("T") trade on exchanges, fund orders on fund markets; any other
  // order leaves the market to the contract's domestic and foreign flags.
  std::string_view market_kind;
  if (kind == "T") {
    market_kind = "P";
  } else if (IsOneOf(kind, kFundOrderKinds)) {
    market_kind = "S";
  }
  call.SetResult(securities->SearchListedSecurities(code, name, foreign, domestic, today,
                                                    market_kind, issuer));
}

void GetAccountsWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  call.SetResult(std::string());
  std::string& response = call.Var(kResponse);
  response.clear();
  const TRequest request = RequireRequestRow(call.Str(kRequest));
  const int64_t id_pog = request.Integer("IdPog").value_or(0);
  const int64_t id_net_paket = request.Integer("IdNetPaket").value_or(0);

  std::string list;
  int next_id = 1;
  auto contract_accounts = TBODM::CreateOnConnection<TRCNBODM>(scope.Connection());
  AppendAccountRows(contract_accounts->GetPogRcns(id_pog, false), &next_id, &list);
  auto package_accounts = TBODM::CreateOnConnection<TNETRCNBODM>(scope.Connection());
  AppendAccountRows(package_accounts->GetPaketRcns(id_net_paket, "N"), &next_id, &list);
  if (!list.empty()) response = TMultiPacketWriter().Add("RCN2", list).Text();
}

void GetOsbSifWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  call.SetResult(std::string());
  std::string& response = call.Var(kResponse);
  response.clear();
  const TRequest request = LoadRequest(call.Str(kRequest));
  const std::optional<int64_t> sf_osb = request.Integer("SfOsb");
  // A package key that is no number names no package.
  const int64_t id_net_paket = request.IntegerOr("IdNetPaket", 0);

  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(scope.Connection());
  const TMemTable& package = RequirePackage(*packages, id_net_paket);
  const std::string_view mode =
      PackageMode(package.FieldByName("Status").AsString(), package.FieldByName("Usr").AsString(),
                  scope.Connection().CallContext().Usr);

  TMultiPacketWriter sections;
  if (sf_osb) {
    auto persons = TBODM::CreateOnConnection<TOSBBODM>(scope.Connection());
    sections.Add("OSB", persons->GetOsb(*sf_osb));
  }
  if (mode == kEditMode) {
    auto codes = TBODM::CreateOnConnection<TSIFBODM>(scope.Connection());
    sections.Add("SIFSOS", codes->CodeListPacket("SOS"));
    sections.Add("SIFKDL", codes->CodeListPacket("KDL"));
    sections.Add("SIFBON", codes->CodeListPacket("BON"));
  }
  response = sections.Text();
  call.SetResult(std::string(mode));
}

void SaveOsbSifWork(TOperationScope& scope) {
  const std::string& packet = scope.Call().Str(kRequest);
  RequireRequestRow(packet);
  TBODM::CreateOnConnection<TOSBBODM>(scope.Connection())->SaveOsbFromPacket(packet);
}

void GetOsbDetailWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  std::string& response = call.Var(kResponse);
  response.clear();
  const TRequest request = LoadRequest(call.Str(kRequest));
  const int64_t sf_osb = request.IntegerOr("SfOsb", 0);

  TMultiPacketWriter sections;
  auto persons = TBODM::CreateOnConnection<TOSBBODM>(scope.Connection());
  const std::string person = persons->GetOsb(sf_osb);
  if (person.empty()) throw EZoras(Msg(msg::ecWarningKomitentNotFound));
  sections.Add("OSB", person);

  const TMemTable& row = persons->CurrentOsb();
  auto sectors = TBODM::CreateOnConnection<TSEKTORIZACIJABODM>(scope.Connection());
  const std::string sector_list = sectors->GetSektorizacija(row.FieldByName("SfSos").AsString(),
                                                            row.FieldByName("SfDrz").AsString());
  if (sector_list.empty()) throw EZoras(Msg(msg::ecWarningSektorizacijaNotFound));
  sections.Add("Sektorizacija", sector_list);

  auto codes = TBODM::CreateOnConnection<TSIFBODM>(scope.Connection());
  sections.Add("SIFPROF", codes->CodeListPacket("PRO"));
  sections.Add("SIFPRIM", codes->CodeListPacket("PRI"));
  // The client's general category valid now: no contract, no instrument.
  auto categories = TBODM::CreateOnConnection<TKatOsbBODM>(scope.Connection());
  sections.Add("KatOsb", categories->GetKatOsb(0, sf_osb, Now(), ""));
  response = sections.Text();
}

void SaveOsbDetailWork(TOperationScope& scope) {
  const std::string& packet = scope.Call().Str(kRequest);
  const TRequest request = RequireRequestRow(packet);
  // A key that is missing or no number names no client (no contract): nothing to add.
  TNewKatOsb category;
  category.sf_osb = request.Has("SfOsb") ? request.IntegerOr("SfOsb", 0) : 0;
  category.id_pog = request.Has("IdPog") ? request.IntegerOr("IdPog", 0) : 0;
  category.sf_pri = request.OptionalText("SfPri").value_or("");
  category.sf_pro = request.OptionalText("SfPro").value_or("");
  TBODM::CreateOnConnection<TOSBBODM>(scope.Connection())->SaveOsbFromPacket(packet);
  TBODM::CreateOnConnection<TKatOsbBODM>(scope.Connection())->AddKatOsb(category);
}

void SavePogDetailWork(TOperationScope& scope) {
  const TRequest request = RequireRequestRow(scope.Call().Str(kRequest));
  // An IdPog that is missing or no integer names no contract.
  TPogParties parties;
  parties.id_pog = request.Has("IdPog") ? request.IntegerOr("IdPog", 0) : 0;
  if (request.Has("SfRcn")) parties.sf_rcn = request.Value("SfRcn");
  if (request.Has("IdPoo")) parties.id_poo = request.Value("IdPoo");
  if (request.Has("TxtNsl")) parties.txt_nsl = request.Value("TxtNsl");
  TBODM::CreateOnConnection<TPOGBODM>(scope.Connection())->SavePogParties(parties);
}

void GetObvestiloWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  call.SetResult(TBODM::CreateOnConnection<TOBVESTILABODM>(scope.Connection())
                     ->GetObvestiloText(call.Str("ASif")));
}

void GetSQLWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  std::string& response = call.Var(kResponse);
  response.clear();
  const std::string sql = RequireRequestRow(call.Str(kRequest)).Text("SQL");
  const std::string result =
      TBODM::CreateOnConnection<TSQLBODM>(scope.Connection(), TSQLBODM::kMaxPacketBytes,
                                          scope.Env().query_time_bound)
          ->RunQuery(sql);
  response = TMultiPacketWriter().Add("SQLRESULT", result).Text();
}

}  // namespace zoras
