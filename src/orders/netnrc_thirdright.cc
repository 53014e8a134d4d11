// TNETNRCBODM: the listings of a package's third-right entries (NETPT), their
// securities, beneficiaries and further persons.
#include "orders/netnrc.h"

#include <string>
#include <vector>

#include "base/errors.h"
#include "base/messages.h"
#include "clients/packet_layout.h"
#include "db/sql_text.h"
#include "packet/packet_writer.h"

namespace zoras {
namespace {

// The entry kind is inner-joined to SFPT, so an entry whose SFPT has no row there is not listed.
// The contract on IDPOGDPT is outer-joined, so POGNZV is null when there is none.
constexpr std::string_view kNetPtSql =
    "SELECT T.*, S.NZV, P.NZV AS POGNZV\n"
    "FROM SFPT S, NETPT T\n"
    " LEFT OUTER JOIN POG P ON T.IDPOGDPT = P.IDPOG\n"
    "WHERE T.IdNetPaket = :IDNETPAKET AND T.SFPT = S.SFPT";
// Same shape as kNetPtSql, with the security table SFVP in place of SFPT.
constexpr std::string_view kNetPtVpSql =
    "SELECT T.*, S.NZV, P.NZV AS POGNZV\n"
    "FROM SFVP S, NETPTVP T\n"
    " LEFT OUTER JOIN POG P ON T.IDPOGDPT = P.IDPOG\n"
    "WHERE T.IdNetPaket = :IDNETPAKET AND T.SFVP = S.SFVP";
constexpr std::string_view kNetPtUprSql =
    "SELECT T.*\n"
    "FROM NETPTUPR T\n"
    "WHERE T.IdNetPaket = :IDNETPAKET";
// Only SIF rows of the UPRDNS code list name the further person's kind. An entry whose code is not
// in that list drops out of the listing.
constexpr std::string_view kNetPtUprDnsSql =
    "SELECT T.*, S.NZV AS SFUPRDNSLkp\n"
    "FROM SIF S, NETPTUPRDNS T\n"
    "WHERE T.IdNetPaket = :IDNETPAKET AND T.SFUPRDNS = S.SIF AND S.SSF = 'UPRDNS'";
// The columns of the entries' packet, in this order.
constexpr std::string_view kEntryColumns[] = {"IDNETPT",
                                              "SFDJV",
                                              "IDPOG",
                                              "IDPOGDPT",
                                              "DAN",
                                              "DANKNZ",
                                              "SFPT",
                                              "PREDMETZASTAVE",
                                              "NACINOBRACUNASTO",
                                              "SFSTO",
                                              "VELJADO",
                                              "VRD",
                                              "IZBRIS",
                                              "SFPRTEM",
                                              "IDNETPAKET",
                                              "STATUS",
                                              "GLAVNICA",
                                              "OBRESTI",
                                              "IDPOGTRP",
                                              "PREDDOSP",
                                              "GLVTCJODK",
                                              "TIPUPRAVICENJA",
                                              "DANIZBRISA",
                                              "PRTEMOPOMBA",
                                              "Nzv",
                                              "POGNZV"};
// The entry key breaks ties and orders a listing without a sort column.
constexpr std::string_view kThirdRightKeys[] = {"IDNETPT", "IDNETPTVP", "IDNETPTUPR",
                                                "IDNETPTUPRDNS"};

// The ORDER BY clause of a listing: the column `sort` when given (of the listed table,
// named without an alias), then the entry key `key`.
std::string ListingOrder(std::string_view sort, std::string_view key) {
  // The key always closes the clause, so rows that tie on the sort column keep a stable order.
  const std::string key_order = "T." + std::string(key);
  if (sort.empty()) return "ORDER BY " + key_order;
  // The parsed column is prefixed with "T." below, so it must be a column of the listed table.
  const std::vector<TOrderItem> items = ParseOrderList(sort);
  // A second column or a qualified name would slip past the single "T." prefix. Either is refused
  // with the bad-sort message before any statement is run.
  if (items.size() != 1 || items[0].column.find('.') != std::string::npos) {
    throw EZoras(Msg(msg::ecBadSortOrder, {sort}));
  }
  return "ORDER BY T." + OrderListText(items) + ", " + key_order;
}

// The entries' packet: these columns, then the status's name and the right's name marked
// when the entry deletes a registered right.
void AddEntryFields(TPacketLayout* layout, const std::vector<TFieldDef>& columns) {
  // Columns are taken by name from the query, in the fixed order of kEntryColumns. The two lookup
  // texts always come last.
  for (std::string_view name : kEntryColumns) layout->AddColumn(columns, name);
  layout->AddText("STATUSLkp", 20);
  layout->AddText("NZVLkp", 57);
}
void SetEntryTexts(TMemTable* table) {
  // An empty status or right name leaves its lookup field null rather than empty text.
  const std::string status = TNETNRCBODM::StatusName(FieldText(*table, "STATUS"));
  if (!status.empty()) SetFieldText(table, "STATUSLkp", status);
  std::string name = FieldText(*table, "Nzv");
  // When IZBRIS is "D", the deletion text is appended after the right's name.
  if (FieldText(*table, "IZBRIS") == "D") name += Msg(msg::ecTextPtIzbris);
  if (!name.empty()) SetFieldText(table, "NZVLkp", name);
}

}  // namespace

std::string TNETNRCBODM::ThirdRightListing(std::string_view sql, int64_t id_net_paket,
                                           std::string_view sort, std::string_view key) {
  // Only the NETPT listing gets the fixed entry layout and lookup texts. The other three pass
  // every query column through as it comes.
  const bool entries = key == kThirdRightKeys[0];
  // Package 0 returns an empty packet before any statement. An empty packet also comes back when
  // the query finds no rows.
  if (id_net_paket == 0) return {};
  // The order clause is built before the query opens. A refused sort therefore throws while qOrder
  // is still closed.
  qOrder.SQL().SetText(std::string(sql) + "\n" + ListingOrder(sort, key));
  qOrder.ParamByName("IDNETPAKET").AsInteger(id_net_paket);
  qOrder.Open();
  std::string packet;
  if (!qOrder.IsEmpty()) {
    const std::vector<TFieldDef>& columns = qOrder.DataSet().FieldDefs();
    TPacketLayout layout;
    if (entries) {
      AddEntryFields(&layout, columns);
    } else {
      layout.AddRemainingColumns(columns);
    }
    TMemTable table = layout.NewTable();
    for (qOrder.First(); !qOrder.Eof(); qOrder.Next()) {
      layout.AppendRow(qOrder.DataSet(), &table);
      // SetEntryTexts writes into the row AppendRow has just added, so it must come after it.
      if (entries) SetEntryTexts(&table);
    }
    // The table is rewound to its first row before it is turned into a packet.
    table.First();
    packet = DataSetToPacket(table, -1);
  }
  // qOrder is closed whether or not rows were found, so the next listing can set its own SQL.
  qOrder.Close();
  return packet;
}

// Each public listing pairs one statement with its key from kThirdRightKeys. Index 0 is also what
// switches on the entry layout in ThirdRightListing.
std::string TNETNRCBODM::ListNetPt(int64_t id_net_paket, std::string_view sort) {
  return ThirdRightListing(kNetPtSql, id_net_paket, sort, kThirdRightKeys[0]);
}
std::string TNETNRCBODM::ListNetPtVp(int64_t id_net_paket, std::string_view sort) {
  return ThirdRightListing(kNetPtVpSql, id_net_paket, sort, kThirdRightKeys[1]);
}
std::string TNETNRCBODM::ListNetPtUpr(int64_t id_net_paket, std::string_view sort) {
  return ThirdRightListing(kNetPtUprSql, id_net_paket, sort, kThirdRightKeys[2]);
}
std::string TNETNRCBODM::ListNetPtUprDns(int64_t id_net_paket, std::string_view sort) {
  return ThirdRightListing(kNetPtUprDnsSql, id_net_paket, sort, kThirdRightKeys[3]);
}

}  // namespace zoras
