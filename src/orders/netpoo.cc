/*
 * Keeps the persons authorised on an order package (NETPOO rows) and on a contract (POO rows): it
 * adds and deletes package rows, lists them for display, and moves a package's rows onto its
 * contract. Each list method writes its statement into the shared query qPOO, opens it, and hands
 * the open dataset to PersonList or DetailList. Those build an in-memory table, fill person fields
 * from persons_, and serialise it with DataSetToPacket before the query is closed. Since qPOO is
 * shared, one list call must finish before the next one starts. Methods that use persons_,
 * contracts_ or packages_ first call ConnectOwned so that those modules work on this module's
 * connection.
 */
#include "orders/netpoo.h"

#include <optional>
#include <vector>

#include "base/ascii.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/regional.h"
#include "clients/packet_layout.h"
#include "clients/text_width.h"
#include "orders/text_keys.h"
#include "packet/packet_writer.h"
#include "packet/text_packet.h"
#include "settings/identifiers.h"

namespace zoras {
namespace {

// The generator name passed to NextGenId when AddNetPoo draws a new IdNetPoo.
constexpr std::string_view kNetPooGenerator = "NETPOO.IDNETPOO";
// The counter name passed to NextId when TransferPaketPoo creates a POO row.
constexpr std::string_view kPooCounter = "IDPOO";
// The code list of the kinds of authorisation.
constexpr std::string_view kSpoList = "SPO";
// The kind of the persons that sign for the client on the printed order.
constexpr std::string_view kSigningKind = "P";
// The home country: a person of another country is not resident.
constexpr std::string_view kHomeCountry = "S";

// GetPooList tries this first: the package rows of one person that are not yet on a contract
// (IdPog is null).
constexpr const char* kPackagePersonSql[] = {
    "select * from NetPoo ", "where  IdNetPaket = :IdNetPaket ", "and  SfOsb = :SfOsb",
    "and  IdPog is null ", "order by IdNetPoo"};
// The fallback when the package has no such row: the contract's rows of that person.
constexpr const char* kContractPersonSql[] = {"select * from Poo ", "where  IdPog = :IdPog",
                                              "and SfOsb = :SfOsb", "order by IdPoo"};
// A single contract row, chosen by the contract's own IdPoo.
constexpr const char* kContractOwnPersonSql[] = {"select * from Poo ", "where  IdPoo = :IdPoo",
                                                 "order by SfSpo desc, IdPoo"};
// All of a contract's rows, with the larger SfSpo codes first.
constexpr const char* kContractPersonsSql[] = {"select * from Poo ", "where  IdPog = :IdPog",
                                               "order by SfSpo desc, IdPoo"};
// All untransferred rows of a package, in the same order as the contract list.
constexpr const char* kPackagePersonsSql[] = {
    "select * from NetPoo ", "where  IdNetPaket = :IdNetPaket ", "and  IdPog is null ",
    "order by SfSpo desc, IdNetPoo"};

// GetPooDetails: the kind is bound, never written into the statement.
constexpr const char* kContractDetailsSql[] = {
    "Select  OSB.*   ",
    ",(CASE WHEN poo.idpoo = (SELECT p.idpoo FROM pog p WHERE p.idpog = pog.idpog) THEN 0 "
    "ELSE 99 END) AS ord ",
    "from POO, POG, OSB    ",
    "WHERE POO.IDPOG=POG.IDPOG  ",
    "AND POO.SFOSB=OSB.SFOSB  ",
    "AND POO.SFSPO=:SfSpo    "};
// Appended to kContractDetailsSql in place of kContractDetailsAll when only the contract's own
// person is wanted.
constexpr std::string_view kContractDetailsOwn = "AND  POO.IdPoo = :IdPoo  ";
constexpr std::string_view kContractDetailsAll = "AND  POG.IdPog = :IdPog  ";
// Appended after whichever of the two filters above was chosen, so it always ends the statement.
constexpr std::string_view kContractDetailsOrder = "order by POO.IdPoo";
// The package variant has SfSpo and its own ORDER BY inside, so nothing is appended to it.
constexpr const char* kPackageDetailsSql[] = {"Select  OSB.*  ",
                                              "from NetPoo,  OSB   ",
                                              "where  NetPoo.IdNetPaket = :IdNetPaket ",
                                              "AND NetPoo.SFOSB=OSB.SFOSB    ",
                                              "AND NetPoo.SFSPO=:SfSpo    ",
                                              "order by NetPoo.IdNetPoo"};

// The contract's client and the package's persons, by name. The person table's fourth
// column is not its name on every database, so the name orders the rows by itself, and
// the key orders persons of the same name alike everywhere.
constexpr const char* kHolderAndPersonsSql[] = {
    "SELECT   osb.* ",
    "    FROM poo, pog, osb ",
    "   WHERE pog.idpog = poo.idpog ",
    "     AND pog.sfosb = osb.sfosb ",
    "     AND poo.sfspo = :sfspo ",
    "     AND pog.idpog = :idpog ",
    "\t   AND (poo.danpgk IS NULL OR poo.danpgk > :datum) ",
    "UNION ",
    "SELECT   osb.* ",
    "    FROM netpoo, netpaket, osb ",
    "   WHERE netpaket.idnetpaket = netpoo.idnetpaket ",
    "     AND osb.sfosb = netpoo.sfosb ",
    "     AND netpoo.sfspo = :sfspo ",
    "     AND netpaket.idnetpaket = :idnetpaket ",
    "     AND netpoo.idpog IS NULL ",
    "\t   AND (netpoo.danpgk IS NULL OR netpoo.danpgk > :datum) ",
    "ORDER BY NZV, SFOSB "};

// Both halves select the same five columns in the same order, which the UNION needs and which
// PersonList(…, false) then names.
constexpr const char* kCurrentOfPackageSql[] = {
    "SELECT IDPOO, IDPOG, SFOSB, NZV, SFSPO ", "FROM NETPOO ", "WHERE  IDNETPAKET = :IDNETPAKET ",
    "AND IDPOG IS NULL ", "AND (DANPGK IS NULL OR DANPGK > :DATE) "};
// Added only when both halves are present; GetCurrentPoo uses the same rule.
constexpr std::string_view kCurrentUnion = "UNION ";
constexpr const char* kCurrentOfContractSql[] = {"SELECT IDPOO, IDPOG, SFOSB, NZV, SFSPO ",
                                                 "FROM POO ", "WHERE IDPOG = :IDPOG ",
                                                 "AND (DANPGK IS NULL OR DANPGK > :DATE) "};
// The package's persons (not transferred, so without IdPoo) first, as on the back office's
// first database, then the contract's, newest first; the person orders rows alike on every
// database.
constexpr std::string_view kCurrentOrder = "ORDER BY IDPOO DESC NULLS FIRST, SFOSB";

// The person fields of the list rows: packet field, width (0: a date), source field of
// the person.
struct TPersonField {
  // The packet field that is written in the list row.
  std::string_view name;
  // Its text width. A width of 0 makes PersonList declare a date field, and SetPersonFields copies
  // the value as it is.
  int width;
  // The person's field to read. When it is empty, SetPersonFields computes the value instead.
  std::string_view source;
};
// PersonList declares these fields in this order after the query's columns, and SetPersonFields
// fills them in the same walk. Only OsbRezident has an empty source, and only OsbRoj has width 0.
constexpr TPersonField kPersonFields[] = {
    {"OsbKrtBnkLkp", 20, "KrtBnk"},
    {"OsbNzvImeLkp", 100, "OsbNzvIme"},
    {"OsbImeNzvLkp", 20, "OSBIMENZV"},
    {"OsbNslPstMstLkp", 100, "OsbNslPstMst"},
    {"OsbDvsLkp", 10, "Dvs"},
    {"OsbRojLkp", 0, "Roj"},
    {"OsbRojMstLkp", 40, "RojMst"},
    {"OsbDejavnostLkp", 220, "Dejavnost"},
    {"OsbStOsdLkp", 20, "StOsd"},
    {"OsbMtsLkp", 20, "Mts"},
    {"OsbSfSosLkp", 80, "SfSosLKP"},
    {"OsbSfBonLkp", 80, "SfBonLkp"},
    {"OsbSfKdlLkp", 80, "SfKdlLkp"},
    {"OsbSfOsdLkp", 80, "SfOsdLkp"},
    {"OsbOsdIzdLkp", 40, "OsdIzd"},
    {"OsbPoklic", 20, "Poklic"},
    {"OsbDejavnostPoklicLkp", 220, "DejavnostPoklicLkp"},
    {"OsbDvsEULkp", 10, "DvsEU"},
    {"OsbNslLkp", 40, "Nsl"},
    {"OsbMstLkp", 40, "Mst"},
    {"OsbPstLkp", 20, "Pst"},
    {"OsbSfDrzLkp", 80, "SfDrzLkp"},
    {"OsbRojSfDrzLkp", 80, "RojSfDrzLkp"},
    {"OsbRezident", 1, ""},  // computed from the country
    {"OsbIzkusnje", 20, "Izkusnje"},
    {"OsbIzobrazba", 20, "Izobrazba"},
    {"OsbTel", 20, "Tel"},
    {"OsbFax", 20, "Fax"},
    {"OsbEmail", 20, "EMail"},
};

// The person-detail list: these person columns with the packet's spelling, ...
constexpr std::string_view kDetailColumns[] = {
    "SFOSB",     "SFSOS",  "KRT",         "NZV",       "IME",           "MTS",     "DVS",
    "ROJ",       "OSDIZD", "SFOSD",       "STOSD",     "NSL",           "PST",     "MST",
    "SFDRZ",     "TEL",    "FAX",         "EML",       "ZRR",           "ZRRTVL",  "KRTBNK",
    "SWIFT",     "SFKDL",  "SFBON",       "KID",       "SFDRZNSL",      "PARTIJA", "SKLIC",
    "DZ",        "EMAIL",  "SFRTN",       "ROJMST",    "ROJSFDRZ",      "POKLIC",  "IZKUSNJE",
    "NAMEN",     "RAZLOG", "DELODAJALEC", "DEJAVNOST", "SEKTORIZACIJA", "ZPSINT",  "AKT",
    "IZOBRAZBA", "OSNPLC", "DURSNZV",     "OSDIZDAN"};
// ... where the packet's type or width differs from the column's (width 0: the column's).
struct TDetailOverride {
  // A name from kDetailColumns; DetailList compares it exactly, with case.
  std::string_view name;
  TFieldType type;
  // 0 keeps the query column's own width. For example, SKLIC becomes a string of width 30, while
  // ROJ becomes a date-time and keeps its width.
  int width;
};
// DetailList checks every entry against each column, so if one name were listed twice, the later
// entry would win.
constexpr TDetailOverride kDetailOverrides[] = {
    {"SFOSB", TFieldType::kR8, 0},           {"ROJ", TFieldType::kDateTime, 0},
    {"PARTIJA", TFieldType::kString, 2},     {"SKLIC", TFieldType::kString, 30},
    {"IZOBRAZBA", TFieldType::kString, 100}, {"OSNPLC", TFieldType::kString, 3},
    {"OSDIZDAN", TFieldType::kDateTime, 0}};
// Its derived fields: packet field, width, source field of the person ("" never set,
// "Roj" the date of birth as text).
constexpr TPersonField kDetailFields[] = {
    {"DRZ", 50, ""},
    {"OsbSfDrzLkp", 50, "SfDrzLkp"},
    {"OsbNslPstMstLkp", 50, "OsbNslPstMst"},
    {"OsbNzvImeLkp", 150, "OsbNzvIme"},
    {"OsbSfOsDLkp", 50, "SfOsdLkp"},
    {"OsbOsdIzdLkp", 50, "OsdIzd"},
    {"OsbStOsDLkp", 50, "StOsd"},
    {"OSBMTSLKP", 25, "Mts"},
    {"OSBDVSLKP", 50, "Dvs"},
    {"OSBROJLKP", 50, "Roj"},
    {"OSBROJMSTLKP", 50, "RojMst"},
    {"OsbRojSfDrzLkp", 50, "RojSfDrzLkp"},
    {"OsbIzobrazba", 20, "Izobrazba"},
    {"OsbIzkusnje", 20, "Izkusnje"},
    {"OsbTel", 20, "Tel"},
    {"OsbFax", 20, "Fax"},
    {"OsbImeNzvLkp", 20, "OSBIMENZV"},
};

// Builds one field definition, used here for the string fields of kDetailFields.
TFieldDef Field(std::string_view name, TFieldType type, int width) {
  TFieldDef def;
  def.name = std::string(name);
  def.type = type;
  def.width = width;
  return def;
}

// Finds a query column regardless of case. DetailList calls this for every kDetailColumns name, so
// a detail query that lacks any of them fails with ecFieldNotFound before any row is written.
const TFieldDef& ColumnDef(const std::vector<TFieldDef>& columns, std::string_view name) {
  for (const TFieldDef& c : columns) {
    if (EqualsIgnoreCase(c.name, name)) return c;
  }
  throw EZoras(Msg(msg::ecFieldNotFound, {name}));
}

// The date of today, the bound of the current authorisations.
TDateTime Today() { return Now().DatePart(); }

}  // namespace

// Rebinds an owned module only when its connection differs. Its reads and writes then run in the
// same connection as this module's own tables.
void TNETPOOBODM::ConnectOwned() {
  for (TBODM* owned : std::initializer_list<TBODM*>{&persons_, &contracts_, &packages_}) {
    if (owned->Connection() != Connection()) owned->BindConnection(Connection());
  }
}

// Reads the IdPoo column of the located contract. Both "no such contract" and a null IdPoo give
// nullopt, so callers fall back to the whole contract.
std::optional<int64_t> TNETPOOBODM::ContractPerson(int64_t id_pog) {
  ConnectOwned();
  if (!contracts_.LocatePog(id_pog)) return std::nullopt;
  const TFieldView id_poo = contracts_.CurrentPog().FieldByName("IdPoo");
  if (id_poo.IsNull()) return std::nullopt;
  return id_poo.AsInteger();
}

// Moves tblNETPOO to the row with that key. DeleteNetPoo and AddNetPoo depend on that current row.
bool TNETPOOBODM::LocateNetPoo(int64_t id_net_poo) {
  return tblNETPOO.FindByKey({TValue::Integer(id_net_poo)});
}

// Delete acts on the row that LocateNetPoo just made current, so the lookup must come first.
bool TNETPOOBODM::DeleteNetPoo(int64_t id_net_poo) {
  if (!LocateNetPoo(id_net_poo)) return false;
  tblNETPOO.Delete();
  return true;
}

// Texts that are not integers become 0 through KeyOrZero, and a 0 there stops the call before any
// lookup or write.
int64_t TNETPOOBODM::AddNetPoo(std::string_view id_net_paket_text, std::string_view sf_osb_text,
                               std::string_view sf_spo) {
  const int64_t id_net_paket = KeyOrZero(id_net_paket_text);
  const int64_t sf_osb = KeyOrZero(sf_osb_text);
  if (id_net_paket == 0 || sf_osb == 0 || sf_spo.empty()) return 0;
  // A person may appear only once per package. The (IdNetPaket, SfOsb) filter finds an existing
  // row whether or not it has been transferred.
  if (tblNETPOOByPaket.FindByKey({TValue::Integer(id_net_paket), TValue::Integer(sf_osb)})) {
    throw EZoras(Msg(msg::ecWarningPoobOsbVnesena));
  }
  ConnectOwned();
  // A package with no contract yet (IdPog null), or with no row at all, skips the contract check.
  // In that case only the package duplicate test applies.
  if (packages_.FindPackage(id_net_paket)) {
    const TFieldView id_pog = packages_.CurrentPackage().FieldByName("IdPog");
    if (!id_pog.IsNull()) {
      if (tblPOOByPog.FindByKey({TValue::Integer(id_pog.AsInteger()), TValue::Integer(sf_osb)})) {
        throw EZoras(Msg(msg::ecWarningPoobOsbVnesena));
      }
    }
  }
  // The new row is only staged here. Nothing reaches the table until Post, so an exception before
  // Post leaves NETPOO unchanged.
  TPendingRow pending(tblNETPOO, TPendingRow::TStart::kInsert);
  TMemTable& row = pending.Row();
  row.FieldByName("IdNetPaket").SetInteger(id_net_paket);
  row.FieldByName("SfOsb").SetInteger(sf_osb);
  row.FieldByName("SfSpo").SetString(sf_spo);
  // The width check runs before the generator call, so a kind that is too long fails without
  // drawing an IdNetPoo value.
  CheckTextWidths(row, {"SfSpo"});
  const int64_t id_net_poo =
      TBODM::CreateOnConnection<TGENIDBODM>(RequireConnection())->NextGenId(kNetPooGenerator);
  row.FieldByName("IdNetPoo").SetInteger(id_net_poo);
  pending.Post();
  // Locating the new row again leaves tblNETPOO positioned on it for the caller.
  if (!LocateNetPoo(id_net_poo))
    ThrowInternalError("NETPOO " + std::to_string(id_net_poo) + " not found");
  return id_net_poo;
}

// Looks up the pair (list "SPO", code) in SIF and returns its NZV text. An empty code or a missing
// pair gives an empty string, and callers then leave SfSpoLKP unset.
std::string TNETPOOBODM::KindName(std::string_view sf_spo) {
  if (sf_spo.empty()) return {};
  if (!tblSIF.FindByKey({TValue::Text(std::string(kSpoList)), TValue::Text(std::string(sf_spo))})) {
    return {};
  }
  return FieldText(tblSIF.DataSet(), "NZV");
}

// Writes into the packet's current row. A key of 0 or less, or a person that cannot be located,
// leaves every person field unset.
void TNETPOOBODM::SetPersonFields(TMemTable* row, int64_t sf_osb) {
  if (sf_osb <= 0 || !persons_.LocateOsb(sf_osb)) return;
  const TMemTable& person = persons_.CurrentOsb();
  for (const TPersonField& f : kPersonFields) {
    if (f.source.empty()) {
      const std::string country = FieldText(person, "SfDrz");
      // An empty country counts as resident. For example, SfDrz "" or "S" gives "D", and any other
      // code gives "N".
      SetFieldText(row, f.name, !country.empty() && country != kHomeCountry ? "N" : "D");
    } else if (f.width == 0) {
      // A date keeps its type: the value is copied as it is, not converted to text.
      row->FieldByName(f.name).SetValue(person.FieldByName(f.source).Value());
    } else {
      SetFieldText(row, f.name, FieldText(person, f.source));
    }
  }
}

// The packet's columns are the named query columns (package lists also carry IdNetPoo and
// IdNetPaket), then SfSpoLKP, then kPersonFields in table order. An empty dataset gives an empty
// string rather than an empty packet.
std::string TNETPOOBODM::PersonList(TSqlDataSet& rows, bool package) {
  ConnectOwned();
  if (rows.IsEmpty()) return {};
  const std::vector<TFieldDef>& columns = rows.DataSet().FieldDefs();
  TPacketLayout layout;
  if (package) {
    layout.AddColumns(columns,
                      {"IdNetPoo", "IdNetPaket", "IdPog", "IdPoo", "SfOsb", "Nzv", "SfSpo"});
  } else {
    layout.AddColumns(columns, {"IdPoo", "IdPog", "SfOsb", "Nzv", "SfSpo"});
  }
  layout.AddText("SfSpoLKP", 80);
  for (const TPersonField& f : kPersonFields) {
    if (f.width == 0) {
      layout.AddComputed(std::string(f.name), TFieldType::kDate);
    } else {
      layout.AddText(std::string(f.name), f.width);
    }
  }
  TMemTable packet = layout.NewTable();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const TMemTable& source = rows.DataSet();
    // AppendRow appends a packet row and copies the named columns. The lines after it fill that
    // same row, so they must follow it.
    layout.AppendRow(source, &packet);
    const std::string kind = KindName(FieldText(source, "SfSpo"));
    if (!kind.empty()) SetFieldText(&packet, "SfSpoLKP", kind);
    const TFieldView sf_osb = source.FieldByName("SfOsb");
    // A row without SfOsb keeps its person fields empty.
    if (!sf_osb.IsNull()) SetPersonFields(&packet, sf_osb.AsInteger());
  }
  // Returns the packet to its first row before it is serialised.
  packet.First();
  return DataSetToPacket(packet, -1);
}

