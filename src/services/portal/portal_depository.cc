// The portal's requests about a client and the client's contracts: the contracts of a
// user, the balance of one at a date, its transactions in a period, its money accounts,
// the user's data and the change of the user's consent. Every value a client can see is
// written escaped; every parameter is read by the protocol's readers and reaches the
// modules only as a bound value or a checked code.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/regional.h"
#include "clients/osb.h"
#include "clients/pog.h"
#include "clients/rcn.h"
#include "db/bodm.h"
#include "db/transaction.h"
#include "packet/packet_reader.h"
#include "packet/portal_codes.h"
#include "packet/portal_document.h"
#include "packet/portal_xml.h"
#include "packet/text_packet.h"
#include "securities/depository.h"
#include "securities/pog_balances.h"
#include "services/portal/portal_podm.h"

namespace zoras {
namespace {

constexpr std::string_view kDate = "yyyy-mm-dd";

std::string DateText(TDateTime date) {
  return date.IsZero() ? std::string() : regional::FormatDateTimePattern(kDate, date);
}

// The number text of an amount: 15 significant digits, decimal comma (the number
// element turns it into a point).
std::string NumberText(double value) { return regional::FormatFloat(value); }

// The number text of a packet value; empty for null, which the number element writes as 0.
std::string NumberText(const TFieldView& field) {
  if (field.IsNull()) return std::string();
  if (field.Value().kind() == TValue::Kind::kInteger) return std::to_string(field.AsInteger());
  return NumberText(field.AsFloat());
}

std::string Number(std::string_view name, double value) {
  return XmlNumberElement(name, NumberText(value), true);
}

std::string Number(std::string_view name, const TFieldView& field) {
  return XmlNumberElement(name, NumberText(field), true);
}

// A literal element holding a code-table word: the words are this server's own, escaped
// all the same so that no builder trusts its source.
std::string Word(std::string_view name, std::string_view word) {
  return "<" + std::string(name) + ">" + EscapeXmlAttr(word) + "</" + std::string(name) + ">";
}

// The DepositoryData element of contract `id_pog`; nothing when the contract does not
// exist.
std::optional<std::string> ContractData(TPOGBODM& contracts, int64_t id_pog) {
  const std::string packet = contracts.GetPog(id_pog);
  if (packet.empty()) return std::nullopt;
  TMemTable rows = LoadPacket(packet);
  if (rows.IsEmpty()) return std::nullopt;
  return PortalDepositoryData(rows);
}

TDateTime Today() { return Now().DatePart(); }

}  // namespace

std::string TPortalPODM::UserDepositories(const pugi::xml_node& request,
                                          std::string_view response) {
  const std::string user = GetChildText(request, "UserId", "");
  const std::string state = GetChildText(request, "DepositoryStatus", "");
  const std::string activity = GetChildText(request, "Activity", "");
  auto contracts = TBODM::CreateFromPool<TPOGBODM>(*env_.pool);
  const std::string packet = contracts->GetClientPogsByKrtBnk(user, state, activity);
  if (packet.empty()) return PortalEmptyResponse(response);
  TMemTable rows = LoadPacket(packet);
  if (rows.IsEmpty()) return PortalEmptyResponse(response);
  return PortalResponse(response, PortalDepositoryData(rows));
}

std::string TPortalPODM::DepositorySaldo(const pugi::xml_node& request, std::string_view response) {
  const int64_t id_pog = GetChildInt(request, "DepositoryId", 0);
  const TDateTime date = GetChildDate(request, "SaldoDate", Today());
  const std::string fiscal = PortalFiscalFilter(GetChildText(request, "FiscalInstrument", ""));

  auto contracts = TBODM::CreateFromPool<TPOGBODM>(*env_.pool);
  const std::optional<std::string> contract = ContractData(*contracts, id_pog);
  if (!contract) throw EZoras(Msg(msg::ecErrorNoPog));
  const TPogBalances balances =
      GetPogBalances(contracts->RequireConnection(), id_pog, fiscal, date);

  std::string content = *contract;
  content += "<DepositoryDate>" + DateText(date) + "</DepositoryDate>";
  // The totals come from the rows' amounts in full precision: the sum of the rows' own
  // totals, or of their rounded texts, could differ in the last digit.
  content += Number("Value", balances.value);
  content += Number("InterestValue", balances.interest);
  content += Number("TotalValue", balances.value + balances.interest);
  for (const TPogBalance& row : balances.rows) {
    content += "<DepositorySaldoDetail>";
    content += XmlTextElement("SecurityCode", row.krt, true);
    content += XmlTextElement("SecurityDescription", row.nzv, true);
    content += Word("FiscalInstrument", PortalFiscalWord(row.sf_fis));
    content += Number("Volume", row.lots);
    content += Number("MortgageVolume", row.pledged);
    content += Number("Price", row.price);
    content += Number("Value", row.value);
    content += Number("InterestValue", row.interest);
    content += Number("TotalValue", row.total);
    content += XmlTextElement("PriceUnit", row.krt_ent, true);
    content += "</DepositorySaldoDetail>";
  }
  return PortalResponse(response, content);
}

std::string TPortalPODM::DepositoryTransactions(const pugi::xml_node& request,
                                                std::string_view response) {
  const int64_t id_pog = GetChildInt(request, "DepositoryId", 0);
  const TDateTime first = GetChildDate(request, "DateStart", Today());
  const TDateTime last = GetChildDate(request, "DateEnd", Today());
  const std::string fiscal = PortalFiscalFilter(GetChildText(request, "FiscalInstrument", ""));

  auto contracts = TBODM::CreateFromPool<TPOGBODM>(*env_.pool);
  const std::optional<std::string> contract = ContractData(*contracts, id_pog);
  if (!contract) throw EZoras(Msg(msg::ecInternalError));
  auto events = TBODM::CreateOnConnection<TDOGBODM>(contracts->RequireConnection());
  const std::string packet = events->GetPogTransactions(id_pog, "", fiscal, first, last);

  std::string content = *contract;
  content += "<DateStart>" + DateText(first) + "</DateStart>";
  content += "<DateEnd>" + DateText(last) + "</DateEnd>";
  if (!packet.empty()) {
    TMemTable rows = LoadPacket(packet);
    const auto field = [&](std::string_view name) { return rows.FieldByName(name); };
    const auto text = [&](std::string_view name) { return field(name).AsString(); };
    for (rows.First(); !rows.Eof(); rows.Next()) {
      content += "<DepositoryTransaction>";
      content += XmlTextElement("SecurityCode", text("KrtVP"), true);
      content += XmlTextElement("SecurityDescription", text("NzvVP"), true);
      content += Word("FiscalInstrument", PortalFiscalWord(text("SfFis")));
      content += Word("TransactionDate",
                      field("Dan").IsNull() ? std::string() : DateText(field("Dan").AsDateTime()));
      content += XmlTextElement("TransactionDescription", text("DogNzv"), true);
      content += Number("Volume", field("Lot"));
      content += Number("Price", field("GlvTcj"));
      content += XmlTextElement("PriceUnit", text("KrtEnt"), true);
      content += Number("Value", field("GlvDMCVLT"));
      content += Number("InterestValue", field("ObrDMCVLT"));
      content += Number("TotalValue", field("VrdDMCVLT"));
      content += XmlOptionalNumberElement("OrderId", NumberText(field("IdNrc")));
      content += XmlOptionalNumberElement("DealId", NumberText(field("IdPsl")));
      content += XmlOptionalNumberElement("TransactionCode", NumberText(field("SfDog")));
      content += "</DepositoryTransaction>";
    }
  }
  return PortalResponse(response, content);
}

std::string TPortalPODM::DepositoryMoneyAccounts(const pugi::xml_node& request,
                                                 std::string_view response) {
  const int64_t id_pog = GetChildInt(request, "DepositoryId", 0);
  auto accounts = TBODM::CreateFromPool<TRCNBODM>(*env_.pool);
  const std::string packet = accounts->GetPogRcns(id_pog, false);
  auto contracts = TBODM::CreateOnConnection<TPOGBODM>(accounts->RequireConnection());
  // A contract without a default account, or no contract, marks none.
  std::string default_account;
  if (contracts->LocatePog(id_pog)) {
    const TFieldView sf_rcn = contracts->CurrentPog().FieldByName("SfRcn");
    if (!sf_rcn.IsNull()) default_account = std::to_string(sf_rcn.AsInteger());
  }
  if (packet.empty()) return PortalEmptyResponse(response);
  TMemTable rows = LoadPacket(packet);
  if (rows.IsEmpty()) return PortalEmptyResponse(response);
  std::string content;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const std::string sf_rcn = rows.FieldByName("SfRcn").AsString();
    content += "<MoneyAccount>";
    content += XmlTextElement("MoneyAccountId", sf_rcn, true);
    content += XmlTextElement("MoneyAccountNumber", rows.FieldByName("Rcn").AsString(), true);
    content += XmlTextElement("BankName", rows.FieldByName("SfOsbBnkLKP").AsString(), true);
    if (!default_account.empty() && sf_rcn == default_account)
      content += "<IsDefault>true</IsDefault>";
    content += "</MoneyAccount>";
  }
  return PortalResponse(response, content);
}

