/*
 * Loads persons from OSB into a one-row in-memory table shaped by a fixed packet layout, fills its
 * display fields from the code lists (SIF) and countries (DRZ), and serialises it. It also saves a
 * branch office's know-your-client fields, lists banks, and sets the portal consent for a register
 * key. LocateOsb and LocateOsbByKrtBnk reset person_ and rebuild it through TakeFoundPerson, so
 * CurrentOsb reflects the latest look-up. SaveOsb and SetConsentByKomitent edit OSB through
 * TPendingRow on tblOSB, and SaveOsb locates the person again so that person_ shows the saved
 * values.
 */
#include "clients/osb.h"

#include <cmath>
#include <optional>
#include <vector>

#include "base/ascii.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/utf8.h"
#include "clients/packet_layout.h"
#include "clients/text_width.h"
#include "packet/packet_writer.h"
#include "packet/request.h"

namespace zoras {
namespace {

constexpr std::string_view kBanksSql =
    "SELECT * FROM OSB\n"
    "WHERE SFSOS = :SOSBNK\n"
    " AND AKT='D' \n"
    " AND SfDrz='S' \n"
    // SfOsb last: banks of the same name come in the same order on every database.
    "ORDER BY NZV, IME, SfOsb";
// Bound as :SOSBNK rather than written into the statement.
constexpr std::string_view kBankKind = "B";

// Whether the bank's client register knows the key; a person's KrtBnk is that key as text.
constexpr std::string_view kRegisterKeySql =
    "SELECT KOMITENT_ID FROM KOMITENT WHERE KOMITENT_ID = :IdKomitent";

// The know-your-client fields a branch office maintains.
const std::vector<std::string> kSavedFields = {
    "SfSos",  "SfBon",       "SfKdl",     "Poklic",        "Izkusnje", "Namen",
    "Razlog", "Delodajalec", "Dejavnost", "Sektorizacija", "DURSNZV",  "OSDIZDAN",
    "TEL",    "EML",         "EMAIL",     "IZOBRAZBA",     "SfSgs"};

// The derived fields of a person, with their widths.
struct TDerived {
  // The packet field's name; it has no source column.
  std::string_view name;
  // The field's width, to which SetFieldText later cuts the text.
  int width;
};
// These come right after Akt in the person packet, in this order.
constexpr TDerived kDerivedAfterAkt[] = {
    {"OsbNzvIme", 120}, {"OsbNslPstMst", 90}, {"OsbPstMst", 20},  {"SfSosLKP", 80},
    {"SfBonLkp", 80},   {"SfKdlLkp", 80},     {"SfOsdLkp", 80},   {"DejavnostPoklicLkp", 220},
    {"DvsEU", 10},      {"SfDrzLkp", 80},     {"RojSfDrzLkp", 80}};
constexpr std::string_view kAfterDerived[] = {"DURSNZV", "OSDIZDAN", "Izobrazba", "SfSgs"};
// Only OSBIMENZV is computed here; BankLayout takes the others from the result by name.
constexpr std::string_view kBankTail[] = {"OSDIZDAN", "DURSNZV", "Izobrazba", "OSBIMENZV", "SfSgs"};

// Returns the first column whose name matches without regard to case; throws when there is none.
int IndexOf(const std::vector<TFieldDef>& columns, std::string_view name) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (EqualsIgnoreCase(columns[i].name, name)) return static_cast<int>(i);
  }
  throw EZoras(Msg(msg::ecFieldNotFound, {name}));
}

// The columns SfDrz to Akt in the table's order. EML, which the table keeps beside EMail,
// came later and is not one of them: it goes with the further columns.
void AddLeadingColumns(const std::vector<TFieldDef>& columns, TPacketLayout* layout) {
  // Positions in the result decide the range; if SfDrz came after Akt the loop would add nothing.
  const int last = IndexOf(columns, "Akt");
  // If EML lies outside the range, skipping it has no effect; the person layout then takes it
  // among the remaining columns.
  const int eml = IndexOf(columns, "EML");
  for (int i = IndexOf(columns, "SfDrz"); i <= last; ++i) {
    if (i != eml) layout->AddColumn(columns, columns[i].name);
  }
}

TPacketLayout PersonLayout(const std::vector<TFieldDef>& columns) {
  TPacketLayout layout;
  AddLeadingColumns(columns, &layout);
  for (const TDerived& d : kDerivedAfterAkt) layout.AddText(std::string(d.name), d.width);
  for (std::string_view name : kAfterDerived) layout.AddColumn(columns, name);
  layout.AddText("SfSgsLkp", 100);
  layout.AddText("OSBIMENZV", 90);
  // AGE is an integer set by TakeFoundPerson; it has no source column.
  layout.AddComputed("AGE", TFieldType::kI4);
  // Adds EML, any columns before SfDrz and every column after Akt that the layout has not named
  // yet.
  layout.AddRemainingColumns(columns);
  return layout;
}

