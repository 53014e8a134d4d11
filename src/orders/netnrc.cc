#include "orders/netnrc.h"
#include "orders/order_kinds.h"

#include <cmath>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/regional.h"
#include "base/utf8.h"
#include "clients/packet_layout.h"
#include "clients/text_width.h"
#include "orders/netpaket.h"
#include "orders/text_keys.h"
#include "packet/packet_reader.h"
#include "packet/packet_writer.h"
#include "packet/request.h"
#include "securities/rates.h"
#include "settings/euro.h"
#include "settings/identifiers.h"

namespace zoras {
namespace {

constexpr std::string_view kKeyGenerator = "NETNRC.IDNETNRC";
// The depository member code of the house.
constexpr std::string_view kHouseMember = "2P";
// How far ahead a term order may run.
constexpr int kMaxTermDays = 180;

constexpr std::string_view kGetOrderSql = "SELECT * FROM NETNRC\nWHERE IdNetNrc = :IDNETNRC";
// Another accession statement of the package for the security.
constexpr std::string_view kAccessionSql =
    "SELECT IdNetNrc FROM NETNRC\n"
    "WHERE IdNetPaket = :IDNETPAKET AND IdNetNrc <> :IDNETNRC AND SfVP = :SFVP"
    " AND Transakcija = 'I'";
constexpr std::string_view kBestExecutionClauseSql =
    "SELECT MAX(KlavzulaId) AS KlavzulaId FROM KLAVZULA WHERE SfTipKlavzule = 'B'";
constexpr std::string_view kClauseTextSql =
    "SELECT TEKST FROM KLAVZULA WHERE KLAVZULAID = :BEKLAVZULAID";
// The revisions of an order that still stand: a change or a cancellation entry that
// headquarters has not refused.
constexpr std::string_view kPendingRevisionSql =
    "SELECT COUNT(*) AS Stevilo FROM NETNRC\n"
    "WHERE IdNetNrcGen = :IDNETNRC AND (Status IS NULL OR Status <> 'Z')";

// The columns every save copies, in this order.
const std::vector<std::string> kAlwaysCopied = {
    "IdNetNrc", "Vneseno", "IdNetPaket", "Transakcija", "Status", "IdNrc", "StNrc",   "Opomba",
    "SfVp",     "Lot",     "Dan",        "OpombaC",     "SfPri",  "SfPro", "BestExec"};
// A change copies the revised order whole but for these.
const std::vector<std::string> kNotRevised = {"IdNetNrc", "Vneseno", "IdNrc", "StNrc", "OpombaC"};
// The text columns a save may fill, checked against their widths before the row is
// written (SQLite would store a longer text whole, PostgreSQL refuse it its own way).
const std::vector<std::string> kTexts = {
    "Transakcija", "Status", "Opomba", "SfNrcTcj",   "SfNrcTrm", "SfNrcPgj", "Ptz",      "Stranka",
    "Naslov",      "Dvs",    "Mts",    "KrtKDD",     "Clan",     "Stranka2", "Naslov2",  "Mts2",
    "OpombaC",     "Lastni", "TxtNsl", "StNrcInt",   "Stranka3", "Naslov3",  "Mts3",     "SfOsbDns",
    "PDos",        "SfVlt",  "TIPINX", "SFVLTAVANS", "SfPri",    "SfPro",    "BestExec", "SfSnr"};

// The single-order packet: result columns and computed fields (with their widths; 0 is
// the boolean IsStornable, -1 the clause's memo) in this order.
struct TPacketField {
  std::string_view name;
  int computed = -2;  // -2: a column of NETNRC
};
constexpr int kColumn = -2;
constexpr int kBoolean = 0;
constexpr int kMemo = -1;
const TPacketField kHead[] = {{"IdNetNrc"},
                              {"IdNetPaket"},
                              {"Vneseno"},
                              {"Transakcija"},
                              {"Status"},
                              {"IdNrc"},
                              {"StNrc"},
                              {"Opomba"},
                              {"SfVP"},
                              {"Lot"},
                              {"LotMin"},
                              {"GlvTcj"},
                              {"Dan"},
                              {"Rok"},
                              {"SfNrcTcj"},
                              {"SfNrcTrm"},
                              {"SfNrcPgj"},
                              {"Ptz"},
                              {"SfRcn"},
                              {"Avans"},
                              {"Stranka"},
                              {"Naslov"},
                              {"Dvs"},
                              {"Mts"},
                              {"KrtKDD"},
                              {"Clan"},
                              {"Stranka2"},
                              {"Naslov2"},
                              {"Mts2"},
                              {"OpombaC"},
                              {"TransakcijaLKP", 80},
                              {"TransakcijaGRPLKP", 40},
                              {"StatusLKP", 20},
                              {"SfVPLKP", 10},
                              {"SfVPLKPNZV", 80},
                              {"Opis", 250},
                              {"SfNrcTcjLKP", 80},
                              {"SfNrcTrmLKP", 80},
                              {"SfNrcPgjLKP", 80},
                              {"SfNrcTcjLKPGlvTcj", 120},
                              {"SfNrcTrmLKPRok", 120},
                              {"SfNrcPgjLKPLotMin", 120},
                              {"RcnLKP", 40},
                              {"RcnOsbBnkLKP", 20}};
const TPacketField kSingleMiddle[] = {{"IdPog2"},
                                      {"IdClan"},
                                      {"SfOsb2"},
                                      {"Lastni"},
                                      {"TxtNsl"},
                                      {"PtzOpis", 40},
                                      {"IdNetRcn"},
                                      {"StNrcInt"},
                                      {"SfBnt"},
                                      {"SfBntLKP", 80},
                                      {"ClanKDDLkp", 10},
                                      {"ClanKddToLkp", 10},
                                      {"Obr"},
                                      {"Glv"},
                                      {"DanDos"},
                                      {"Stranka3"},
                                      {"Naslov3"},
                                      {"Mts3"},
                                      {"SfOsbDns"},
                                      {"SfOsbDnsLkp", 20},
                                      {"KrtKddToLkp", 10},
                                      {"KrtKddLkp", 10},
                                      {"IdClanLkp", 10},
                                      {"PDosLkp", 40},
                                      {"PDos"}};
const TPacketField kListingMiddle[] = {{"Lastni"},
                                       {"SfOsb2"},
                                       {"IdClan"},
                                       {"IdPog2"},
                                       {"TxtNsl"},
                                       {"PtzOpis", 40},
                                       {"IdNetRcn"},
                                       {"StNrcInt"},
                                       {"SfBnt"},
                                       {"SfBntLKP", 80},
                                       {"Obr"},
                                       {"Glv"},
                                       {"DanDos"},
                                       {"Stranka3"},
                                       {"Naslov3"},
                                       {"Mts3"},
                                       {"SfOsbDns"},
                                       {"SfOsbDnsLkp", 20},
                                       {"IdClanLkp", 10},
                                       {"ClanKDDLkp", 10},
                                       {"ClanKddToLkp", 10},
                                       {"KrtKddLkp", 10},
                                       {"KrtKddToLkp", 10},
                                       {"PDos"},
                                       {"PDosLkp", 40}};
const TPacketField kTail[] = {{"SfVPLKPISIN", 14},
                              {"VrdNrc"},
                              {"PvzPrj"},
                              {"PvzPrjVrd"},
                              {"InvVrdNrc"},
                              {"SfVPLKPENOTA", 10},
                              {"SfVlt"},
                              {"TIPINX"},
                              {"SfVP2"},
                              {"SfVP2LKP", 10},
                              {"SfVP2LKPNZV", 80},
                              {"SfVltLKP", 3},
                              {"SFVLTAVANS"},
                              {"VLTAVANSLKP", 80},
                              {"SfGlvEntLKP", 10},
                              {"DMCVLT", 1},
                              {"DMCVLTLKP", 3},
                              {"IdPogPsr"},
                              {"IdPogPsrLKP", 80},
                              {"IsStornable", kBoolean},
                              {"IdNetNrcGen"},
                              {"TransakcijaGRPGENLKP", 40},
                              {"SfNrcGlvTclVltLkp", 60},
                              {"LotToStringLKP", 250},
                              {"SfPri"},
                              {"SfPro"},
                              {"BestExec"},
                              {"BestExecLkp", 80},
                              {"SfPriLkp", 80},
                              {"SfProLkp", 80},
                              {"BEKLAVZULAID"},
                              {"PROKLAVZULAID"},
                              {"BeKlavzulaText", kMemo},
                              {"SfSnr"},
                              {"LotGlvTcj", 40}};

void AddFields(TPacketLayout* layout, const std::vector<TFieldDef>& columns,
               std::span<const TPacketField> fields) {
  for (const TPacketField& f : fields) {
    if (f.computed == kColumn) {
      layout->AddColumn(columns, f.name);
    } else if (f.computed == kBoolean) {
      layout->AddComputed(std::string(f.name), TFieldType::kBoolean);
    } else if (f.computed == kMemo) {
      layout->AddComputed(std::string(f.name), TFieldType::kMemo);
    } else {
      layout->AddText(std::string(f.name), f.computed);
    }
  }
}

bool IsIn(std::string_view kinds, std::string_view kind) {
  return kind.size() == 1 && kinds.find(kind) != std::string_view::npos;
}

// Whether an order of kind `kind` in status `status` with revision state `revised` may
// be cancelled or changed: a buy or sell order that is live and was not revised.
bool StornableState(std::string_view kind, std::string_view status, std::string_view revised) {
  return (kind == "N" || kind == "P") && IsIn("VPB", status) && (revised.empty() || revised == "O");
}

// The number in a field; 0 for null.
double Number(const TMemTable& row, std::string_view name) {
  const TFieldView f = row.FieldByName(name);
  return f.IsNull() ? 0 : f.AsFloat();
}
bool IsEmpty(const TMemTable& row, std::string_view name) { return FieldText(row, name).empty(); }
bool IsZero(const TMemTable& row, std::string_view name) {
  const TFieldView f = row.FieldByName(name);
  return f.IsNull() || f.AsInteger() == 0;
}

// `v` to a multiple of `step`: the whole steps, and the part of a step rounded half to
// even.
double RoundToStep(double v, double step) {
  const double steps = v / step;
  const double whole = std::trunc(steps);
  return step * (whole + std::nearbyint(steps - whole));
}

void SetDisplay(TMemTable* row, std::string_view name, std::string_view text) {
  if (!text.empty()) SetFieldText(row, name, text);
}

}  // namespace

// What one packet's rows look up more than once: the securities and the packages'
// contract numbers.
struct TNETNRCBODM::TLookups {
  struct TSecurity {
    std::string krt, nzv, isin, sf_glv_ent, sf_vlt_nmn;
  };
  std::map<int64_t, std::optional<TSecurity>> securities;
  std::map<int64_t, std::string> package_krt_kdd;
  // Name and short text of each code of a code list, by list and code.
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> codes;
};

void TNETNRCBODM::ConnectOwned() {
  for (TBODM* owned : std::initializer_list<TBODM*>{&codes_, &positions_}) {
    if (owned->Connection() != Connection()) owned->BindConnection(Connection());
  }
}

bool TNETNRCBODM::FindOrder(int64_t id, TFilter::TLock lock) {
  if (!tblNETNRC.Active()) tblNETNRC.Open();
  current_ = &tblNETNRC;
  return tblNETNRC.FindByKey({TValue::Integer(id)}, lock);
}

bool TNETNRCBODM::FindOrderOfKind(int64_t id_net_paket, std::string_view kind) {
  if (!tblNETNRCKind.Active()) tblNETNRCKind.Open();
  current_ = &tblNETNRCKind;
  return tblNETNRCKind.FindByKey({TValue::Integer(id_net_paket), TValue::Text(std::string(kind))});
}

const TMemTable& TNETNRCBODM::CurrentOrder() const { return current_->DataSet(); }

void TNETNRCBODM::RequireOrder(int64_t id) {
  if (!FindOrder(id)) throw EZoras(Msg(msg::ecInternalError));
}

std::string TNETNRCBODM::GetOrder(int64_t id) {
  qOrder.SQL().SetText(kGetOrderSql);
  qOrder.ParamByName("IDNETNRC").AsInteger(id);
  qOrder.Open();
  std::string packet = OrderPacket(qOrder, false);
  qOrder.Close();
  return packet;
}

void TNETNRCBODM::InsertDefaults() {
  if (!tblNETNRC.Active()) tblNETNRC.Open();
  current_ = &tblNETNRC;
  tblNETNRC.Insert();
  TMemTable& row = tblNETNRC.DataSet();
  row.FieldByName("Vneseno").SetDateTime(Now());
  row.FieldByName("Status").SetString("0");
  row.FieldByName("SfSnr").SetString("O");
}

int64_t TNETNRCBODM::PostNew() {
  const int64_t id =
      TBODM::CreateOnConnection<TGENIDBODM>(RequireConnection())->NextGenId(kKeyGenerator);
  tblNETNRC.DataSet().FieldByName("IdNetNrc").SetInteger(id);
  CheckTextWidths(tblNETNRC.DataSet(), kTexts);
  tblNETNRC.Post();
  return id;
}

int64_t TNETNRCBODM::NewOrder(std::string_view request_packet) {
  const TRequest request = TRequest::Parse(request_packet);
  InsertDefaults();
  int64_t id = 0;
  try {
    CopyRequestFields(tblNETNRC.DataSet(), request.Table(), {"IdNetPaket", "Transakcija"}, true);
    id = PostNew();
  } catch (...) {
    tblNETNRC.Cancel();
    throw;
  }
  RequireOrder(id);
  return id;
}

int64_t TNETNRCBODM::SaveOrder(std::string_view request_packet) {
  if (request_packet.empty()) return 0;
  ConnectOwned();
  const TRequest request = TRequest::Parse(request_packet);
  const int64_t id = request.Has("IdNetNrc") ? KeyOrZero(request.Text("IdNetNrc")) : 0;
  RequireOrder(id);
  tblNETNRC.Edit();
  try {
    CopyRequest(request.Table());
    CheckRow(request.Table());
    tblNETNRC.Post();
  } catch (...) {
    // A half-copied row must not be posted by the module's next look-up.
    tblNETNRC.Cancel();
    throw;
  }
  RequireOrder(id);
  return id;
}

void TNETNRCBODM::CopyRequest(const TMemTable& request) {
  TMemTable& row = tblNETNRC.DataSet();
  CopyRequestFields(row, request, kAlwaysCopied, true);
  const std::string kind = FieldText(row, "Transakcija");
  auto copy = [&](const std::vector<std::string>& names, bool when) {
    CopyRequestFields(row, request, names, when);
  };
  copy({"SfNrcTcj", "SfNrcTrm", "SfNrcPgj", "IdPogPsr"}, IsIn("NPQC", kind));
  const std::string& app = RequireConnection().CallContext().SfApp;
  if (app == "P") row.FieldByName("Vneseno").SetDateTime(Now());
  if (app == "X") row.FieldByName("Dan").SetDateTime(Now().DatePart());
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
  copy({"TxtNsl", "SfBnt"}, kind == "O");
  copy({"SfVP2"}, kind == "X");
}

void TNETNRCBODM::CheckRow(const TMemTable& request) {
  TMemTable& row = tblNETNRC.DataSet();
  const std::string kind = FieldText(row, "Transakcija");
  if (FieldText(row, "Status") == "Z") {
    // A refusal needs its reason and nothing else.
    if (IsBlankText(FieldText(row, "OpombaC"))) throw EZoras(Msg(msg::ecErrorOpomba));
    CheckTextWidths(row, kTexts);
    return;
  }

  if ((kind == "O" || kind == "I") && IsEmpty(row, "TxtNsl")) row.FieldByName("TxtNsl").Clear();
  if (kind == "I") {
    CheckAccession();
  } else if (kind != "O") {
    // An account opening names no security and no quantity.
    if (IsEmpty(row, "SfVP") && !IsIn("QC", kind)) throw EZoras(Msg(msg::ecWarningVPNotSelected));
    if (Number(row, "Lot") <= 0 && !IsIn("SQC", kind)) throw EZoras(Msg(msg::ecWarningStevLot0));
    if (kind == "S") {
      if (Number(row, "VrdNrc") <= 0) throw EZoras(Msg(msg::ecWarningVredNrc));
      if (Number(row, "PvzPrj") < 0) throw EZoras(Msg(msg::ecWarningProv0));
      const TRequest fields(request);
      if (fields.Has("SFVLN")) ComputeValueOrder(fields.Text("SFVLN"));
      row.FieldByName("SfNrcPgj").SetString("V");
    }
  }

  if (kind == "S" || kind == "s") CheckFundOrder();
  if (kind == "X") {
    if (IsEmpty(row, "SfVP2")) throw EZoras(Msg(msg::ecWarningVPNakupNotSelected));
    if (FieldText(row, "SfVP") == FieldText(row, "SfVP2")) {
      throw EZoras(Msg(msg::ecWarningVPNakupProdaja));
    }
  }
  if (FieldText(row, "SfNrcTcj") == "L" && Number(row, "GlvTcj") <= 0) {
    throw EZoras(Msg(msg::ecWarningCena0));
  }
  if (FieldText(row, "SfNrcTrm") == "T") {
    const TFieldView rok = row.FieldByName("Rok");
    const TDateTime today = Now().DatePart();
    if (rok.IsNull() || rok.AsDateTime().DatePart() < today ||
        rok.AsDateTime().DatePart() > today.AddDays(kMaxTermDays)) {
      throw EZoras(Msg(msg::ecWarningRokVeljavnosti));
    }
    const TDateTime changeover = EuroSitKonv().DanOd;
    const TFieldView entered = row.FieldByName("Vneseno");
    if (rok.AsDateTime() >= changeover && !entered.IsNull() && entered.AsDateTime() < changeover) {
      throw EZoras(Msg(msg::ecWarningRokEuro));
    }
  }
  const std::string condition = FieldText(row, "SfNrcPgj");
  if (condition == "P" || condition == "m") {
    if (Number(row, "LotMin") <= 0) throw EZoras(Msg(msg::ecWarningMinStLot0));
    if (Number(row, "Lot") < Number(row, "LotMin")) throw EZoras(Msg(msg::ecWarningMinStLot));
  }
  if (kind == "N" && Number(row, "Avans") < 0) throw EZoras(Msg(msg::ecWarningAvans0));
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
  CheckTextWidths(row, kTexts);
  Complete();
}

void TNETNRCBODM::CheckAccession() {
  const TMemTable& row = tblNETNRC.DataSet();
  if (IsEmpty(row, "SfVP")) throw EZoras(Msg(msg::ecWarningVPNotSelected));
  const int64_t paket =
      row.FieldByName("IdNetPaket").IsNull() ? 0 : row.FieldByName("IdNetPaket").AsInteger();
  const int64_t sf_vp = row.FieldByName("SfVP").AsInteger();
  if (HasAccession(paket, sf_vp, row.FieldByName("IdNetNrc").AsInteger())) {
    throw EZoras(Msg(msg::ecWarningPristopnaIzjava1));
  }
  const int64_t contract = PackageContract(paket);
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
    const double rounded = RoundToStep(lot.AsFloat(), 0.00001);
    lot.SetFloat(std::trunc(rounded * 1000) / 1000);
  }
  const int64_t paket =
      row.FieldByName("IdNetPaket").IsNull() ? 0 : row.FieldByName("IdNetPaket").AsInteger();
  const int64_t sf_vp = row.FieldByName("SfVP").AsInteger();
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
  const double invested =
      RoundToStep(value * 100 / (Number(row, "PvzPrj") + 100), std::pow(10.0, -decimals));
  const double commission = RoundToStep(value - invested, 0.01);
  row.FieldByName("InvVrdNrc").SetFloat(invested);
  if (!tblSFVP.Active()) tblSFVP.Open();
  if (!IntegerFits(TFieldType::kI2, sf_vp) || !tblSFVP.FindByKey({TValue::Integer(sf_vp)})) {
    throw EZoras(Msg(msg::ecWarningVPNOtFound));
  }
  const std::string currency = FieldText(tblSFVP.DataSet(), "SfVltNmn");
  const TDateTime now = Now();
  const double rate = ConvertRate(
      now,
      TBODM::CreateOnConnection<TVLNBODM>(RequireConnection())->GetRate(sf_vln, currency, now));
  row.FieldByName("PvzPrjVrd").SetFloat(RoundToStep(rate * commission, 0.01));
}

