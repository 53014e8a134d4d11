// Third rights: the code lists, entries saved, listed, summed up, confirmed and deleted,
// their securities and persons with the share rule, and the register they are carried
// into, all or nothing and only once; on both drivers.
#include "orders/thirdright.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/messages.h"
#include "db/transaction.h"
#include "orders/orders_fixture.h"
#include "support/error_of.h"
#include "support/golden.h"

namespace zoras {
namespace {

// Today is 16.03.2026 (the clients' fixture). Contracts: 3 of client 7, depository
// contract 40 and the closed one 42, member contract 41. Kinds of right 1, 3 (active)
// and 9 (inactive); legal bases, services, entitlement types and roles.
class ThirdRightTest : public OrdersTest {
 protected:
  // Each contract below exists to show one rule of the code lists. Contract 40 is the only
  // depository contract listed: 42 closed the day before today and 43 hangs under 40 through
  // IdPogDepo. Contract 41 is the only member listed: 44 is the same kind of contract, but on
  // market 1 instead of 8.
  void SetUp() override {
    OrdersTest::SetUp();
    if (IsSkipped()) return;
    AddPog(3, "SfOsb, SfDjv, Nzv, KrtKDD", "7, 'N', 'Kovač Žiga', 'K3'");
    AddPog(40, "SfDjv, Nzv, KrtKDD", "'R', 'Skrbniški račun NLB', 'D40'");
    AddPog(42, "SfDjv, Nzv, KrtKDD, DanPrp", "'R', 'Zaprti skrbniški', 'D42', '2026-03-15'");
    AddPog(43, "SfDjv, Nzv, KrtKDD, IdPogDepo", "'R', 'Podračun', 'D43', 40");
    AddPog(41, "SfDjv, Nzv, SfTrg", "'A', 'Član KDD Ilirika', 8");
    AddPog(44, "SfDjv, Nzv, SfTrg", "'A', 'Član drugega trga', 1");
    // Kind 9 is inactive, so GetSfPt lists only 1 and 3, ordered by name: "Užitek" comes before
    // "Zastava".
    Run("INSERT INTO SFPT (SFPT, NZV, AKT) VALUES (1, 'Zastava finančnih instrumentov', 'D'), "
        "(3, 'Užitek', 'D'), (9, 'Opuščena pravica', 'N')");
    // The legal-basis codes look like dates but are plain keys; the inactive third one is missing
    // from GetLegalBases and gives no name in GetNetPt.
    Run("INSERT INTO SFPRTEM (SFPRTEM, NZV, AKT) VALUES ('2001-01-01', 'Pogodba', 'D'), "
        "('2002-02-02', 'Sodna odločba', 'D'), ('2003-03-03', 'Stara podlaga', 'N')");
    // GetServices("N", "Z") keeps active services of group Z and activity N, ordered by name: 71
    // before 70. Service 72 is inactive and 73 is in group X, so asking for group Y gives nothing.
    Run("INSERT INTO SFDOG (SFDOG, NZV, SFPDG, SFDJV, AKT) VALUES "
        "(70, 'Vpis zastave', 'Z', 'N', 'D'), (71, 'Izbris zastave', 'Z', 'N', 'D'), "
        "(72, 'Neaktivna storitev', 'Z', 'N', 'N'), (73, 'Druga skupina', 'X', 'N', 'D')");
    // Entitlement types O and G are both active and come back as "G,O". Of the roles, only Z is
    // active.
    Run("INSERT INTO SIF (SSF, SIF, NZV, AKT) VALUES ('TIPUPRPT', 'O', 'Obresti', 'D'), "
        "('TIPUPRPT', 'G', 'Glavnica', 'D'), ('UPRDNS', 'Z', 'Zastopnik', 'D'), "
        "('UPRDNS', 'S', 'Skrbnik', 'N')");
    Run("INSERT INTO FIS (SfFis, NZV) VALUES ('P', 'Delnice'), ('B', 'Obveznice'), "
        "('D', 'Drugo')");
    // Each instrument points at a class: A at P, O at B and K at D. The securities below take
    // their instrument from this table.
    Run("INSERT INTO FIN (SfFin, NZV, SFFIS) VALUES ('A', 'Delnica', 'P'), "
        "('O', 'Obveznica', 'B'), ('K', 'Kupon', 'D')");
    Run("UPDATE SFVP SET SfFin = 'A' WHERE SfVP = 12");
    Run("UPDATE SFVP SET SfFin = 'O', ZpdVp = '2030-01-01' WHERE SfVP = 13");
    // GetPledgeableSecurities lists only 12 and 13. Security 14 matures on the fixture's today,
    // and 15 is of instrument K with no maturity date.
    Run("INSERT INTO SFVP (SfVP, Krt, Nzv, SfFin, ZpdVp) VALUES "
        "(14, 'RS21', 'Zapadla obveznica', 'O', '2026-03-16'), (15, 'KUP1', 'Kupon', 'K', NULL)");
    // Packages 5 and 6 are both on contract 3 of client 7. The child-list tests use this to tell
    // reads by package from reads by entry.
    AddPaket(5, "SfOsb, IdPog, Status", "7, 3, 'V'");
    AddPaket(6, "SfOsb, IdPog, Status", "7, 3, 'V'");
    // The module works on the fixture's own connection dm_, so what it writes is visible to Row,
    // Count and Trail.
    tr_ = TBODM::CreateOnConnection<TTHIRDRIGHT>(*dm_);
  }
  void TearDown() override {
    // Released ahead of the base teardown, because it was created on that fixture's connection.
    tr_.reset();
    OrdersTest::TearDown();
  }

