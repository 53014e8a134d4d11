/*
 * Keeps a package's bank accounts (NETRCN rows): it adds, edits, deletes and lists them, checks
 * their payment reference (model Mdl plus reference Skl), and copies them onto the contract's RCN
 * rows. Each Locate method points current_ at the filter it searched, and CurrentNetRcn reads that
 * filter's row. List methods share the query qNETRCN and close it before returning. PostNetRcn is
 * the write path for new and edited NETRCN rows: it checks text widths and the reference, and
 * draws IdNetRcn for inserts. Deletes skip it.
 */
#include "orders/netrcn.h"

#include <algorithm>
#include <vector>

#include "base/errors.h"
#include "base/messages.h"
#include "base/utf8.h"
#include "clients/packet_layout.h"
#include "clients/text_width.h"
#include "orders/text_keys.h"
#include "packet/packet_writer.h"
#include "packet/request.h"
#include "packet/text_packet.h"
#include "settings/identifiers.h"

namespace zoras {
namespace {

// The generator name passed to NextGenId for a new IdNetRcn.
constexpr std::string_view kNetRcnGenerator = "NETRCN.IDNETRCN";
// The counter name passed to NextId for a new contract account (SfRcn).
constexpr std::string_view kRcnCounter = "SfRcn";
// The kind of a contract account that came from a package.
constexpr std::string_view kTransferredKind = "Q";
// The "yes" mark. RcnPoo "D" sorts an account under the authorised person, and Prenos "D" marks it
// as transferred.
constexpr std::string_view kYes = "D";
// The "no" mark. PostNetRcn writes it into an empty RcnPoo.
constexpr std::string_view kNo = "N";
// The number of leading characters of an entered account number that form its IBAN part.
constexpr size_t kIbanPrefix = 4;

// GetPaketRcns appends an optional Prenos filter and the order clause to this base statement.
constexpr const char* kPaketRcnsSql[] = {"SELECT * FROM NETRCN", "WHERE IdNetPaket = :IDNETPAKET"};
// A listing of the untransferred accounts also finds those that never got a mark.
constexpr std::string_view kUntransferred = "AND (Prenos IS NULL OR Prenos = '' OR Prenos = 'N')";
// Used for any one-character mark other than "N". It matches that mark exactly.
constexpr std::string_view kMarked = "AND Prenos = :PRENOS";
constexpr std::string_view kPaketRcnsOrder = "ORDER BY IDNETRCN";
// Only the accounts whose RcnPoo is "D".
constexpr const char* kPaketPooRcnsSql[] = {"SELECT * FROM NETRCN",
                                            "WHERE IdNetPaket = :IDNETPAKET", "AND RcnPoo = 'D'",
                                            "ORDER BY IdNetRcn"};
// Package accounts that have no SfRcn yet, meaning they are untransferred. RED adds 3000000000 to
// IdNetRcn here and 2000000000 to SfRcn in the contract half. Under ORDER BY RED DESC, package
// accounts therefore come before contract accounts, as long as both keys stay below 1000000000.
constexpr const char* kChoicesSql[] = {
    "SELECT (3000000000+IdNetRcn) as RED,  0 as SfRcn, IdNetRcn, Rcn, SfOsbBnk, Skl, Mdl, SfRcv ",
    "FROM NETRCN ", "WHERE IdNetPaket = :IDNETPAKET ", "and SfRcn is null "};
// The contract's account named by POG.SfRcn, included only while Akt is null or "D". Its IdNetRcn
// is 0, and that later selects the "R" form of UIDRCN.
constexpr const char* kChoicesOfPogSql[] = {
    "Union ",
    "SELECT (2000000000+pog.sfRcn) as RED, POG.SFRCN as SfRcn, 0 as IdNetRcn, Rcn, SfOsbBnk, "
    "Skl, Mdl, SfRcv ",
    "FROM RCN, POG ",
    "WHERE POG.IdPog = :IDPOG ",
    "and  RCN.SFRCN = POG.SFRCN ",
    "AND ((RCN.Akt IS NULL) OR (RCN.Akt = 'D')) "};
constexpr std::string_view kChoicesOrder = "ORDER BY RED DESC";
// The first half returns the requested account (ord '1'), and the second returns all of the
// package's accounts (ord '2'). Both exclude RcnPoo "D", and a null RcnPoo counts as not "D". The
// first row is therefore the requested account when it qualifies, and otherwise the qualifying
// account with the lowest IdNetRcn.
constexpr std::string_view kDefaultSql =
    "select idnetrcn, '1' as ord from NETRCN  where idnetpaket = :idnetpaket  and "
    "coalesce(rcnpoo,'X') <> 'D'  and (idnetrcn = :idnetrcn)  union  select idnetrcn,  '2' as "
    "ord from NETRCN  where idnetpaket = :idnetpaket  and coalesce(rcnpoo,'X') <> 'D'  order by "
    "ord, idnetrcn ";

// The request fields an account takes, and the texts whose widths are checked.
const std::vector<std::string> kSavedFields = {"IdNetPaket", "Rcn",      "Mdl",
                                               "Skl",        "SfOsbBnk", "RcnPoo"};
// Includes IBAN because SetNumber writes it too.
const std::vector<std::string> kTexts = {"Rcn", "IBAN", "Mdl", "Skl", "RcnPoo"};

// Builds a field definition. GetPaketPooRcns and GetAccountChoices call it for fields that have no
// width.
TFieldDef Field(std::string name, TFieldType type, int width = 0) {
  TFieldDef def;
  def.name = std::move(name);
  def.type = type;
  def.width = width;
  return def;
}

// Whether an account's transfer mark says it went to the contract already.
bool Transferred(std::string_view prenos) { return !prenos.empty() && prenos != kNo; }

// ---- Payment reference

enum class TParts { kFirst, kFirstTwo, kAllThree, kFirstOnly, kNone };
// One row of the reference rules: which parts must be filled, and which parts are checked with a
// control digit.
struct TModel {
  std::string_view model;
  // The part rule that CheckReference's switch enforces.
  TParts required;
  // The control-digit groups: each a set of parts (bit 0 P1, bit 1 P2, bit 2 P3) joined.
  std::vector<int> groups;
};
// Built once on first use. For example, model "02" has groups {2, 4}, so P2 and P3 each carry
// their own control digit. Model "01" has {7}, so P1, P2 and P3 joined together carry one digit.
// Model "99" requires every part to be empty and checks no digit.
const std::vector<TModel>& Models() {
  static const std::vector<TModel> models = {
      {"01", TParts::kAllThree, {7}},       {"02", TParts::kAllThree, {2, 4}},
      {"03", TParts::kAllThree, {1, 2, 4}}, {"04", TParts::kAllThree, {1, 4}},
      {"05", TParts::kFirst, {1}},          {"06", TParts::kAllThree, {6}},
      {"07", TParts::kAllThree, {2}},       {"08", TParts::kAllThree, {3, 4}},
      {"09", TParts::kFirstTwo, {3}},       {"10", TParts::kAllThree, {1, 6}},
      {"11", TParts::kFirstTwo, {1, 2}},    {"12", TParts::kFirstOnly, {1}},
      {"15", TParts::kFirst, {1}},          {"16", TParts::kFirstTwo, {1, 2}},
      {"17", TParts::kFirst, {1}},          {"18", TParts::kFirstTwo, {1, 2}},
      {"28", TParts::kFirstTwo, {1, 2}},    {"38", TParts::kFirstTwo, {1, 2}},
      {"40", TParts::kFirstTwo, {1, 2}},    {"48", TParts::kFirstTwo, {1, 2}},
      {"55", TParts::kFirst, {1}},          {"99", TParts::kNone, {}},
  };
  return models;
}

// Whether the last digit of `digits` is the control digit of those before it.
bool ControlDigitMatches(std::string_view digits) {
  // The sum starts at the digit before the last and moves left, with weights 2, 3, …, 7 that then
  // repeat from 2. A remainder of 0 or 1 requires control digit 0; any other remainder r requires
  // 11 - r. For example, for "124": 2×2 + 1×3 = 7, 7 mod 11 = 7, and the control is 4, so it
  // matches. The caller passes only digits and never an empty string, because size() - 1 would
  // wrap on an empty one.
  int sum = 0;
  int weight = 2;
  for (size_t i = digits.size() - 1; i-- > 0;) {
    sum += (digits[i] - '0') * weight;
    weight = weight == 7 ? 2 : weight + 1;
  }
  const int r = sum % 11;
  const int control = r >= 2 ? 11 - r : 0;
  return digits.back() - '0' == control;
}

// Builds a failed check that carries the message for the given code.
TReferenceCheck Invalid(const TMessage& message) { return {false, Msg(message)}; }

}  // namespace

// The checks run in order and stop at the first failure. An empty model with an empty reference is
// valid. An empty reference is allowed only with model "99", though "99" still has to pass the
// later checks. Next come the model's form, the length, the characters and hyphens, the parts and
// their sizes, and finally the model's part rule and control digits.
TReferenceCheck TNETRCNBODM::CheckReference(std::string_view mdl, std::string_view skl) {
  if (mdl.empty() && skl.empty()) return {};
  if (skl.empty() && mdl != "99") return Invalid(msg::ecSklicPrazen);
  int64_t model_number = 0;
  // The model must be exactly two characters that parse as an integer.
  if (mdl.size() != 2 || !regional::TryParseInt(mdl, &model_number)) {
    return Invalid(msg::ecSklicModel);
  }
  const int length = Utf8Length(skl);
  // The length is counted in UTF-8 characters and is reported in the message. For example, 23
  // characters fail.
  if (length >= 23) return {false, Msg(msg::ecSklicPredolg, {std::to_string(length)})};
  for (char c : skl) {
    if (c != '-' && (c < '0' || c > '9')) return Invalid(msg::ecSklicZnaki);
  }
  // A hyphen at either end is refused. Together with the "--" check below, this means no part
  // between hyphens is ever empty.
  if (!skl.empty() && (skl.front() == '-' || skl.back() == '-')) {
    return Invalid(msg::ecSklicVezajRob);
  }
  if (skl.find("--") != std::string_view::npos) return Invalid(msg::ecSklicDvaVezaja);
  std::vector<std::string_view> parts;
  if (!skl.empty()) {
    size_t start = 0;
    // Splits at each hyphen. For example, "12-345-6" becomes "12", "345" and "6".
    for (size_t dash; (dash = skl.find('-', start)) != std::string_view::npos; start = dash + 1) {
      parts.push_back(skl.substr(start, dash - start));
    }
    parts.push_back(skl.substr(start));
  }
  if (parts.size() > 3) return Invalid(msg::ecSklicTrijeSklopi);
  // Missing parts become empty views, so p2 and p3 are always defined.
  parts.resize(3);
  const std::string_view p1 = parts[0], p2 = parts[1], p3 = parts[2];
  // Model "12" allows 13 digits in P1, and every other limit is 12.
  if (p1.size() > (mdl == "12" ? 13u : 12u) || p2.size() > 12 || p3.size() > 12) {
    return Invalid(msg::ecSklicSklopPredolg);
  }
  // Model "00" with a first part is accepted with no part rule and no control digit.
  if (mdl == "00" && !p1.empty()) return {};

  // A model that is not in the table falls back to this rule: the first part is required, and no
  // control digit is checked.
  static const TModel kOther{"", TParts::kFirst, {}};
  const TModel* model = &kOther;
  for (const TModel& m : Models()) {
    // Each code appears once in Models(), so at most one entry matches.
    if (m.model == mdl) model = &m;
  }
  switch (model->required) {
    case TParts::kAllThree:
      if (p1.empty() || p2.empty() || p3.empty()) return Invalid(msg::ecSklicVsiTrije);
      break;
    case TParts::kFirstTwo:
      if (p1.empty() || p2.empty()) return Invalid(msg::ecSklicVsajDva);
      break;
    case TParts::kFirstOnly:
      if (p1.empty() || !p2.empty() || !p3.empty()) return Invalid(msg::ecSklicLeEden);
      break;
    case TParts::kNone:
      if (!p1.empty() || !p2.empty() || !p3.empty()) return Invalid(msg::ecSklicMoraBitiPrazen);
      break;
    case TParts::kFirst:
      // A non-empty number always has a first part (a leading hyphen is refused above).
      if (p1.empty()) return Invalid(msg::ecSklicPrazen);
      break;
  }
  // Each group joins the selected parts in order P1, P2, P3 before checking. A group whose parts
  // are all empty is skipped.
  for (int group : model->groups) {
    std::string digits;
    for (int i = 0; i < 3; ++i) {
      if (group & (1 << i)) digits += parts[i];
    }
    if (!digits.empty() && !ControlDigitMatches(digits)) return Invalid(msg::ecSklicKontrolna);
  }
  return {};
}

// Rebinds an owned module only when its connection differs, so its lookups and writes run with
// this module's connection.
void TNETRCNBODM::ConnectOwned() {
  for (TBODM* owned : std::initializer_list<TBODM*>{&persons_, &contracts_, &packages_}) {
    if (owned->Connection() != Connection()) owned->BindConnection(Connection());
  }
}

// Returns the current row of whichever filter the last Locate call, AddNetRcn or TransferPaketRcns
// selected. Before any of these, it returns a static empty table.
const TMemTable& TNETRCNBODM::CurrentNetRcn() const {
  static const TMemTable kNone;
  return current_ != nullptr ? current_->DataSet() : kNone;
}

// current_ is set before the search, so CurrentNetRcn follows this filter even when the search
// fails.
bool TNETRCNBODM::LocateNetRcn(int64_t id_net_rcn) {
  current_ = &tblNETRCN;
  return tblNETRCN.FindByKey({TValue::Integer(id_net_rcn)});
}

// The package key text is converted with KeyOrZero, so text that is not an integer searches
// package 0.
bool TNETRCNBODM::LocateNetRcnByRcn(std::string_view rcn, std::string_view id_net_paket) {
  current_ = &tblNETRCNByRcn;
  return tblNETRCNByRcn.FindByKey(
      {TValue::Text(std::string(rcn)), TValue::Integer(KeyOrZero(id_net_paket))});
}

bool TNETRCNBODM::LocateFirstNetRcn(int64_t id_net_paket) {
  current_ = &tblPaketAccounts;
  if (!tblPaketAccounts.FindByKey({TValue::Integer(id_net_paket)})) return false;
  // Positions on the package's first account, so a caller can walk the accounts from there.
  tblPaketAccounts.First();
  return true;
}

bool TNETRCNBODM::LocateNetRcnBySfRcn(int64_t id_net_paket, int64_t sf_rcn) {
  current_ = &tblNETRCNBySfRcn;
  return tblNETRCNBySfRcn.FindByKey({TValue::Integer(id_net_paket), TValue::Integer(sf_rcn)});
}

// The bank is a person row. A null key or an unknown person gives an empty name, and the caller
// then leaves SfOsbBnkLKP unset.
std::string TNETRCNBODM::BankName(const TFieldView& sf_osb_bnk) {
  ConnectOwned();
  if (sf_osb_bnk.IsNull() || !persons_.LocateOsb(sf_osb_bnk.AsInteger())) return {};
  return FieldText(persons_.CurrentOsb(), "OsbNzvIme");
}

// Returns nullopt for an empty or unknown kind, so callers fall back to the generic account text.
// A known kind whose Nzv is empty gives "".
std::optional<std::string> TNETRCNBODM::KindName(std::string_view sf_rcv) {
  if (sf_rcv.empty()) return std::nullopt;
  if (!tblRCV.FindByKey({TValue::Text(std::string(sf_rcv))})) return std::nullopt;
  return FieldText(tblRCV.DataSet(), "Nzv");
}

// A single account gets Mdl, Skl, IdNetPaket in that order, followed by every remaining column. A
// list gets Skl, IdNetPaket, Mdl and no remaining columns. Both fill the kind, bank and RcnPoo
// texts in each row.
std::string TNETRCNBODM::AccountPacket(TSqlDataSet& rows, bool single) {
  if (rows.IsEmpty()) return {};
  const std::vector<TFieldDef>& columns = rows.DataSet().FieldDefs();
  TPacketLayout layout;
  layout.AddColumns(columns, {"IdNetRcn", "SfRcv", "Rcn", "SfOsbBnk", "Prenos"});
  layout.AddText("SfRcvLKP", 80);
  layout.AddText("SfOsbBnkLKP", 120);
  if (single) {
    layout.AddColumns(columns, {"Mdl", "Skl", "IdNetPaket"});
  } else {
    layout.AddColumns(columns, {"Skl", "IdNetPaket", "Mdl"});
  }
  layout.AddColumns(columns, {"SfRcn", "RcnPoo"});
  layout.AddText("RcnPooLkp", 20);
  layout.AddColumn(columns, "IBAN");
  if (single) layout.AddRemainingColumns(columns);

  TMemTable packet = layout.NewTable();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const TMemTable& source = rows.DataSet();
    layout.AppendRow(source, &packet);
    SetFieldText(&packet, "SfRcvLKP",
                 KindName(FieldText(source, "SfRcv")).value_or(Msg(msg::ecTextTransakcijskiRacun)));
    const std::string bank = BankName(source.FieldByName("SfOsbBnk"));
    if (!bank.empty()) SetFieldText(&packet, "SfOsbBnkLKP", bank);
    SetFieldText(
        &packet, "RcnPooLkp",
        Msg(FieldText(source, "RcnPoo") == kYes ? msg::ecTextPooblOseba : msg::ecTextKomitent));
  }
  packet.First();
  return DataSetToPacket(packet, -1);
}

