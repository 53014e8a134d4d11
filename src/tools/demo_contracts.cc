/*
 * Fills the demo's contract tables from the clients that have a bank account. TContracts first
 * inserts the two account kinds and the INISET row naming the current-account kind. It then walks
 * the clients in SfOsb order, and each client's place in that order picks which contracts,
 * accounts, authorised persons, positions and member rows it gets. Keys come from four counters
 * starting at zero, except member-history keys, which come from the database sequence. Finally the
 * last keys used are written into row 1 of ID.
 */
#include "tools/demo_contracts.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "clients/packet_layout.h"
#include "tools/demo_market_data.h"
#include "tools/demo_rows.h"

namespace zoras {
namespace {

// The rows of one table.
class TRowInsert {
 public:
  // Keeps only a view of the table name, so the name must outlive the object; every caller here
  // passes a literal.
  TRowInsert(TDbConnection& db, std::string_view table) : db_(db), table_(table) {}
  void Run(const TDemoRow& row) { InsertDemoRow(db_, table_, row); }

 private:
  TDbConnection& db_;
  std::string_view table_;
};

TValue Text(std::string_view text) { return TValue::Text(std::string(text)); }
TValue Int(int64_t value) { return TValue::Integer(value); }
TValue Day(TDateTime day) { return TValue::Date(day); }

// The markets and members of the demo's reference data.
constexpr int kExchange = 8;
constexpr int kFundsMarket = 50;
constexpr int kMembers[] = {1, 2};

struct TClient {
  int64_t sf_osb;
  std::string ime, nzv, nsl, pst, mst, account;
};

// Only clients with KrtBnk set are read, ordered by SfOsb so that each client's index, which
// drives every pattern below, follows the key order. The account text comes from DemoClientAccount
// of SfOsb, not from KrtBnk.
std::vector<TClient> ReadClients(TDbConnection& db) {
  TMemTable rows = db.Query(
      "SELECT SfOsb, Ime, Nzv, Nsl, Pst, Mst, KrtBnk FROM OSB WHERE KrtBnk IS NOT NULL "
      "ORDER BY SfOsb");
  std::vector<TClient> clients;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    clients.push_back({rows.FieldByName("SfOsb").AsInteger(), FieldText(rows, "Ime"),
                       FieldText(rows, "Nzv"), FieldText(rows, "Nsl"), FieldText(rows, "Pst"),
                       FieldText(rows, "Mst"),
                       DemoClientAccount(rows.FieldByName("SfOsb").AsInteger())});
  }
  return clients;
}

// The next value of the member history's key sequence, which the module draws from too.
int64_t NextPogBonId(TDbConnection& db) {
  // One query per member row, each taking the sequence's next value.
  return db.Query("SELECT NEXTVAL FOR POGBON_IDPOGBON_SEQ AS NewId FROM SYSIBM.SYSDUMMY1")
      .FieldByName("NewId")
      .AsInteger();
}

class TContracts {
 public:
  TContracts(TDbConnection& db, TDateTime today)
      : db_(db),
        today_(today),
        pog_(db, "POG"),
        pos_(db, "POS"),
        pogbon_(db, "POGBON"),
        rcn_(db, "RCN"),
        poo_(db, "POO") {}

  void Run() {
    TRowInsert rcv(db_, "RCV");
    rcv.Run({{"SfRcv", Text("T")},
             {"Krt", Text("TRR")},
             {"Nzv", Text("Transakcijski račun")},
             {"St", Text("01")}});
    rcv.Run({{"SfRcv", Text("V")},
             {"Krt", Text("VAR")},
             {"Nzv", Text("Varčevalni račun")},
             {"St", Text("02")}});
    // Names "T", the current-account kind inserted just above.
    TRowInsert(db_, "INISET").Run({{"KLJUC", Text("SfRcv_TRR")}, {"Vrednost", Text("T")}});

    const std::vector<TClient> clients = ReadClients(db_);
    for (size_t i = 0; i < clients.size(); ++i) AddClient(clients, static_cast<int>(i));

    // The counters now hold the highest IdPog, IdPos, SfRcn and IdPoo given out; row 1 of ID
    // records them.
    db_.Execute(
        "UPDATE ID SET IdPog = :IDPOG, IdPos = :IDPOS, SfRcn = :SFRCN, IDPOO = :IDPOO "
        "WHERE Id = 1",
        {{"IDPOG", Int(id_pog_)},
         {"IDPOS", Int(id_pos_)},
         {"SFRCN", Int(sf_rcn_)},
         {"IDPOO", Int(id_poo_)}});
  }