// Has no remaining columns, so a bank row carries only the leading range and the tail; EML is not
// in it.
TPacketLayout BankLayout(const std::vector<TFieldDef>& columns) {
  TPacketLayout layout;
  AddLeadingColumns(columns, &layout);
  for (std::string_view name : kBankTail) {
    if (name == "OSBIMENZV") {
      layout.AddText(std::string(name), 90);
    } else {
      layout.AddColumn(columns, name);
    }
  }
  return layout;
}

}  // namespace

std::optional<std::string> TOSBBODM::CodeName(std::string_view list, std::string_view code) {
  // The key is the pair of list and code; a miss gives nullopt instead of an error.
  if (!tblSIF.FindByKey({TValue::Text(std::string(list)), TValue::Text(std::string(code))})) {
    return std::nullopt;
  }
  return FieldText(tblSIF.DataSet(), "NZV");
}

std::optional<std::string> TOSBBODM::CountryName(std::string_view country) {
  if (!tblDRZ.FindByKey({TValue::Text(std::string(country))})) return std::nullopt;
  return FieldText(tblDRZ.DataSet(), "NZV");
}

bool TOSBBODM::LocateOsb(int64_t sf_osb) {
  // person_ is emptied before the result is used, so a miss leaves a closed table behind.
  const bool found = tblOSB.FindByKey({TValue::Integer(sf_osb)});
  person_ = TMemTable();
  return found && TakeFoundPerson(tblOSB.DataSet());
}

bool TOSBBODM::LocateOsbByKrtBnk(std::string_view krt_bnk) {
  const bool found = tblOSBKrtBnk.FindByKey({TValue::Text(std::string(krt_bnk))});
  person_ = TMemTable();
  return found && TakeFoundPerson(tblOSBKrtBnk.DataSet());
}

bool TOSBBODM::TakeFoundPerson(const TMemTable& row) {
  const TPacketLayout layout = PersonLayout(row.FieldDefs());
  person_ = layout.NewTable();
  // Copies the source columns; the derived fields stay null until they are set below.
  layout.AppendRow(row, &person_);

  const std::string nzv = FieldText(row, "Nzv");
  const std::string ime = FieldText(row, "Ime");
  // With Nzv "A" and Ime "B", OsbNzvIme becomes "A B" and OSBIMENZV "B A"; each is cut to its
  // field's width.
  SetFieldText(&person_, "OsbNzvIme", nzv + " " + ime);
  SetFieldText(&person_, "OSBIMENZV", ime + " " + nzv);
  const std::string pst_mst = FieldText(row, "Pst") + " " + FieldText(row, "Mst");
  SetFieldText(&person_, "OsbNslPstMst", FieldText(row, "Nsl") + ", " + pst_mst);
  SetFieldText(&person_, "OsbPstMst", pst_mst);

  struct TLookup {
    std::string_view code_field, list, name_field;
  };
  constexpr TLookup kLookups[] = {{"SfOsd", "OSD", "SfOsdLkp"},
                                  {"SfSos", "SOS", "SfSosLKP"},
                                  {"SfBon", "BON", "SfBonLkp"},
                                  {"SfKdl", "KDL", "SfKdlLkp"},
                                  {"SfSgs", "SGS", "SfSgsLkp"}};
  // An empty code, or one missing from its list, leaves its name field null.
  for (const TLookup& l : kLookups) {
    const std::string code = FieldText(row, l.code_field);
    if (code.empty()) continue;
    if (auto name = CodeName(l.list, code)) SetFieldText(&person_, l.name_field, *name);
  }
  for (auto [code_field, name_field] :
       {std::pair{"SfDrz", "SfDrzLkp"}, std::pair{"RojSfDrz", "RojSfDrzLkp"}}) {
    const std::string code = FieldText(row, code_field);
    if (code.empty()) continue;
    if (auto name = CountryName(code)) SetFieldText(&person_, name_field, *name);
  }

  const std::string dejavnost = FieldText(row, "Dejavnost");
  // Dejavnost wins when present; Poklic is shown only when Dejavnost is empty.
  SetFieldText(&person_, "DejavnostPoklicLkp",
               dejavnost.empty() ? FieldText(row, "Poklic") : dejavnost);

  const std::string dvs = FieldText(row, "Dvs");
  if (!dvs.empty()) {
    // With Dvs present, the value is "SI" followed by Dvs only for SfDrz "S" with DZ "D";
    // otherwise an empty string. Without Dvs the field stays null.
    const bool eu = FieldText(row, "SfDrz") == "S" && FieldText(row, "DZ") == "D";
    SetFieldText(&person_, "DvsEU", eu ? "SI" + dvs : std::string());
  }

  const TFieldView roj = row.FieldByName("Roj");
  // A null birth date, or one not after the zero TDateTime, leaves AGE null.
  if (!roj.IsNull() && roj.AsDateTime() > TDateTime()) {
    // Age in days divided by 365.25 and truncated: 14,600 days gives 39.97, so AGE is 39.
    const double days =
        static_cast<double>(Now().Ms() - roj.AsDateTime().Ms()) / TDateTime::kMsPerDay;
    person_.FieldByName("AGE").SetInteger(static_cast<int64_t>(std::trunc(days / 365.25)));
  }
  // The table is left on its single row for callers that read the current row.
  person_.First();
  return true;
}