std::string TNETRCNBODM::GetNetRcn(int64_t id_net_rcn) {
  if (!LocateNetRcn(id_net_rcn)) return {};
  std::string packet = AccountPacket(tblNETRCN, true);
  // AccountPacket walked tblNETRCN to its end, so it is moved back to its first row.
  tblNETRCN.First();
  return packet;
}

// The mark chooses the filter. "N" also lists accounts whose mark is null or empty; any other
// single character matches exactly; an empty or longer mark lists every account.
std::string TNETRCNBODM::GetPaketRcns(int64_t id_net_paket, std::string_view prenos) {
  if (id_net_paket == 0) return {};
  qNETRCN.SQL().Clear();
  qNETRCN.SQL().AddAll(kPaketRcnsSql);
  if (Utf8Length(prenos) == 1) {
    if (prenos == kNo) {
      qNETRCN.SQL().Add(kUntransferred);
    } else {
      qNETRCN.SQL().Add(kMarked);
      qNETRCN.ParamByName("PRENOS").AsString(prenos);
    }
  }
  qNETRCN.SQL().Add(kPaketRcnsOrder);
  qNETRCN.ParamByName("IDNETPAKET").AsInteger(id_net_paket);
  qNETRCN.Open();
  std::string packet = AccountPacket(qNETRCN, false);
  qNETRCN.Close();
  return packet;
}