 private:
  void AddClient(const std::vector<TClient>& clients, int i) {
    const TClient& c = clients[i];
    // Client 0 opened 700 days ago, client 10 opened 570 days ago.
    const TDateTime opened = today_.AddDays(-700 + 13 * i);
    // Every fifth client gave a power of attorney to the next one.
    const TClient* attorney = i % 5 == 2 ? &clients[(i + 1) % clients.size()] : nullptr;
    // Every eighth client closed his first trading contract a month ago and has a new one.
    const bool closed = i % 8 == 7;
    // For i = 7, which is both closed and an attorney case, the closed contract names the attorney
    // and its replacement does not.
    AddContract(c, i, "N", opened, closed ? today_.AddDays(-30) : TDateTime(), attorney);
    if (closed) AddContract(c, i, "N", today_.AddDays(-30), TDateTime(), nullptr);
    // Fund contracts go to indexes 1, 4, 7, ..., opened 40 days after the client's first contract.
    if (i % 3 == 1) AddContract(c, i, "X", opened.AddDays(40), TDateTime(), nullptr);
    if (i % 10 == 5) AddContract(c, i, "U", opened.AddDays(90), TDateTime(), attorney);
  }

  void AddContract(const TClient& c, int i, std::string_view kind, TDateTime opened,
                   TDateTime closed, const TClient* attorney) {
    // Pre-increment: the first contract gets IdPog 1.
    const int64_t id_pog = ++id_pog_;
    const bool fund = kind == "X";
    const bool foreign = !fund && i % 3 == 0;
    // IdPog 1 gives "T-10001" for a trading contract; IdPog 3 gives KrtKDD "KD700021".
    const std::string krt = std::string(fund          ? "S-"
                                        : kind == "U" ? "G-"
                                                      : "T-") +
                            std::to_string(10000 + id_pog);
    const std::string krt_kdd = "KD" + std::to_string(700000 + id_pog * 7);
    // Odd and even indexes alternate between organisations 1 and 2, and UsrPog follows the
    // organisation.
    const int sf_org = i % 2 + 1;

    // The current account first: the contract names it as its default.
    const int64_t sf_rcn = AddAccount(c, id_pog, "T", sf_org);
    // Indexes 0, 6, 12, ... also get a savings account; since i % 6 == 0 implies i % 3 == 0, these
    // contracts are also foreign.
    if (i % 6 == 0 && !fund) AddAccount(c, id_pog, "V", sf_org);

    // Built as a list so the optional columns below can be appended before the single insert.
    std::vector<std::pair<std::string_view, TValue>> row = {
        {"IdPog", Int(id_pog)},
        {"SfOsbPog", Int(2)},
        {"SfOrg", Int(sf_org)},
        {"SfOsb", Int(c.sf_osb)},
        {"SfDjv", Text(kind)},
        {"Krt", Text(krt)},
        {"Nzv", Text(UpperText(c.nzv + " " + c.ime))},
        {"DanPog", Day(opened)},
        {"SfTrg", Int(fund ? kFundsMarket : kExchange)},
        {"SfRcn", Int(sf_rcn)},
        {"SfKrs", Text("P")},
        {"PtfVp", Text("D")},
        {"PtfGot", Text("D")},
        {"PogDmc", Text(fund ? "N" : "D")},
        {"PogTT", Text(foreign ? "D" : "N")},
        {"TxtNsl", Text(c.nsl + "\r\n" + c.pst + " " + c.mst)},
        {"PorocanjeBPD", Text(fund ? "N" : "D")},
        {"rbBrezAkontacije", Text("D")},
        {"UsrPog", Text(sf_org == 1 ? "ana" : "novak")},
        {"SfOrgPog", Int(sf_org)}};
    // A fund-marketing contract has no depository account of its own.
    if (!fund) row.emplace_back("KrtKDD", Text(krt_kdd));
    if (fund) {
      row.emplace_back("SfPog", Text("S"));
      row.emplace_back("SfVltVrd", Text("E"));
    }
    // A default TDateTime means no closing day; only a real date adds DanPrp.
    if (closed > TDateTime()) row.emplace_back("DanPrp", Day(closed));
    // The contract names its authorised person by the person's row in POO.
    if (attorney != nullptr) {
      // The POO key is taken by pre-increment, and the same value is written into the contract at
      // IdPoo below.
      poo_.Run({{"IdPoo", Int(++id_poo_)},
                {"IdPog", Int(id_pog)},
                {"SfOsb", Int(attorney->sf_osb)},
                {"Nzv", Text(UpperText(attorney->nzv + " " + attorney->ime))},
                {"SfSpo", Text("P")},
                {"DANPGK", Day(opened)}});
      row.emplace_back("IdPoo", Int(id_poo_));
    }

    if (!fund) {
      // Two position rows per trading contract, N and R, both dated from the opening.
      for (std::string_view position : {"N", "R"}) {
        pos_.Run({{"IdPos", Int(++id_pos_)},
                  {"IdPog", Int(id_pog)},
                  {"SfPos", Text(position)},
                  {"Dan", Day(opened)}});
      }
      // The domestic member from the start; every fourth client changed it two months ago.
      const int member = kMembers[i % 2];
      AddMember(id_pog, "D", member, opened);
      // For i = 0, opened 700 days ago: member 1 from the opening, then member 2 from 60 days ago.
      // A contract opened within the last 60 days keeps its first member.
      if (i % 4 == 0 && opened < today_.AddDays(-60)) {
        AddMember(id_pog, "D", kMembers[(i + 1) % 2], today_.AddDays(-60));
      }
      // A foreign contract's type T member is always member 2.
      if (foreign) AddMember(id_pog, "T", kMembers[1], opened);
    }
    // The contract row goes in last, after the rows that carry its IdPog.
    pog_.Run(row);
  }