  // A pledge of kind 1 on contract 3 in package `paket`, with every value given.
  static TNetPtSave Pledge(int64_t paket = 5) {
    // Sets every optional value, so a test can reset single ones. The values are active codes of
    // the fixture: kind 1, service 70, legal basis 2001-01-01, entitlement O, member contract 41
    // and depository contract 40.
    TNetPtSave e;
    e.sfpt = 1;
    e.id_net_paket = paket;
    e.service = 70;
    e.interest = 2.5;
    e.value = 1000;
    e.principal = 900;
    e.price = 12.75;
    // Stored as D in PREDDOSP; see EarlyMaturityTextsBecomeCodes.
    e.early_maturity = "da";
    e.status = "V";
    e.entitlement_type = "O";
    e.legal_basis_note = "Kreditna pogodba 12/2026";
    e.legal_basis = "2001-01-01";
    e.activity_kind = "N";
    // date_to is stored as VELJADO and date_from as DAN. DANKNZ is not given here; the save fills
    // it with today.
    e.date_to = TDateTime::Encode(2027, 12, 31, 0, 0, 0);
    e.date_from = TDateTime::Encode(2026, 3, 20, 0, 0, 0);
    e.member_contract = 41;
    e.depository_contract = 40;
    e.contract = 3;
    return e;
  }
  // An entry written straight into NETPT.
  void AddEntry(int id, int paket, int sfpt, const std::string& izbris, const std::string& status,
                const std::string& idpt = "NULL") {
    // Writes the row directly instead of through SaveNetPt, so these rows leave no Trail entries.
    // The contract, dates and NACINOBRACUNASTO are fixed; only the key, package, kind, IZBRIS,
    // status and IDPT vary. `idpt` is an SQL literal, and its NULL default means the right is not
    // yet in the register.
    Run("INSERT INTO NETPT (IDNETPT, SFDJV, IDPOG, DAN, DANKNZ, SFPT, NACINOBRACUNASTO, IZBRIS, "
        "IDNETPAKET, STATUS, IDPT, DANIZBRISA) VALUES (" +
        std::to_string(id) + ", 'N', 3, '2026-03-10', '2026-03-10', " + std::to_string(sfpt) +
        ", 'K', '" + izbris + "', " + std::to_string(paket) + ", '" + status + "', " + idpt +
        ", '2026-04-30')");
  }
  // The named columns of one NETPT row as the '/'-joined text the expectations compare: NULL shows
  // as <null>, dates as dd.mm.yyyy and decimals with a comma.
  std::string Entry(int64_t id, const std::vector<std::string>& columns) {
    return Row("NETPT", "IDNETPT", id, columns);
  }
  // Rows counts the records of a packet. A missing entry gives a packet with zero rows, not an
  // empty string.
  static size_t Rows(const std::string& packet) { return LoadPacket(packet).RecordCount(); }
  // Entry 1 of package 5: a pledge of KRKG and PETG, two beneficiaries and a person with
  // a role.
  void AddPledgeWithChildren() {
    // On an empty NETPT the first save draws key 1. AddNetPtVp takes the entry, security, lot,
    // package and depository contract. The person struct runs role, share, place (MTS), address
    // (NSL), name (NZV) and account (RCN). The first two persons are beneficiaries, with shares 60
    // and 40. The third, with role Z, goes to NETPTUPRDNS.
    ASSERT_EQ(tr_->SaveNetPt(Pledge(), 0), 1);
    tr_->AddNetPtVp(1, 12, 100, 5, 40);
    tr_->AddNetPtVp(1, 13, 25.5, 5, 40);
    tr_->AddNetPtUpr(1, 5, false, {"", 60, "Ljubljana", "Slovenska 1", "Banka Koper d.d.", "SI56"});
    tr_->AddNetPtUpr(1, 5, false, {"", 40, "Koper", "Pristaniška 2", "Hranilnica", "SI57"});
    tr_->AddNetPtUpr(1, 5, true, {"Z", 100, "Maribor", "Glavni trg 3", "Odvetnik", ""});
  }

  // Carries entry `id` into the register in a transaction of its own, as headquarters do.
  void Transfer(int64_t id) {
    // TransferNetPt locks the entry row, and a lock needs an open transaction
    // (TransferOfAMissingEntryOrRightFails). Running each transfer in its own transaction also
    // rolls back everything it wrote if it fails.
    RunInTransaction(dm_->dbZor(), [&] { tr_->TransferNetPt(id); });
  }