std::string TNETRCNBODM::GetPaketPooRcns(int64_t id_net_paket) {
  if (id_net_paket == 0) return {};
  qNETRCN.SQL().Clear();
  qNETRCN.SQL().AddAll(kPaketPooRcnsSql);
  qNETRCN.ParamByName("IDNETPAKET").AsInteger(id_net_paket);
  qNETRCN.Open();
  std::string packet;
  // An empty result gives an empty string rather than an empty packet.
  if (!qNETRCN.IsEmpty()) {
    TMemTable out;
    out.AddField(Field("IdNetRcn", TFieldType::kI4));
    out.AddField(Field("Rcn", TFieldType::kString, 40));
    out.AddField(Field("SfOsbBnk", TFieldType::kI4));
    out.AddField(Field("SfOsbBnkLKP", TFieldType::kString, 120));
    out.AddField(Field("SfRcv", TFieldType::kString, 20));
    out.AddField(Field("SfRcvLKP", TFieldType::kString, 20));
    out.AddField(Field("IBAN", TFieldType::kString, 20));
    out.Open();
    for (qNETRCN.First(); !qNETRCN.Eof(); qNETRCN.Next()) {
      const TMemTable& source = qNETRCN.DataSet();
      out.Append();
      for (const char* name : {"IdNetRcn", "Rcn", "SfOsbBnk", "SfRcv", "IBAN"}) {
        out.FieldByName(name).SetValue(source.FieldByName(name).Value());
      }
      const std::string bank = BankName(source.FieldByName("SfOsbBnk"));
      if (!bank.empty()) SetFieldText(&out, "SfOsbBnkLKP", bank);
      SetFieldText(
          &out, "SfRcvLKP",
          KindName(FieldText(source, "SfRcv")).value_or(Msg(msg::ecTextTransakcijskiRacun)));
    }
    out.First();
    packet = DataSetToPacket(out, -1);
  }
  qNETRCN.Close();
  return packet;
}

