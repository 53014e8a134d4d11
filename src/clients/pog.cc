/*
 * Reads and writes contracts (table POG) for TPOGBODM. Contract packets come from any POG result
 * through ContractLayout and CalcContractFields; client contract lists are filtered by the
 * session's visible kinds and by active or closed state; contracts are created together with their
 * standard positions. Statements are built from fragments in the shared query qPOG, whose text
 * each reader replaces and which it closes before returning. ConnectOwned moves the owned person,
 * member, member-history and position modules onto this module's connection before they are used.
 * current_ remembers the table of the last locate, so CurrentPog shows that table's row.
 */
#include "clients/pog.h"

#include <vector>

#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/utf8.h"
#include "clients/packet_layout.h"
#include "clients/text_width.h"
#include "packet/packet_writer.h"
#include "packet/request.h"
#include "packet/text_packet.h"
#include "settings/identifiers.h"
#include "settings/quoted_codes.h"

namespace zoras {
namespace {

// The kinds a session without its own list sees, in this order.
const std::vector<std::string> kAllKinds = {"N", "U", "L", "X"};

// A client's contracts, then conditions on kind and state.
constexpr const char* kOfClientSql[] = {"SELECT * FROM POG", "WHERE SFOSB = :SFOSB"};
// A single kind; HasActivePog adds it beside the IN list, so the kind must also be among the
// visible ones.
constexpr std::string_view kOfKind = "AND SFDJV = :SFDJV";
constexpr std::string_view kKindsIn = "AND SFDJV IN (";
constexpr std::string_view kKindParams = "DJV";
// A contract is active with no DanPrp or one after :DAN; DanPrp equal to today already counts as
// closed.
constexpr std::string_view kActive = "AND (DanPrp IS NULL OR DanPrp > :DAN)";
// The exact negation of kActive, so every contract falls into one of the two states.
constexpr std::string_view kClosed = "AND NOT (DanPrp IS NULL OR DanPrp > :DAN)";
// Contracts without a depository account come last, as on the back office's first
// database; the key orders contracts with the same account alike on every database.
constexpr std::string_view kOrderByAccount = "ORDER BY KRTKDD NULLS LAST, IDPOG";
// Looks a contract up by its key; it has no kind or state filter.
constexpr std::string_view kGetPogSql = "SELECT * FROM POG\nWHERE IDPOG = :IDPOG";
// GetClientPogs: with the status, only contracts whose client exists.
constexpr std::string_view kClientPogsSelect = "SELECT P.* ";
// Selected only together with the OSB join, which drops contracts whose client row is missing.
constexpr std::string_view kClientPogsStatus = ", O.SFSOS";
constexpr std::string_view kClientPogsFrom = "FROM POG P";
constexpr std::string_view kClientPogsJoin = ", OSB O";
constexpr std::string_view kClientPogsWhere = "WHERE P.SFOSB = :SFOSB";
constexpr std::string_view kClientPogsJoinCondition = "AND O.SFOSB = P.SFOSB";
constexpr std::string_view kClientPogsKinds = "AND P.SFDJV IN (";
constexpr std::string_view kClientPogsActive = "AND (P.DanPrp IS NULL OR P.DanPrp > :DAN)";
constexpr std::string_view kClientPogsClosed = "AND NOT (P.DanPrp IS NULL OR P.DanPrp > :DAN)";
constexpr std::string_view kClientPogsOrder = "ORDER BY P.KRTKDD NULLS LAST, P.IDPOG";
// Active contracts of one kind and market, by name (nameless last), then by key.
constexpr const char* kDjvTrgSql[] = {"SELECT * FROM POG", "WHERE SfDjv = :SFDJV",
                                      "AND SfTrg = :SFTRG", "AND (DanPrp IS NULL OR DanPrp > :DAN)",
                                      "ORDER BY Nzv NULLS LAST, IdPog"};
// The activity text of asset management, a literal of its own (no message text).
constexpr std::string_view kManageActivity = "manage";

// The texts CreatePog sets, whose widths are checked before insert.
const std::vector<std::string> kCreatedTexts = {"KrtKDD", "Krt",    "SfDjv",  "PogDmc", "PogTT",
                                                "UsrPog", "KrtBIS", "TxtNsl", "Txt"};
// The fields SavePogParties may change, checked for width before Post.
const std::vector<std::string> kPartyFields = {"SfRcn", "IdPoo", "TxtNsl"};

// The fund-marketing kind: its contracts are of sub-kind "S", which has no standard
// positions.
constexpr std::string_view kFundKind = "X";
// A contract of this sub-kind gets no positions in BeforeInsertPog.
constexpr std::string_view kFundSubKind = "S";
// The positions every other new contract receives, unless it has them already.
constexpr std::string_view kStandardPositions[] = {"N", "R"};

// The house's own person, whose own-portfolio contracts show their name as their kind.
constexpr int64_t kHousePerson = 2;

// A kind outside the four gives an empty text.
std::string KindText(std::string_view sf_djv) {
  if (sf_djv == "N") return Msg(msg::ecTextTrgovanje);
  if (sf_djv == "X") return Msg(msg::ecTextTrzenjeSkladov);
  if (sf_djv == "U") return Msg(msg::ecTextGospodarjenje);
  if (sf_djv == "L") return Msg(msg::ecTextLastniPortfelj);
  return {};
}

// The address on one line: each line feed becomes ", ", carriage returns go.
std::string OneLine(std::string_view text) {
  // "A\r\nB" becomes "A, B", and a lone "\n" also becomes ", ".
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += ", ";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

// The fields of the contract packet over the columns of a POG result.
TPacketLayout ContractLayout(const std::vector<TFieldDef>& columns) {
  // The packet's field order; a name the result lacks throws when the layout is built.
  TPacketLayout layout;
  layout.AddColumns(
      columns, {"IdPog",    "SfOsbPog", "SfOrg",  "SfOsb", "SfDjv",  "Krt",    "KrtBIS",
                "KrtKDD",   "Nzv",      "PogDmc", "PogTT", "DanPog", "PvzObr", "DltPft",
                "SfVltVrd", "SfInxPrp", "SfTrg",  "SfBrk", "Gsl",    "PvzKpn", "DanZpr",
                "DanVrd",   "SfRcn",    "IdPoo",  "StNrc", "PogPdp", "DanPrp", "SfKrs",
                "SfUpr",    "PtfVp",    "PtfGot", "SfKng", "TxtNsl", "SfPog",  "PorocanjeBPD"});
  layout.AddText("PooMtsLKP", 15);
  layout.AddText("PooDvsLKP", 10);
  layout.AddText("PooNslLKP", 40);
  layout.AddText("PooImeLKP", 40);
  layout.AddText("PooNzvLKP", 80);
  layout.AddText("ClaKdd", 2);
  layout.AddText("NzvKrtBIS", 48);
  layout.AddText("TxtNslLkp", 254);
  layout.AddText("PogDesc", 50);
  layout.AddComputed("PogActive", TFieldType::kBoolean);
  layout.AddText("KrtKDDSfDjvKratkoLKP", 40);
  layout.AddText("SfDjvKratkoLKP", 20);
  layout.AddText("PogDmcLKPOpis", 20);
  layout.AddText("PogTTLKPOpis", 20);
  layout.AddText("SfTrgLkp", 80);
  // These follow the lookup texts, each with its computed name and member fields after it.
  layout.AddColumns(columns, {"SkpPog", "Limit", "SfBnt"});
  layout.AddText("SfBntLkp", 20);
  layout.AddComputed("SfBntPogBon", TFieldType::kI4);
  layout.AddColumn(columns, "SfBntTT");
  layout.AddText("SfBntTTLkp", 20);
  layout.AddComputed("SfBntTTPogBon", TFieldType::kI4);
  return layout;
}

// The same rule as kActive, measured against today.
bool IsActive(const TFieldView& dan_prp) {
  return dan_prp.IsNull() || dan_prp.AsDateTime() > Now().DatePart();
}

}  // namespace

// The state is compared with the message texts, so it must match them exactly; empty means all
// contracts.
TPOGBODM::TState TPOGBODM::ParseState(std::string_view state) {
  if (state.empty()) return TState::kAll;
  if (state == Msg(msg::ecTextActive)) return TState::kActive;
  if (state == Msg(msg::ecTextClosed)) return TState::kClosed;
  throw EZoras(Msg(msg::ecUnknownPogState, {state}));
}

void TPOGBODM::ConnectOwned() {
  for (TBODM* owned :
       std::initializer_list<TBODM*>{&clients_, &members_, &member_history_, &positions_}) {
    // A module is rebound only when its connection differs from this one.
    if (owned->Connection() != Connection()) owned->BindConnection(Connection());
  }
}

const TMemTable& TPOGBODM::CurrentPog() const {
  // A static empty table stands in until the first locate.
  static const TMemTable kNone;
  return current_ != nullptr ? current_->DataSet() : kNone;
}

bool TPOGBODM::LocatePog(int64_t id_pog) {
  // current_ is set before the search, so even after a miss CurrentPog reads tblPOG.
  current_ = &tblPOG;
  return tblPOG.FindByKey({TValue::Integer(id_pog)});
}

bool TPOGBODM::LocatePogByKrtKDD(std::string_view krt_kdd) {
  current_ = &tblPOGByKrtKDD;
  return tblPOGByKrtKDD.FindByKey({TValue::Text(std::string(krt_kdd))});
}

int64_t TPOGBODM::CreatePog(const TNewPog& pog) {
  ConnectOwned();
  // The client must exist; its name, upper-cased, becomes the contract's Nzv.
  if (!clients_.LocateOsb(pog.sf_osb))
    ThrowInternalError("OSB " + std::to_string(pog.sf_osb) + " not found");
  const std::string name = UpperText(FieldText(clients_.CurrentOsb(), "OsbNzvIme"));
  current_ = &tblPOG;
  TPendingRow pending(tblPOG, TPendingRow::TStart::kInsert);
  TMemTable& row = pending.Row();
  row.FieldByName("SfOrg").SetInteger(0);
  // The house person is recorded as the contract's SfOsbPog.
  row.FieldByName("SfOsbPog").SetInteger(kHousePerson);
  row.FieldByName("DanPog").SetDateTime(Now().DatePart());
  for (std::string_view column : {"PtfVp", "PtfGot"}) row.FieldByName(column).SetString("D");
  row.FieldByName("SfKrs").SetString("P");
  row.FieldByName("rbBrezAkontacije").SetString("D");
  auto set = [&row](std::string_view column, const std::string& text) {
    SetFieldValue(row, column, TValue::Text(text));
  };
  set("KrtKDD", pog.krt_kdd);
  set("Krt", pog.krt);
  set("SfDjv", pog.sf_djv);
  set("PogDmc", pog.pog_dmc);
  set("PogTT", pog.pog_tt);
  set("UsrPog", pog.usr);
  set("SfOrgPog", pog.sf_org);
  set("KrtBIS", pog.krt_bis);
  // Cut to the width of Nzv, so a long client name does not overflow it.
  SetFieldText(&row, "Nzv", name);
  row.FieldByName("SfOsb").SetInteger(pog.sf_osb);
  set("TxtNsl", pog.txt_nsl);
  set("Txt", pog.opomba);
  set("SfOrg", pog.sf_org);
  // The fund kind gets sub-kind "S", which also makes BeforeInsertPog skip the positions.
  if (FieldText(row, "SfDjv") == kFundKind) {
    row.FieldByName("PorocanjeBPD").SetString("N");
    row.FieldByName("SfPog").SetString(kFundSubKind);
    row.FieldByName("SfVltVrd").SetString("E");
  } else {
    row.FieldByName("PorocanjeBPD").SetString("D");
  }
  // A market flag left empty becomes "N".
  for (std::string_view market : {"PogDmc", "PogTT"}) {
    if (FieldText(row, market).empty()) row.FieldByName(market).SetString("N");
  }
  CheckTextWidths(row, kCreatedTexts);
  // Assigns IdPog and creates the positions before Post, so the key is read only after this call.
  BeforeInsertPog();
  const int64_t id_pog = row.FieldByName("IdPog").AsInteger();
  pending.Post();
  // Locating the contract again positions tblPOG and current_ on the new row.
  if (!LocatePog(id_pog)) ThrowInternalError("POG " + std::to_string(id_pog) + " not found");
  return id_pog;
}

void TPOGBODM::BeforeInsertPog() {
  TMemTable& row = tblPOG.DataSet();
  // The key comes from a TIDBODM made on this module's connection.
  const int64_t id_pog = TBODM::CreateOnConnection<TIDBODM>(RequireConnection())->NextId("IdPog");
  row.FieldByName("IdPog").SetInteger(id_pog);
  // A fund contract returns here without positions.
  if (FieldText(row, "SfPog") == kFundSubKind) return;
  for (std::string_view kind : kStandardPositions) {
    // A position the contract has already is not made twice.
    if (positions_.LocatePosByKind(id_pog, kind)) continue;
    positions_.CreatePos({.id_pog = id_pog, .sf_pos = std::string(kind)});
  }
}

int64_t TPOGBODM::SavePogParties(const TPogParties& parties) {
  if (!LocatePog(parties.id_pog))
    ThrowInternalError("POG " + std::to_string(parties.id_pog) + " not found");
  TPendingRow pending(tblPOG, TPendingRow::TStart::kEdit);
  TMemTable& row = pending.Row();
  // Only the parties given are written; the others keep their stored values.
  if (parties.sf_rcn) SetFieldValue(row, "SfRcn", *parties.sf_rcn);
  if (parties.id_poo) SetFieldValue(row, "IdPoo", *parties.id_poo);
  if (parties.txt_nsl) SetFieldValue(row, "TxtNsl", *parties.txt_nsl);
  CheckTextWidths(row, kPartyFields);
  pending.Post();
  if (!LocatePog(parties.id_pog))
    ThrowInternalError("POG " + std::to_string(parties.id_pog) + " not found");
  return parties.id_pog;
}

std::string TPOGBODM::GetPog(int64_t id_pog) {
  qPOG.SQL().SetText(kGetPogSql);
  qPOG.ParamByName("IDPOG").AsInteger(id_pog);
  qPOG.Open();
  // ContractPacket walks qPOG from its first row, so it must be open here.
  std::string packet = ContractPacket(qPOG);
  qPOG.Close();
  return packet;
}

std::vector<std::string> TPOGBODM::VisibleKinds() const {
  // The session's quoted list; when it is empty, the four kinds of kAllKinds.
  std::vector<std::string> kinds = ParseQuotedCodes(RequireConnection().CallContext().SfDjvList);
  return kinds.empty() ? kAllKinds : kinds;
}

bool TPOGBODM::HasActivePog(int64_t sf_osb, std::string_view sf_djv) {
  // Client 0 answers false without running a statement.
  if (sf_osb == 0) return false;
  const std::vector<std::string> kinds = VisibleKinds();
  auto& sql = qPOG.SQL();
  sql.Clear();
  sql.AddAll(kOfClientSql);
  sql.Add(kOfKind);
  // One placeholder for each visible kind; BindCodeList binds them under the same prefix.
  sql.Add(std::string(kKindsIn) + CodeListParams(kKindParams, kinds.size()) + ")");
  sql.Add(kActive);
  qPOG.ParamByName("SFOSB").AsInteger(sf_osb);
  qPOG.ParamByName("SFDJV").AsString(sf_djv);
  BindCodeList(qPOG, kKindParams, kinds);
  qPOG.ParamByName("DAN").AsDate(Now().DatePart());
  qPOG.Open();
  const bool found = !qPOG.IsEmpty();
  qPOG.Close();
  return found;
}

TPogList TPOGBODM::GetClientPogs(int64_t sf_osb, std::string_view state, bool with_status) {
  // The state is checked first: an unknown one is refused before any statement runs.
  const TState parsed = ParseState(state);
  // Client 0 gives an empty list, but only after the state has been checked.
  if (sf_osb == 0) return {};
  const std::vector<std::string> kinds = VisibleKinds();
  auto& sql = qPOG.SQL();
  sql.Clear();
  // With the status, the OSB join and its condition are added as well.
  sql.Add(std::string(kClientPogsSelect) + (with_status ? std::string(kClientPogsStatus) : ""));
  sql.Add(std::string(kClientPogsFrom) + (with_status ? std::string(kClientPogsJoin) : ""));
  sql.Add(kClientPogsWhere);
  if (with_status) sql.Add(kClientPogsJoinCondition);
  sql.Add(std::string(kClientPogsKinds) + CodeListParams(kKindParams, kinds.size()) + ")");
  if (parsed == TState::kActive) sql.Add(kClientPogsActive);
  if (parsed == TState::kClosed) sql.Add(kClientPogsClosed);
  sql.Add(kClientPogsOrder);
  qPOG.ParamByName("SFOSB").AsInteger(sf_osb);
  BindCodeList(qPOG, kKindParams, kinds);
  // :DAN appears only in the active or closed fragment, so it is bound only then.
  if (parsed != TState::kAll) qPOG.ParamByName("DAN").AsDate(Now().DatePart());
  qPOG.Open();
  TPogList list;
  if (!qPOG.IsEmpty()) {
    // first_id_pog is the first contract in the statement's order; ContractPacket starts again
    // from the first row.
    qPOG.First();
    list.first_id_pog = qPOG.FieldByName("IdPog").AsInteger();
    list.rows = static_cast<int64_t>(qPOG.RecordCount());
    list.packet = ContractPacket(qPOG);
  }
  qPOG.Close();
  return list;
}

std::string TPOGBODM::GetPogsByDjvTrg(std::string_view sf_djv, int64_t sf_trg) {
  auto& sql = qPOG.SQL();
  sql.Clear();
  // Only active contracts are listed, checked against today.
  sql.AddAll(kDjvTrgSql);
  qPOG.ParamByName("SFDJV").AsString(sf_djv);
  qPOG.ParamByName("SFTRG").AsInteger(sf_trg);
  qPOG.ParamByName("DAN").AsDate(Now().DatePart());
  qPOG.Open();
  std::string packet = ContractPacket(qPOG);
  qPOG.Close();
  return packet;
}

std::string TPOGBODM::GetClientPogsByKrtBnk(std::string_view krt_bnk, std::string_view state,
                                            std::string_view activity) {
  const TState parsed = ParseState(state);
  if (krt_bnk.empty()) return {};
  ConnectOwned();
  // An unknown register key gives an empty packet.
  if (!clients_.LocateOsbByKrtBnk(krt_bnk)) return {};
  const int64_t sf_osb = clients_.CurrentOsb().FieldByName("SfOsb").AsInteger();
  if (sf_osb == 0) return {};

  // The activity names one kind, the four kinds (none named) or, for any other text,
  // every kind.
  std::string_view kind;
  // "manage" selects "U"; a text that names no kind leaves kind empty.
  if (activity == Msg(msg::ecTextMarket)) kind = "N";
  if (activity == Msg(msg::ecTextFund)) kind = kFundKind;
  if (activity == kManageActivity) kind = "U";
  auto& sql = qPOG.SQL();
  sql.Clear();
  sql.AddAll(kOfClientSql);
  if (!kind.empty()) {
    sql.Add(kOfKind);
  } else if (activity.empty()) {
    sql.Add(std::string(kKindsIn) + CodeListParams(kKindParams, kAllKinds.size()) + ")");
  }
  if (parsed == TState::kActive) sql.Add(kActive);
  if (parsed == TState::kClosed) sql.Add(kClosed);
  sql.Add(kOrderByAccount);
  qPOG.ParamByName("SFOSB").AsInteger(sf_osb);
  if (!kind.empty()) {
    qPOG.ParamByName("SFDJV").AsString(kind);
  } else if (activity.empty()) {
    BindCodeList(qPOG, kKindParams, kAllKinds);
  }
  if (parsed != TState::kAll) qPOG.ParamByName("DAN").AsDate(Now().DatePart());
  qPOG.Open();
  std::string packet = ContractPacket(qPOG);
  qPOG.Close();
  return packet;
}

std::optional<std::string> TPOGBODM::MemberName(int64_t sf_bnt) {
  // A key beyond the column's range names no member.
  if (!IntegerFits(TFieldType::kI2, sf_bnt) || !members_.FindBank(sf_bnt)) return std::nullopt;
  const TFieldView nzv = members_.BankField("Nzv");
  // A member without a name gives an empty string, unlike nullopt, which means there is no member.
  return nzv.IsNull() ? std::string() : nzv.AsString();
}

std::string TPOGBODM::MarketName(int64_t sf_trg) {
  // An unknown market gives an empty name.
  if (!tblTRG.FindByKey({TValue::Integer(sf_trg)})) return {};
  return FieldText(tblTRG.DataSet(), "NZV");
}

std::string TPOGBODM::ContractPacket(TSqlDataSet& rows) {
  // An empty result gives an empty packet without a layout being built.
  if (rows.IsEmpty()) return {};
  ConnectOwned();
  // The layout is built over the result's own columns, so column order in the statement does not
  // matter.
  const TPacketLayout layout = ContractLayout(rows.DataSet().FieldDefs());
  TMemTable packet = layout.NewTable();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    layout.AppendRow(rows.DataSet(), &packet);
    // Filled on the row just appended, which is the packet's current row.
    CalcContractFields(&packet);
  }
  packet.First();
  return DataSetToPacket(packet, -1);
}

void TPOGBODM::CalcContractFields(TMemTable* row) {
  SetFieldText(row, "TxtNslLkp", OneLine(FieldText(*row, "TxtNsl")));
  // ClaKdd holds the yes text when KrtKDD is set and the no text when it is null.
  SetFieldText(row, "ClaKdd",
               Msg(row->FieldByName("KrtKDD").IsNull() ? msg::ecTextNe : msg::ecTextDa));

  const TFieldView id_poo = row->FieldByName("IdPoo");
  // Each row locates its party through clients_, replacing that module's current person.
  if (!id_poo.IsNull() && clients_.LocateOsb(id_poo.AsInteger())) {
    const TMemTable& person = clients_.CurrentOsb();
    for (auto [field, column] : {std::pair{"PooNzvLKP", "Nzv"}, std::pair{"PooImeLKP", "Ime"},
                                 std::pair{"PooNslLKP", "Nsl"}, std::pair{"PooDvsLKP", "Dvs"},
                                 std::pair{"PooMtsLKP", "Mts"}}) {
      SetFieldText(row, field, FieldText(person, column));
    }
  }

  const std::string nzv = FieldText(*row, "Nzv");
  // A 40-character name is cut to 35 characters, followed by " - " and KrtBIS; the whole is then
  // cut to 48.
  SetFieldText(row, "NzvKrtBIS", CutUtf8(nzv, 35) + " - " + FieldText(*row, "KrtBIS"));

  const std::string sf_djv = FieldText(*row, "SfDjv");
  std::string kind = KindText(sf_djv);
  const TFieldView sf_osb = row->FieldByName("SfOsb");
  // An own-portfolio contract of the house person shows its name as its kind.
  if (sf_djv == "L" && !sf_osb.IsNull() && sf_osb.AsInteger() == kHousePerson) {
    kind = CutUtf8(nzv, 35);
  }
  if (!kind.empty()) {
    SetFieldText(row, "SfDjvKratkoLKP", kind);
    // The kind text as the field holds it, cut to its width.
    kind = FieldText(*row, "SfDjvKratkoLKP");
    SetFieldText(row, "PogDesc", kind);
  }
  // A fund contract shows Krt, and every other contract shows KrtKDD.
  const std::string account = FieldText(*row, sf_djv == kFundKind ? "Krt" : "KrtKDD");
  // With no kind text this is the account followed by a single space.
  SetFieldText(row, "KrtKDDSfDjvKratkoLKP", account + " " + kind);
  row->FieldByName("PogActive").SetBoolean(IsActive(row->FieldByName("DanPrp")));

  const int64_t id_pog = row->FieldByName("IdPog").AsInteger();
  // Member history is read only for a positive key.
  if (id_pog >= 1) {
    if (const std::optional<TPogMembers> members = member_history_.GetCurrentBnt(id_pog)) {
      if (members->sfbnt) row->FieldByName("SfBntPogBon").SetInteger(*members->sfbnt);
      if (members->sfbnttt) row->FieldByName("SfBntTTPogBon").SetInteger(*members->sfbnttt);
    }
  }
  struct TMarket {
    std::string_view flag, description, member, member_name;
    const TMessage& text;
  };
  const TMarket markets[] = {
      {"PogDmc", "PogDmcLKPOpis", "SfBntPogBon", "SfBntLkp", msg::ecTextDomacTrg},
      {"PogTT", "PogTTLKPOpis", "SfBntTTPogBon", "SfBntTTLkp", msg::ecTextTujiTrgi}};
  // Only a market flagged "D" gets its description; its member name is blanked first and then
  // filled when a member is found.
  for (const TMarket& m : markets) {
    if (FieldText(*row, m.flag) != "D") continue;
    SetFieldText(row, m.description, Msg(m.text));
    SetFieldText(row, m.member_name, "");
    const TFieldView member = row->FieldByName(m.member);
    if (member.IsNull()) continue;
    if (const std::optional<std::string> name = MemberName(member.AsInteger())) {
      SetFieldText(row, m.member_name, *name);
    }
  }

  const TFieldView sf_trg = row->FieldByName("SfTrg");
  // A null SfTrg leaves SfTrgLkp null; an unknown market leaves it empty.
  if (!sf_trg.IsNull()) SetFieldText(row, "SfTrgLkp", MarketName(sf_trg.AsInteger()));
}

}  // namespace zoras
