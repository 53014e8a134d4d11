// TNETNRCBODM: revisions of an order (a change superseding it, a cancellation entry, a
// cancellation in place) and whether an order may still be revised.
#include "orders/netnrc.h"

#include <string>
#include <vector>

#include "base/errors.h"
#include "base/messages.h"
#include "clients/packet_layout.h"
#include "orders/netpaket.h"
#include "packet/packet_reader.h"
#include "packet/request.h"

namespace zoras {
namespace {

// The revisions of an order that still stand: a change or a cancellation entry that
// headquarters has not refused.
constexpr std::string_view kPendingRevisionSql =
    "SELECT COUNT(*) AS Stevilo FROM NETNRC\n"
    "WHERE IdNetNrcGen = :IDNETNRC AND (Status IS NULL OR Status <> 'Z')";

// A change copies the revised order whole but for these.
const std::vector<std::string> kNotRevised = {"IdNetNrc", "Vneseno", "IdNrc", "StNrc", "OpombaC"};
// A cancellation entry takes only these of the revised order.
const std::vector<std::string> kCancellationCopied = {"Vneseno", "IdNrc", "StNrc", "OpombaC"};

// Makes `row` an entered revision of order `revised` in package `id_net_paket`, its
// internal number still to be given.
void MarkRevision(TMemTable& row, int64_t id_net_paket, int64_t revised) {
  row.FieldByName("IdNetPaket").SetInteger(id_net_paket);
  row.FieldByName("Status").SetString("V");
  row.FieldByName("StNrcInt").SetString("0");
  row.FieldByName("IdNetNrcGen").SetInteger(revised);
}

}  // namespace

TRevision TNETNRCBODM::ReviseOrder(int64_t id, int64_t id_net_paket, TNETPaketBODM* packages,
                                   std::string_view kind) {
  TRevision result;
  result.revised_order = id;
  // The order is read as its packet whatever the kind, so a missing one always fails.
  const std::string packet = GetOrder(id);
  if (packet.empty()) ThrowInternalError("NETNRC " + std::to_string(id) + " to revise not found");
  TMemTable source = LoadPacket(packet);
  source.First();
  if (kind == "S") {
    result.new_order = SupersedeOrder(id, id_net_paket, source);
  } else if (kind == "C") {
    result.revised_order = EnterCancellation(id, id_net_paket, source);
  } else if (kind == "Q") {
    CancelInPlace(id, packages);
  }
  return result;
}

// Marks order `id` superseded and enters its copy, numbered anew; returns the copy's id.
int64_t TNETNRCBODM::SupersedeOrder(int64_t id, int64_t id_net_paket, const TMemTable& source) {
  RequireOrder(id);
  {
    TPendingRow superseded(tblNETNRC, TPendingRow::TStart::kEdit);
    superseded.Row().FieldByName("SfSnr").SetString("C");
    SetFieldText(&superseded.Row(), "Opomba", Msg(msg::ecInformSaveNrc));
    superseded.Post();
  }
  const std::unique_ptr<TPendingRow> copy = InsertDefaults();
  TMemTable& row = copy->Row();
  CopyRequestFieldsExcept(row, source, kNotRevised);
  MarkRevision(row, id_net_paket, id);
  SetFieldText(&row, "Opomba", Msg(msg::ecInformNewNrc));
  AssignOrderNumber();
  return PostNew(*copy);
}

// Enters a cancellation of order `id` (no kind, no security of its own); returns its id.
int64_t TNETNRCBODM::EnterCancellation(int64_t id, int64_t id_net_paket, const TMemTable& source) {
  const std::unique_ptr<TPendingRow> pending = InsertDefaults();
  TMemTable& row = pending->Row();
  CopyRequestFields(row, source, kCancellationCopied, true);
  row.FieldByName("SfSnr").SetString("S");
  SetFieldText(&row, "Opomba", Msg(msg::ecInformCancelNrc));
  MarkRevision(row, id_net_paket, id);
  return PostNew(*pending);
}

// Cancels order `id` in place and recomputes its package's summary through `packages`
// when given.
void TNETNRCBODM::CancelInPlace(int64_t id, TNETPaketBODM* packages) {
  RequireOrder(id);
  {
    TPendingRow cancelled(tblNETNRC, TPendingRow::TStart::kEdit);
    cancelled.Row().FieldByName("SfSnr").SetString("S");
    cancelled.Row().FieldByName("Status").SetString("S");
    cancelled.Post();
  }
  if (packages != nullptr) {
    const TFieldView paket = tblNETNRC.DataSet().FieldByName("IdNetPaket");
    if (!paket.IsNull()) packages->UpdatePackageSummary(paket.AsInteger(), false);
  }
}

bool TNETNRCBODM::IsStornableState(std::string_view kind, std::string_view status,
                                   std::string_view revised) {
  const bool live = status == "V" || status == "P" || status == "B";
  return (kind == "N" || kind == "P") && live && (revised.empty() || revised == "O");
}

bool TNETNRCBODM::IsStornable(int64_t id) {
  if (!FindOrder(id)) return false;
  const TMemTable& order = CurrentOrder();
  if (!IsStornableState(FieldText(order, "Transakcija"), FieldText(order, "Status"),
                        FieldText(order, "SfSnr"))) {
    return false;
  }
  qLookup.SQL().SetText(kPendingRevisionSql);
  qLookup.ParamByName("IDNETNRC").AsInteger(id);
  qLookup.Open();
  qLookup.First();
  const int64_t pending = qLookup.FieldByName("Stevilo").AsInteger();
  qLookup.Close();
  return pending == 0;
}

}  // namespace zoras