TAccountChoices TNETRCNBODM::GetAccountChoices(std::string_view id_net_paket,
                                               std::string_view id_pog) {
  // The contract half is added only when id_pog is neither empty nor "-1". Other texts that are
  // not integers bind as 0 and match no contract.
  if (id_net_paket.empty()) return {};
  qNETRCN.SQL().Clear();
  qNETRCN.SQL().AddAll(kChoicesSql);
  const bool with_contract = !id_pog.empty() && id_pog != "-1";
  if (with_contract) qNETRCN.SQL().AddAll(kChoicesOfPogSql);
  qNETRCN.SQL().Add(kChoicesOrder);
  // Keys that are no number name no row; bound as numbers, they compare alike everywhere.
  qNETRCN.ParamByName("IDNETPAKET").AsInteger(KeyOrZero(id_net_paket));
  if (with_contract) qNETRCN.ParamByName("IDPOG").AsInteger(KeyOrZero(id_pog));
  qNETRCN.Open();
  TAccountChoices choices;
  if (!qNETRCN.IsEmpty()) {
    TMemTable out;
    out.AddField(Field("SfRcn", TFieldType::kI4));
    out.AddField(Field("IdNetRcn", TFieldType::kI4));
    out.AddField(Field("SfRcv", TFieldType::kString, 1));
    out.AddField(Field("Rcn", TFieldType::kString, 40));
    out.AddField(Field("SfOsbBnk", TFieldType::kI4));
    out.AddField(Field("SfRcvLKP", TFieldType::kString, 80));
    out.AddField(Field("SfOsbBnkLKP", TFieldType::kString, 120));
    out.AddField(Field("Skl", TFieldType::kString, 40));
    out.AddField(Field("Mdl", TFieldType::kString, 2));
    out.AddField(Field("UIDRCN", TFieldType::kString, 30));
    out.Open();
    for (qNETRCN.First(); !qNETRCN.Eof(); qNETRCN.Next()) {
      const TMemTable& source = qNETRCN.DataSet();
      out.Append();
      for (const char* name : {"SfRcn", "IdNetRcn", "SfRcv", "Rcn", "SfOsbBnk", "Skl", "Mdl"}) {
        out.FieldByName(name).SetValue(source.FieldByName(name).Value());
      }
      SetFieldText(
          &out, "SfRcvLKP",
          KindName(FieldText(source, "SfRcv")).value_or(Msg(msg::ecTextTransakcijskiRacun)));
      const std::string bank = BankName(source.FieldByName("SfOsbBnk"));
      if (!bank.empty()) SetFieldText(&out, "SfOsbBnkLKP", bank);
      // Package rows select 0 as SfRcn, and contract rows select 0 as IdNetRcn. For example, SfRcn
      // 17 gives "R17", and a package account with IdNetRcn 5 gives "N5".
      const int64_t sf_rcn = source.FieldByName("SfRcn").AsInteger();
      SetFieldText(&out, "UIDRCN",
                   sf_rcn != 0 ? "R" + std::to_string(sf_rcn)
                               : "N" + std::to_string(source.FieldByName("IdNetRcn").AsInteger()));
      // Counts the rows in the packet, so the caller can learn the number without parsing it.
      ++choices.rows;
    }
    out.First();
    choices.packet = DataSetToPacket(out, -1);
  }
  qNETRCN.Close();
  return choices;
}