  int64_t AddAccount(const TClient& c, int64_t id_pog, std::string_view kind, int sf_org) {
    const int64_t sf_rcn = ++sf_rcn_;
    // The register keeps the account as "SI56 dddd ...": the country and check digits go
    // to IBAN, the rest is the account number.
    const std::string number = c.account.size() > 5 ? c.account.substr(5) : c.account;
    // The savings account gets the "-V" suffix so the two accounts of one contract differ. The
    // holder name is cut to 40 by CutUtf8.
    rcn_.Run({{"SfRcn", Int(sf_rcn)},
              {"IdPog", Int(id_pog)},
              {"SfOsb", Int(c.sf_osb)},
              {"SfOrg", Int(sf_org)},
              {"Rcn", Text(kind == "T" ? number : number + "-V")},
              {"IBAN", Text(c.account.substr(0, 4))},
              {"SfRcv", Text(kind)},
              {"OsbIme", Text(CutUtf8(c.ime + " " + c.nzv, 40))},
              {"SfVlt", Text("E")},
              {"Akt", Text("D")}});
    return sf_rcn;
  }

  void AddMember(int64_t id_pog, std::string_view type, int sf_bnt, TDateTime from) {
    // Only the date part is stored, so a member's validity starts at midnight.
    pogbon_.Run({{"IdPogBon", Int(NextPogBonId(db_))},
                 {"IdPog", Int(id_pog)},
                 {"SfType", Text(type)},
                 {"SfBnt", Int(sf_bnt)},
                 {"VeljaOD", TValue::DateTime(from.DatePart())}});
  }

  TDbConnection& db_;
  const TDateTime today_;
  TRowInsert pog_, pos_, pogbon_, rcn_, poo_;
  int64_t id_pog_ = 0;
  int64_t id_pos_ = 0;
  int64_t sf_rcn_ = 0;
  int64_t id_poo_ = 0;
};

}  // namespace

void InsertDemoContracts(TDbConnection& db, TDateTime today) {
  // Whole days only, so every date derived from today carries no time.
  TContracts(db, today.DatePart()).Run();
}

}  // namespace zoras