// The three branches are tried in order: a person key wins over a contract key, and a contract key
// wins over the package. Whichever branch runs, its key texts that are not integers bind as 0.
std::string TNETPOOBODM::GetPooList(std::string_view id_net_paket_text,
                                    std::string_view id_pog_text, std::string_view sf_osb_text,
                                    bool contract_person) {
  const int64_t id_net_paket = KeyOrZero(id_net_paket_text);
  const int64_t id_pog = KeyOrZero(id_pog_text);
  const int64_t sf_osb = KeyOrZero(sf_osb_text);
  std::string packet;
  if (sf_osb != 0) {
    qPOO.SQL().Clear();
    qPOO.SQL().AddAll(kPackagePersonSql);
    qPOO.ParamByName("IdNetPaket").AsInteger(id_net_paket);
    qPOO.ParamByName("SfOsb").AsInteger(sf_osb);
    qPOO.Open();
    // When the package still holds an untransferred row for this person, that row is the whole
    // answer, and the contract is not searched.
    if (!qPOO.IsEmpty()) {
      packet = PersonList(qPOO, true);
      // The query is closed before the early return because qPOO is shared with the other list
      // methods.
      qPOO.Close();
      return packet;
    }
    qPOO.SQL().Clear();
    qPOO.SQL().AddAll(kContractPersonSql);
    qPOO.ParamByName("IdPog").AsInteger(id_pog);
    qPOO.ParamByName("SfOsb").AsInteger(sf_osb);
    qPOO.Open();
    packet = PersonList(qPOO, false);
  } else if (id_pog != 0) {
    const std::optional<int64_t> own = ContractPerson(id_pog);
    qPOO.SQL().Clear();
    // The own-person statement is used only when the caller asks for it and the contract has a
    // non-null IdPoo; otherwise every contract row is listed.
    if (contract_person && own) {
      qPOO.SQL().AddAll(kContractOwnPersonSql);
      qPOO.ParamByName("IdPoo").AsInteger(*own);
    } else {
      qPOO.SQL().AddAll(kContractPersonsSql);
      qPOO.ParamByName("IdPog").AsInteger(id_pog);
    }
    qPOO.Open();
    packet = PersonList(qPOO, false);
  } else {
    qPOO.SQL().Clear();
    qPOO.SQL().AddAll(kPackagePersonsSql);
    qPOO.ParamByName("IdNetPaket").AsInteger(id_net_paket);
    qPOO.Open();
    packet = PersonList(qPOO, true);
  }
  qPOO.Close();
  return packet;
}