// Returns the chosen IdNetRcn as text. It is empty when the package has no account whose RcnPoo
// differs from "D".
std::string TNETRCNBODM::GetDefaultNetRcn(int64_t id_net_paket, int64_t id_net_rcn) {
  // SetText replaces the whole statement, so no earlier Clear is needed here.
  qNETRCN.SQL().SetText(kDefaultSql);
  qNETRCN.ParamByName("idnetpaket").AsInteger(id_net_paket);
  qNETRCN.ParamByName("idnetrcn").AsInteger(id_net_rcn);
  qNETRCN.Open();
  std::string key;
  if (!qNETRCN.IsEmpty()) {
    qNETRCN.First();
    key = qNETRCN.FieldByName("idnetrcn").AsString();
  }
  qNETRCN.Close();
  return key;
}

// Any account in the package with the same Rcn fails, except the one whose IdNetRcn equals except.
// A new row passes 0 for except, and an edit passes its own key so that it does not match itself.
// The message shows the number as it was entered.
void TNETRCNBODM::CheckNumberIsNew(int64_t id_net_paket, std::string_view rcn,
                                   std::string_view entered, int64_t except) {
  if (!tblNETRCNByRcn.FindByKey({TValue::Text(std::string(rcn)), TValue::Integer(id_net_paket)})) {
    return;
  }
  for (tblNETRCNByRcn.First(); !tblNETRCNByRcn.Eof(); tblNETRCNByRcn.Next()) {
    if (tblNETRCNByRcn.FieldByName("IdNetRcn").AsInteger() != except) {
      throw EZoras(Msg(msg::ecWarningRacunExists, {entered}));
    }
  }
}