void TNETNRCBODM::Complete() {
  TMemTable& row = tblNETNRC.DataSet();
  const std::string kind = FieldText(row, "Transakcija");
  const std::string status = FieldText(row, "Status");
  if (IsNumberedKind(kind) && IsEmpty(row, "StNrcInt")) AssignOrderNumber();
  if ((status == "P" || status == "R") && !IsZero(row, "IdNetRcn") && IsZero(row, "SfRcn")) {
    if (!tblNETRCN.Active()) tblNETRCN.Open();
    if (tblNETRCN.FindByKey({TValue::Integer(row.FieldByName("IdNetRcn").AsInteger())})) {
      row.FieldByName("SfRcn").SetValue(tblNETRCN.DataSet().FieldByName("SfRcn").Value());
    }
  }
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
  qLookup.ParamByName("IDNETNRC").AsInteger(except_order);
  qLookup.ParamByName("SFVP").AsInteger(sf_vp);
  qLookup.OpenPage(1, 0);
  const bool found = !qLookup.IsEmpty();
  qLookup.Close();
  return found;
}

int64_t TNETNRCBODM::PackageContract(int64_t id_net_paket) {
  if (!tblNETPAKET.Active()) tblNETPAKET.Open();
  if (!tblNETPAKET.FindByKey({TValue::Integer(id_net_paket)})) return 0;
  const TFieldView id_pog = tblNETPAKET.DataSet().FieldByName("IdPog");
  // -1 is a contract still to be opened: it holds nothing yet.
  if (id_pog.IsNull() || id_pog.AsInteger() == 0 || id_pog.AsInteger() == -1) return 0;
  return id_pog.AsInteger();
}