std::string TPortalPODM::UserData(const pugi::xml_node& request, std::string_view response) {
  const std::string user = GetChildText(request, "UserId", "");
  auto persons = TBODM::CreateFromPool<TOSBBODM>(*env_.pool);
  const std::string person_packet = persons->GetOsbByKrtBnk(user);
  if (person_packet.empty()) return PortalEmptyResponse(response);
  TMemTable person = LoadPacket(person_packet);
  if (person.IsEmpty()) return PortalEmptyResponse(response);
  person.First();
  const auto text = [&](std::string_view name) { return person.FieldByName(name).AsString(); };

  auto contracts = TBODM::CreateOnConnection<TPOGBODM>(persons->RequireConnection());
  const TPogList active =
      contracts->GetClientPogs(person.FieldByName("SfOsb").AsInteger(), "active", true);
  if (active.rows == 0) return PortalEmptyResponse(response);
  TMemTable first_contract = LoadPacket(active.packet);
  first_contract.First();

  // The client's own texts (names, addresses, contacts) may hold any character: each is
  // written escaped, so the document stays well formed and reads back to the same text.
  const std::string phone = text("Tel");
  const std::string email = text("EMail");
  const std::string contact =
      phone.empty() ? email : (email.empty() ? phone : phone + ", " + email);
  std::string content;
  content += XmlTextElement("SurNameName", text("Nzv") + " " + text("Ime"), true);
  content += XmlTextElement(
      "Address", text("Nsl") + ", " + text("Pst") + " " + text("Mst") + ", " + text("SfDrzLkp"),
      true);
  content +=
      XmlTextElement("ContactAddress", first_contract.FieldByName("TxtNsl").AsString() + " ", true);
  content += XmlTextElement("PhoneEmail", contact, true);
  content += XmlTextElement("UserType", text("SfSosLKP"), true);
  return PortalResponse(response, content);
}

std::string TPortalPODM::ChangeConsent(const pugi::xml_node& request, std::string_view response) {
  const int64_t user = GetChildInt(request, "UserId", 0);
  const std::string code = GetChildText(request, "ConsentCode", "");
  // A consent is what the bank must be able to show it had: the change runs as the
  // portal's write, with its trail row, in one transaction.
  auto persons = TBODM::CreateFromPool<TOSBBODM>(*env_.pool);
  TDM& connection = persons->RequireConnection();
  SetPortalWriteContext(connection);
  bool changed = false;
  RunInTransaction(connection.dbZor(),
                   [&] { changed = persons->SetConsentByKomitent(user, code); });
  std::string content = "<UserId>" + std::to_string(user) + "</UserId>";
  content += XmlTextElement("ConsentCode", code, true);
  content += std::string("<ActionConfirmed>") + (changed ? "True" : "False") + "</ActionConfirmed>";
  return PortalResponse(response, content);
}

}  // namespace zoras