// Splits at kIbanPrefix. The number is checked for duplicates under its Rcn part only.
void TNETRCNBODM::SetNumber(TMemTable* row, std::string_view entered) {
  const size_t split = std::min(entered.size(), kIbanPrefix);
  row->FieldByName("IBAN").SetString(entered.substr(0, split));
  row->FieldByName("Rcn").SetString(entered.substr(split));
}

// The row is checked before the generator is called, so a failed width or reference check draws no
// IdNetRcn. An empty RcnPoo is stored as "N".
void TNETRCNBODM::PostNetRcn(TPendingRow& pending) {
  TMemTable& row = pending.Row();
  CheckTextWidths(row, kTexts);
  const TReferenceCheck reference = CheckReference(FieldText(row, "Mdl"), FieldText(row, "Skl"));
  if (!reference.valid) throw EZoras(reference.error);
  if (FieldText(row, "RcnPoo").empty()) row.FieldByName("RcnPoo").SetString(kNo);
  if (pending.Inserting()) {
    row.FieldByName("IdNetRcn")
        .SetInteger(TBODM::CreateOnConnection<TGENIDBODM>(RequireConnection())
                        ->NextGenId(kNetRcnGenerator));
  }
  pending.Post();
}

int64_t TNETRCNBODM::AddNetRcn(std::string_view request_packet) {
  const TRequest request = TRequest::Parse(request_packet);
  // A missing IdNetPaket becomes package 0.
  const int64_t id_net_paket = request.Integer("IdNetPaket").value_or(0);
  const std::string entered = request.Text("Rcn");
  const std::optional<int64_t> bank = request.Integer("SfOsbBnk");
  // This is the same split that SetNumber applies below, so the duplicate test sees the Rcn value
  // that will be stored.
  const std::string number = entered.substr(std::min(entered.size(), kIbanPrefix));
  CheckNumberIsNew(id_net_paket, number, entered, 0);
  // Points CurrentNetRcn at tblNETRCN, which is where the new row will be.
  current_ = &tblNETRCN;
  TPendingRow pending(tblNETRCN, TPendingRow::TStart::kInsert);
  TMemTable& row = pending.Row();
  row.FieldByName("IdNetPaket").SetInteger(id_net_paket);
  if (bank) row.FieldByName("SfOsbBnk").SetInteger(*bank);
  SetNumber(&row, entered);
  for (const char* name : {"Mdl", "Skl", "RcnPoo"}) {
    row.FieldByName(name).SetString(request.OptionalText(name).value_or(""));
  }
  PostNetRcn(pending);
  // Read after Post, because PostNetRcn draws the key.
  const int64_t id_net_rcn = tblNETRCN.FieldByName("IdNetRcn").AsInteger();
  if (!LocateNetRcn(id_net_rcn))
    ThrowInternalError("NETRCN " + std::to_string(id_net_rcn) + " not found");
  return id_net_rcn;
}