void TNETNRCBODM::RemoveOrder(int64_t id) {
  if (FindOrder(id)) tblNETNRC.Delete();
}

void TNETNRCBODM::AssignOrderNumber() {
  if (tblNETNRC.State() == TFilter::TState::kBrowse) throw EZoras(Msg(msg::ecInternalError));
  const std::string kind = FieldText(tblNETNRC.DataSet(), "Transakcija");
  if (kind != "N" && kind != "P") return;
  const int sf_org = RequireConnection().CallContext().SfOrg;
  if (!tblORG.Active()) tblORG.Open();
  if (!IntegerFits(TFieldType::kI2, sf_org) || !tblORG.FindByKey({TValue::Integer(sf_org)})) {
    return;
  }
  const std::string unit = FieldText(tblORG.DataSet(), "Krt");
  if (unit.empty()) return;
  const int64_t n = TBODM::CreateOnConnection<TGENIDBODM>(RequireConnection())
                        ->NextGenId((kind == "N" ? "OEN-" : "OEP-") + unit + ".StNrcInt");
  const std::string year = regional::FormatDateTimePattern("yyyy", Now());
  SetFieldText(&tblNETNRC.DataSet(), "StNrcInt", unit + "-" + year + "/" + std::to_string(n));
}

TRevision TNETNRCBODM::ReviseOrder(int64_t id, int64_t id_net_paket, TNETPaketBODM* packages,
                                   std::string_view kind) {
  TRevision result;
  result.revised_order = id;
  const std::string packet = GetOrder(id);
  if (packet.empty()) throw EZoras(Msg(msg::ecInternalError));
  TMemTable source = LoadPacket(packet);
  source.First();

  auto set_revision = [&](TMemTable& row) {
    row.FieldByName("IdNetPaket").SetInteger(id_net_paket);
    row.FieldByName("Status").SetString("V");
    row.FieldByName("StNrcInt").SetString("0");
    row.FieldByName("IdNetNrcGen").SetInteger(id);
  };
  if (kind == "S") {
    RequireOrder(id);
    tblNETNRC.Edit();
    try {
      tblNETNRC.DataSet().FieldByName("SfSnr").SetString("C");
      SetFieldText(&tblNETNRC.DataSet(), "Opomba", Msg(msg::ecInformSaveNrc));
      tblNETNRC.Post();
    } catch (...) {
      tblNETNRC.Cancel();
      throw;
    }
    InsertDefaults();
    try {
      TMemTable& row = tblNETNRC.DataSet();
      CopyRequestFieldsExcept(row, source, kNotRevised);
      set_revision(row);
      SetFieldText(&row, "Opomba", Msg(msg::ecInformNewNrc));
      AssignOrderNumber();
      result.new_order = PostNew();
    } catch (...) {
      tblNETNRC.Cancel();
      throw;
    }
  } else if (kind == "C") {
    InsertDefaults();
    try {
      TMemTable& row = tblNETNRC.DataSet();
      CopyRequestFields(row, source, {"Vneseno", "IdNrc", "StNrc", "OpombaC"}, true);
      row.FieldByName("SfSnr").SetString("S");
      SetFieldText(&row, "Opomba", Msg(msg::ecInformCancelNrc));
      set_revision(row);
      result.revised_order = PostNew();
    } catch (...) {
      tblNETNRC.Cancel();
      throw;
    }
  } else if (kind == "Q") {
    RequireOrder(id);
    tblNETNRC.Edit();
    try {
      tblNETNRC.DataSet().FieldByName("SfSnr").SetString("S");
      tblNETNRC.DataSet().FieldByName("Status").SetString("S");
      tblNETNRC.Post();
    } catch (...) {
      tblNETNRC.Cancel();
      throw;
    }
    if (packages != nullptr) {
      const TFieldView paket = tblNETNRC.DataSet().FieldByName("IdNetPaket");
      if (!paket.IsNull()) packages->UpdatePackageSummary(paket.AsInteger(), false);
    }
  }
  return result;
}