  std::unique_ptr<TTHIRDRIGHT> tr_;
};

// Every test below runs once on SQLite and once on PostgreSQL against the same golden files.
INSTANTIATE_TEST_SUITE_P(Drivers, ThirdRightTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// ---- Code lists

TEST_P(ThirdRightTest, CodeListsHoldTheActiveCurrentRowsByName) {
  // Fields gives one field of every record in packet order, joined with commas. The expected order
  // therefore also checks each list's sort.
  struct Case {
    const char* label;
    std::string packet;
    const char* field;
    const char* values;
  } cases[] = {
      {"kinds", tr_->GetSfPt(), "NZV", "Užitek,Zastava finančnih instrumentov"},
      {"legal bases", tr_->GetLegalBases(), "SFPRTEM", "2001-01-01,2002-02-02"},
      {"entitlements", tr_->GetEntitlementTypes(), "SIF", "G,O"},
      {"roles", tr_->GetUprDnsKinds(), "SIF", "Z"},
      {"depository", tr_->GetDepoContracts(), "IdPog", "40"},
      {"members", tr_->GetKddMembers(), "IDPOG", "41"},
      {"services", tr_->GetServices("N", "Z"), "SFDOG", "71,70"},
      {"other group", tr_->GetServices("N", "Y"), "SFDOG", ""},
      {"securities", tr_->GetPledgeableSecurities(), "SFVP", "12,13"},
  };
  std::string all;
  for (const Case& c : cases) {
    EXPECT_EQ(Fields(c.packet, c.field), c.values) << c.label;
    all += std::string(c.label) + ":\n" + c.packet + "\n";
  }
  // All the packets go into one golden file, so both drivers must produce byte-identical packets.
  ExpectGolden("orders/golden/thirdright_code_lists.txt", all);
}

// ---- Entries

TEST_P(ThirdRightTest, SaveNetPtMakesAKeyOrUsesTheGivenOne) {
  // NewNetPtId draws the next key (2) without writing a row. The save that passes 2 uses that key,
  // and the following save with 0 gets 3, so the drawn key is never handed out twice.
  EXPECT_EQ(tr_->SaveNetPt(Pledge(), 0), 1);
  EXPECT_EQ(tr_->NewNetPtId(), 2);
  // The branch asked for key 2 first; the entry is made under it.
  EXPECT_EQ(tr_->SaveNetPt(Pledge(), 2), 2);
  EXPECT_EQ(tr_->SaveNetPt(Pledge(), 0), 3);
  // Traced from Pledge(): IDPOGDPT 40 is the depository contract, IDPOGTRP 41 the member contract,
  // SFSTO 70 the service and GLVTCJODK 12,75 the price. IZBRIS N and NACINOBRACUNASTO K are not in
  // TNetPtSave, so the save supplies them.
  EXPECT_EQ(Entry(1, {"IDNETPAKET", "SFPT", "IDPOG", "IDPOGDPT", "IDPOGTRP", "SFDJV", "STATUS",
                      "IZBRIS", "NACINOBRACUNASTO", "SFPRTEM", "TIPUPRAVICENJA", "PREDDOSP",
                      "PRTEMOPOMBA", "SFSTO", "GLAVNICA", "OBRESTI", "VRD", "GLVTCJODK", "IDPT"}),
            "5/1/3/40/41/N/V/N/K/2001-01-01/O/D/Kreditna pogodba 12/2026/70/900/2,5/1000/"
            "12,75/<null>");
  // DAN is date_from, DANKNZ is today (16.03.2026), VELJADO is date_to, and DANIZBRISA stays empty
  // on a new entry.
  EXPECT_EQ(Entry(1, {"DAN", "DANKNZ", "VELJADO", "DANIZBRISA"}),
            "20.03.2026/16.03.2026/31.12.2027/<null>");
  // "+" marks an insert in the audit trail and "^" an update.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"+ NETPT 1", "+ NETPT 2", "+ NETPT 3"}));
}

// Passing an existing key updates that row. Amounts and the service left unset keep their stored
// values (900/2,5/1000/12,75/70). The member contract 0, the status "0" and the unset date_to are
// written as given, so VELJADO becomes empty. A new row with the same input gets NULL for every
// unset amount.
TEST_P(ThirdRightTest, SaveNetPtWithoutAmountsKeepsTheStoredOnesAndLeavesNewOnesNull) {
  ASSERT_EQ(tr_->SaveNetPt(Pledge(), 0), 1);
  TNetPtSave bare = Pledge();
  bare.service.reset();
  bare.interest.reset();
  bare.value.reset();
  bare.principal.reset();
  bare.price.reset();
  // Zero is a value here, not "unset": IDPOGTRP becomes 0 on both rows.
  bare.member_contract = 0;
  bare.status = "0";
  bare.date_to.reset();
  const std::vector<std::string> columns = {"GLAVNICA", "OBRESTI",  "VRD",    "GLVTCJODK",
                                            "SFSTO",    "IDPOGTRP", "STATUS", "VELJADO"};
  EXPECT_EQ(tr_->SaveNetPt(bare, 1), 1);
  EXPECT_EQ(Entry(1, columns), "900/2,5/1000/12,75/70/0/0/<null>");
  EXPECT_EQ(tr_->SaveNetPt(bare, 0), 2);
  EXPECT_EQ(Entry(2, columns), "<null>/<null>/<null>/<null>/<null>/0/0/<null>");
}

// Only the exact lower-case texts map: "da" to D and "ne" to N. "DA", "yes" and "" all leave
// PREDDOSP without a code, which COALESCE reads as "".
TEST_P(ThirdRightTest, EarlyMaturityTextsBecomeCodes) {
  const std::pair<const char*, const char*> cases[] = {
      {"da", "D"}, {"ne", "N"}, {"DA", ""}, {"yes", ""}, {"", ""}};
  int64_t id = 0;
  for (const auto& [text, code] : cases) {
    TNetPtSave e = Pledge();
    e.early_maturity = text;
    id = tr_->SaveNetPt(e, 0);
    EXPECT_EQ(
        Value("SELECT COALESCE(PREDDOSP, '') FROM NETPT WHERE IDNETPT = " + std::to_string(id)),
        code)
        << text;
  }
}

// Lengths are checked before anything is written. The message names the column and its limit: 120
// for PRTEMOPOMBA, 1 for STATUS. No row and no trail entry remains, and the next save still works.
TEST_P(ThirdRightTest, SaveNetPtRefusesATooLongTextAndWritesNothing) {
  TNetPtSave e = Pledge();
  e.legal_basis_note = std::string(121, 'x');
  EXPECT_EQ(Refusal([&] { tr_->SaveNetPt(e, 0); }),
            "Vrednost polja PRTEMOPOMBA je predolga (največ 120 znakov).");
  e = Pledge();
  e.status = "VV";
  EXPECT_EQ(Refusal([&] { tr_->SaveNetPt(e, 0); }),
            "Vrednost polja STATUS je predolga (največ 1 znakov).");
  EXPECT_EQ(Count("NETPT"), 0);
  EXPECT_TRUE(Trail().empty());
  // The module stays usable.
  EXPECT_GT(tr_->SaveNetPt(Pledge(), 0), 0);
}

// An update of one row, recorded as "^". A missing key raises INTERNAL ERROR and changes no other
// entry.
TEST_P(ThirdRightTest, SetNetPtStatusSetsTheEntrysStatus) {
  AddEntry(4, 5, 1, "N", "V");
  tr_->SetNetPtStatus(4, "R");
  EXPECT_EQ(Entry(4, {"STATUS"}), "R");
  EXPECT_EQ(Trail(), (std::vector<std::string>{"^ NETPT 4"}));
  EXPECT_EQ(Refusal([&] { tr_->SetNetPtStatus(99, "Z"); }), "INTERNAL ERROR !");
  EXPECT_EQ(Entry(4, {"STATUS"}), "R");
}

// With true, GetNetPt joins names from the code lists and children. SFVPLkp and Lot come from the
// first security (12, lot 100). NzvUprLkp, NslUprLkp and MtsUprLkp come from the first beneficiary
// (share 60), not from the role person. RCNLkp is the depository contract's KrtKDD "D40". With
// false the same fields exist but are NULL.
TEST_P(ThirdRightTest, GetNetPtFillsItsLookupsOnlyWhenAsked) {
  AddPledgeWithChildren();
  const std::string with = tr_->GetNetPt(1, true);
  TMemTable row = LoadPacket(with);
  row.First();
  const std::pair<const char*, const char*> lookups[] = {
      {"SFVPLkp", "Krka"},
      {"Lot", "100"},
      {"RCNLkp", "D40"},
      {"ClanKDDLkp", "Član KDD Ilirika"},
      {"NzvUprLkp", "Banka Koper d.d."},
      {"NslUprLkp", "Slovenska 1"},
      {"MtsUprLkp", "Ljubljana"},
      {"SFPTLkp", "Zastava finančnih instrumentov"},
      {"PogNzv", "Kovač Žiga"},
      {"PogKRTKDDLkp", "K3"},
      {"DepoLkp", "Skrbniški račun NLB"},
      {"StoritevLkp", "Vpis zastave"},
      {"SfPrTemLkp", "Pogodba"},
      {"TipUprLkp", "Obresti"}};
  for (const auto& [field, value] : lookups) EXPECT_EQ(Text(row, field), value) << field;
  const std::string without = tr_->GetNetPt(1, false);
  TMemTable bare = LoadPacket(without);
  bare.First();
  for (const auto& [field, value] : lookups) EXPECT_EQ(Text(bare, field), "<null>") << field;
  EXPECT_EQ(Text(bare, "IDNETPT"), "1");
  ExpectGolden("orders/golden/thirdright_entry.txt",
               with + "\n" + without + "\n" + tr_->GetNetPt(99, true) + "\n");
  // A missing entry still gives a packet, with the field list but no rows; the golden file keeps
  // its text.
  EXPECT_EQ(Rows(tr_->GetNetPt(99, true)), 0u);
}

// An inactive kind (9), an inactive legal basis, an unknown entitlement X, an unknown service 99
// and contracts 0 give no names, and with no children there are no security or person names
// either. PogNzv still comes from contract 3.
TEST_P(ThirdRightTest, GetNetPtLeavesTheNamesOfInactiveOrMissingCodesEmpty) {
  TNetPtSave e = Pledge();
  e.sfpt = 9;
  e.legal_basis = "2003-03-03";
  e.entitlement_type = "X";
  e.service = 99;
  e.member_contract = 0;
  e.depository_contract = 0;
  ASSERT_EQ(tr_->SaveNetPt(e, 0), 1);
  TMemTable row = LoadPacket(tr_->GetNetPt(1, true));
  row.First();
  for (const char* field : {"SFPTLkp", "SfPrTemLkp", "TipUprLkp", "StoritevLkp", "ClanKDDLkp",
                            "DepoLkp", "SFVPLkp", "Lot", "NzvUprLkp"}) {
    EXPECT_EQ(Text(row, field), "<null>") << field;
  }
  EXPECT_EQ(Text(row, "PogNzv"), "Kovač Žiga");
}

// Package 0, and a package with no entries, give "" instead of an empty packet. `statuses` is a
// comma list of quoted codes, and "" means every status. A sort "izbris, sfpt" puts entry 2
// (IZBRIS D) before the N entries, ordered by kind 3 and 22, giving 2,1,3.
TEST_P(ThirdRightTest, GetPaketNetPtsFiltersByStatusAndSorts) {
  AddEntry(1, 5, 3, "N", "V");
  AddEntry(2, 5, 1, "D", "Z");
  AddEntry(3, 5, 22, "N", "0");
  AddEntry(4, 6, 1, "N", "V");
  EXPECT_EQ(tr_->GetPaketNetPts(0, ""), "");
  EXPECT_EQ(tr_->GetPaketNetPts(7, ""), "");
  struct Case {
    const char* statuses;
    const char* sort;
    const char* keys;
  } cases[] = {
      {"", "", "1,2,3"}, {"'V','Z'", "", "1,2"},     {"'0'", "", "3"},
      {"'R'", "", ""},   {"", "SFPT DESC", "3,1,2"}, {"", "izbris, sfpt", "2,1,3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fields(tr_->GetPaketNetPts(5, c.statuses, c.sort), "IDNETPT"), c.keys)
        << c.statuses << " " << c.sort;
  }
  const std::string all = tr_->GetPaketNetPts(5, "");
  // OpisGRP is the short group text of the kind alone: entry 2 is a deletion yet reads "Zastava
  // FI" here, while the summary adds "-izbris".
  EXPECT_EQ(Fields(all, "OpisGRP"), "Užitek,Zastava FI,Odkupna p.");
  ExpectGolden("orders/golden/thirdright_paket_entries.txt", all);
  // A status list that is not plain quoted codes is refused, and the message repeats it. A sort
  // may only name allowed columns: PRTEMOPOMBA is a NETPT column but is still refused.
  EXPECT_EQ(Refusal([&] { tr_->GetPaketNetPts(5, "V') OR (1=1"); }),
            "Neveljaven seznam šifer: V') OR (1=1");
  EXPECT_EQ(Refusal([&] { tr_->GetPaketNetPts(5, "", "GLAVNICA; DROP TABLE PT"); }),
            "Neveljaven vrstni red: GLAVNICA; DROP TABLE PT");
  EXPECT_EQ(Refusal([&] { tr_->GetPaketNetPts(5, "", "PRTEMOPOMBA"); }),
            "Neveljaven vrstni red: PRTEMOPOMBA");
}

// The description joins each counted entry's group text in key order; IZBRIS D adds "-izbris".
// Status 0 and C entries are left out of both text and count, and refused counts status Z. Kinds 7
// and 8 have no group text, so two empty texts join to ",". The last case maps 2 and 21 to
// "Zastava P", 4, 5 and 22 to their own texts, and counts status N.
TEST_P(ThirdRightTest, SummaryCountsEveryEntryButNewOnes) {
  struct Kind {
    int id, sfpt;
    const char* izbris;
    const char* status;
  };
  struct Case {
    const char* label;
    std::vector<Kind> entries;
    TThirdRightSummary expected;
  } cases[] = {
      {"none", {}, {"", 0, 0}},
      {"pledge and refused deletion",
       {{1, 1, "N", "V"}, {2, 3, "D", "Z"}},
       {"Zastava FI,Užitek-izbris", 2, 1}},
      {"a new entry changes nothing",
       {{1, 1, "N", "V"}, {2, 3, "D", "Z"}, {3, 4, "N", "0"}, {4, 5, "N", "C"}},
       {"Zastava FI,Užitek-izbris", 2, 1}},
      {"kinds without a group text", {{1, 7, "N", "V"}, {2, 8, "N", "P"}}, {",", 2, 0}},
      {"every group",
       {{1, 2, "N", "R"}, {2, 21, "N", "R"}, {3, 4, "N", "B"}, {4, 5, "N", "S"}, {5, 22, "D", "N"}},
       {"Zastava P,Zastava P,Predkupna p.,Prepoved razpolaganja,Odkupna p.-izbris", 5, 0}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty NETPT, so the counts belong to that case alone.
    Run("DELETE FROM NETPT");
    // Inserted from the highest key down: the summary follows the keys.
    for (auto e = c.entries.rbegin(); e != c.entries.rend(); ++e) {
      AddEntry(e->id, 5, e->sfpt, e->izbris, e->status);
    }
    const TThirdRightSummary s = tr_->GetThirdRightSummary(5);
    EXPECT_EQ(s.description, c.expected.description) << c.label;
    EXPECT_EQ(s.count, c.expected.count) << c.label;
    EXPECT_EQ(s.refused, c.expected.refused) << c.label;
  }
}

// Only package 5's entries in status 0 or V become P. R, Z and the P already there stay as they
// are, and package 6's V is untouched. The trail shows exactly the two rows that changed.
TEST_P(ThirdRightTest, ConfirmPaketNetPtsConfirmsOnlyNewAndEnteredEntries) {
  const std::pair<int, const char*> statuses[] = {{1, "0"}, {2, "V"}, {3, "R"}, {4, "Z"}, {5, "P"}};
  for (const auto& [id, status] : statuses) AddEntry(id, 5, 1, "N", status);
  AddEntry(6, 6, 1, "N", "V");
  tr_->ConfirmPaketNetPts(5);
  EXPECT_EQ(Column("SELECT STATUS FROM NETPT ORDER BY IDNETPT"), "P,P,R,Z,P,V");
  EXPECT_EQ(Trail(), (std::vector<std::string>{"^ NETPT 1", "^ NETPT 2"}));
}

// Entry 1 goes with its two securities, two beneficiaries and role person, while entry 2 and its
// children stay. Deleting a key that is gone is silent, unlike SetNetPtStatus.
TEST_P(ThirdRightTest, DeleteNetPtRemovesTheEntryWithItsChildrenOnly) {
  AddPledgeWithChildren();
  ASSERT_EQ(tr_->SaveNetPt(Pledge(), 0), 2);
  tr_->AddNetPtVp(2, 12, 1, 5, 40);
  tr_->AddNetPtUpr(2, 5, false, {"", 10, "", "", "Drugi upnik", ""});
  tr_->DeleteNetPt(1);
  EXPECT_EQ(Column("SELECT IDNETPT FROM NETPT"), "2");
  EXPECT_EQ(Column("SELECT IDNETPT FROM NETPTVP"), "2");
  EXPECT_EQ(Column("SELECT IDNETPT FROM NETPTUPR"), "2");
  EXPECT_EQ(Count("NETPTUPRDNS"), 0);
  // A missing entry deletes nothing.
  tr_->DeleteNetPt(1);
  EXPECT_EQ(Count("NETPT"), 1);
}

// The second statement containing the pattern fails. The transaction is rolled back, so the entry
// and all its children are still there.
TEST_P(ThirdRightTest, DeleteNetPtFailingLateLeavesEverything) {
  AddPledgeWithChildren();
  auto connection = LateFaultConnection("DELETE FROM NETPTVP", 2);
  // A module on the failing connection. LateFaultConnection copies dm_'s call context onto it.
  auto tr = TBODM::CreateOnConnection<TTHIRDRIGHT>(*connection);
  EXPECT_THROW(RunInTransaction(connection->dbZor(), [&] { tr->DeleteNetPt(1); }), EDatabaseError);
  EXPECT_EQ(Count("NETPT"), 1);
  EXPECT_EQ(Count("NETPTVP"), 2);
  EXPECT_EQ(Count("NETPTUPR"), 2);
  EXPECT_EQ(Count("NETPTUPRDNS"), 1);
}

// ---- Securities and persons

TEST_P(ThirdRightTest, SharesOfEachKindStayWithinAHundred) {
  // ShareFits says whether adding `share` keeps the shares of one kind, beneficiaries or role
  // persons, within 100. With 60 and 40 stored, 0 still fits but 0.5 does not, while the role
  // persons, still empty, take 100.
  ASSERT_EQ(tr_->SaveNetPt(Pledge(), 0), 1);
  EXPECT_TRUE(tr_->ShareFits(1, false, 100));
  EXPECT_FALSE(tr_->ShareFits(1, false, 100.5));
  tr_->AddNetPtUpr(1, 5, false, {"", 60, "", "", "A", ""});
  tr_->AddNetPtUpr(1, 5, false, {"", 40, "", "", "B", ""});
  struct Case {
    bool role_rows;
    double share;
    bool fits;
  } cases[] = {{false, 0, true}, {false, 0.5, false}, {true, 100, true}, {true, 100.5, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(tr_->ShareFits(1, c.role_rows, c.share), c.fits) << c.role_rows << " " << c.share;
  }
  // Shares that add up to 100 only up to binary rounding still fit.
  ASSERT_EQ(tr_->SaveNetPt(Pledge(), 0), 2);
  tr_->AddNetPtUpr(2, 5, true, {"Z", 33.3, "", "", "A", ""});
  tr_->AddNetPtUpr(2, 5, true, {"Z", 33.3, "", "", "B", ""});
  EXPECT_TRUE(tr_->ShareFits(2, true, 33.4));
  EXPECT_FALSE(tr_->ShareFits(2, true, 33.5));
}

// Beneficiaries and role persons draw from one sequence: 1 and 2, then 3 for the role person, then
// 4. Securities have their own sequence. Both Add methods return the new key, and security 14,
// which is not on the pledgeable list, is still accepted here.
TEST_P(ThirdRightTest, BothKindsOfPersonDrawKeysFromOneSequence) {
  AddPledgeWithChildren();
  EXPECT_EQ(Column("SELECT IDNETPTUPR FROM NETPTUPR ORDER BY IDNETPTUPR"), "1,2");
  EXPECT_EQ(Column("SELECT IDNETPTUPRDNS FROM NETPTUPRDNS"), "3");
  EXPECT_EQ(Column("SELECT SFUPRDNS FROM NETPTUPRDNS"), "Z");
  EXPECT_EQ(tr_->AddNetPtUpr(1, 5, false, {"", 0, "", "", "C", ""}), 4);
  EXPECT_EQ(tr_->AddNetPtVp(1, 14, 1, 5, 40), 3);
  EXPECT_EQ(Trail(), (std::vector<std::string>{"+ NETPT 1", "+ NETPTVP 1", "+ NETPTVP 2",
                                               "+ NETPTUPR 1", "+ NETPTUPR 2", "+ NETPTUPRDNS 3",
                                               "+ NETPTUPR 4", "+ NETPTVP 3"}));
}

// Each kind of person row checks its own limits before writing: MTS 30, SFUPRDNS 1 and NZV 80. The
// role-row case with role "" is refused on NZV, and neither table gets a row.
TEST_P(ThirdRightTest, AddNetPtUprRefusesATooLongTextAndWritesNothing) {
  ASSERT_EQ(tr_->SaveNetPt(Pledge(), 0), 1);
  struct Case {
    TNetPtPerson person;
    bool role_rows;
    const char* message;
  } cases[] = {
      {{"", 10, std::string(31, 'm'), "", "A", ""},
       false,
       "Vrednost polja MTS je predolga (največ 30 znakov)."},
      {{"ZZ", 10, "", "", "A", ""}, true, "Vrednost polja SFUPRDNS je predolga (največ 1 znakov)."},
      {{"", 10, "", "", std::string(81, 'n'), ""},
       true,
       "Vrednost polja NZV je predolga (največ 80 znakov)."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal([&] { tr_->AddNetPtUpr(1, 5, c.role_rows, c.person); }), c.message);
  }
  EXPECT_EQ(Count("NETPTUPR") + Count("NETPTUPRDNS"), 0);
}

// A nonzero package wins over the entry: GetNetPtVpList(5, 2) lists entry 1's securities, because
// entry 2 is in package 6. A package of 0 reads by entry. Entry 2's security has depository 0, and
// a package with no rows gives "".
TEST_P(ThirdRightTest, ChildListsReadThePackageOrTheEntry) {
  AddPledgeWithChildren();
  ASSERT_EQ(tr_->SaveNetPt(Pledge(6), 0), 2);
  tr_->AddNetPtVp(2, 14, 3, 6, 0);
  tr_->AddNetPtUpr(2, 6, false, {"", 100, "", "", "Tretji", ""});
  struct Case {
    const char* label;
    std::string packet;
    const char* field;
    const char* values;
  } cases[] = {
      {"securities of package 5", tr_->GetNetPtVpList(5, 2), "IDNETPTVP", "1,2"},
      {"securities of entry 2", tr_->GetNetPtVpList(0, 2), "SFVPLkp", "Zapadla obveznica"},
      {"depository of entry 1", tr_->GetNetPtVpList(0, 1), "IdPogDptLkp",
       "Skrbniški račun NLB,Skrbniški račun NLB"},
      {"beneficiaries of package 5", tr_->GetNetPtUprList(5, 0, false), "NZV",
       "Banka Koper d.d.,Hranilnica"},
      {"beneficiaries of entry 2", tr_->GetNetPtUprList(0, 2, false), "IDNETPTUPR", "4"},
      {"roles of entry 1", tr_->GetNetPtUprList(0, 1, true), "IDNETPTUPRDNS", "3"},
      {"roles of entry 2", tr_->GetNetPtUprList(0, 2, true), "NZV", ""},
      {"securities of package 7", tr_->GetNetPtVpList(7, 0), "SFVP", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Fields(c.packet, c.field), c.values) << c.label;
  // The golden file records the lookup columns of all three child lists of package 5.
  ExpectGolden("orders/golden/thirdright_children.txt",
               tr_->GetNetPtVpList(5, 0) + "\n" + tr_->GetNetPtUprList(5, 0, false) + "\n" +
                   tr_->GetNetPtUprList(5, 0, true) + "\n");
}

// Quotes, ampersand, angle brackets, CR LF, semicolons and non-ASCII letters come back unchanged,
// both in the list and in GetNetPt's lookups.
TEST_P(ThirdRightTest, PersonTextsComeBackWhateverTheirCharacters) {
  ASSERT_EQ(tr_->SaveNetPt(Pledge(), 0), 1);
  const std::string name = "Hranilnica \"Celje\" & <Co> d.d. 'X'";
  tr_->AddNetPtUpr(1, 5, false, {"", 50, "Šoštanj", "Ulica 1\r\n2", name, "SI56;--"});
  const std::string list = tr_->GetNetPtUprList(0, 1, false);
  EXPECT_EQ(Fields(list, "NZV"), name);
  EXPECT_EQ(Fields(list, "NSL"), "Ulica 1\r\n2");
  EXPECT_EQ(Fields(list, "RCN"), "SI56;--");
  TMemTable entry = LoadPacket(tr_->GetNetPt(1, true));
  entry.First();
  EXPECT_EQ(Text(entry, "NzvUprLkp"), name);
  EXPECT_EQ(Text(entry, "MtsUprLkp"), "Šoštanj");
}

// Each kind deletes only in its own table. Key 2 exists as a beneficiary, so as a role person it
// deletes nothing and beneficiary 2 stays.
TEST_P(ThirdRightTest, DeleteNetPtChildDeletesOneRowOfItsKind) {
  AddPledgeWithChildren();
  tr_->DeleteNetPtChild(TNetPtChild::kSecurity, 2);
  tr_->DeleteNetPtChild(TNetPtChild::kBeneficiary, 1);
  tr_->DeleteNetPtChild(TNetPtChild::kRolePerson, 3);
  // A key of another kind's row names no row of this kind.
  tr_->DeleteNetPtChild(TNetPtChild::kRolePerson, 2);
  EXPECT_EQ(Column("SELECT IDNETPTVP FROM NETPTVP"), "1");
  EXPECT_EQ(Column("SELECT IDNETPTUPR FROM NETPTUPR"), "2");
  EXPECT_EQ(Count("NETPTUPRDNS"), 0);
}

// ---- The register

TEST_P(ThirdRightTest, TransferCarriesANewRightWithItsChildrenOnce) {
  // The register right takes the entry's values, including IDPOGTRP 41 and SFSTO 70.
  // PREDMETZASTAVE and DANIZBRISA stay empty. Securities and persons are copied under the new
  // right, and the entry keeps status V but now points at IDPT 1.
  AddPledgeWithChildren();
  Transfer(1);
  EXPECT_EQ(Row("PT", "IDPT", 1,
                {"SFPT",
                 "IDPOG",
                 "IDPOGDPT",
                 "SFDJV",
                 "DAN",
                 "DANKNZ",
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
                 "SFSTO",
                 "DANIZBRISA",
                 "PREDMETZASTAVE"}),
            "1/3/40/N/20.03.2026/16.03.2026/K/N/2001-01-01/31.12.2027/Kreditna pogodba "
            "12/2026/O/D/900/2,5/1000/12,75/41/70/<null>/<null>");
  EXPECT_EQ(Fields(tr_->GetPtVpList(1), "SFVP"), "12,13");
  EXPECT_EQ(Row("PTVP", "IDPTVP", 2, {"IDPT", "IDPOGDPT", "LOT"}), "1/40/25,5");
  EXPECT_EQ(Column("SELECT NZV FROM PTUPR WHERE IDPT = 1 ORDER BY IDPTUPR"),
            "Banka Koper d.d.,Hranilnica");
  EXPECT_EQ(Column("SELECT SFUPRDNS FROM PTUPRDNS WHERE IDPT = 1"), "Z");
  EXPECT_EQ(Entry(1, {"IDPT", "STATUS"}), "1/V");

  // A second transfer of an entry that already has IDPT is refused, naming the entry, and the
  // register gains no rows.
  const std::string again = Refusal([&] { Transfer(1); });
  EXPECT_EQ(again, "Vpis tretje pravice 1 je že prenesen v register.");
  EXPECT_EQ(Count("PT"), 1);
  EXPECT_EQ(Count("PTVP"), 2);
  ExpectGolden("orders/golden/thirdright_register.txt",
               tr_->GetPt(1) + "\n" + tr_->GetPtVpList(1) + "\n" + tr_->GetPtUprList(1, false) +
                   "\n" + tr_->GetPtUprList(1, true) + "\n");
}

// RequestPtDeletion makes a new entry (key 2) in package 6 that refers to right 1. Its transfer
// changes only IZBRIS and DANIZBRISA on the right: DANKNZ, VELJADO, GLAVNICA and the children stay
// as they were, and none are copied again. A second transfer is refused, naming the right.
TEST_P(ThirdRightTest, TransferringADeletionRequestMarksTheRightDeletedOnce) {
  AddPledgeWithChildren();
  Transfer(1);
  const int64_t request = tr_->RequestPtDeletion(6, 1, TDateTime::Encode(2026, 5, 31, 0, 0, 0));
  EXPECT_EQ(request, 2);
  Transfer(request);
  EXPECT_EQ(Row("PT", "IDPT", 1, {"IZBRIS", "DANIZBRISA", "DANKNZ", "VELJADO", "GLAVNICA"}),
            "D/31.05.2026/16.03.2026/31.12.2027/900");
  EXPECT_EQ(Count("PTVP"), 2);
  EXPECT_EQ(Count("PTUPR"), 2);
  EXPECT_EQ(Count("PTUPRDNS"), 1);
  EXPECT_EQ(Refusal([&] { Transfer(request); }), "Pravica 1 je v registru že izbrisana.");
  EXPECT_EQ(Row("PT", "IDPT", 1, {"IZBRIS", "DANIZBRISA"}), "D/31.05.2026");
}

// A missing entry, a deletion whose right 77 does not exist and a deletion with no right all raise
// INTERNAL ERROR without writing anything.
TEST_P(ThirdRightTest, TransferOfAMissingEntryOrRightFails) {
  EXPECT_EQ(Refusal([&] { Transfer(9); }), "INTERNAL ERROR !");
  AddEntry(1, 5, 1, "D", "R", "77");
  AddEntry(2, 5, 1, "D", "R");
  EXPECT_EQ(Refusal([&] { Transfer(1); }), "INTERNAL ERROR !");
  EXPECT_EQ(Refusal([&] { Transfer(2); }), "INTERNAL ERROR !");
  EXPECT_EQ(Count("PT"), 0);
  // The entry is locked while it is carried: only inside the caller's transaction.
  AddEntry(3, 5, 1, "N", "R");
  // Called outside RunInTransaction, the lock on the entry row refuses before anything reaches the
  // register.
  EXPECT_EQ(Refusal([&] { tr_->TransferNetPt(3); }),
            "tblNETPT: rows can be locked only in a transaction");
  EXPECT_EQ(Count("PT"), 0);
}

// The first insert into PTUPRDNS fails after the right, its securities and its beneficiaries were
// written. The rollback removes them all and leaves the entry's IDPT empty.
TEST_P(ThirdRightTest, TransferFailingLateLeavesNothingOfTheRight) {
  AddPledgeWithChildren();
  auto connection = LateFaultConnection("INSERT INTO PTUPRDNS", 1);
  auto tr = TBODM::CreateOnConnection<TTHIRDRIGHT>(*connection);
  EXPECT_THROW(RunInTransaction(connection->dbZor(), [&] { tr->TransferNetPt(1); }),
               EDatabaseError);
  for (const char* table : {"PT", "PTVP", "PTUPR", "PTUPRDNS"}) EXPECT_EQ(Count(table), 0) << table;
  EXPECT_EQ(Entry(1, {"IDPT"}), "<null>");
  // The trail holds only the setup's inserts: no "^" for the entry survives the rollback.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"+ NETPT 1", "+ NETPTVP 1", "+ NETPTVP 2",
                                               "+ NETPTUPR 1", "+ NETPTUPR 2", "+ NETPTUPRDNS 3"}));
  // The same transfer then goes through whole.
  RunInTransaction(connection->dbZor(), [&] { tr->TransferNetPt(1); });
  // Only the first matching statement fails, so the retry on the same connection and module writes
  // the whole right.
  EXPECT_EQ(Count("PTUPRDNS"), 1);
  EXPECT_EQ(Count("PTVP"), 2);
  EXPECT_NE(Entry(1, {"IDPT"}), "<null>");
}

// A package that opens a new contract has no contract while the branch enters its
// pledges: they are saved on contract -1, with no activity. Such an entry is registered on
// the contract the account opening gave the package, and names that contract itself
// afterwards; before the opening it is refused with nothing written, not even a key drawn.
TEST_P(ThirdRightTest, EntryOfAPackageOpeningAContractIsRegisteredOnlyOnItsNewContract) {
  struct TCase {
    const char* name;
    std::string paket_contract;  // NETPAKET.IdPog, an SQL literal; the package's SfDjv is N
    std::string entry_activity;
    std::string refusal;
    std::string registered;  // IDPOG/SFDJV of the right and then of the entry
  } cases[] = {
      {"opening not accepted yet", "-1", "", Msg(msg::ecWarningOtvTrg), ""},
      {"package without a contract", "NULL", "", Msg(msg::ecWarningOtvTrg), ""},
      {"package on contract 0", "0", "", Msg(msg::ecWarningOtvTrg), ""},
      {"opening accepted", "3", "", "", "3/N"},
      {"entry with an activity of its own", "3", "A", "", "3/A"},
  };
  // Row counts of these tables are compared before and after each refused transfer.
  const std::vector<std::string> register_tables = {"PT", "PTVP", "PTUPR", "PTUPRDNS"};
  // Each case gets its own package, 21 to 25, so earlier cases cannot interfere.
  int paket = 20;
  // Counts the successful transfers, which is the key the register's next right should get.
  int64_t registered = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ++paket;
    // Status O and SfDjv N on every package. Only IdPog changes: -1, NULL or 0 are refused, and 3
    // is registered.
    AddPaket(paket, "SfOsb, IdPog, SfDjv, Status", "7, " + c.paket_contract + ", 'N', 'O'");
    TNetPtSave pledge = Pledge(paket);
    pledge.contract = -1;
    pledge.activity_kind = c.entry_activity;
    // Key 1 in the first case; the final transfer below relies on it.
    const int64_t id = tr_->SaveNetPt(pledge, 0);
    tr_->AddNetPtVp(id, 12, 100, paket, 40);
    tr_->AddNetPtUpr(id, paket, false, {"", 100, "Koper", "Pristaniška 2", "Hranilnica", "SI57"});
    tr_->AddNetPtUpr(id, paket, true, {"Z", 100, "Maribor", "Glavni trg 3", "Odvetnik", ""});
    // Taken before the transfer, to show that a refusal leaves the entry's contract, activity,
    // IDPT and status as they were.
    const std::string entry_before = Entry(id, {"IDPOG", "SFDJV", "IDPT", "STATUS"});
    std::vector<int> counts;
    for (const std::string& table : register_tables) counts.push_back(Count(table));

    // Refusal gives "" when nothing is thrown, so the same check covers cases that are refused and
    // cases that are not.
    EXPECT_EQ(Refusal([&] { Transfer(id); }), c.refusal);
    if (!c.refusal.empty()) {
      for (size_t i = 0; i < register_tables.size(); ++i) {
        EXPECT_EQ(Count(register_tables[i]), counts[i]) << register_tables[i];
      }
      EXPECT_EQ(Entry(id, {"IDPOG", "SFDJV", "IDPT", "STATUS"}), entry_before);
      continue;
    }
    // Refused transfers drew no key of the register.
    EXPECT_EQ(Entry(id, {"IDPT"}), std::to_string(++registered));
    EXPECT_EQ(Row("PT", "IDPT", registered, {"IDPOG", "SFDJV"}), c.registered);
    // The entry is rewritten to the contract it was registered on. An empty activity takes the
    // package's N, while the entry's own A is kept.
    EXPECT_EQ(Entry(id, {"IDPOG", "SFDJV"}), c.registered);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PTVP WHERE IDPT = " + std::to_string(registered)), "1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PTUPR WHERE IDPT = " + std::to_string(registered)), "1");
    // The last trail record is the update of the entry itself.
    EXPECT_EQ(Trail().back(), "^ NETPT " + std::to_string(id));
    // The newest ACT row records the new IDPOG value 3. Uppercasing makes the search ignore the
    // case of the logged text.
    EXPECT_NE(AsciiUpper(Value("SELECT Cnt FROM ACT WHERE IdAct = (SELECT MAX(IdAct) FROM ACT)"))
                  .find("#|3#|IDPOG#|"),
              std::string::npos);
  }

  // Once the account opening has given the first package its contract, its entry goes.
  Run("UPDATE NETPAKET SET IdPog = 3 WHERE IdNetPaket = 21");
  Transfer(1);
  EXPECT_EQ(Entry(1, {"IDPOG", "SFDJV", "IDPT"}), "3/N/" + std::to_string(++registered));
  EXPECT_EQ(Row("PT", "IDPT", registered, {"IDPOG", "SFDJV"}), "3/N");
}

// The deletion request copies the right's codes, contracts, DANKNZ (12.01.2025), legal basis and
// principal. DAN is today, DANIZBRISA the given date, IZBRIS D and STATUS V. The numbers the right
// lacks become 0, while VELJADO and PRTEMOPOMBA are left empty even though the right has them. No
// securities are copied.
TEST_P(ThirdRightTest, RequestPtDeletionCarriesTheRightsCodesAndZeroesItsEmptyNumbers) {
  Run("INSERT INTO PT (IDPT, SFPT, IDPOG, SFDJV, DAN, DANKNZ, NACINOBRACUNASTO, IZBRIS, SFPRTEM, "
      "VELJADO, PRTEMOPOMBA, TIPUPRAVICENJA, PREDDOSP, GLAVNICA, IDPOGDPT) VALUES "
      "(8, 3, 3, 'N', '2025-01-10', '2025-01-12', 'K', 'N', '2002-02-02', '2030-01-01', "
      "'Opomba', 'G', 'N', 500, 40)");
  Run("INSERT INTO PTVP (IDPT, IDPTVP, SFVP, IDPOGDPT, LOT) VALUES (8, 1, 12, 40, 3)");
  const int64_t id = tr_->RequestPtDeletion(5, 8, TDateTime::Encode(2026, 4, 1, 0, 0, 0));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(Entry(id, {"IDNETPAKET", "IDPT",
                       "SFPT",       "SFDJV",
                       "IDPOG",      "IDPOGDPT",
                       "DAN",        "DANKNZ",
                       "DANIZBRISA", "NACINOBRACUNASTO",
                       "IZBRIS",     "STATUS",
                       "SFPRTEM",    "TIPUPRAVICENJA",
                       "PREDDOSP",   "GLAVNICA",
                       "SFSTO",      "IDPOGTRP",
                       "VRD",        "GLVTCJODK",
                       "OBRESTI",    "VELJADO",
                       "PRTEMOPOMBA"}),
            "5/8/3/N/3/40/16.03.2026/12.01.2025/01.04.2026/K/D/V/2002-02-02/G/N/500/0/0/0/0/0/"
            "<null>/<null>");
  EXPECT_EQ(Count("NETPTVP"), 0);
  // A right that is not in PT raises INTERNAL ERROR, and no entry is made.
  EXPECT_EQ(Refusal([&] { tr_->RequestPtDeletion(5, 9, TDateTime::Encode(2026, 4, 1, 0, 0, 0)); }),
            "INTERNAL ERROR !");
  EXPECT_EQ(Count("NETPT"), 1);
}

// GetPt still returns a packet with no rows, while the three child lists return "".
TEST_P(ThirdRightTest, RegisterReadsOfAMissingRightGiveNoRows) {
  EXPECT_EQ(Rows(tr_->GetPt(5)), 0u);
  EXPECT_EQ(tr_->GetPtVpList(5), "");
  EXPECT_EQ(tr_->GetPtUprList(5, false), "");
  EXPECT_EQ(tr_->GetPtUprList(5, true), "");
}

}  // namespace
}  // namespace zoras