// The packet takes the kDetailColumns fields, typed from the query and then overridden, followed
// by the kDetailFields strings. The vector sources maps packet field i to its column index in the
// query. Only the first sources.size() packet fields are copied from the query; the derived fields
// are filled from persons_.
std::string TNETPOOBODM::DetailList(TSqlDataSet& rows) {
  ConnectOwned();
  if (rows.IsEmpty()) return {};
  const std::vector<TFieldDef>& columns = rows.DataSet().FieldDefs();
  TMemTable packet;
  std::vector<int> sources;
  for (std::string_view name : kDetailColumns) {
    TFieldDef def = ColumnDef(columns, name);
    sources.push_back(rows.DataSet().FieldByName(name).Index());
    // The packet keeps the upper-case spelling from kDetailColumns, whatever case the database
    // reports.
    def.name = std::string(name);
    for (const TDetailOverride& o : kDetailOverrides) {
      if (o.name != name) continue;
      def.type = o.type;
      if (o.width != 0) def.width = o.width;
    }
    packet.AddField(def);
  }
  for (const TPersonField& f : kDetailFields)
    packet.AddField(Field(f.name, TFieldType::kString, f.width));
  packet.Open();

  for (rows.First(); !rows.Eof(); rows.Next()) {
    const TMemTable& source = rows.DataSet();
    packet.Append();
    for (size_t i = 0; i < sources.size(); ++i) {
      const TValue& v = source.Value(sources[i]);
      // Non-null values of string fields are written as text through SetFieldText. Other types and
      // nulls are set as raw values.
      if (packet.FieldDefs()[i].type == TFieldType::kString && !v.IsNull()) {
        SetFieldText(&packet, packet.FieldDefs()[i].name, v.AsString());
      } else {
        packet.SetValue(i, v);
      }
    }
    const TFieldView sf_osb = source.FieldByName("SfOsb");
    // A row without a valid, locatable person keeps its derived fields empty, but the row itself
    // stays in the packet.
    if (sf_osb.IsNull() || sf_osb.AsInteger() <= 0 || !persons_.LocateOsb(sf_osb.AsInteger())) {
      continue;
    }
    const TMemTable& person = persons_.CurrentOsb();
    for (const TPersonField& f : kDetailFields) {
      // DRZ has no source, so it stays empty in every row.
      if (f.source.empty()) continue;
      // The date of birth is written as text in the regional date format. A null date leaves
      // OSBROJLKP empty.
      if (f.source == "Roj") {
        const TFieldView roj = person.FieldByName("Roj");
        if (!roj.IsNull()) SetFieldText(&packet, f.name, regional::FormatDate(roj.AsDateTime()));
      } else {
        SetFieldText(&packet, f.name, FieldText(person, f.source));
      }
    }
  }
  packet.First();
  return DataSetToPacket(packet, -1);
}