bool TNETNRCBODM::IsStornable(int64_t id) {
  if (!FindOrder(id)) return false;
  const TMemTable& order = CurrentOrder();
  if (!StornableState(FieldText(order, "Transakcija"), FieldText(order, "Status"),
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

std::string TNETNRCBODM::OrderPacket(TSqlDataSet& rows, bool listing) {
  if (rows.IsEmpty()) return {};
  ConnectOwned();
  const std::vector<TFieldDef>& columns = rows.DataSet().FieldDefs();
  TPacketLayout layout;
  AddFields(&layout, columns, kHead);
  if (listing) {
    AddFields(&layout, columns, kListingMiddle);
  } else {
    AddFields(&layout, columns, kSingleMiddle);
  }
  AddFields(&layout, columns, kTail);
  TMemTable packet = layout.NewTable();
  TLookups lookups;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    layout.AppendRow(rows.DataSet(), &packet);
    CalcOrderFields(&packet, &lookups);
  }
  packet.First();
  return DataSetToPacket(packet, -1);
}

void TNETNRCBODM::CalcOrderFields(TMemTable* row, TLookups* lookups) {
  const std::string kind = FieldText(*row, "Transakcija");
  const std::string status = FieldText(*row, "Status");
  SetDisplay(row, "TransakcijaLKP", KindName(kind));
  SetDisplay(row, "TransakcijaGRPLKP", KindGroupName(kind));
  SetDisplay(row, "StatusLKP", StatusName(status));
  SetDisplay(row, "SfOsbDnsLkp", OwnerRoleName(FieldText(*row, "SfOsbDns")));

  // A code's name (NZV) and short text (KRT); empty when the list has no such code.
  auto code = [&](std::string_view list, std::string_view value) {
    std::pair<std::string, std::string> texts;
    if (value.empty()) return texts;
    const auto key = std::make_pair(std::string(list), std::string(value));
    auto found = lookups->codes.find(key);
    if (found == lookups->codes.end()) {
      if (codes_.FindCode(list, value)) texts = {codes_.Nzv(), codes_.Krt()};
      found = lookups->codes.emplace(key, texts).first;
    }
    return found->second;
  };
  auto code_name = [&](std::string_view list, std::string_view value) {
    return code(list, value).first;
  };
  auto code_krt = [&](std::string_view list, std::string_view value) {
    return code(list, value).second;
  };
  auto security = [&](const TFieldView& sf_vp) -> const TLookups::TSecurity* {
    if (sf_vp.IsNull()) return nullptr;
    const int64_t key = sf_vp.AsInteger();
    auto found = lookups->securities.find(key);
    if (found == lookups->securities.end()) {
      std::optional<TLookups::TSecurity> value;
      if (!tblSFVP.Active()) tblSFVP.Open();
      if (IntegerFits(TFieldType::kI2, key) && tblSFVP.FindByKey({TValue::Integer(key)})) {
        const TMemTable& s = tblSFVP.DataSet();
        value = TLookups::TSecurity{FieldText(s, "Krt"), FieldText(s, "Nzv"), FieldText(s, "Isin"),
                                    FieldText(s, "SfGlvEnt"), FieldText(s, "SfVltNmn")};
      }
      found = lookups->securities.emplace(key, value).first;
    }
    return found->second ? &*found->second : nullptr;
  };
  auto contract = [&](const TFieldView& id_pog, std::string_view column) -> std::string {
    if (id_pog.IsNull()) return {};
    if (!tblPOG.Active()) tblPOG.Open();
    if (!tblPOG.FindByKey({TValue::Integer(id_pog.AsInteger())})) return {};
    return FieldText(tblPOG.DataSet(), column);
  };
  auto currency = [&](std::string_view code, std::string_view column) -> std::string {
    if (code.empty()) return {};
    if (!tblVLT.Active()) tblVLT.Open();
    if (!tblVLT.FindByKey({TValue::Text(std::string(code))})) return {};
    return FieldText(tblVLT.DataSet(), column);
  };
  auto person_name = [&](const TFieldView& sf_osb) -> std::string {
    if (sf_osb.IsNull()) return {};
    if (!tblOSB.Active()) tblOSB.Open();
    if (!tblOSB.FindByKey({TValue::Integer(sf_osb.AsInteger())})) return {};
    return FieldText(tblOSB.DataSet(), "Nzv");
  };

  const TLookups::TSecurity* vp = security(row->FieldByName("SfVP"));
  const std::string vp_krt = vp ? vp->krt : "";
  if (vp) {
    SetDisplay(row, "SfVPLKP", vp->krt);
    SetDisplay(row, "SfVPLKPNZV", vp->nzv);
    SetDisplay(row, "SfVPLKPISIN", vp->isin);
    SetDisplay(row, "SfGlvEntLKP", code_krt("ENT", vp->sf_glv_ent));
    SetDisplay(row, "SfVPLKPENOTA", code_krt("ENT", vp->sf_vlt_nmn));
  }
  const std::string price_name = code_name("NRCTCJ", FieldText(*row, "SfNrcTcj"));
  const std::string term_name = code_name("NRCTRM", FieldText(*row, "SfNrcTrm"));
  const std::string condition_name = code_name("NRCPGJ", FieldText(*row, "SfNrcPgj"));
  SetDisplay(row, "SfNrcTcjLKP", price_name);
  SetDisplay(row, "SfNrcTrmLKP", term_name);
  SetDisplay(row, "SfNrcPgjLKP", condition_name);
  const TFieldView price = row->FieldByName("GlvTcj");
  const TFieldView lot = row->FieldByName("Lot");
  const TFieldView rok = row->FieldByName("Rok");
  const TFieldView lot_min = row->FieldByName("LotMin");
  SetDisplay(row, "SfNrcTcjLKPGlvTcj",
             price.IsNull()
                 ? price_name
                 : Msg(msg::ecInformCena, {price_name, FormatOrderNumber(price.AsFloat(), 0)}));
  SetDisplay(row, "SfNrcTrmLKPRok",
             rok.IsNull()
                 ? term_name
                 : Msg(msg::ecInformVeljaDo, {term_name, regional::FormatDate(rok.AsDateTime())}));
  SetDisplay(row, "SfNrcPgjLKPLotMin",
             lot_min.IsNull() ? condition_name
                              : Msg(msg::ecInformLotov1,
                                    {condition_name, FormatOrderNumber(lot_min.AsFloat(), 0)}));
  const std::string best = FieldText(*row, "BestExec");
  SetDisplay(row, "BestExecLkp", code_name("PIR", best));

  // The money account: the client's, else the one entered with the package.
  const TFieldView sf_rcn = row->FieldByName("SfRcn");
  const TFieldView id_net_rcn = row->FieldByName("IdNetRcn");
  bool account = false;
  if (!sf_rcn.IsNull()) {
    if (!tblRCN.Active()) tblRCN.Open();
    if (tblRCN.FindByKey({TValue::Integer(sf_rcn.AsInteger())})) {
      account = true;
      SetDisplay(row, "RcnLKP", FieldText(tblRCN.DataSet(), "Rcn"));
      SetDisplay(row, "RcnOsbBnkLKP", person_name(tblRCN.DataSet().FieldByName("SfOsbBnk")));
    }
  }
  if (!account && !id_net_rcn.IsNull()) {
    if (!tblNETRCN.Active()) tblNETRCN.Open();
    if (tblNETRCN.FindByKey({TValue::Integer(id_net_rcn.AsInteger())})) {
      SetDisplay(row, "RcnLKP", FieldText(tblNETRCN.DataSet(), "Rcn"));
      SetDisplay(row, "RcnOsbBnkLKP", person_name(tblNETRCN.DataSet().FieldByName("SfOsbBnk")));
    }
  }
  if (FieldText(*row, "Ptz") == "D") SetDisplay(row, "PtzOpis", Msg(msg::ecTextPtzOpis));
  const TFieldView sf_bnt = row->FieldByName("SfBnt");
  if (!sf_bnt.IsNull() && IntegerFits(TFieldType::kI2, sf_bnt.AsInteger())) {
    if (!tblBNT.Active()) tblBNT.Open();
    if (tblBNT.FindByKey({TValue::Integer(sf_bnt.AsInteger())})) {
      SetDisplay(row, "SfBntLKP", FieldText(tblBNT.DataSet(), "Nzv"));
    }
  }
  const std::string member = contract(row->FieldByName("IdClan"), "KrtBIS");
  SetDisplay(row, "IdClanLkp", member);

  // The depository view: from which member and account to which.
  std::string package_account;
  const TFieldView paket = row->FieldByName("IdNetPaket");
  if (!paket.IsNull()) {
    auto found = lookups->package_krt_kdd.find(paket.AsInteger());
    if (found == lookups->package_krt_kdd.end()) {
      const int64_t id_pog = PackageContract(paket.AsInteger());
      std::string krt_kdd;
      if (id_pog != 0 && !tblPOG.Active()) tblPOG.Open();
      if (id_pog != 0 && tblPOG.FindByKey({TValue::Integer(id_pog)})) {
        krt_kdd = FieldText(tblPOG.DataSet(), "KrtKDD");
      }
      found = lookups->package_krt_kdd.emplace(paket.AsInteger(), krt_kdd).first;
    }
    package_account = found->second;
  }
  std::string from_member(kHouseMember), to_member(kHouseMember), from_account = package_account,
                                                                  to_account = package_account;
  if (kind == "+") {
    from_member = Msg(msg::ecTextKDD);
    from_account.clear();
  } else if (kind == "b") {
    to_account = contract(row->FieldByName("IdPog2"), "KrtKDD");
  } else if (kind == "-") {
    to_member = member;
    to_account = FieldText(*row, "KrtKDD");
  }
  SetDisplay(row, "ClanKDDLkp", from_member);
  SetDisplay(row, "ClanKddToLkp", to_member);
  SetDisplay(row, "KrtKddLkp", from_account);
  SetDisplay(row, "KrtKddToLkp", to_account);

  const std::string early = FieldText(*row, "PDos");
  if (early == "D") SetDisplay(row, "PDosLkp", Msg(msg::ecInformPredcasnaDosp));
  if (early == "N") SetDisplay(row, "PDosLkp", Msg(msg::ecWarningPredcasnaDosp));
  std::string vp2_krt;
  if (kind == "X") {
    if (const TLookups::TSecurity* vp2 = security(row->FieldByName("SfVP2"))) {
      vp2_krt = vp2->krt;
      SetDisplay(row, "SfVP2LKP", vp2->krt);
      SetDisplay(row, "SfVP2LKPNZV", vp2->nzv);
    }
  }
  SetDisplay(row, "SfVltLKP", currency(FieldText(*row, "SfVlt"), "KRT"));
  SetDisplay(row, "VLTAVANSLKP", currency(FieldText(*row, "SFVLTAVANS"), "NZV"));

  const std::string lots = lot.IsNull() ? "" : FormatOrderNumber(lot.AsFloat(), 0);
  std::string description;
  if (kind == "I") {
    description = vp_krt;
  } else if (kind == "X") {
    description = Msg(msg::ecInformLotov3, {lots, vp_krt, vp2_krt});
  } else if (kind == "O") {
    description = KindName(kind);
  } else if (kind == "S") {
    const TFieldView value = row->FieldByName("VrdNrc");
    description = (value.IsNull() ? "" : FormatOrderNumber(value.AsFloat(), 0)) + " " +
                  FieldText(*row, "SfVPLKPENOTA") + " " + vp_krt;
  } else {
    description = Msg(msg::ecInformLotov2, {lots, vp_krt});
  }
  SetDisplay(row, "Opis", description);

  const TFieldView entered = row->FieldByName("Vneseno");
  if (!entered.IsNull()) {
    SetDisplay(row, "DMCVLT", HomeCurrencyCode(entered.AsDateTime()));
    SetDisplay(row, "DMCVLTLKP", HomeCurrencyLabel(entered.AsDateTime()));
  }
  SetDisplay(row, "IdPogPsrLKP", contract(row->FieldByName("IdPogPsr"), "Nzv"));
  row->FieldByName("IsStornable")
      .SetBoolean(StornableState(kind, status, FieldText(*row, "SfSnr")));
  if (!price.IsNull()) {
    SetDisplay(row, "SfNrcGlvTclVltLkp",
               FormatOrderNumber(price.AsFloat(), 2) + " " + FieldText(*row, "SfGlvEntLKP"));
  }
  if (!lot.IsNull()) {
    SetDisplay(row, "LotToStringLKP",
               NumberInWords(static_cast<int64_t>(std::nearbyint(lot.AsFloat()))));
  }
  if (!lot.IsNull() && !price.IsNull()) {
    SetDisplay(row, "LotGlvTcj", FormatOrderNumber(lot.AsFloat() * price.AsFloat(), 2));
  }
  SetDisplay(row, "SfPriLkp", code_name("PRI", FieldText(*row, "SfPri")));
  SetDisplay(row, "SfProLkp", code_name("PRO", FieldText(*row, "SfPro")));
  const TFieldView clause = row->FieldByName("BEKLAVZULAID");
  if (best == "D" && (kind == "N" || kind == "P") && !clause.IsNull()) {
    qLookup.SQL().SetText(kClauseTextSql);
    qLookup.ParamByName("BEKLAVZULAID").AsInteger(clause.AsInteger());
    qLookup.Open();
    if (!qLookup.IsEmpty()) {
      qLookup.First();
      const TFieldView text = qLookup.FieldByName("TEKST");
      if (!text.IsNull()) row->FieldByName("BeKlavzulaText").SetString(text.AsString());
    }
    qLookup.Close();
  }
}

}  // namespace zoras