std::string TOSBBODM::GetOsb(int64_t sf_osb) {
  return LocateOsb(sf_osb) ? DataSetToPacket(person_, -1) : std::string();
}

std::string TOSBBODM::GetOsbByKrtBnk(std::string_view krt_bnk) {
  return LocateOsbByKrtBnk(krt_bnk) ? DataSetToPacket(person_, -1) : std::string();
}

int64_t TOSBBODM::SaveOsbFromPacket(std::string_view request_packet) {
  // An empty packet answers 0 without being parsed.
  return request_packet.empty() ? 0 : SaveOsb(TRequest::Parse(request_packet));
}

int64_t TOSBBODM::SaveOsb(const TRequest& request) {
  if (request.Table().IsEmpty()) return 0;
  // A request without SfOsb uses 0, which then has to be found like any other key.
  const int64_t sf_osb = request.Integer("SfOsb").value_or(0);
  if (!tblOSB.FindByKey({TValue::Integer(sf_osb)}))
    ThrowInternalError("OSB " + std::to_string(sf_osb) + " not found");
  TPendingRow pending(tblOSB, TPendingRow::TStart::kEdit);
  TMemTable& row = pending.Row();
  CopyRequestFields(row, request.Table(), kSavedFields, true);
  // The time of the first consent stays: later consents do not move it.
  const std::optional<std::string> sgs_time = request.OptionalText("SgsTime");
  // The time is copied only when it is sent non-empty and the stored value is still null.
  if (sgs_time && !sgs_time->empty() && row.FieldByName("SgsTime").IsNull()) {
    CopyRequestField(row, "SgsTime", request.Table(), "SgsTime", true);
  }
  // Widths are checked before Post, so a refused save posts nothing.
  CheckTextWidths(row, kSavedFields);
  pending.Post();

  // Locating the person again rebuilds person_ with the values just saved.
  if (!LocateOsb(sf_osb)) ThrowInternalError("OSB " + std::to_string(sf_osb) + " not found");
  return sf_osb;
}

std::string TOSBBODM::GetBanks() {
  // The text is set on every call because qBanks is opened afresh each time.
  qBanks.SQL().SetText(kBanksSql);
  qBanks.ParamByName("SOSBNK").AsString(kBankKind);
  qBanks.Open();
  const TMemTable& banks = qBanks.DataSet();
  if (banks.IsEmpty()) return {};
  const TPacketLayout layout = BankLayout(banks.FieldDefs());
  TMemTable packet = layout.NewTable();
  // banks is qBanks' own data set, so each step of the loop moves the row that AppendRow copies.
  for (qBanks.First(); !qBanks.Eof(); qBanks.Next()) {
    layout.AppendRow(banks, &packet);
    // Each bank's OSBIMENZV is set to an empty string rather than left null.
    packet.FieldByName("OSBIMENZV").SetString("");
  }
  qBanks.Close();
  // Leaves the packet on its first row before it is serialised.
  packet.First();
  return DataSetToPacket(packet, -1);
}

bool TOSBBODM::SetConsentByKomitent(int64_t id_komitent, std::string_view sf_sgs) {
  // The code is checked before the statement: a code outside the list never reaches OSB.
  if (sf_sgs.size() != 1 || !CodeName("SGS", sf_sgs)) {
    throw EZoras(Msg(msg::ecUnknownConsentCode, {sf_sgs}));
  }
  // Closed first so that its text can be replaced even if it was left open.
  qConsent.Close();
  qConsent.SQL().SetText(kRegisterKeySql);
  qConsent.ParamByName("IdKomitent").AsInteger(id_komitent);
  qConsent.Open();
  // An unknown register key answers false without touching OSB.
  const bool registered = !qConsent.DataSet().IsEmpty();
  qConsent.Close();
  if (!registered) return false;

  // Each person of the key is changed through the table, so the trail shows the consent
  // the bank was given ("^" with the row's values), and the caller's transaction keeps
  // the change and its trail rows together.
  std::vector<int64_t> persons;
  // The key is matched as its decimal text against KrtBnk.
  if (tblOSBKrtBnk.FindByKey({TValue::Text(std::to_string(id_komitent))})) {
    // The keys are gathered first, so the edits through tblOSB start only after the walk over
    // tblOSBKrtBnk is done.
    for (tblOSBKrtBnk.First(); !tblOSBKrtBnk.Eof(); tblOSBKrtBnk.Next())
      persons.push_back(tblOSBKrtBnk.FieldByName("SfOsb").AsInteger());
  }
  for (const int64_t sf_osb : persons) {
    if (!tblOSB.FindByKey({TValue::Integer(sf_osb)}))
      ThrowInternalError("OSB " + std::to_string(sf_osb) + " not found");
    TPendingRow pending(tblOSB, TPendingRow::TStart::kEdit);
    pending.Row().FieldByName("SfSgs").SetString(sf_sgs);
    pending.Post();
  }
  // True when any person was found, even if its code already had this value.
  return !persons.empty();
}

}  // namespace zoras