// Every variant contains :SfSpo, so the kind is bound once, after the statement is complete. With
// no contract key, the package key text is converted the same way as the others.
std::string TNETPOOBODM::GetPooDetails(std::string_view id_net_paket_text,
                                       std::string_view id_pog_text, std::string_view sf_spo,
                                       bool contract_person) {
  const int64_t id_pog = KeyOrZero(id_pog_text);
  qPOO.SQL().Clear();
  if (id_pog != 0) {
    const std::optional<int64_t> own = ContractPerson(id_pog);
    qPOO.SQL().AddAll(kContractDetailsSql);
    if (contract_person && own) {
      qPOO.SQL().Add(kContractDetailsOwn);
      qPOO.SQL().Add(kContractDetailsOrder);
      qPOO.ParamByName("IdPoo").AsInteger(*own);
    } else {
      qPOO.SQL().Add(kContractDetailsAll);
      qPOO.SQL().Add(kContractDetailsOrder);
      qPOO.ParamByName("IdPog").AsInteger(id_pog);
    }
  } else {
    qPOO.SQL().AddAll(kPackageDetailsSql);
    qPOO.ParamByName("IdNetPaket").AsInteger(KeyOrZero(id_net_paket_text));
  }
  qPOO.ParamByName("SfSpo").AsString(sf_spo);
  qPOO.Open();
  std::string packet = DetailList(qPOO);
  qPOO.Close();
  return packet;
}

