// TNETNRCBODM: finding an order, and the save path: a new order, the copy rules of a
// save, the checks in the order they refuse in, the completion and the numbering.
#include "orders/netnrc.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/regional.h"
#include "clients/packet_layout.h"
#include "clients/text_width.h"
#include "orders/order_kinds.h"
#include "orders/text_keys.h"
#include "packet/request.h"
#include "securities/rates.h"
#include "settings/euro.h"
#include "settings/identifiers.h"

namespace zoras {
namespace {

// The generator that PostNew draws each new order's key from. The key is set on the row just
// before it is stored, so an inserted row is never posted without its IdNetNrc.
constexpr std::string_view kKeyGenerator = "NETNRC.IDNETNRC";
// How far ahead a term order may run.
constexpr int kMaxTermDays = 180;

// Reads every column of one order. The key is bound as :IDNETNRC, so an unknown id gives an empty
// result rather than an error.
constexpr std::string_view kGetOrderSql = "SELECT * FROM NETNRC\nWHERE IdNetNrc = :IDNETNRC";
// Another accession statement of the package for the security.
constexpr std::string_view kAccessionSql =
    "SELECT IdNetNrc FROM NETNRC\n"
    "WHERE IdNetPaket = :IDNETPAKET AND IdNetNrc <> :IDNETNRC AND SfVP = :SFVP"
    " AND Transakcija = 'I'";
// MAX always returns one row, even when there is no type 'B' clause. In that case KlavzulaId is
// null, and Complete copies that null into BEKLAVZULAID.
constexpr std::string_view kBestExecutionClauseSql =
    "SELECT MAX(KlavzulaId) AS KlavzulaId FROM KLAVZULA WHERE SfTipKlavzule = 'B'";
// Reads the decimals of the security's nominal currency by joining SFVP to VLT on SfVltNmn.
// GetVltDec also quotes this text in its error message.
constexpr std::string_view kVltDecSql =
    "SELECT VLT.DEC AS DEC        \n"
    "FROM VLT, SFVP               \n"
    "WHERE VLT.SFVLT=SFVP.SFVLTNMN\n"
    "And SFVP.SFVP=:SFVP          ";

// The columns every save copies, in this order.
const std::vector<std::string> kAlwaysCopied = {
    "IdNetNrc", "Vneseno", "IdNetPaket", "Transakcija", "Status", "IdNrc", "StNrc",   "Opomba",
    "SfVp",     "Lot",     "Dan",        "OpombaC",     "SfPri",  "SfPro", "BestExec"};
// The text columns a save may fill, checked against their widths before the row is
// written (SQLite would store a longer text whole, PostgreSQL refuse it its own way).
const std::vector<std::string> kTexts = {
    "Transakcija", "Status", "Opomba", "SfNrcTcj",   "SfNrcTrm", "SfNrcPgj", "Ptz",      "Stranka",
    "Naslov",      "Dvs",    "Mts",    "KrtKDD",     "Clan",     "Stranka2", "Naslov2",  "Mts2",
    "OpombaC",     "Lastni", "TxtNsl", "StNrcInt",   "Stranka3", "Naslov3",  "Mts3",     "SfOsbDns",
    "PDos",        "SfVlt",  "TIPINX", "SFVLTAVANS", "SfPri",    "SfPro",    "BestExec", "SfSnr"};

// The size check lets only a single letter match. Without it, find would report an empty kind as
// found at position 0, and "NP" would match inside "NPQC". With the check, IsIn("NPQC", "P") is
// true and IsIn("NPQC", "") is false.
bool IsIn(std::string_view kinds, std::string_view kind) {
  return kind.size() == 1 && kinds.find(kind) != std::string_view::npos;
}

// The number in a field; 0 for null.
double Number(const TMemTable& row, std::string_view name) {
  const TFieldView f = row.FieldByName(name);
  return f.IsNull() ? 0 : f.AsFloat();
}
bool IsEmpty(const TMemTable& row, std::string_view name) { return FieldText(row, name).empty(); }
// Treats a null and an integer 0 alike. Complete relies on this to tell "no NETRCN link" and "no
// SfRcn yet".
bool IsZero(const TMemTable& row, std::string_view name) {
  const TFieldView f = row.FieldByName(name);
  return f.IsNull() || f.AsInteger() == 0;
}
// The integer in a field; 0 for null.
int64_t IntegerOrZero(const TMemTable& row, std::string_view name) {
  const TFieldView f = row.FieldByName(name);
  return f.IsNull() ? 0 : f.AsInteger();
}

// `v` to a multiple of `step`: the whole steps, and the part of a step rounded half to
// even.
double RoundToStep(double v, double step) {
  // Splitting off the whole steps leaves only a fraction in (-1, 1) for nearbyint to round.
  // Example: v=12.3456 with step=0.01 gives steps=1234.56, whole=1234 and nearbyint(0.56)=1, so
  // the result is 12.35.
  const double steps = v / step;
  const double whole = std::trunc(steps);
  return step * (whole + std::nearbyint(steps - whole));
}

}  // namespace

// Rebinds codes_ and positions_ only when their connection differs. This keeps the position
// look-ups of CheckAccession and CheckFundOrder inside the caller's transaction.
void TNETNRCBODM::ConnectOwned() {
  for (TBODM* owned : std::initializer_list<TBODM*>{&codes_, &positions_}) {
    if (owned->Connection() != Connection()) owned->BindConnection(Connection());
  }
}

bool TNETNRCBODM::FindOrder(int64_t id, TFilter::TLock lock) {
  current_ = &tblNETNRC;
  return tblNETNRC.FindByKey({TValue::Integer(id)}, lock);
}

// Uses the two-column key IdNetPaket;Transakcija. Only the first match becomes current.
bool TNETNRCBODM::FindOrderOfKind(int64_t id_net_paket, std::string_view kind) {
  current_ = &tblNETNRCKind;
  return tblNETNRCKind.FindByKey({TValue::Integer(id_net_paket), TValue::Text(std::string(kind))});
}

const TMemTable& TNETNRCBODM::CurrentOrder() const { return current_->DataSet(); }

void TNETNRCBODM::RequireOrder(int64_t id) {
  if (!FindOrder(id)) ThrowInternalError("NETNRC " + std::to_string(id) + " not found");
}

// Uses the single-order layout (listing false). It closes qOrder so the next statement can reuse
// it.
std::string TNETNRCBODM::GetOrder(int64_t id) {
  qOrder.SQL().SetText(kGetOrderSql);
  qOrder.ParamByName("IDNETNRC").AsInteger(id);
  qOrder.Open();
  std::string packet = OrderPacket(qOrder, false);
  qOrder.Close();
  return packet;
}

// Returns 0 in two cases: the package is missing, or its IdPog is null, 0 or -1. CheckAccession
// and CheckFundOrder read 0 as "no contract whose positions could be checked".
int64_t TNETNRCBODM::PackageContract(int64_t id_net_paket) {
  if (!tblNETPAKET.FindByKey({TValue::Integer(id_net_paket)})) return 0;
  const TFieldView id_pog = tblNETPAKET.DataSet().FieldByName("IdPog");
  // -1 is a contract still to be opened: it holds nothing yet.
  if (id_pog.IsNull() || id_pog.AsInteger() == 0 || id_pog.AsInteger() == -1) return 0;
  return id_pog.AsInteger();
}

void TNETNRCBODM::RemoveOrder(int64_t id) {
  if (FindOrder(id)) tblNETNRC.Delete();
}

// Returns the guard still in insert state. If the caller drops it without posting, the insert is
// cancelled.
std::unique_ptr<TPendingRow> TNETNRCBODM::InsertDefaults() {
  current_ = &tblNETNRC;
  auto pending = std::make_unique<TPendingRow>(tblNETNRC, TPendingRow::TStart::kInsert);
  TMemTable& row = pending->Row();
  row.FieldByName("Vneseno").SetDateTime(Now());
  row.FieldByName("Status").SetString("0");
  row.FieldByName("SfSnr").SetString("O");
  return pending;
}

// The key is taken and the widths are checked before Post. A width failure therefore leaves
// nothing stored, while the generator has already advanced.
int64_t TNETNRCBODM::PostNew(TPendingRow& pending) {
  const int64_t id =
      TBODM::CreateOnConnection<TGENIDBODM>(RequireConnection())->NextGenId(kKeyGenerator);
  pending.Row().FieldByName("IdNetNrc").SetInteger(id);
  CheckTextWidths(pending.Row(), kTexts);
  pending.Post();
  return id;
}

// The inner scope ends the guard before RequireOrder. The row is posted, or cancelled on a throw,
// before it is read back as the current order.
int64_t TNETNRCBODM::NewOrder(int64_t id_net_paket, std::string_view kind) {
  int64_t id = 0;
  {
    const std::unique_ptr<TPendingRow> pending = InsertDefaults();
    pending->Row().FieldByName("IdNetPaket").SetInteger(id_net_paket);
    SetFieldValue(pending->Row(), "Transakcija", TValue::Text(std::string(kind)));
    id = PostNew(*pending);
  }
  RequireOrder(id);
  return id;
}

// An empty packet returns 0 without touching the database.
int64_t TNETNRCBODM::SaveOrder(std::string_view request_packet) {
  return request_packet.empty() ? 0 : SaveOrder(TRequest::Parse(request_packet));
}

int64_t TNETNRCBODM::SaveOrder(const TRequest& request) {
  ConnectOwned();
  // A request without IdNetNrc gives key 0. RequireOrder then refuses it unless an order 0 exists.
  const int64_t id = request.Has("IdNetNrc") ? KeyOrZero(request.Text("IdNetNrc")) : 0;
  RequireOrder(id);
  {
    // A half-copied row must not be posted by the module's next look-up.
    TPendingRow pending(tblNETNRC, TPendingRow::TStart::kEdit);
    // Copying comes before checking because the checks read the row, not the request. If any check
    // throws, the guard leaves the edit unposted.
    CopyRequest(request.Table());
    CheckRow(request.Table());
    pending.Post();
  }
  // Reads the posted order again, so it is the current order when the caller gets its id.
  RequireOrder(id);
  return id;
}

void TNETNRCBODM::CopyRequest(const TMemTable& request) {
  TMemTable& row = tblNETNRC.DataSet();
  // The always-copied columns come first, so Transakcija is read from the request before the kind
  // decides the other copies.
  CopyRequestFields(row, request, kAlwaysCopied, true);
  const std::string kind = FieldText(row, "Transakcija");
  auto copy = [&](const std::vector<std::string>& names, bool when) {
    CopyRequestFields(row, request, names, when);
  };
  copy({"SfNrcTcj", "SfNrcTrm", "SfNrcPgj", "IdPogPsr"}, IsIn("NPQC", kind));
  const std::string& app = RequireConnection().CallContext().SfApp;
  if (app == "P") row.FieldByName("Vneseno").SetDateTime(Now());
  if (app == "X") row.FieldByName("Dan").SetDateTime(Now().DatePart());
  // This must follow the copy of SfNrcTcj, and Rok and LotMin below depend on their codes in the
  // same way. Example: kind "N" with SfNrcTcj "L" copies GlvTcj; kind "T" copies it whatever
  // SfNrcTcj is.
  copy({"GlvTcj"}, FieldText(row, "SfNrcTcj") == "L" || kind == "T");
  copy({"Rok"}, FieldText(row, "SfNrcTrm") == "T");
  const std::string condition = FieldText(row, "SfNrcPgj");
  copy({"LotMin"}, condition == "P" || condition == "m");
  copy({"Ptz"}, kind == "P");
  copy({"SfRcn", "IdNetRcn"}, IsIn("NPTSsQC", kind));
  copy({"Avans", "SfVltAvans"}, IsIn("NS", kind));
  // The currency belongs to buy orders and fund purchases as much as to pledges.
  copy({"SfVlt"}, IsIn("NSyY", kind));
  copy({"VrdNrc", "PvzPrj"}, kind == "S");
  copy({"Stranka", "Naslov", "Mts", "Obr", "Glv", "DanDos", "Stranka3", "Naslov3", "Mts3",
        "SfOsbDns", "PDos", "TIPINX"},
       IsIn("yY", kind));
  copy({"Stranka2", "Naslov2", "Mts2"}, IsIn("yY-", kind));
  copy({"IdPog2", "SfOsb2"}, kind == "b");
  copy({"Lastni", "Dvs", "KrtKdd", "IdClan"}, kind == "-");
  copy({"TxtNsl", "SfBnt"}, kind == kAccountOpeningKind);
  copy({"SfVP2"}, kind == "X");
}

void TNETNRCBODM::CheckRow(const TMemTable& request) {
  TMemTable& row = tblNETNRC.DataSet();
  // Status is read after the copy, so it is the reviewer's new status. A refused row returns
  // before Complete and is never numbered.
  if (FieldText(row, "Status") == "Z") {
    // A refusal needs its reason and nothing else.
    if (IsBlankText(FieldText(row, "OpombaC"))) throw EZoras(Msg(msg::ecErrorOpomba));
    CheckTextWidths(row, kTexts);
    return;
  }
  CheckSubject(request);
  CheckTerms();
  CheckParties();
  CheckTextWidths(row, kTexts);
  Complete();
}

// What the order is about: its security (two for a switch) and lots, or a fund
// purchase's value.
void TNETNRCBODM::CheckSubject(const TMemTable& request) {
  TMemTable& row = tblNETNRC.DataSet();
  const std::string kind = FieldText(row, "Transakcija");
  // An account opening or accession whose TxtNsl is blank text gets null stored instead.
  if ((kind == kAccountOpeningKind || kind == kAccessionKind) && IsEmpty(row, "TxtNsl")) {
    row.FieldByName("TxtNsl").Clear();
  }
  if (kind == kAccessionKind) {
    CheckAccession();
  } else if (kind != kAccountOpeningKind) {
    // An account opening names no security and no quantity.
    if (IsEmpty(row, "SfVP") && !IsIn("QC", kind)) throw EZoras(Msg(msg::ecWarningVPNotSelected));
    if (Number(row, "Lot") <= 0 && !IsIn("SQC", kind)) throw EZoras(Msg(msg::ecWarningStevLot0));
    if (kind == "S") {
      if (Number(row, "VrdNrc") <= 0) throw EZoras(Msg(msg::ecWarningVredNrc));
      if (Number(row, "PvzPrj") < 0) throw EZoras(Msg(msg::ecWarningProv0));
      // SFVLN is read only when the request sends it. Without it, InvVrdNrc and PvzPrjVrd keep
      // their stored values.
      const TRequest fields(request);
      if (fields.Has("SFVLN")) ComputeValueOrder(fields.Text("SFVLN"));
      row.FieldByName("SfNrcPgj").SetString("V");
    }
  }
  // For S this runs after ComputeValueOrder. Its own settings of SfNrcTcj and SfNrcTrm then
  // replace the copied ones.
  if (kind == "S" || kind == "s") CheckFundOrder();
  if (kind == "X") {
    if (IsEmpty(row, "SfVP2")) throw EZoras(Msg(msg::ecWarningVPNakupNotSelected));
    if (FieldText(row, "SfVP") == FieldText(row, "SfVP2")) {
      throw EZoras(Msg(msg::ecWarningVPNakupProdaja));
    }
  }
}

void TNETNRCBODM::CheckAccession() {
  const TMemTable& row = tblNETNRC.DataSet();
  if (IsEmpty(row, "SfVP")) throw EZoras(Msg(msg::ecWarningVPNotSelected));
  const int64_t paket = IntegerOrZero(row, "IdNetPaket");
  const int64_t sf_vp = row.FieldByName("SfVP").AsInteger();
  // One accession per security per package, leaving out this order itself. A second one is refused
  // even before the contract is looked at.
  if (HasAccession(paket, sf_vp, row.FieldByName("IdNetNrc").AsInteger())) {
    throw EZoras(Msg(msg::ecWarningPristopnaIzjava1));
  }
  const int64_t contract = PackageContract(paket);
  // A contract that already holds an "S" position in the security needs no accession. The message
  // names that position's Krt.
  if (contract != 0 && positions_.LocatePosBySecurity(contract, "S", sf_vp)) {
    throw EZoras(Msg(msg::ecWarningPristopnaIzjava2, {FieldText(positions_.CurrentPos(), "Krt")}));
  }
}

void TNETNRCBODM::CheckFundOrder() {
  TMemTable& row = tblNETNRC.DataSet();
  row.FieldByName("SfNrcTcj").SetString("T");
  row.FieldByName("SfNrcTrm").SetString("O");
  const auto lot = row.FieldByName("Lot");
  // Fund units are kept to three decimals, cut after rounding away the float noise.
  if (!lot.IsNull()) {
    // Rounding to 0.00001 first removes float noise before the cut. Example: 1.23456999 rounds to
    // 1.23457, and trunc(1234.57)/1000 gives 1.234.
    const double rounded = RoundToStep(lot.AsFloat(), 0.00001);
    lot.SetFloat(std::trunc(rounded * 1000) / 1000);
  }
  const int64_t paket = IntegerOrZero(row, "IdNetPaket");
  const int64_t sf_vp = row.FieldByName("SfVP").AsInteger();
  // An accession for the security in the same package lets the order through. Otherwise the
  // package's contract must already hold the position, and a package without a contract is
  // refused.
  if (HasAccession(paket, sf_vp, 0)) return;
  const int64_t contract = PackageContract(paket);
  if (contract == 0 || !positions_.LocatePosBySecurity(contract, "S", sf_vp)) {
    throw EZoras(Msg(msg::ecWarningPristopnaIzjava3));
  }
}

void TNETNRCBODM::ComputeValueOrder(std::string_view sf_vln) {
  TMemTable& row = tblNETNRC.DataSet();
  const int64_t sf_vp = row.FieldByName("SfVP").AsInteger();
  const int64_t decimals = GetVltDec(sf_vp);
  const double value = Number(row, "VrdNrc");
  // Splits the gross value into the invested part and the commission. Example: VrdNrc 1020 with
  // PvzPrj 2 and 2 decimals gives 1020*100/102 = 1000.00 invested and 20.00 commission.
  const double invested =
      RoundToStep(value * 100 / (Number(row, "PvzPrj") + 100), std::pow(10.0, -decimals));
  const double commission = RoundToStep(value - invested, 0.01);
  row.FieldByName("InvVrdNrc").SetFloat(invested);
  // A key outside the two-byte range is reported as not found without a look-up. InvVrdNrc has
  // already been written by this point, but the throw ends the save unposted.
  if (!IntegerFits(TFieldType::kI2, sf_vp) || !tblSFVP.FindByKey({TValue::Integer(sf_vp)})) {
    throw EZoras(Msg(msg::ecWarningVPNOtFound));
  }
  const std::string currency = FieldText(tblSFVP.DataSet(), "SfVltNmn");
  const TDateTime now = Now();
  const double rate = ConvertRate(
      now,
      TBODM::CreateOnConnection<TVLNBODM>(RequireConnection())->GetRate(sf_vln, currency, now));
  // The commission is converted with the SFVLN list's rate for the nominal currency at the current
  // time, then rounded to cents.
  row.FieldByName("PvzPrjVrd").SetFloat(RoundToStep(rate * commission, 0.01));
}

// The price, the validity, the condition on the lots and the buyer's advance.
void TNETNRCBODM::CheckTerms() {
  const TMemTable& row = tblNETNRC.DataSet();
  if (FieldText(row, "SfNrcTcj") == "L" && Number(row, "GlvTcj") <= 0) {
    throw EZoras(Msg(msg::ecWarningCena0));
  }
  if (FieldText(row, "SfNrcTrm") == "T") {
    const TFieldView rok = row.FieldByName("Rok");
    const TDateTime today = Now().DatePart();
    // The validity date must fall between today and today plus kMaxTermDays, both ends included.
    // Only the date parts are compared.
    if (rok.IsNull() || rok.AsDateTime().DatePart() < today ||
        rok.AsDateTime().DatePart() > today.AddDays(kMaxTermDays)) {
      throw EZoras(Msg(msg::ecWarningRokVeljavnosti));
    }
    const TDateTime changeover = EuroSitKonv().DanOd;
    const TFieldView entered = row.FieldByName("Vneseno");
    // An order entered before the euro changeover day may not run to that day or past it. When
    // Vneseno is null, this check is skipped.
    if (rok.AsDateTime() >= changeover && !entered.IsNull() && entered.AsDateTime() < changeover) {
      throw EZoras(Msg(msg::ecWarningRokEuro));
    }
  }
  const std::string condition = FieldText(row, "SfNrcPgj");
  if (condition == "P" || condition == "m") {
    if (Number(row, "LotMin") <= 0) throw EZoras(Msg(msg::ecWarningMinStLot0));
    // Example: Lot 50 with LotMin 100 is refused. A null LotMin counts as 0 and fails the check
    // above.
    if (Number(row, "Lot") < Number(row, "LotMin")) throw EZoras(Msg(msg::ecWarningMinStLot));
  }
  // A null advance counts as 0 and passes.
  if (FieldText(row, "Transakcija") == "N" && Number(row, "Avans") < 0) {
    throw EZoras(Msg(msg::ecWarningAvans0));
  }
}

// The other side of a transfer: the receiving client and account of a transfer between
// accounts (b), the outside holder and their member of a transfer out (-).
void TNETNRCBODM::CheckParties() {
  const TMemTable& row = tblNETNRC.DataSet();
  const std::string kind = FieldText(row, "Transakcija");
  if (kind == "b") {
    if (IsEmpty(row, "SfOsb2")) throw EZoras(Msg(msg::ecErrorSelectKomitent));
    if (IsEmpty(row, "IdPog2")) throw EZoras(Msg(msg::ecErrorSelectTrgRac));
  }
  if (kind == "-") {
    if (IsEmpty(row, "Stranka2")) throw EZoras(Msg(msg::ecErrorImePriimek));
    if (IsEmpty(row, "Naslov2")) throw EZoras(Msg(msg::ecErrorNaslov));
    if (IsEmpty(row, "KrtKDD")) throw EZoras(Msg(msg::ecErrorTrgRac));
    if (IsEmpty(row, "IdClan")) throw EZoras(Msg(msg::ecErrorSelectClan));
  }
}

void TNETNRCBODM::Complete() {
  TMemTable& row = tblNETNRC.DataSet();
  const std::string kind = FieldText(row, "Transakcija");
  const std::string status = FieldText(row, "Status");
  // Numbering happens only while StNrcInt is empty, so saving again keeps the first number.
  if (IsNumberedKind(kind) && IsEmpty(row, "StNrcInt")) AssignOrderNumber();
  // Fills SfRcn for confirmed or executed orders from the linked NETRCN row. When that row is
  // missing, SfRcn stays empty without an error.
  if ((status == "P" || status == "R") && !IsZero(row, "IdNetRcn") && IsZero(row, "SfRcn")) {
    if (tblNETRCN.FindByKey({TValue::Integer(row.FieldByName("IdNetRcn").AsInteger())})) {
      row.FieldByName("SfRcn").SetValue(tblNETRCN.DataSet().FieldByName("SfRcn").Value());
    }
  }
  // Buy and sell orders marked BestExec "D" get the latest clause of type 'B'.
  if ((kind == "P" || kind == "N") && FieldText(row, "BestExec") == "D") {
    qLookup.SQL().SetText(kBestExecutionClauseSql);
    qLookup.Open();
    qLookup.First();
    row.FieldByName("BEKLAVZULAID").SetValue(qLookup.FieldByName("KlavzulaId").Value());
    qLookup.Close();
  }
}

bool TNETNRCBODM::HasAccession(int64_t id_net_paket, int64_t sf_vp, int64_t except_order) {
  qLookup.SQL().SetText(kAccessionSql);
  qLookup.ParamByName("IDNETPAKET").AsInteger(id_net_paket);
  // Excludes `except_order` by key. CheckFundOrder passes 0, which excludes no stored order.
  qLookup.ParamByName("IDNETNRC").AsInteger(except_order);
  qLookup.ParamByName("SFVP").AsInteger(sf_vp);
  qLookup.OpenPage(1, 0);
  const bool found = !qLookup.IsEmpty();
  qLookup.Close();
  return found;
}

void TNETNRCBODM::AssignOrderNumber() {
  // The number is written into the row being inserted or edited, so a browsing table has nothing
  // to take it.
  if (tblNETNRC.State() == TFilter::TState::kBrowse) {
    ThrowInternalError("order number asked for outside an edit or insert");
  }
  const std::string kind = FieldText(tblNETNRC.DataSet(), "Transakcija");
  if (kind != "N" && kind != "P") return;
  const int sf_org = RequireConnection().CallContext().SfOrg;
  // A unit code outside the two-byte range, a missing ORG row or an empty Krt (below) all leave
  // the order without a number, without any error.
  if (!IntegerFits(TFieldType::kI2, sf_org) || !tblORG.FindByKey({TValue::Integer(sf_org)})) {
    return;
  }
  const std::string unit = FieldText(tblORG.DataSet(), "Krt");
  if (unit.empty()) return;
  // The counter is per unit and kind, and its name holds no year, so it runs on across years.
  // Example: unit "LJ", kind "N" and a counter value of 17 give "LJ-" + the year + "/17".
  const int64_t n = TBODM::CreateOnConnection<TGENIDBODM>(RequireConnection())
                        ->NextGenId((kind == "N" ? "OEN-" : "OEP-") + unit + ".StNrcInt");
  const std::string year = regional::FormatDateTimePattern("yyyy", Now());
  SetFieldText(&tblNETNRC.DataSet(), "StNrcInt", unit + "-" + year + "/" + std::to_string(n));
}

int64_t TNETNRCBODM::GetVltDec(int64_t sf_vp) {
  // 2 stays as the result when no row is found or DEC is null.
  int64_t decimals = 2;
  try {
    qLookup.SQL().SetText(kVltDecSql);
    qLookup.ParamByName("SFVP").AsInteger(sf_vp);
    qLookup.Open();
    if (!qLookup.IsEmpty()) {
      qLookup.First();
      const TFieldView dec = qLookup.FieldByName("DEC");
      if (!dec.IsNull()) decimals = dec.AsInteger();
    }
    qLookup.Close();
  } catch (const EDatabaseError& e) {
    qLookup.Close();
    throw EZoras(Msg(msg::ecInformGetVltDec, {kVltDecSql, e.what()}));
  }
  return decimals;
}

}  // namespace zoras
