// TTHIRDRIGHT: the securities and persons of an entry, and the register of third rights
// (PT and its children) that accepted entries are carried into.
#include "orders/thirdright.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "clients/packet_layout.h"
#include "clients/text_width.h"
#include "packet/packet_writer.h"

namespace zoras {
namespace {

// Keeps the securities, beneficiaries and persons with a role of an entry, and carries accepted
// entries into the PT register with its PTVP, PTUPR and PTUPRDNS children. It also reads register
// packets and creates the entries that request a right's deletion. TransferNetPt takes one of two
// paths: it marks an existing right deleted, or it inserts a new right, copies the entry's
// children with CopyChildren and writes the new IDPT back onto the entry. List readers compose
// their statement on qList, serialise it with PacketOrEmpty and close the query. AddNetPtUpr does
// not check shares itself; ShareFits tells whether a further share still fits within 100. This
// statement ends with WHERE, which is completed by kOfPaket or kOfEntry.
constexpr std::string_view kNetPtVpListSql =
    "SELECT V.IDNETPTVP, V.SFVP, V.Lot, S.NZV AS SFVPLkp, P.NZV AS IdPogDptLkp FROM NETPTVP V\n"
    "LEFT OUTER JOIN SFVP S ON V.SFVP = S.SFVP\n"
    "LEFT OUTER JOIN POG P ON V.IDPOGDPT = P.IDPOG\n"
    "WHERE";
constexpr std::string_view kOfPaket = "V.IDNETPAKET = :IDNETPAKET";
constexpr std::string_view kOfEntry = "V.IDNETPT = :IDNETPT";
constexpr std::string_view kNetPtVpOrder = "ORDER BY V.IDNETPTVP";
constexpr std::string_view kBeneficiarySharesSql =
    "SELECT Sum(Delez) AS Delez FROM NETPTUPR\n"
    "WHERE IDNETPT = :IDNETPT";
constexpr std::string_view kRoleSharesSql =
    "SELECT Sum(Delez) AS Delez FROM NETPTUPRDNS\n"
    "WHERE IDNETPT = :IDNETPT";
// Callers append the key column, FROM, WHERE and ORDER BY to this statement; both the entry and
// the register person lists use it.
constexpr std::string_view kPersonListSql = "SELECT U.NZV, U.NSL, U.MTS, U.RCN, U.DELEZ";
// The contract and activity of an entry's package.
constexpr std::string_view kPaketContractSql =
    "SELECT IdPog, SfDjv FROM NETPAKET\n"
    "WHERE IdNetPaket = :IDNETPAKET";
// Every lookup is a left join, so a right whose codes find no name is still returned, with those
// names null.
constexpr std::string_view kPtSql =
    "SELECT R.*, S.NZV AS SFPTLkp, P.NZV AS PogNzv, P.KRTKDD AS PogKrtKDDLkp,\n"
    "  PD.NZV AS DepoLkp, PM.NZV AS ClanKDDLkp, SD.NZV AS StoritevLkp,\n"
    "  SP.NZV AS SfPrTemLkp, SF.NZV AS TipUprLkp\n"
    "FROM PT R\n"
    "  LEFT OUTER JOIN SFPT S ON R.SFPT = S.SFPT\n"
    "  LEFT OUTER JOIN POG P ON R.IDPOG = P.IDPOG\n"
    "  LEFT OUTER JOIN POG PD ON R.IDPOGDPT = PD.IDPOG\n"
    "  LEFT OUTER JOIN POG PM ON R.IDPOGTRP = PM.IDPOG\n"
    "  LEFT OUTER JOIN SFDOG SD ON R.SFSTO = SD.SFDOG\n"
    "  LEFT OUTER JOIN SFPRTEM SP ON R.SFPRTEM = SP.SFPRTEM\n"
    "  LEFT OUTER JOIN SIF SF ON R.TIPUPRAVICENJA = SF.SIF AND SF.SSF = 'TIPUPRPT'\n"
    "WHERE R.IDPT = :IDPT";
constexpr std::string_view kPtVpListSql =
    "SELECT V.IDPTVP, V.SFVP, V.Lot, S.NZV AS SFVPLkp, P.NZV AS IdPogDptLkp\n"
    "FROM PTVP V\n"
    " LEFT OUTER JOIN SFVP S ON V.SFVP = S.SFVP\n"
    " LEFT OUTER JOIN POG P ON V.IDPOGDPT = P.IDPOG\n"
    "WHERE\n"
    "V.IDPT = :IDPT\n"
    "ORDER BY V.IDPTVP";

// The columns of the register packet, then its names with their widths.
const std::vector<std::string_view> kPtColumns =
    ThirdRightColumns("IDPT", {"IZBRIS", "VRD", "SFPRTEM"}, {"PRTEMOPOMBA", "DANIZBRISA"});
struct TPtName {
  std::string_view field;
  // Differs from field only in case, for PogKRTKDDLkp.
  std::string_view column;  // as the statement names it
  // The text width of the packet column.
  int width;
};
constexpr TPtName kPtNames[] = {
    {"PogKRTKDDLkp", "PogKrtKDDLkp", 10}, {"PogNzv", "PogNzv", 80},
    {"SFPTLkp", "SFPTLkp", 50},           {"ClanKDDLkp", "ClanKDDLkp", 80},
    {"StoritevLkp", "StoritevLkp", 80},   {"DepoLkp", "DepoLkp", 80},
    {"TipUprLkp", "TipUprLkp", 80},       {"SfPrTemLkp", "SfPrTemLkp", 20}};
// The entry columns a new right takes; DANKNZ becomes today, and the status, package,
// pledge subject and deletion date stay with the entry.
constexpr std::string_view kCarriedColumns[] = {"SFPT",
                                                "IDPOG",
                                                "IDPOGDPT",
                                                "SFDJV",
                                                "DAN",
                                                "NACINOBRACUNASTO",
                                                "IZBRIS",
                                                "SFPRTEM",
                                                "VELJADO",
                                                "PRTEMOPOMBA",
                                                "TIPUPRAVICENJA",
                                                "PREDDOSP",
                                                "GLAVNICA",
                                                "OBRESTI",
                                                "VRD",
                                                "GLVTCJODK",
                                                "IDPOGTRP",
                                                "SFSTO"};
// The right's columns that a deletion request carries; an empty number becomes 0.
constexpr std::string_view kRequestTexts[] = {"SFDJV", "SFPRTEM", "PREDDOSP", "TIPUPRAVICENJA",
                                              "NACINOBRACUNASTO"};
// Numeric columns copied from the right; null values become 0.
constexpr std::string_view kRequestNumbers[] = {
    "SFPT", "SFSTO", "IDPOG", "IDPOGDPT", "IDPOGTRP", "VRD", "GLAVNICA", "GLVTCJODK", "OBRESTI"};
constexpr std::string_view kDeletion = "D";
// The IDPOG of an entry, and the IdPog of its package, while the package's contract is
// still to be opened.
constexpr int64_t kNewContract = -1;
// The status of a new deletion request.
constexpr std::string_view kEntered = "V";
// A share sum may carry binary rounding (33.3 + 33.3 + 33.4); within this it is 100.
constexpr double kShareTolerance = 1e-9;
// The whole of the shares, in percent.
constexpr double kWholeShare = 100;

// Widths checked for every person row; SFUPRDNS is set only for role rows.
const std::vector<std::string> kPersonTexts = {"RCN", "NZV", "NSL", "MTS", "SFUPRDNS"};

TDateTime Today() { return Now().DatePart(); }

}  // namespace

// ---- Securities and persons of an entry

int64_t TTHIRDRIGHT::AddNetPtVp(int64_t id_net_pt, int64_t sfvp, double quantity,
                                int64_t id_net_paket, int64_t depository_contract) {
  // Returns the new IDNETPTVP key after the row is posted.
  const int64_t key = NextKey("NETPTVP", "IDNETPTVP");
  TPendingRow pending(tblNETPTVP, TPendingRow::TStart::kInsert);
  TMemTable& row = pending.Row();
  row.FieldByName("IDNETPT").SetInteger(id_net_pt);
  row.FieldByName("IDNETPTVP").SetInteger(key);
  row.FieldByName("IDNETPAKET").SetInteger(id_net_paket);
  row.FieldByName("SFVP").SetInteger(sfvp);
  row.FieldByName("IDPOGDPT").SetInteger(depository_contract);
  row.FieldByName("LOT").SetFloat(quantity);
  pending.Post();
  return key;
}

// A nonzero package id lists all of the package's securities; otherwise id_net_pt selects one
// entry's securities. When both are 0, entry 0 is queried.
std::string TTHIRDRIGHT::GetNetPtVpList(int64_t id_net_paket, int64_t id_net_pt) {
  qList.SQL().SetText(kNetPtVpListSql);
  qList.SQL().Add(id_net_paket != 0 ? kOfPaket : kOfEntry);
  qList.SQL().Add(kNetPtVpOrder);
  if (id_net_paket != 0) {
    qList.ParamByName("IDNETPAKET").AsInteger(id_net_paket);
  } else {
    qList.ParamByName("IDNETPT").AsInteger(id_net_pt);
  }
  qList.Open();
  std::string packet = PacketOrEmpty(qList);
  qList.Close();
  return packet;
}

// Sums the existing shares of the entry in the chosen table; no rows give a null sum, which counts
// as 0. For example, 66.6 taken plus 33.4 makes 100 within the tolerance and fits, while 33.5 does
// not.
bool TTHIRDRIGHT::ShareFits(int64_t id_net_pt, bool role_rows, double share) {
  qList.SQL().SetText(role_rows ? kRoleSharesSql : kBeneficiarySharesSql);
  qList.ParamByName("IDNETPT").AsInteger(id_net_pt);
  qList.Open();
  qList.First();
  const TFieldView sum = qList.FieldByName("Delez");
  const double taken = sum.IsNull() ? 0 : sum.AsFloat();
  qList.Close();
  return taken + share <= kWholeShare + kShareTolerance;
}

int64_t TTHIRDRIGHT::AddNetPtUpr(int64_t id_net_pt, int64_t id_net_paket, bool role_rows,
                                 const TNetPtPerson& person) {
  // role_rows picks the table with a role; the other table holds beneficiaries.
  TFilter& table = role_rows ? tblNETPTUPRDNS : tblNETPTUPR;
  TPendingRow pending(table, TPendingRow::TStart::kInsert);
  TMemTable& row = pending.Row();
  row.FieldByName("IDNETPT").SetInteger(id_net_pt);
  row.FieldByName("IDNETPAKET").SetInteger(id_net_paket);
  row.FieldByName("RCN").SetString(person.account);
  row.FieldByName("DELEZ").SetFloat(person.share);
  row.FieldByName("NZV").SetString(person.name);
  row.FieldByName("NSL").SetString(person.address);
  row.FieldByName("MTS").SetString(person.place);
  if (role_rows) row.FieldByName("SFUPRDNS").SetString(person.role);
  CheckTextWidths(row, kPersonTexts);
  // Both kinds of person draw from the one sequence of the persons with a role.
  const int64_t key = NextKey("NETPTUPRDNS", "IDNETPTUPRDNS");
  // Returns the drawn key, which is written into the key column of whichever table was chosen.
  row.FieldByName(role_rows ? "IDNETPTUPRDNS" : "IDNETPTUPR").SetInteger(key);
  pending.Post();
  return key;
}

// For example, role_rows with a package id gives SELECT U.NZV, U.NSL, U.MTS, U.RCN, U.DELEZ,
// IDNETPTUPRDNS FROM NETPTUPRDNS U WHERE U.IDNETPAKET = :IDNETPAKET ORDER BY IDNETPTUPRDNS.
std::string TTHIRDRIGHT::GetNetPtUprList(int64_t id_net_paket, int64_t id_net_pt, bool role_rows) {
  qList.SQL().SetText(kPersonListSql);
  qList.SQL().Add(role_rows ? ", IDNETPTUPRDNS" : ", IDNETPTUPR");
  qList.SQL().Add(role_rows ? "FROM NETPTUPRDNS U" : "FROM NETPTUPR U");
  qList.SQL().Add("WHERE");
  if (id_net_paket != 0) {
    qList.SQL().Add("U.IDNETPAKET = :IDNETPAKET");
  } else {
    qList.SQL().Add("U.IDNETPT = :IDNETPT");
  }
  qList.SQL().Add(role_rows ? "ORDER BY IDNETPTUPRDNS" : "ORDER BY IDNETPTUPR");
  if (id_net_paket != 0) {
    qList.ParamByName("IDNETPAKET").AsInteger(id_net_paket);
  } else {
    qList.ParamByName("IDNETPT").AsInteger(id_net_pt);
  }
  qList.Open();
  std::string packet = PacketOrEmpty(qList);
  qList.Close();
  return packet;
}

void TTHIRDRIGHT::DeleteNetPtChild(TNetPtChild kind, int64_t key) {
  // Each kind deletes one child row by its own key. A value outside the three kinds falls past the
  // switch to the internal error.
  switch (kind) {
    case TNetPtChild::kSecurity:
      return DeleteFound(tblNETPTVP, {TValue::Integer(key)});
    case TNetPtChild::kBeneficiary:
      return DeleteFound(tblNETPTUPR, {TValue::Integer(key)});
    case TNetPtChild::kRolePerson:
      return DeleteFound(tblNETPTUPRDNS, {TValue::Integer(key)});
  }
  ThrowInternalError("unknown NETPT child kind " + std::to_string(static_cast<int>(kind)));
}

// ---- The register

void TTHIRDRIGHT::CopyChildren(TFilter& children, TFilter& target, std::string_view key_column,
                               std::initializer_list<std::string_view> columns, int64_t id_net_pt,
                               int64_t id_pt) {
  // Copies every child row of the entry into target, giving each row a new target key and the
  // right's IDPT and copying only the listed columns. An entry without children adds nothing.
  if (!children.FindByKey({TValue::Integer(id_net_pt)})) return;
  for (children.First(); !children.Eof(); children.Next()) {
    const int64_t key = NextKey(target.TableName(), key_column);
    TPendingRow pending(target, TPendingRow::TStart::kInsert);
    TMemTable& row = pending.Row();
    row.FieldByName("IDPT").SetInteger(id_pt);
    row.FieldByName(key_column).SetInteger(key);
    for (std::string_view column : columns) {
      row.FieldByName(column).SetValue(children.FieldByName(column).Value());
    }
    pending.Post();
  }
}

TTHIRDRIGHT::TOpenedContract TTHIRDRIGHT::OpenedContract(const TValue& id_net_paket) {
  // A null package id, or a package that is not found, is an internal error; qList is closed
  // before the missing-package throw.
  if (id_net_paket.IsNull()) ThrowInternalError("entry without IDNETPAKET");
  qList.SQL().SetText(kPaketContractSql);
  qList.ParamByName("IDNETPAKET").AsValue(id_net_paket);
  qList.Open();
  if (qList.IsEmpty()) {
    qList.Close();
    ThrowInternalError("NETPAKET " + id_net_paket.AsString() + " not found");
  }
  qList.First();
  const TFieldView id_pog = qList.FieldByName("IdPog");
  TOpenedContract opened{id_pog.IsNull() ? 0 : id_pog.AsInteger(),
                         FieldText(qList.DataSet(), "SfDjv")};
  qList.Close();
  // A null or non-positive IdPog means the package's contract is not opened yet; this is a user
  // message, thrown before anything is written.
  if (opened.id <= 0) throw EZoras(Msg(msg::ecWarningOtvTrg));
  return opened;
}

// Carries one entry into the register. A deletion entry (IZBRIS "D") marks the right it names as
// deleted. Any other entry inserts a new right from kCarriedColumns, copies the children and
// records the new IDPT on the entry. An already deleted right or an already carried entry raises a
// user message before any write.
void TTHIRDRIGHT::TransferNetPt(int64_t id_net_pt) {
  // The entry (and the right it deletes) stay locked until the caller's transaction ends,
  // so two acceptances of one entry cannot both see it untransferred.
  if (!tblNETPT.FindByKey({TValue::Integer(id_net_pt)}, TFilter::TLock::kForUpdate)) {
    ThrowInternalError("NETPT " + std::to_string(id_net_pt) + " not found");
  }
  const TMemTable& entry = tblNETPT.DataSet();
  const TFieldView right = entry.FieldByName("IDPT");

  if (FieldText(entry, "IZBRIS") == kDeletion) {
    // A deletion entry must name a right that exists; that right is locked too.
    if (right.IsNull() || !tblPT.FindByKey({right.Value()}, TFilter::TLock::kForUpdate)) {
      ThrowInternalError("PT '" + right.AsString() + "' deleted by NETPT " +
                         std::to_string(id_net_pt) + " not found");
    }
    if (FieldText(tblPT.DataSet(), "IZBRIS") == kDeletion) {
      throw EZoras(Msg(msg::ecPtZeIzbrisana, {right.AsString()}));
    }
    TPendingRow pending(tblPT, TPendingRow::TStart::kEdit);
    tblPT.FieldByName("DANIZBRISA").SetValue(entry.FieldByName("DANIZBRISA").Value());
    tblPT.FieldByName("IZBRIS").SetString(kDeletion);
    pending.Post();
    // The deletion path copies no children and leaves the entry's IDPT as it was.
    return;
  }

  // A new right: the entry names the right it became, so it is never carried twice.
  if (!right.IsNull()) {
    throw EZoras(Msg(msg::ecPtZePrenesen, {std::to_string(id_net_pt)}));
  }
  // An entry of a package that opens a new contract is made before the contract exists:
  // the right goes to the contract the package's account opening created, never to none,
  // and the package's activity fills an entry's empty one. Checked before anything is
  // written, so a refusal leaves the entry to be accepted after the opening.
  const TFieldView contract = entry.FieldByName("IDPOG");
  std::optional<TOpenedContract> opened;
  if (!contract.IsNull() && contract.AsInteger() == kNewContract) {
    opened = OpenedContract(entry.FieldByName("IDNETPAKET").Value());
    // Clearing the package activity makes name_contract keep the entry's SFDJV. For example, an
    // empty entry SFDJV with package activity "X" gives the right SFDJV "X".
    if (!FieldText(entry, "SFDJV").empty()) opened->activity.clear();  // the entry's stays
  }
  const auto name_contract = [&opened](TMemTable& row) {
    if (!opened) return;
    row.FieldByName("IDPOG").SetInteger(opened->id);
    if (!opened->activity.empty()) row.FieldByName("SFDJV").SetString(opened->activity);
  };

  // The new right's key is drawn before its row is inserted.
  const int64_t id_pt = NextKey("PT", "IDPT");
  TPendingRow right_row(tblPT, TPendingRow::TStart::kInsert);
  TMemTable& row = right_row.Row();
  row.FieldByName("IDPT").SetInteger(id_pt);
  for (std::string_view column : kCarriedColumns) {
    row.FieldByName(column).SetValue(entry.FieldByName(column).Value());
  }
  name_contract(row);
  row.FieldByName("DANKNZ").SetValue(TValue::Date(Today()));
  right_row.Post();
  // The children are found by the entry's IDNETPT and filed under the new IDPT, each with a fresh
  // key.
  CopyChildren(tblEntryVp, tblPTVP, "IDPTVP", {"SFVP", "IDPOGDPT", "LOT"}, id_net_pt, id_pt);
  CopyChildren(tblEntryUpr, tblPTUPR, "IDPTUPR", {"RCN", "DELEZ", "NZV", "NSL", "MTS"}, id_net_pt,
               id_pt);
  CopyChildren(tblEntryUprDns, tblPTUPRDNS, "IDPTUPRDNS",
               {"RCN", "DELEZ", "NZV", "NSL", "MTS", "SFUPRDNS"}, id_net_pt, id_pt);
  // tblNETPT is searched again for the entry before it is edited; a missing row here is an
  // internal error.
  if (!LocateNetPt(id_net_pt))
    ThrowInternalError("NETPT " + std::to_string(id_net_pt) + " not found");
  TPendingRow entry_row(tblNETPT, TPendingRow::TStart::kEdit);
  entry_row.Row().FieldByName("IDPT").SetInteger(id_pt);
  // The entry gets the opened contract and activity as well, so it no longer holds kNewContract.
  name_contract(entry_row.Row());
  entry_row.Post();
}

// Reads one right with its joined names. A name that is null or empty leaves its packet field
// empty, and an unknown id gives a packet with no rows.
std::string TTHIRDRIGHT::GetPt(int64_t id_pt) {
  qList.SQL().SetText(kPtSql);
  qList.ParamByName("IDPT").AsInteger(id_pt);
  qList.Open();
  const std::vector<TFieldDef>& columns = qList.DataSet().FieldDefs();
  TPacketLayout layout;
  for (std::string_view name : kPtColumns) layout.AddColumn(columns, name);
  for (const TPtName& name : kPtNames) layout.AddText(std::string(name.field), name.width);
  TMemTable packet = layout.NewTable();
  for (qList.First(); !qList.Eof(); qList.Next()) {
    layout.AppendRow(qList.DataSet(), &packet);
    for (const TPtName& name : kPtNames) {
      const std::string text = FieldText(qList.DataSet(), name.column);
      if (!text.empty()) SetFieldText(&packet, name.field, text);
    }
  }
  qList.Close();
  packet.First();
  return DataSetToPacket(packet, -1);
}

// Reads the right's securities, ordered by IDPTVP.
std::string TTHIRDRIGHT::GetPtVpList(int64_t id_pt) {
  qList.SQL().SetText(kPtVpListSql);
  qList.ParamByName("IDPT").AsInteger(id_pt);
  qList.Open();
  std::string packet = PacketOrEmpty(qList);
  qList.Close();
  return packet;
}

// Reads the right's beneficiaries, or its persons with a role when role_rows is set, ordered by
// their own key.
std::string TTHIRDRIGHT::GetPtUprList(int64_t id_pt, bool role_rows) {
  qList.SQL().SetText(kPersonListSql);
  qList.SQL().Add(role_rows ? ", IDPTUPRDNS" : ", IDPTUPR");
  qList.SQL().Add(role_rows ? "FROM PTUPRDNS U" : "FROM PTUPR U");
  qList.SQL().Add("WHERE U.IDPT = :IDPT");
  qList.SQL().Add(role_rows ? "ORDER BY IDPTUPRDNS" : "ORDER BY IDPTUPR");
  qList.ParamByName("IDPT").AsInteger(id_pt);
  qList.Open();
  std::string packet = PacketOrEmpty(qList);
  qList.Close();
  return packet;
}

// Adds to the package an entry that requests deletion of right id_pt: IZBRIS "D", status "V", DAN
// today, DANKNZ copied from the right and DANIZBRISA as given. When TransferNetPt accepts the
// entry, it marks the right deleted. A missing right is an internal error. Returns the new entry
// id.
int64_t TTHIRDRIGHT::RequestPtDeletion(int64_t id_net_paket, int64_t id_pt,
                                       TDateTime deletion_date) {
  if (!tblPT.FindByKey({TValue::Integer(id_pt)}))
    ThrowInternalError("PT " + std::to_string(id_pt) + " not found");
  const TMemTable& right = tblPT.DataSet();
  const int64_t id_net_pt = NewNetPtId();
  TPendingRow pending(tblNETPT, TPendingRow::TStart::kInsert);
  TMemTable& row = pending.Row();
  row.FieldByName("IDNETPT").SetInteger(id_net_pt);
  row.FieldByName("IDNETPAKET").SetInteger(id_net_paket);
  row.FieldByName("IDPT").SetInteger(id_pt);
  row.FieldByName("DANIZBRISA").SetValue(TValue::Date(deletion_date));
  row.FieldByName("DAN").SetValue(TValue::Date(Today()));
  row.FieldByName("DANKNZ").SetValue(right.FieldByName("DANKNZ").Value());
  for (std::string_view column : kRequestTexts) {
    row.FieldByName(column).SetValue(right.FieldByName(column).Value());
  }
  // A null number in the right becomes 0 in the request; for example, a right without SFSTO gives
  // SFSTO 0.
  for (std::string_view column : kRequestNumbers) {
    const TFieldView value = right.FieldByName(column);
    if (value.IsNull()) {
      row.FieldByName(column).SetInteger(0);
    } else {
      row.FieldByName(column).SetValue(value.Value());
    }
  }
  row.FieldByName("IZBRIS").SetString(kDeletion);
  row.FieldByName("STATUS").SetString(kEntered);
  pending.Post();
  return id_net_pt;
}

}  // namespace zoras