std::string TNETPOOBODM::GetHolderAndPooDetails(int64_t id_pog, int64_t id_net_paket) {
  qPOO.SQL().Clear();
  // Both halves of the UNION use the same kind ("P") and the same bound date, today.
  qPOO.SQL().AddAll(kHolderAndPersonsSql);
  qPOO.ParamByName("idpog").AsInteger(id_pog);
  qPOO.ParamByName("idnetpaket").AsInteger(id_net_paket);
  qPOO.ParamByName("sfspo").AsString(kSigningKind);
  qPOO.ParamByName("datum").AsDate(Today());
  qPOO.Open();
  std::string packet = DetailList(qPOO);
  qPOO.Close();
  return packet;
}

// Only positive keys add their part. If both keys are 0, the call returns early; if neither key is
// positive (for example, both negative), no part is added and the count check returns empty. For
// example, (5, 0) lists only package 5, and (5, 9) joins both parts with UNION.
std::string TNETPOOBODM::GetCurrentPoo(int64_t id_net_paket, int64_t id_pog) {
  if (id_net_paket == 0 && id_pog == 0) return {};
  qPOO.SQL().Clear();
  if (id_net_paket > 0) qPOO.SQL().AddAll(kCurrentOfPackageSql);
  if (id_net_paket > 0 && id_pog > 0) qPOO.SQL().Add(kCurrentUnion);
  if (id_pog > 0) qPOO.SQL().AddAll(kCurrentOfContractSql);
  if (qPOO.SQL().Count() == 0) return {};
  qPOO.SQL().Add(kCurrentOrder);
  if (id_net_paket > 0) qPOO.ParamByName("IDNETPAKET").AsInteger(id_net_paket);
  if (id_pog > 0) qPOO.ParamByName("IDPOG").AsInteger(id_pog);
  qPOO.ParamByName("DATE").AsDate(Today());
  qPOO.Open();
  // The five selected columns are exactly the ones PersonList names for a contract list. Package
  // rows appear here with a null IdPoo.
  std::string packet = PersonList(qPOO, false);
  qPOO.Close();
  return packet;
}