int64_t TNETRCNBODM::SaveNetRcn(std::string_view request_packet) {
  if (request_packet.empty()) return 0;
  const TRequest request = TRequest::Parse(request_packet);
  if (request.Table().IsEmpty()) return 0;
  // A request without IdNetRcn looks up key 0.
  const int64_t id_net_rcn = request.Has("IdNetRcn") ? request.IntegerOr("IdNetRcn", 0) : 0;
  if (!LocateNetRcn(id_net_rcn))
    ThrowInternalError("NETRCN " + std::to_string(id_net_rcn) + " not found");
  TPendingRow pending(tblNETRCN, TPendingRow::TStart::kEdit);
  TMemTable& row = pending.Row();
  CopyRequestFields(row, request.Table(), kSavedFields, true);
  // When Rcn is in the request, SetNumber rewrites both IBAN and Rcn from the entered text. The
  // duplicate test then excludes this account itself.
  if (request.Has("Rcn")) {
    const std::string entered = request.Text("Rcn");
    SetNumber(&row, entered);
    const TFieldView paket = row.FieldByName("IdNetPaket");
    CheckNumberIsNew(paket.IsNull() ? 0 : paket.AsInteger(), FieldText(row, "Rcn"), entered,
                     id_net_rcn);
  }
  PostNetRcn(pending);
  if (!LocateNetRcn(id_net_rcn))
    ThrowInternalError("NETRCN " + std::to_string(id_net_rcn) + " not found");
  return id_net_rcn;
}

