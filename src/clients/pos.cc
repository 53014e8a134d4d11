/*
 * Creates and finds the positions of contracts (table POS) and turns row sets into packets. Each
 * look-up points current_ at the table it searched, so CurrentPos shows the row of the last
 * look-up. PositionPacket adds lookups to each row: the kind's name from code list "POS", the
 * security's code from SFVP and, when given holdings, the lot and date held. GetPosWithHoldings
 * gathers those holdings on the contract's last valuation date. The owned modules codes_ and
 * holdings_ are bound to this module's connection before use.
 */
#include "clients/pos.h"

#include <vector>

#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "clients/packet_layout.h"
#include "clients/text_width.h"
#include "packet/packet_reader.h"
#include "packet/packet_writer.h"
#include "packet/request.h"
#include "settings/identifiers.h"

namespace zoras {
namespace {

constexpr std::string_view kPositionsOfKindSql =
    "SELECT * FROM POS \n"
    "WHERE IDPOG = :IDPOG \n"
    "AND SFPOS = :SFPOS \n"
    // The key orders the list the same way on every database.
    "ORDER BY IDPOS";

// The code list that names the position kinds.
constexpr std::string_view kPositionKinds = "POS";

const std::vector<std::string> kCopiedFields = {"IdPog", "SfPos", "SfVP", "Krt"};

}  // namespace

void TPOSBODM::ConnectOwned() {
  // Only a module on another connection is rebound, so repeated calls change nothing.
  for (TBODM* owned : {static_cast<TBODM*>(&codes_), static_cast<TBODM*>(&holdings_)}) {
    if (owned->Connection() != Connection()) owned->BindConnection(Connection());
  }
}

int64_t TPOSBODM::CreatePos(const TNewPos& pos) {
  const int64_t id = TBODM::CreateOnConnection<TIDBODM>(RequireConnection())->NextId("IdPos");
  TPendingRow pending(tblPOS, TPendingRow::TStart::kInsert);
  TMemTable& row = pending.Row();
  row.FieldByName("IdPos").SetInteger(id);
  row.FieldByName("Dan").SetDateTime(Now().DatePart());
  row.FieldByName("IdPog").SetInteger(pos.id_pog);
  SetFieldValue(row, "SfPos", TValue::Text(pos.sf_pos));
  if (pos.sf_vp) row.FieldByName("SfVP").SetInteger(*pos.sf_vp);
  SetFieldValue(row, "Krt", TValue::Text(pos.krt));
  CheckTextWidths(row, kCopiedFields);
  pending.Post();
  if (!LocatePos(id)) ThrowInternalError("POS " + std::to_string(id) + " not found");
  return id;
}

bool TPOSBODM::LocatePos(int64_t id_pos) {
  current_ = &tblPOS;
  return tblPOS.FindByKey({TValue::Integer(id_pos)});
}

bool TPOSBODM::LocatePosByKind(int64_t id_pog, std::string_view sf_pos) {
  current_ = &tblPOSByKind;
  return tblPOSByKind.FindByKey({TValue::Integer(id_pog), TValue::Text(std::string(sf_pos))});
}

bool TPOSBODM::LocatePosBySecurity(int64_t id_pog, std::string_view sf_pos, int64_t sf_vp) {
  current_ = &tblPOSBySecurity;
  return tblPOSBySecurity.FindByKey(
      {TValue::Integer(id_pog), TValue::Text(std::string(sf_pos)), TValue::Integer(sf_vp)});
}

const TMemTable& TPOSBODM::CurrentPos() const {
  // Before any look-up this static empty table is returned, so the caller always gets a table.
  static const TMemTable kNone;
  return current_ != nullptr ? current_->DataSet() : kNone;
}

std::string TPOSBODM::SecurityCode(int64_t sf_vp) {
  // A key beyond the column's range names no security.
  if (!IntegerFits(TFieldType::kI2, sf_vp)) return {};
  if (!tblSFVP.FindByKey({TValue::Integer(sf_vp)})) return {};
  return FieldText(tblSFVP.DataSet(), "Krt");
}

std::string TPOSBODM::PositionPacket(TSqlDataSet& rows, const std::vector<THolding>* holdings,
                                     bool further) {
  ConnectOwned();
  const std::vector<TFieldDef>& columns = rows.DataSet().FieldDefs();
  TPacketLayout layout;
  // Columns come in a fixed order: IdPos, IdPog, SfPos, Dan, the kind's name, Krt, SfVp, the
  // security code and the held lot. The holding's date is added only with holdings, and the row
  // set's other columns come last only with `further`.
  layout.AddColumns(columns, {"IdPos", "IdPog", "SfPos", "Dan"});
  layout.AddText("SfPosLKP", 80);
  layout.AddColumns(columns, {"Krt", "SfVp"});
  layout.AddText("SfVpLkp", 10);
  layout.AddText("VrdLkp", 20);
  if (holdings != nullptr) layout.AddText("VrdDanLkp", 32);
  if (further) layout.AddRemainingColumns(columns);

  TMemTable packet = layout.NewTable();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const TMemTable& source = rows.DataSet();
    layout.AppendRow(source, &packet);
    const std::string sf_pos = FieldText(source, "SfPos");
    // An empty kind is not looked up; a kind missing from the list leaves SfPosLKP as the appended
    // row has it.
    if (!sf_pos.empty() && codes_.FindCode(kPositionKinds, sf_pos)) {
      SetFieldText(&packet, "SfPosLKP", codes_.Nzv());
    }
    std::string security;
    const TFieldView sf_vp = source.FieldByName("SfVp");
    if (!sf_vp.IsNull()) {
      security = SecurityCode(sf_vp.AsInteger());
      SetFieldText(&packet, "SfVpLkp", security);
    }
    if (holdings != nullptr) {
      const THolding* match = nullptr;
      // The first holding whose security code equals the position's gives its lot and date; with
      // none, both fields get the empty text.
      for (const THolding& h : *holdings) {
        if (h.krt == security) {
          match = &h;
          break;
        }
      }
      SetFieldText(&packet, "VrdLkp", match != nullptr ? match->lot : "");
      SetFieldText(&packet, "VrdDanLkp", match != nullptr ? match->dan : "");
    }
  }
  packet.First();
  return DataSetToPacket(packet, -1);
}

