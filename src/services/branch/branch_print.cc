#include "services/branch/branch_print.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/messages.h"
#include "clients/profil.h"
#include "packet/multi_packet.h"
#include "packet/request.h"
#include "packet/row_packets.h"
#include "services/print_data.h"

namespace zoras {
namespace {

// What a document is printed from.
enum class TSource {
  kOrder,       // an order (IDNETNRC) and its package
  kContract,    // a package (IdNetPaket) and the contract it opens or names
  kThirdRight,  // a third-right entry (IdNetPT), on its own
  kProfile,     // a client's questionnaire (KrtBnk)
};

// One document of the branch and what its form shows.
struct TDocument {
  std::string_view print;
  TSource source;
  bool security = false;         // the order's security (SFVP)
  bool receiver = false;         // the transfer's receiving person (OSB2)
  bool money_account = false;    // a package's or contract's account when the order has none
  bool package = false;          // the package itself (NETPAKET)
  bool fund_position = false;    // the contract's fund position in the security (POS)
  bool listing_kind = false;     // SFVP carries SFVPNST
  bool persons = false;          // the authorised persons and their accounts
  bool all_new_persons = false;  // every new authorised person of the package (NETPOO)
};

constexpr TDocument kDocuments[] = {
    {.print = "NAKUPPRODAJA",
     .source = TSource::kOrder,
     .security = true,
     .money_account = true,
     .listing_kind = true,
     .persons = true},
    {.print = "PRENOS", .source = TSource::kOrder, .receiver = true, .money_account = true},
    {.print = "PREVZEM",
     .source = TSource::kOrder,
     .security = true,
     .money_account = true,
     .persons = true},
    {.print = "ZASTAVA", .source = TSource::kOrder},
    {.print = "PRISTOPNAIZJAVA",
     .source = TSource::kOrder,
     .security = true,
     .money_account = true,
     .package = true,
     .fund_position = true,
     .persons = true},
    {.print = "POGODBA",
     .source = TSource::kContract,
     .money_account = true,
     .package = true,
     .persons = true,
     .all_new_persons = true},
    {.print = "POGODBANEMAT",
     .source = TSource::kContract,
     .money_account = true,
     .package = true,
     .persons = true},
    {.print = "THIRDRIGHT", .source = TSource::kThirdRight},
    {.print = "PROFIL", .source = TSource::kProfile},
};

// The document PRINT names, exactly as spelt; nothing for any other.
const TDocument* DocumentOf(std::string_view print) {
  for (const TDocument& d : kDocuments)
    if (d.print == print) return &d;
  return nullptr;
}

// The order kinds whose form names a receiving person: a transfer to another client and
// its counterpart.
bool NamesReceiver(std::string_view kind) { return kind == "b" || kind == "+"; }

// What the form is about: the keys gathered from the order, its package and contract.
struct TSubject {
  int64_t package = 0;
  int64_t client = 0;
  int64_t receiver = 0;
  int64_t contract = 0;
  int64_t sf_rcn = 0;
  int64_t id_net_rcn = 0;
  int64_t security = 0;
  int64_t authorised = 0;  // the person the package authorises (SfOsbPoo)
  std::string user;        // who entered the package
  std::string order;       // the order's packet, shown last
};

// The keys of an order or contract document. Throws "INTERNAL ERROR !" when the document's
// package does not exist (a missing order names none).
TSubject ReadSubject(TPrintPackets& print, const TDocument& document, const TRequest& request) {
  TSubject s;
  if (document.source == TSource::kOrder) {
    const int64_t id = request.Integer("IDNETNRC").value_or(0);
    if (const std::optional<TPrintedOrder> order = print.FindOrder(id)) {
      s.order = print.Order(id);
      s.package = order->id_net_paket;
      s.sf_rcn = order->sf_rcn;
      s.id_net_rcn = order->id_net_rcn;
      if (document.receiver && (NamesReceiver(order->kind) || order->sf_osb2 > 0))
        s.receiver = order->sf_osb2;
      if (document.security) s.security = order->sf_vp;
    }
  } else {
    s.package = request.Integer("IdNetPaket").value_or(0);
  }
  const TPrintedPackage package = print.RequirePackage(s.package);
  s.client = package.sf_osb;
  s.contract = package.id_pog;
  s.user = package.usr;
  s.authorised = package.sf_osb_poo;

  // A contract form always shows the account the contract is opened or kept with; an
  // order form only when the order names none.
  const bool contract_form = document.source == TSource::kContract;
  if (document.money_account && (contract_form || (s.sf_rcn == 0 && s.id_net_rcn == 0))) {
    if (s.contract < 1) {
      s.sf_rcn = package.sf_rcn;
      s.id_net_rcn = print.PackageAccount(s.package, package.id_net_rcn);
    } else {
      s.sf_rcn = print.ContractAccount(s.contract);
      s.id_net_rcn = 0;
    }
  }
  return s;
}

// The authorised persons of the form: the contract's and the package's, with their
// accounts. A name is written once: where a contract and its package both have persons
// of a kind, the contract's are the ones its form lists.
void AddPersons(TPrintPackets& print, const TDocument& document, const TSubject& s,
                TMultiPacketWriter* out) {
  if (s.contract > 0) {
    out->Add("POO", print.ContractPersons(s.contract, false));
    out->Add("POOPOOB", print.ContractPersonDetails(s.contract, "P"));
    out->Add("POOZAST", print.ContractPersonDetails(s.contract, "Z"));
  }
  if (s.package > 0) {
    if (document.all_new_persons) {
      out->Add("NETPOO", print.PackagePersons(s.package));
    } else if (s.authorised > 0) {
      out->Add("NETPOO", print.PackagePerson(s.package, s.contract, s.authorised));
    }
    if (s.contract <= 0) {
      out->Add("POOPOOB", print.PackagePersonDetails(s.package, "P"));
      out->Add("POOZAST", print.PackagePersonDetails(s.package, "Z"));
    }
  }
  out->Add("POOSKB", print.HolderAndAttorneys(s.contract > 0 ? s.contract : 0, s.package));
  const int64_t contract_account = s.contract > 0 ? print.ContractAccount(s.contract) : 0;
  if (contract_account > 0) {
    out->Add("RCNPOG", print.ContractAccountPacket(contract_account));
  } else {
    out->Add("NETRCNPOO", print.PersonAccounts(s.package));
  }
}

// The questionnaire of client `sf_osb` as the profile form prints it.
void AddProfile(TDM& connection, int64_t sf_osb, TMultiPacketWriter* out) {
  auto profile = TBODM::CreateOnConnection<TPROFILBODM>(connection);
  out->Add("PROFIL_VPR", profile->GetQuestions());
  out->Add("PROFIL_ODG", profile->GetClientAnswers(sf_osb));
  out->Add("PROFIL_CALC", profile->GetProfileSummary(sf_osb));
  out->Add("RESPONSE", RowPacket({{"OdgNaVsaVpr", profile->GetFirstQuestionAnswer(sf_osb)}}));
}

// The packets of one branch document, in the order the form reads them.
std::string BranchPrintPackets(TDM& connection, const TDocument& document,
                               const TRequest& request) {
  TPrintPackets print(connection);
  TMultiPacketWriter out;
  if (document.source == TSource::kThirdRight) {
    const std::optional<std::string> entry =
        print.ThirdRight(request.Integer("IdNetPT").value_or(0));
    // An entry not saved yet has nothing to print.
    if (!entry) throw EZoras(Msg(msg::ecRequestSaveData));
    out.Add("THIRDRIGHT", *entry);
    print.RecordPrint(request);
    return out.Text();
  }

  TSubject s;
  if (document.source != TSource::kProfile) s = ReadSubject(print, document, request);
  if (document.package) out.Add("NETPAKET", print.Package(s.package));

  int64_t profile_client = 0;
  if (s.client > 0 || s.receiver > 0) {
    out.Add("OSB", print.Person(s.client));
    if (s.receiver > 0) out.Add("OSB2", print.Person(s.receiver));
  } else if (document.source == TSource::kProfile) {
    // The questionnaire is printed by the clerk for a client of the register.
    const std::string& clerk = connection.CallContext().Usr;
    out.Add("USR", print.User(clerk));
    out.Add("BRK", print.UserBroker(clerk));
    out.Add("OSB", print.PersonByKrtBnk(request.Text("KrtBnk"), &profile_client));
  } else {
    // An order or contract without its client: the clerk must save it first.
    throw EZoras(Msg(msg::ecRequestSaveData));
  }

  if (s.contract > 0) {
    out.Add("POG", print.Contract(s.contract));
    if (document.fund_position) out.Add("POS", print.FundPosition(s.contract, s.security));
  }
  // A contract form shows the client's own account, not an authorised person's.
  if (const std::optional<std::string> account =
          print.Account(s.package, s.sf_rcn, s.id_net_rcn, document.source == TSource::kContract)) {
    out.Add("RCN", *account);
  }
  if (s.security > 0) {
    out.Add("SFVP", document.listing_kind ? print.SecurityWithListingKind(s.security)
                                          : print.Security(s.security));
  }
  if (!s.user.empty()) {
    out.Add("USR", print.User(s.user));
    out.Add("BRK", print.UserBroker(s.user));
    out.Add("USROSB", print.UserPerson(s.user));
  }
  if (document.persons) AddPersons(print, document, s, &out);
  if (!s.order.empty()) out.Add("NETNRC", s.order);
  print.RecordPrint(request);
  if (document.source == TSource::kProfile) AddProfile(connection, profile_client, &out);
  return out.Text();
}

}  // namespace

void GetPrintdataWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const TRequest request = LoadRequest(call.Str("AXMLDPREQUEST"));
  const TDocument* document = DocumentOf(request.Text("PRINT"));
  // A document this server does not know has nothing saved to print, and no print to
  // record.
  if (document == nullptr) throw EZoras(Msg(msg::ecRequestSaveData));
  call.SetResult(BranchPrintPackets(scope.Connection(), *document, request));
}

}  // namespace zoras