bool TNETRCNBODM::DeleteNetRcn(int64_t id_net_rcn) {
  if (!LocateNetRcn(id_net_rcn)) return false;
  tblNETRCN.Delete();
  return true;
}

// Requires the package to exist and to have a contract. Accounts already marked as transferred are
// skipped. An account is matched to a contract account by (IdPog, Rcn): a match is edited, and
// otherwise a new row with a new SfRcn is inserted. Each contract account takes the package's
// client, kind "Q" and Akt "D".
void TNETRCNBODM::TransferPaketRcns(std::string_view id_net_paket_text) {
  ConnectOwned();
  const int64_t id_net_paket = KeyOrZero(id_net_paket_text);
  if (!packages_.FindPackage(id_net_paket)) throw EZoras(Msg(msg::ecInternalErrorIdNetPaket));
  const TFieldView pog_field = packages_.CurrentPackage().FieldByName("IdPog");
  if (pog_field.IsNull()) throw EZoras(Msg(msg::ecInternalErrorIdPog));
  const int64_t id_pog = pog_field.AsInteger();
  const TValue client = packages_.CurrentPackage().FieldByName("SfOsb").Value();
  current_ = &tblPaketAccounts;
  if (!tblPaketAccounts.FindByKey({TValue::Integer(id_net_paket)})) return;
  for (tblPaketAccounts.First(); !tblPaketAccounts.Eof(); tblPaketAccounts.Next()) {
    const TMemTable& account = tblPaketAccounts.DataSet();
    if (Transferred(FieldText(account, "Prenos"))) continue;
    const TValue rcn = account.FieldByName("Rcn").Value();
    const bool known = tblRCNByPog.FindByKey({TValue::Integer(id_pog), rcn});
    TPendingRow pending(tblRCNByPog,
                        known ? TPendingRow::TStart::kEdit : TPendingRow::TStart::kInsert);
    TMemTable& row = pending.Row();
    if (!known) {
      row.FieldByName("SfRcn").SetInteger(
          TBODM::CreateOnConnection<TIDBODM>(RequireConnection())->NextId(kRcnCounter));
    }
    row.FieldByName("IdPog").SetInteger(id_pog);
    row.FieldByName("SfOsb").SetValue(client);
    row.FieldByName("SfRcv").SetString(kTransferredKind);
    for (const char* name : {"SfOsbBnk", "Rcn", "IBAN", "Skl", "Mdl"}) {
      row.FieldByName(name).SetValue(account.FieldByName(name).Value());
    }
    row.FieldByName("Akt").SetString(kYes);
    // Read before Post. A matched row keeps its existing SfRcn, and a new row has the one drawn
    // above.
    const int64_t sf_rcn = row.FieldByName("SfRcn").AsInteger();
    pending.Post();
    // Called for every transferred account, each time with that account's SfRcn.
    contracts_.SavePogParties({.id_pog = id_pog, .sf_rcn = TValue::Integer(sf_rcn)});
    TPendingRow transferred(tblPaketAccounts, TPendingRow::TStart::kEdit);
    transferred.Row().FieldByName("SfRcn").SetInteger(sf_rcn);
    transferred.Row().FieldByName("Prenos").SetString(kYes);
    // Marks the package account with its contract account and "D". Going through PostNetRcn, this
    // also checks the widths and the reference again.
    PostNetRcn(transferred);
  }
}

}  // namespace zoras