std::string TPOSBODM::GetPosBySecurity(int64_t id_pog, int64_t sf_vp, std::string_view sf_pos) {
  if (!LocatePosBySecurity(id_pog, sf_pos, sf_vp)) return {};
  // The packet is of the one position found, not of the key's other rows.
  tblPOSBySecurity.First();
  // Takes the IdPos of the first row under the key and finds it again by its own key, so tblPOS
  // holds that one position and becomes the current table.
  const int64_t id_pos = tblPOSBySecurity.FieldByName("IdPos").AsInteger();
  if (!LocatePos(id_pos)) return {};
  // With `further` the packet carries all of the position's columns; no holdings are looked up.
  const std::string packet = PositionPacket(tblPOS, nullptr, true);
  // PositionPacket ran tblPOS to its end; going back to its first row leaves CurrentPos on the
  // found position.
  tblPOS.First();
  return packet;
}

std::string TPOSBODM::GetPosWithHoldings(int64_t id_pog, std::string_view sf_pos) {
  // Empty when the contract has no position of the kind; otherwise tblPOSByKind becomes the
  // current table.
  if (!LocatePosByKind(id_pog, sf_pos)) return {};
  ConnectOwned();
  // The holdings are those of the contract's last valuation date up to now.
  const TDateTime day = holdings_.GetLastValuationDate(id_pog, Now());
  std::vector<THolding> holdings;
  const std::string holdings_packet = holdings_.GetHoldings(id_pog, "", day);
  if (!holdings_packet.empty()) {
    TMemTable rows = LoadPacket(holdings_packet);
    for (rows.First(); !rows.Eof(); rows.Next()) {
      // Each holding's KRT, LOT and DAN are kept as text, matched later by security code.
      holdings.push_back({FieldText(rows, "KRT"), FieldText(rows, "LOT"), FieldText(rows, "DAN")});
    }
  }
  // The packet lists every position of the kind, not only the one found.
  qPOS.SQL().SetText(kPositionsOfKindSql);
  qPOS.ParamByName("IDPOG").AsInteger(id_pog);
  qPOS.ParamByName("SFPOS").AsString(sf_pos);
  qPOS.Open();
  std::string packet = qPOS.IsEmpty() ? std::string() : PositionPacket(qPOS, &holdings, false);
  qPOS.Close();
  return packet;
}

}  // namespace zoras