// Requires the package to exist and to have a contract, and throws otherwise. A package with no
// rows returns without writing anything. Every write goes through TPendingRow, so on failure the
// caller's transaction holds whatever was already posted.
void TNETPOOBODM::TransferPaketPoo(std::string_view id_net_paket_text) {
  ConnectOwned();
  const int64_t id_net_paket = KeyOrZero(id_net_paket_text);
  if (!packages_.FindPackage(id_net_paket)) throw EZoras(Msg(msg::ecInternalErrorIdNetPaket));
  const TFieldView pog_field = packages_.CurrentPackage().FieldByName("IdPog");
  if (pog_field.IsNull()) throw EZoras(Msg(msg::ecInternalErrorIdPog));
  const int64_t id_pog = pog_field.AsInteger();
  if (!tblPaketPersons.FindByKey({TValue::Integer(id_net_paket)})) return;
  for (tblPaketPersons.First(); !tblPaketPersons.Eof(); tblPaketPersons.Next()) {
    // A row that already has IdPoo was transferred earlier. Skipping it keeps repeated transfers
    // from duplicating contract rows.
    if (!tblPaketPersons.FieldByName("IdPoo").IsNull()) continue;
    const int64_t sf_osb = tblPaketPersons.FieldByName("SfOsb").AsInteger();
    int64_t id_poo = 0;
    // The contract match is by (IdPog, SfOsb). An existing contract row is reused, and its IdPoo
    // is written back to the package row.
    const bool added = !tblPOOByPog.FindByKey({TValue::Integer(id_pog), TValue::Integer(sf_osb)});
    if (added) {
      std::string name;
      // If the person cannot be located, the new POO row gets an empty Nzv.
      if (persons_.LocateOsb(sf_osb)) name = FieldText(persons_.CurrentOsb(), "OsbNzvIme");
      TPendingRow pending(tblPOOByPog, TPendingRow::TStart::kInsert);
      TMemTable& row = pending.Row();
      id_poo = TBODM::CreateOnConnection<TIDBODM>(RequireConnection())->NextId(kPooCounter);
      row.FieldByName("IdPoo").SetInteger(id_poo);
      row.FieldByName("IdPog").SetInteger(id_pog);
      row.FieldByName("SfOsb").SetInteger(sf_osb);
      SetFieldText(&row, "Nzv", name);
      row.FieldByName("SfSpo").SetValue(tblPaketPersons.FieldByName("SfSpo").Value());
      pending.Post();
    } else {
      id_poo = tblPOOByPog.FieldByName("IdPoo").AsInteger();
    }
    // This edits the current package row of the loop, which links it to the contract and to the
    // POO row.
    TPendingRow pending(tblPaketPersons, TPendingRow::TStart::kEdit);
    tblPaketPersons.FieldByName("IdPoo").SetInteger(id_poo);
    tblPaketPersons.FieldByName("IdPog").SetInteger(id_pog);
    pending.Post();
    // Only a newly created POO row can become the contract's own authorised person, and only when
    // the contract has none. With two new persons, the first one posted takes the role.
    if (!added) continue;
    if (!contracts_.LocatePog(id_pog))
      ThrowInternalError("POG " + std::to_string(id_pog) + " not found");
    if (contracts_.CurrentPog().FieldByName("IdPoo").IsNull()) {
      contracts_.SavePogParties({.id_pog = id_pog, .id_poo = TValue::Integer(id_poo)});
    }
  }
}

}  // namespace zoras
