/*
 * Tests of the package module run once per driver, SQLite and PostgreSQL. They create, read,
 * delete, hold, save, summarise, refuse, copy and list packages in NETPAKET, together with their
 * orders in NETNRC. Each test seeds rows, calls the module, then checks stored columns, refusal
 * messages and the trail of changes, where "+", "-" and "^" mark insert, delete and update. SetUp
 * builds the module on the fixture's connection and TearDown drops it before the fixture's own
 * teardown. Tests whose writes must fail part-way build a second module on a connection set to
 * fail, run it in a transaction, and check that nothing stayed written.
 */
#include "orders/netpaket.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "db/transaction.h"
#include "orders/orders_fixture.h"
#include "packet/row_packets.h"
#include "support/error_of.h"
#include "support/packet_view.h"

namespace zoras {
namespace {

using TFields = std::vector<std::pair<std::string, std::string>>;

class PaketTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    // When the base fixture skipped this driver, no module is created and paket_ stays null.
    if (IsSkipped()) return;
    paket_ = TBODM::CreateOnConnection<TNETPaketBODM>(*dm_);
  }
  void TearDown() override {
    // The module is released before the base teardown runs, so it is gone first.
    paket_.reset();
    OrdersTest::TearDown();
  }

  // Columns of package `id`, "/"-joined ("<null>" for null).
  std::string Columns(int id, const std::vector<std::string>& columns) {
    // Each asked column of the NETPAKET row whose IdNetPaket is id is written out; for example,
    // {"Status", "UsrPrj"} can give "Z/<null>".
    return Row("NETPAKET", "IdNetPaket", id, columns);
  }
  // A listing's packages, their ids ","-joined in packet order.
  static std::string Ids(const TPackageList& list) {
    // An empty packet means the listing matched nothing, so no table is loaded.
    if (list.packet.empty()) return {};
    TMemTable table = LoadPacket(list.packet);
    std::string out;
    for (table.First(); !table.Eof(); table.Next()) {
      out += (out.empty() ? "" : ",") + table.FieldByName("IdNetPaket").AsString();
    }
    return out;
  }
  // The defaults are: no client code, no name prefix, the first page, no date bounds, and the
  // newest entered first.
  TPackageList List(std::string_view statuses, std::string_view krt_bnk = {},
                    std::string_view name = {}, int64_t page = 1, TDateTime from = {},
                    TDateTime to = {}, std::string_view sort = "N.VNESENO DESC") {
    return paket_->ListPackages(statuses, krt_bnk, name, page, from, to, sort);
  }

  std::unique_ptr<TNETPaketBODM> paket_;
};

// Every TEST_P below runs once for each driver, and DriverTestName names each instance.
INSTANTIATE_TEST_SUITE_P(Drivers, PaketTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// ---- New, get, delete

TEST_P(PaketTest, NewPackageTakesTheSessionsUserUnitAndTime) {
  // Ids come in sequence from an empty table. A new package takes the session's user and unit,
  // status "0", and no sent day.
  EXPECT_EQ(paket_->NewPackage(), 1);
  EXPECT_EQ(paket_->NewPackage(), 2);
  EXPECT_EQ(Columns(2, {"Usr", "SfOrg", "Status", "Spr"}), "JNOVAK/1/0/<null>");
  // The package made last becomes the module's current package.
  EXPECT_EQ(Text(paket_->CurrentPackage(), "IdNetPaket"), "2");
  const TMemTable row = Row(paket_->GetPackage(2));
  // Vneseno holds the session's full time, while Spr is compared by its date part only.
  EXPECT_EQ(row.FieldByName("Vneseno").AsDateTime(), kToday);
  EXPECT_EQ(Trail(), (std::vector<std::string>{"+ NETPAKET 1", "+ NETPAKET 2"}));
}

TEST_P(PaketTest, PortalPackageCountsAsSentWhenEntered) {
  // This session user makes the package a portal one, so Spr, the sent day, is filled in on entry
  // with today's date part.
  dm_->CallContext().Usr = "RAVORAVUV";
  const int64_t id = paket_->NewPackage();
  EXPECT_EQ(Row(paket_->GetPackage(id)).FieldByName("Spr").AsDateTime(), kToday.DatePart());
}

TEST_P(PaketTest, GetPackageGivesTheColumnsAndDisplayFieldsInOrder) {
  // The seeded codes give every display field a row to look up.
  AddPaket(5,
           "Usr, UsrPrj, SfOsb, IdPog, Status, PogDMC, PogTT, SfBnt, SfBntTT, SfPri, SfPro, "
           "TxtNsl, SfOsbPoo, Krt",
           "'JNOVAK', 'MKRANJC', 7, -1, 'P', 'D', 'D', 1, 2, 'A', 'K', NULL, 8, 'LJ-2026/4'");
  // The address ends its first line with CR LF, which checks that only the line feed becomes ", "
  // in TxtNslLkp.
  dm_->dbZor().Execute("UPDATE NETPAKET SET TxtNsl = :T",
                       {{"T", TValue::Text("Cesta 1\r\nLjubljana")}});
  const std::string packet = paket_->GetPackage(5);
  // The packet's field order is checked whole: the stored columns come first, with the looked-up
  // display fields mixed in after them.
  EXPECT_EQ(FieldList(packet),
            "IdNetPaket,Usr,Vneseno,SfOrg,SfOsb,IdPog,SfRcn,Opis,SumNrc,Status,Krt,UsrNzvIme,"
            "OsbNzvIme,SfDjv,PogTT,PogDMC,SumRefNrc,StatusLKP,POOBLASCENEC,IdNetRcn,TxtNslLkp,"
            "UsrPrj,UsrPrjNzvIme,PogDmcLKPOpis,PogTTLKPOpis,Spr,IdNetPaketGen,SfPro,SfSgs,SfPri,"
            "SfProLkp,SfPriLkp,TxtNsl,SfOsbPoo,SfBnt,SfBntTT,SfBntLkp,SfBntTTLkp,SfOsbPooLkp");
  const TMemTable row = Row(packet);
  struct Case {
    const char* field;
    const char* expected;
  } cases[] = {
      {"UsrNzvIme", "Horvat Maja"},
      {"OsbNzvIme", "Kovač Žiga"},
      {"UsrPrjNzvIme", "Kovač Žiga"},
      {"StatusLKP", "Poslano"},
      {"PogDmcLKPOpis", "Domač trg"},
      {"PogTTLKPOpis", "Tuji trgi"},
      {"SfBntLkp", "Savinjska banka d.d."},
      {"SfBntTTLkp", "Primorska komercialn"},  // cut to its width
      {"SfPriLkp", "Neprofesionalna stranka"},
      {"SfProLkp", "Konzervativen profil"},
      // A new contract's address is the package's own; only the line feed is replaced.
      {"TxtNslLkp", "Cesta 1\r, Ljubljana"},
      {"SfOsbPooLkp", "Horvat Maja"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(row, c.field), c.expected) << c.field;
  // A package that does not exist gives an empty packet, not a refusal.
  EXPECT_EQ(paket_->GetPackage(6), "");
}

TEST_P(PaketTest, DisplayFieldsOfAPackageWithoutMarketsOrContract) {
  // Contract 3 has its own address with a bare line feed, so TxtNslLkp shows it as "Glavna 3,
  // Koper". The package's own TxtNsl "Ne ta" must never appear here.
  AddPog(3, "SfOsb, SfDjv", "7, 'N'");
  dm_->dbZor().Execute("UPDATE POG SET TxtNsl = :T", {{"T", TValue::Text("Glavna 3\nKoper")}});
  struct Case {
    const char* columns;
    const char* values;
    const char* address;  // TxtNslLkp
  } cases[] = {
      {"IdPog, TxtNsl", "3, 'Ne ta'", "Glavna 3, Koper"},  // the contract's address
      {"IdPog, TxtNsl", "0, 'Ne ta'", "<null>"},           // no contract
      {"IdPog, TxtNsl", "NULL, 'Ne ta'", "<null>"},
      {"IdPog, TxtNsl", "99, 'Ne ta'", "<null>"},  // a contract that does not exist
  };
  // Ids start at 11, one new package per case, so the cases never share a row.
  int id = 10;
  for (const Case& c : cases) {
    // None of these codes gives any display field a name, so each lookup must come out null.
    AddPaket(++id, std::string(c.columns) + ", PogDMC, PogTT, SfBnt, Status, Usr",
             std::string(c.values) + ", 'N', NULL, 0, 'X', 'NIHCE'");
    const TMemTable row = Row(paket_->GetPackage(id));
    EXPECT_EQ(Text(row, "TxtNslLkp"), c.address) << c.values;
    for (const char* empty : {"PogDmcLKPOpis", "PogTTLKPOpis", "SfBntLkp", "StatusLKP", "UsrNzvIme",
                              "OsbNzvIme", "SfPriLkp"}) {
      EXPECT_EQ(Text(row, empty), "<null>") << empty;
    }
  }
}

TEST_P(PaketTest, StatusCodeListNamesTheFiveStatuses) {
  // The list is static and needs no package rows. Its rows come in the order 0, V, P, O, Z, which
  // is not alphabetical.
  TMemTable list = LoadPacket(TNETPaketBODM::StatusCodeList());
  std::string out;
  for (list.First(); !list.Eof(); list.Next()) {
    out += Text(list, "SIF") + "=" + Text(list, "NZV") + ";";
  }
  EXPECT_EQ(out, "0=Nov;V=Vneseno;P=Poslano;O=V obdelavi;Z=Obdelano;");
}

TEST_P(PaketTest, DeletePackageRemovesOnlyThePackageRow) {
  AddPaket(5, "Status", "'V'");
  AddOrder(1, 5, "N", "V");
  // Only NETPAKET loses its row; order 1 in NETNRC stays, which the count of 1 below confirms.
  paket_->DeletePackage(5);
  paket_->DeletePackage(6);  // none: nothing happens
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETPAKET"), "0");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETNRC"), "1");
  // Only the delete that found a row writes a trail row.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"- NETPAKET 5"}));
}

TEST_P(PaketTest, SetAuthorisedPersonStoresAndClearsThePerson) {
  AddPaket(5, "Status, SfOsbPoo", "'V', 3");
  // Setting the person leaves the status as it was.
  paket_->SetAuthorisedPerson(5, 8);
  EXPECT_EQ(Columns(5, {"SfOsbPoo", "Status"}), "8/V");
  // Zero clears the column to null rather than storing 0.
  paket_->SetAuthorisedPerson(5, 0);
  EXPECT_EQ(Columns(5, {"SfOsbPoo"}), "<null>");
  // A missing package gets the generic refusal and writes no trail row.
  EXPECT_EQ(Refusal([&] { paket_->SetAuthorisedPerson(6, 8); }), "INTERNAL ERROR !");
  EXPECT_EQ(Trail(), (std::vector<std::string>{"^ NETPAKET 5", "^ NETPAKET 5"}));
}

// The hold goes to the session's user only where nobody else holds the package and it is
// not closed; a refused hold writes nothing, a taken one saves the request with its
// trail row.
TEST_P(PaketTest, HoldPackageTakesOnlyAFreeOpenPackage) {
  AddPaket(5, "Status", "'P'");
  AddPaket(6, "Status, UsrPrj", "'O', 'MKRANJC'");
  AddPaket(7, "Status, UsrPrj", "'Z', NULL");
  AddPaket(8, "Status, UsrPrj", "'P', ''");
  dm_->CallContext().Usr = "JNOVAK";
  // Each hold sends a one-row request for status O held by the session's user.
  auto hold = [&](int id) {
    return paket_->HoldPackage(
        RowRequest({{"IdNetPaket", std::to_string(id)}, {"UsrPrj", "JNOVAK"}, {"Status", "O"}}));
  };
  EXPECT_TRUE(hold(5));
  EXPECT_EQ(Columns(5, {"Status", "UsrPrj"}), "O/JNOVAK");
  EXPECT_TRUE(hold(5));  // the holder opens it again
  // Package 6 is held by another user, so the hold returns false and the row is unchanged.
  EXPECT_FALSE(hold(6));
  EXPECT_EQ(Columns(6, {"Status", "UsrPrj"}), "O/MKRANJC");
  // A package with status Z is refused even though nobody holds it.
  EXPECT_FALSE(hold(7));
  EXPECT_EQ(Columns(7, {"Status", "UsrPrj"}), "Z/<null>");
  // An empty UsrPrj counts as free, just like null.
  EXPECT_TRUE(hold(8));
  EXPECT_EQ(Columns(8, {"Status", "UsrPrj"}), "O/JNOVAK");
  // A package that does not exist throws instead of returning false.
  EXPECT_EQ(Refusal([&] { hold(9); }), "INTERNAL ERROR !");
  // Each taken hold, the repeated one included, writes one trail row; the refused holds write
  // none.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"^ NETPAKET 5", "^ NETPAKET 5", "^ NETPAKET 8"}));
}

// ---- Save

TEST_P(PaketTest, SavePackageCopiesTheSentFieldsAndLeavesTheOthers) {
  AddPaket(5, "Usr, SfOsb, Opis, Status, SfRcn, Krt, SfOrg",
           "'JNOVAK', 7, 'Nakup VP', '0', 11, "
           "'K-1', 1");
  struct Case {
    TFields fields;
    const char* expected;  // Opis/Status/SfRcn/Krt/SfOrg
  } cases[] = {
      {{{"IdNetPaket", "5"}, {"Status", "V"}}, "Nakup VP/V/11/K-1/1"},
      {{{"IdNetPaket", "5"}, {"OPIS", ""}, {"sfrcn", "12"}}, "<null>/V/12/K-1/1"},
      // Krt and SfOrg are not the save's to change.
      {{{"IdNetPaket", "5"}, {"Krt", "X"}, {"SfOrg", "2"}}, "<null>/V/12/K-1/1"},
  };
  // The cases run in order on the same row. The second case's empty OPIS clears Opis to null, and
  // field names match whatever their case (OPIS, sfrcn). Fields that are not sent keep their
  // values.
  for (const Case& c : cases) {
    EXPECT_EQ(paket_->SavePackage(Request(c.fields)), 5);
    EXPECT_EQ(Columns(5, {"Opis", "Status", "SfRcn", "Krt", "SfOrg"}), c.expected);
  }
  // An empty request saves nothing and gives 0.
  EXPECT_EQ(paket_->SavePackage(""), 0);
  // Every save writes a trail row, even the third, which changed nothing.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"^ NETPAKET 5", "^ NETPAKET 5", "^ NETPAKET 5"}));
}

TEST_P(PaketTest, SavePackageRefusalsWriteNothing) {
  AddPaket(5, "Usr, Status, SfOsb", "'JNOVAK', 'V', 7");
  AddOrder(1, 5, "N", "V");
  AddOrder(2, 5, "P", "V", "SfVp, Ptz", "12, 'D'");
  struct Case {
    TFields fields;
    const char* message;
  } cases[] = {
      {{{"IdNetPaket", "6"}, {"Status", "V"}}, "INTERNAL ERROR !"},
      {{{"IdNetPaket", "x"}, {"Status", "V"}}, "INTERNAL ERROR !"},
      {{{"Status", "V"}}, "INTERNAL ERROR !"},
      {{{"IdNetPaket", "5"}, {"IdPog", "-1"}, {"SfSgs", "D"}}, "Dejavnost ni izbrana !"},
      {{{"IdNetPaket", "5"}, {"IdPog", "-1"}, {"SfDjv", "N"}}, "Tip računa ni izbran !"},
      {{{"IdNetPaket", "5"}, {"IdPog", "-1"}, {"SfDjv", "L"}, {"PogTT", ""}},
       "Tip računa ni izbran !"},
      {{{"IdNetPaket", "5"}, {"Status", "Z"}, {"SfSgs", "D"}},
       "Vse transakcije še niso obdelane !"},
      {{{"IdNetPaket", "5"}, {"Status", "P"}, {"SfSgs", "D"}},
       "Za papir KRKG ni vnešen prenos iz reg. računa !"},
      {{{"IdNetPaket", "5"}, {"Opis", std::string(251, 'a')}},
       "Vrednost polja Opis je predolga (največ 250 znakov)."},
  };
  // Each case is refused with its own message. A missing, non-numeric or absent id gets the
  // generic message. A new contract (IdPog -1) needs an activity and a market, and an empty PogTT
  // counts as unset. Closing is refused while orders are still V. Sending is refused because order
  // 2 sells paper 12 with Ptz D and no transfer. Opis allows at most 250 characters.
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal([&] { paket_->SavePackage(Request(c.fields)); }), c.message);
  }
  // No case changed the package: its status, contract, consent, sent day and number stay as
  // seeded.
  EXPECT_EQ(Columns(5, {"Status", "IdPog", "SfSgs", "Spr", "Krt"}),
            "V/<null>/<null>/<null>/<null>");
  EXPECT_EQ(Value("SELECT SfSgs FROM OSB WHERE SfOsb = 7"), "<null>");
  // No package number was drawn, because no counter row exists.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM GENID"), "0");
  EXPECT_TRUE(Trail().empty());
  // The module is usable after a refusal: the refused edit was dropped.
  EXPECT_EQ(paket_->SavePackage(Request({{"IdNetPaket", "5"}, {"Opis", "Ok"}})), 5);
  EXPECT_EQ(Columns(5, {"Opis", "Status"}), "Ok/V");
}

TEST_P(PaketTest, NewContractRulesOfKindMarketsAndNumber) {
  AddPaket(5, "Usr, Status", "'JNOVAK', 'V'");
  struct Case {
    TFields fields;
    const char* expected;  // PogDMC/PogTT/SfBnt/SfBntTT/Krt
  } cases[] = {
      // Fund marketing trades on foreign markets only; its domestic group goes.
      {{{"IdPog", "-1"}, {"SfDjv", "X"}, {"PogDMC", "D"}, {"SfBnt", "1"}, {"SfBntTT", "2"}},
       "<null>/D/1/<null>/LJ-2026/1"},
      // A group of a market the package does not trade on is cleared, even when sent.
      {{{"SfDjv", "N"}, {"PogDMC", "N"}, {"PogTT", "D"}, {"SfBnt", "1"}, {"SfBntTT", "2"}},
       "N/D/<null>/2/LJ-2026/1"},
      // A package that has its number keeps it.
      {{{"PogDMC", "D"}, {"SfBnt", "1"}}, "D/D/1/2/LJ-2026/1"},
  };
  // The cases run in order on package 5. The first save draws number LJ-2026/1, and the later
  // saves keep it.
  for (const Case& c : cases) {
    TFields fields = c.fields;
    fields.insert(fields.begin(), {"IdNetPaket", "5"});
    EXPECT_EQ(paket_->SavePackage(Request(fields)), 5);
    EXPECT_EQ(Columns(5, {"PogDMC", "PogTT", "SfBnt", "SfBntTT", "Krt"}), c.expected);
  }
  // All three saves drew only one number, so the unit's counter stands at 1.
  EXPECT_EQ(Value("SELECT ID FROM GENID WHERE GENNAME = 'OE-LJ.IDKRT'"), "1");
}

TEST_P(PaketTest, PackageNumbersCountPerUnitAndAUnitWithoutCodeGivesNone) {
  for (int id : {5, 6, 7}) AddPaket(id, "Usr, Status", "'JNOVAK', 'V'");
  const TFields new_contract = {{"IdPog", "-1"}, {"SfDjv", "N"}, {"PogDMC", "D"}};
  // Packages 5 and 6 are saved in unit 1 and draw 1 and 2 in turn.
  for (int id : {5, 6}) {
    TFields fields = new_contract;
    fields.insert(fields.begin(), {"IdNetPaket", std::to_string(id)});
    paket_->SavePackage(Request(fields));
  }
  // In unit 2 the third save still succeeds, but package 7 is left with no number (null Krt).
  dm_->CallContext().SfOrg = 2;
  TFields fields = new_contract;
  fields.insert(fields.begin(), {"IdNetPaket", "7"});
  paket_->SavePackage(Request(fields));
  EXPECT_EQ(Column("SELECT Krt FROM NETPAKET ORDER BY IdNetPaket"), "LJ-2026/1,LJ-2026/2,<null>");
}

TEST_P(PaketTest, AssignPackageNumberOutsideAnEditIsRefused) {
  // Numbering works only inside a save's edit; called on its own, it is refused.
  EXPECT_EQ(Refusal([&] { paket_->AssignPackageNumber(); }), "INTERNAL ERROR !");
}

TEST_P(PaketTest, SendingDatesThePackageOnceAndChecksTheTransfers) {
  AddPaket(5, "Usr, Status", "'JNOVAK', 'V'");
  AddOrder(1, 5, "P", "V", "SfVp, Ptz", "12, 'D'");
  AddOrder(2, 5, "P", "V", "SfVp, Ptz", "13, 'N'");  // not a first-privatisation sale
  AddOrder(3, 5, "+", "Z", "SfVp", "12");            // a refused transfer covers nothing
  AddOrder(4, 6, "+", "V", "SfVp", "12");            // nor does another package's
  const std::string send = Request({{"IdNetPaket", "5"}, {"Status", "P"}});
  // Order 1 sells paper 12 with Ptz D, and no entered transfer of 12 exists in this package, so
  // sending is refused.
  EXPECT_EQ(Refusal([&] { paket_->SavePackage(send); }),
            "Za papir KRKG ni vnešen prenos iz reg. računa !");
  // An entered transfer of paper 12 in package 5 satisfies the check.
  AddOrder(5, 5, "+", "V", "SfVp", "12");
  EXPECT_EQ(paket_->SavePackage(send), 5);
  EXPECT_EQ(Columns(5, {"Status"}), "P");
  // Sending sets Spr to today's date part.
  EXPECT_EQ(Row(paket_->GetPackage(5)).FieldByName("Spr").AsDateTime(), kToday.DatePart());

  // Once sent, a send neither moves the day nor checks again.
  Run("UPDATE NETPAKET SET Spr = '2026-03-01' WHERE IdNetPaket = 5");
  // Removing the covering transfer would fail the check if sending checked again.
  Run("DELETE FROM NETNRC WHERE IdNetNrc = 5");
  EXPECT_EQ(paket_->SavePackage(send), 5);
  EXPECT_EQ(Row(paket_->GetPackage(5)).FieldByName("Spr").AsDateTime(),
            TDateTime::Encode(2026, 3, 1));
}

TEST_P(PaketTest, ClosingWaitsForEveryEnteredOrder) {
  AddPaket(5, "Usr, Status", "'JNOVAK', 'O'");
  AddOrder(1, 5, "N", "P");
  AddOrder(2, 5, "N", "V");
  const std::string close = Request({{"IdNetPaket", "5"}, {"Status", "Z"}});
  // Order 2 is still V, so closing is refused and the status stays O. Order 1, with status P, does
  // not block.
  EXPECT_EQ(Refusal([&] { paket_->SavePackage(close); }), "Vse transakcije še niso obdelane !");
  EXPECT_EQ(Columns(5, {"Status"}), "O");
  // With order 2 set to Z, no entered order is left, so closing goes through.
  Run("UPDATE NETNRC SET Status = 'Z' WHERE IdNetNrc = 2");
  EXPECT_EQ(paket_->SavePackage(close), 5);
  EXPECT_EQ(Columns(5, {"Status"}), "Z");
}

TEST_P(PaketTest, ConsentGoesToTheClientAndThePortalKeepsItsPerson) {
  // Consent code U is added so the portal package has a valid consent to store.
  Run("INSERT INTO SIF (SSF, SIF, NZV) VALUES ('SGS', 'U', 'Soglaša - portal')");
  AddPaket(5, "Usr, Status, SfOsb", "'RAVORAVUV', 'P', 7");
  AddPaket(6, "Usr, Status, SfOsb", "'JNOVAK', 'V', 8");
  // The portal package stores both the consent and person 8. The branch package stores its
  // consent, but its person is dropped.
  paket_->SavePackage(Request({{"IdNetPaket", "5"}, {"SfSgs", "U"}, {"SfOsbPoo", "8"}}));
  paket_->SavePackage(Request({{"IdNetPaket", "6"}, {"SfSgs", "D"}, {"SfOsbPoo", "7"}}));
  EXPECT_EQ(Columns(5, {"SfSgs", "SfOsbPoo"}), "U/8");
  EXPECT_EQ(Columns(6, {"SfSgs", "SfOsbPoo"}), "D/<null>");  // only portal packages
  // Each package's consent is copied to its client in OSB. Only the portal's client gets a
  // SgsTime; the branch's client keeps null.
  EXPECT_EQ(Value("SELECT SfSgs FROM OSB WHERE SfOsb = 7"), "U");
  EXPECT_NE(Value("SELECT SgsTime FROM OSB WHERE SfOsb = 7"), "<null>");
  EXPECT_EQ(Value("SELECT SfSgs FROM OSB WHERE SfOsb = 8"), "D");
  EXPECT_EQ(Value("SELECT SgsTime FROM OSB WHERE SfOsb = 8"), "<null>");
  // An empty SfOsbPoo leaves the portal's person.
  paket_->SavePackage(Request({{"IdNetPaket", "5"}, {"SfOsbPoo", ""}}));
  EXPECT_EQ(Columns(5, {"SfOsbPoo"}), "8");
}

TEST_P(PaketTest, SavePackageFailingLateLeavesNeitherConsentNorNumberNorPackage) {
  AddPaket(5, "Usr, Status, SfOsb", "'JNOVAK', 'V', 7");
  // The trail row of the client's consent goes in; the package's own, the last write,
  // fails.
  auto connection = LateFaultConnection("INSERT INTO ACT", 2);
  auto paket = TBODM::CreateOnConnection<TNETPaketBODM>(*connection);
  const std::string save = Request({{"IdNetPaket", "5"},
                                    {"SfSgs", "D"},
                                    {"IdPog", "-1"},
                                    {"SfDjv", "N"},
                                    {"PogDMC", "D"},
                                    {"Status", "P"}});
  // The error escapes RunInTransaction. The checks below show the consent, the drawn number and
  // the trail row written before the error were all undone with the package.
  EXPECT_THROW(RunInTransaction(connection->dbZor(), [&] { paket->SavePackage(save); }),
               EDatabaseError);
  EXPECT_EQ(Columns(5, {"Status", "IdPog", "SfSgs", "Spr", "Krt"}),
            "V/<null>/<null>/<null>/<null>");
  EXPECT_EQ(Value("SELECT SfSgs FROM OSB WHERE SfOsb = 7"), "<null>");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM GENID"), "0");
  EXPECT_TRUE(Trail().empty());
  // The same save on the same module then goes through whole.
  RunInTransaction(connection->dbZor(), [&] { paket->SavePackage(save); });
  // The retry stores the new contract, the consent, the sent status and the first number.
  EXPECT_EQ(Columns(5, {"Status", "IdPog", "SfSgs", "Krt"}), "P/-1/D/LJ-2026/1");
  EXPECT_EQ(Value("SELECT SfSgs FROM OSB WHERE SfOsb = 7"), "D");
}

// ---- Summary

TEST_P(PaketTest, SummaryNamesTheOrderGroupsAndCountsTheRefused) {
  AddPaket(5, "Usr, Status, Opis", "'JNOVAK', 'V', 'Stari opis'");
  AddOrder(1, 5, "N", "V");
  AddOrder(2, 5, "P", "Z");
  AddOrder(3, 5, "Q", "S");
  AddOrder(4, 5, "N", "0");                  // new: not counted
  AddOrder(5, 5, "N", "C");                  // changed: not counted
  AddOrder(6, 5, "s", "S", "SfSnr", "'S'");  // cancelled by an entry: refused
  AddOrder(7, 5, "+", "P");
  // With false, third-rights rows are left out. Opis joins the group names of the counted orders
  // in id order. SumNrc is 5 because orders 4 (status 0) and 5 (C) are skipped. SumRefNrc is 3,
  // from the Z order and both S orders.
  paket_->UpdatePackageSummary(5, false);
  EXPECT_EQ(Columns(5, {"Opis", "SumNrc", "SumRefNrc"}),
            "Nakup VP,Prodaja VP,Preklic naročila,Prodaja TS,Prenos VP/5/3");
  EXPECT_EQ(Trail(), (std::vector<std::string>{"^ NETPAKET 5"}));
}

TEST_P(PaketTest, SummaryWithThirdRights) {
  AddPaket(5, "Usr, Status", "'JNOVAK', 'V'");
  AddPaket(6, "Usr, Status", "'JNOVAK', 'V'");
  AddOrder(1, 5, "N", "V");
  const std::string columns =
      "INSERT INTO NETPT (IDNETPT, SFDJV, IDPOG, DAN, DANKNZ, SFPT, NACINOBRACUNASTO, IZBRIS, "
      "IDNETPAKET, STATUS) VALUES ";
  Run(columns + "(1, 'N', 3, '2026-03-16', '2026-03-16', 1, 'N', 'N', 5, 'V')");
  Run(columns + "(2, 'N', 3, '2026-03-16', '2026-03-16', 3, 'N', 'D', 5, 'Z')");
  Run(columns + "(3, 'N', 3, '2026-03-16', '2026-03-16', 3, 'N', 'N', 5, '0')");
  Run(columns + "(4, 'N', 3, '2026-03-16', '2026-03-16', 9, 'N', 'N', 6, 'V')");
  Run(columns + "(5, 'N', 3, '2026-03-16', '2026-03-16', 9, 'N', 'N', 6, 'V')");
  // With true, the package's NETPT rows are added. Rows 1 and 2 count, but row 3 (status 0) does
  // not, which gives SumNrc 3 (one order and two rights). Row 2's Z gives SumRefNrc 1.
  paket_->UpdatePackageSummary(5, true);
  EXPECT_EQ(Columns(5, {"Opis", "SumNrc", "SumRefNrc"}), "Nakup VP,Zastava FI,Užitek-izbris/3/1");
  // With false again, the rights drop out, leaving only the order's name and counts.
  paket_->UpdatePackageSummary(5, false);
  EXPECT_EQ(Columns(5, {"Opis", "SumNrc", "SumRefNrc"}), "Nakup VP/1/0");
  // Kinds without a group text give empty names, still separated.
  paket_->UpdatePackageSummary(6, true);
  // Package 6's two NETPT rows of kind 9 give two empty names joined by one comma.
  EXPECT_EQ(Columns(6, {"Opis", "SumNrc"}), ",/2");
}

TEST_P(PaketTest, SummaryKeepsAPortalDescriptionAndClearsABranchOne) {
  AddPaket(5, "Usr, Status, Opis", "'RAVORAVUV', 'P', 'Nakup po portalu'");
  AddPaket(6, "Usr, Status, Opis", "'JNOVAK', 'V', 'Stari opis'");
  AddPaket(7, "Usr, Status", "'RAVORAVUV', 'P'");
  AddOrder(1, 7, "P", "V");
  // Package 5 is a portal package without orders and keeps its description. Branch package 6 is
  // cleared to null with zero counts. Portal package 7 had no description and gets its order's
  // name.
  for (int id : {5, 6, 7}) paket_->UpdatePackageSummary(id, false);
  EXPECT_EQ(Columns(5, {"Opis", "SumNrc"}), "Nakup po portalu/0");
  EXPECT_EQ(Columns(6, {"Opis", "SumNrc", "SumRefNrc"}), "<null>/0/0");
  EXPECT_EQ(Columns(7, {"Opis", "SumNrc"}), "Prodaja VP/1");
  // A missing package is refused.
  EXPECT_EQ(Refusal([&] { paket_->UpdatePackageSummary(8, false); }), "INTERNAL ERROR !");
}

// ---- Refusing the orders

TEST_P(PaketTest, RefusePackageOrdersRefusesEveryCountedOrder) {
  AddPaket(5, "Usr, Status", "'JNOVAK', 'O'");
  AddOrder(1, 5, "N", "V");
  AddOrder(2, 5, "P", "P");
  AddOrder(3, 5, "N", "0");  // new: not the package's yet
  AddOrder(4, 5, "N", "C");
  AddOrder(5, 6, "N", "V");  // another package's
  // Orders 1 and 2 are counted, so each gets status Z and the note in OpombaC, plus one trail row.
  // Orders in status 0 or C, and the other package's order, are untouched.
  paket_->RefusePackageOrders(5, "Odpiranje računa zavrnjeno");
  EXPECT_EQ(Column("SELECT Status FROM NETNRC ORDER BY IdNetNrc"), "Z,Z,0,C,V");
  EXPECT_EQ(Column("SELECT OpombaC FROM NETNRC ORDER BY IdNetNrc"),
            "Odpiranje računa zavrnjeno,Odpiranje računa zavrnjeno,<null>,<null>,<null>");
  EXPECT_EQ(Trail(), (std::vector<std::string>{"^ NETNRC 1", "^ NETNRC 2"}));
}

TEST_P(PaketTest, RefusePackageOrdersRefusals) {
  AddPaket(5, "Usr, Status", "'JNOVAK', 'O'");
  AddPaket(6, "Usr, Status", "'JNOVAK', 'O'");
  AddOrder(1, 5, "N", "V");
  AddOrder(2, 6, "N", "0");
  struct Case {
    int paket;
    std::string note;
    const char* message;
  } cases[] = {
      {7, "Zavrnjeno", "INTERNAL ERROR !"},  // no package
      {6, "Zavrnjeno", "INTERNAL ERROR !"},  // no counted order
      {5, "   ", "Napaka! Vpisati je potrebno opombo."},
      {5, std::string(251, 'x'), "Vrednost polja OpombaC je predolga (največ 250 znakov)."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal([&] { paket_->RefusePackageOrders(c.paket, c.note); }), c.message);
  }
  // None of the refused calls changed an order or wrote a trail row.
  EXPECT_EQ(Column("SELECT Status FROM NETNRC ORDER BY IdNetNrc"), "V,0");
  EXPECT_TRUE(Trail().empty());
}

TEST_P(PaketTest, RefusePackageOrdersFailingLateLeavesNoOrderRefused) {
  AddPaket(5, "Usr, Status", "'JNOVAK', 'O'");
  for (int id : {1, 2, 3}) AddOrder(id, 5, "N", "V");
  // The third order's update fails after two were refused.
  auto connection = LateFaultConnection("UPDATE NETNRC", 3);
  auto paket = TBODM::CreateOnConnection<TNETPaketBODM>(*connection);
  EXPECT_THROW(
      RunInTransaction(connection->dbZor(), [&] { paket->RefusePackageOrders(5, "Zavrnjeno"); }),
      EDatabaseError);
  // The rollback undoes the two refusals that had gone through.
  EXPECT_EQ(Column("SELECT Status FROM NETNRC ORDER BY IdNetNrc"), "V,V,V");
  EXPECT_TRUE(Trail().empty());
}

// ---- Copy

TEST_P(PaketTest, CopyPackageStartsANewEntryOfTheSamePackage) {
  AddPaket(5,
           "Usr, Vneseno, SfOrg, SfOsb, IdPog, SfRcn, Opis, SumNrc, Status, Krt, SfDjv, PogTT, "
           "PogDMC, SumRefNrc, POOBLASCENEC, IdNetRcn, UsrPrj, Spr, SfPro, SfPri, SfSgs, TxtNsl, "
           "SfOsbPoo, SfBnt, SfBntTT",
           "'MKRANJC', '2026-03-01 09:00:00', 2, 7, -1, 11, 'Nakup VP', 1, 'Z', 'KP-2026/3', 'N', "
           "'D', 'D', 0, 'D', 4, 'HQ', '2026-03-02', 'K', 'A', 'D', 'Cesta 1', 8, 1, 2");
  // The copy's id comes from the module's own sequence, giving 1 here, not a number based on the
  // source's 5.
  const int64_t id = paket_->CopyPackage(5);
  EXPECT_EQ(id, 1);
  // Taken from the source.
  EXPECT_EQ(
      Columns(1, {"SfOsb", "IdPog", "SfRcn", "SfDjv", "PogTT", "PogDMC", "POOBLASCENEC", "IdNetRcn",
                  "SfPro", "SfPri", "SfSgs", "TxtNsl", "SfOsbPoo", "SfBnt", "SfBntTT"}),
      "7/-1/11/N/D/D/D/4/K/A/D/Cesta 1/8/1/2");
  // A new entry: this session's, unsummarised, unsent, unheld, numbered anew.
  EXPECT_EQ(Columns(1, {"Usr", "SfOrg", "Opis", "SumNrc", "SumRefNrc", "UsrPrj", "Spr", "Status",
                        "IdNetPaketGen", "Krt"}),
            "JNOVAK/1/<null>/<null>/<null>/<null>/<null>/V/5/LJ-2026/1");
  EXPECT_EQ(Row(paket_->GetPackage(1)).FieldByName("Vneseno").AsDateTime(), kToday);
  EXPECT_EQ(Trail(), (std::vector<std::string>{"+ NETPAKET 1"}));
  // A source that does not exist is refused.
  EXPECT_EQ(Refusal([&] { paket_->CopyPackage(99); }), "INTERNAL ERROR !");
}

TEST_P(PaketTest, CopyPackageFailingLateLeavesNoCopyAndNoNumberDrawn) {
  AddPaket(5, "Usr, Status, SfOsb", "'JNOVAK', 'V', 7");
  // The trail row of the copy is its last write.
  auto connection = LateFaultConnection("INSERT INTO ACT", 1);
  auto paket = TBODM::CreateOnConnection<TNETPaketBODM>(*connection);
  EXPECT_THROW(RunInTransaction(connection->dbZor(), [&] { paket->CopyPackage(5); }),
               EDatabaseError);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETPAKET"), "1");
  // The rollback also undid the drawn number.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM GENID"), "0");
  // The module stays usable on its connection.
  EXPECT_EQ(paket->CopyPackage(5), 1);
}

// ---- Listing

TEST_P(PaketTest, ListingPagesOfTen) {
  // Packages 1 to 25 are entered on March 1 to 25. Package 26 has status 0, so it is outside a 'V'
  // listing.
  for (int id = 1; id <= 25; ++id) {
    AddPaket(id, "Usr, SfOrg, Status, Vneseno",
             "'JNOVAK', 1, 'V', '2026-03-" + std::string(id < 10 ? "0" : "") + std::to_string(id) +
                 " 08:00:00'");
  }
  AddPaket(26, "Usr, SfOrg, Status, Vneseno", "'JNOVAK', 1, '0', '2026-03-01 08:00:00'");
  struct Case {
    int64_t page;
    const char* ids;
  } cases[] = {
      {0, "25,24,23,22,21,20,19,18,17,16"},
      {1, "25,24,23,22,21,20,19,18,17,16"},
      {3, "5,4,3,2,1"},
      {4, ""},
  };
  for (const Case& c : cases) {
    const TPackageList list = List("'V'", {}, {}, c.page);
    // 25 matching rows at ten per page give 3 pages on every page asked.
    EXPECT_EQ(list.pages, 3);
    EXPECT_EQ(Ids(list), c.ids) << c.page;
  }
  // With 26 rows in ascending date order, packages 26 and 1 share March 1, and the id tie-break
  // puts 26 first. Page 3, rows 21 to 26, is then 20 to 25.
  EXPECT_EQ(Ids(List("'V','0'", {}, {}, 3, {}, {}, "N.Vneseno, N.IdNetPaket DESC")),
            "20,21,22,23,24,25");
  // The listing's packet has its own field set and order, which differ from GetPackage's (for
  // example, there is no TxtNslLkp).
  EXPECT_EQ(FieldList(List("'V'").packet),
            "IdNetPaket,Usr,Vneseno,SfOrg,SfOsb,IdPog,SfRcn,Opis,SumNrc,Status,Krt,UsrNzvIme,"
            "OsbNzvIme,SfDjv,PogDMC,PogTT,SumRefNrc,StatusLKP,POOBLASCENEC,IdNetRcn,UsrPrj,"
            "UsrPrjNzvIMe,PogDmcLKPOpis,PogTTLKPOpis,Spr,IdNetPaketGen,SfPro,SfPri,SfSgs,SfProLkp,"
            "SfPriLkp,TxtNsl,SfBnt,SfBntTT,SfBntLkp,SfBntTTLkp");
  EXPECT_EQ(Text(Row(List("'V'").packet), "UsrNzvIme"), "Horvat Maja");
}

TEST_P(PaketTest, EmptyListingsGiveNoPacketAndNoPages) {
  AddPaket(1, "Usr, SfOrg, Status, Vneseno", "'JNOVAK', 1, 'V', '2026-03-16 08:00:00'");
  // An empty or blank status list gives no packet and no pages, even with a client code and name
  // given.
  for (const char* statuses : {"", "  "}) {
    const TPackageList list = List(statuses, "4711", "Kov");
    EXPECT_EQ(list.packet, "");
    EXPECT_EQ(list.pages, 0);
  }
  // With no statuses, even a sort that would be refused gives an empty packet, so the status check
  // comes before the sort check.
  EXPECT_EQ(List("", {}, {}, 1, {}, {}, "no order").packet, "");
  // Valid statuses that match nothing also give no packet and zero pages.
  const TPackageList none = List("'P'");
  EXPECT_EQ(none.packet, "");
  EXPECT_EQ(none.pages, 0);
}

TEST_P(PaketTest, ListingFiltersByUnitDatesClientAndName) {
  // id, unit, client, entered, sent
  AddPaket(1, "SfOrg, SfOsb, Status, Vneseno, Spr",
           "1, 7, 'P', '2026-03-10 23:59:00', '2026-03-12'");
  AddPaket(2, "SfOrg, SfOsb, Status, Vneseno, Spr",
           "1, 8, 'P', '2026-03-11 00:00:00', '2026-03-11'");
  AddPaket(3, "SfOrg, SfOsb, Status, Vneseno, Spr",
           "2, 7, 'P', '2026-03-09 12:00:00', '2026-03-10'");
  AddPaket(4, "SfOrg, SfOsb, Status, Vneseno", "1, NULL, 'P', '2026-03-08 12:00:00'");
  const TDateTime d9 = TDateTime::Encode(2026, 3, 9), d10 = TDateTime::Encode(2026, 3, 10),
                  d11 = TDateTime::Encode(2026, 3, 11);
  struct Case {
    const char* app;
    const char* krt_bnk;
    const char* name;
    TDateTime from, to;
    const char* ids;
  } cases[] = {
      {"P", "", "", {}, {}, "2,1,4"},
      // The day to is included whole; the day from from its start.
      {"P", "", "", d10, d10, "1"},
      {"P", "", "", d10, {}, "2,1"},
      {"P", "", "", {}, d9, "4"},
      {"P", "4711", "", {}, {}, "1"},
      {"P", "", "Hor", {}, {}, "2"},
      {"P", "", "K", {}, {}, "1"},
      {"P", "4711", "Hor", {}, {}, ""},
      // Headquarters: every unit, by the day sent.
      {"C", "", "", {}, {}, "2,1,3,4"},
      {"C", "", "", d10, d11, "2,3"},
      {"C", "", "Kov", {}, {}, "1,3"},
      // The portal: every unit, by entry.
      {"X", "", "", d9, d9, "3"},
  };
  // SfApp P lists only unit 1 and filters by entry day. Package 1 was entered at 23:59 on the
  // 10th, so d10..d10 gives only 1. C uses the day sent, so d10..d11 drops package 1, sent on the
  // 12th. The default newest-first order gives "2,1,4".
  for (const Case& c : cases) {
    dm_->CallContext().SfApp = c.app;
    EXPECT_EQ(Ids(List("'P'", c.krt_bnk, c.name, 1, c.from, c.to)), c.ids)
        << c.app << " " << c.krt_bnk << " " << c.name;
  }
}

TEST_P(PaketTest, ListingShowsTheSessionsActivities) {
  AddPog(3, "SfOsb, SfDjv", "7, 'U'");
  AddPog(4, "SfOsb, SfDjv", "7, 'N'");
  AddPaket(1, "SfOrg, Status, Vneseno, IdPog", "1, 'V', '2026-03-16 08:01:00', NULL");
  AddPaket(2, "SfOrg, Status, Vneseno, IdPog", "1, 'V', '2026-03-16 08:02:00', 3");
  AddPaket(3, "SfOrg, Status, Vneseno, IdPog", "1, 'V', '2026-03-16 08:03:00', 4");
  AddPaket(4, "SfOrg, Status, Vneseno, IdPog, SfDjv", "1, 'V', '2026-03-16 08:04:00', -1, 'N'");
  AddPaket(5, "SfOrg, Status, Vneseno, IdPog, SfDjv", "1, 'V', '2026-03-16 08:05:00', -1, 'U'");
  struct Case {
    const char* activities;
    const char* ids;
  } cases[] = {
      {"", "5,4,3,2,1"},
      {"'N'", "4,3,1"},
      {"'U','N'", "5,4,3,2,1"},
  };
  for (const Case& c : cases) {
    dm_->CallContext().SfDjvList = c.activities;
    EXPECT_EQ(Ids(List("'V'")), c.ids) << c.activities;
  }
  dm_->CallContext().SfDjvList = "N";
  // An unquoted activity list is refused, and the message repeats the list.
  EXPECT_EQ(Refusal([&] { List("'V'"); }), "Neveljaven seznam šifer: N");
}

// Status lists and sort orders are written into the statement's shape, so anything but a
// list of quoted codes or a list of package columns is refused before a statement runs.
TEST_P(PaketTest, ListingRefusesHostileStatusListsAndOrders) {
  AddPaket(1, "SfOrg, SfOsb, Status, Vneseno", "1, 7, 'V', '2026-03-16 08:00:00'");
  const char* hostile_statuses[] = {
      "V",
      "'V') OR (1=1",
      "'V','P'); DELETE FROM NETPAKET; --",
      "'VV'",
      "'V',",
      "'V' 'P'",
      "''",
      "'V','P' OR N.STATUS IS NOT NULL",
      "(SELECT STATUS FROM NETPAKET)",
  };
  // Each status list that is not plain quoted one-letter codes, comma-separated, is refused before
  // any statement runs.
  for (const char* statuses : hostile_statuses) {
    EXPECT_EQ(Refusal([&] { List(statuses); }), "INTERNAL ERROR !") << statuses;
  }
  const char* hostile_orders[] = {"N.VNESENO; DROP TABLE NETPAKET",
                                  "O.NZV",
                                  "O.SfOsb",
                                  "1",
                                  "N.NEOBSTAJA",
                                  "(SELECT 1)",
                                  "N.VNESENO DESC, "};
  // Sorts are allowed only on N. columns that exist, with optional DESC. Anything else is refused,
  // and the message repeats the sort.
  for (const char* order : hostile_orders) {
    EXPECT_EQ(Refusal([&] { List("'V'", {}, {}, 1, {}, {}, order); }),
              "Neveljaven vrstni red: " + std::string(order))
        << order;
  }
  // The single package is still there, so no hostile text reached the database.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETPAKET"), "1");
}

// Names and client codes are bound: a quote in them is a quote in the name.
TEST_P(PaketTest, ListingBindsNamesAndClientCodes) {
  Run("INSERT INTO OSB (SfOsb, Nzv, KrtBnk) VALUES (20, 'O''Brien', 'X''1')");
  AddPaket(1, "SfOrg, SfOsb, Status, Vneseno", "1, 7, 'V', '2026-03-16 08:00:00'");
  AddPaket(2, "SfOrg, SfOsb, Status, Vneseno", "1, 20, 'V', '2026-03-16 08:01:00'");
  struct Case {
    const char* krt_bnk;
    const char* name;
    const char* ids;
  } cases[] = {
      {"", "O'Br", "2"},     {"X'1", "", "2"}, {"", "x' OR '1'='1", ""},
      {"' OR ''='", "", ""}, {"", "%", "2,1"},  // the prefix is a pattern, as it always was
  };
  for (const Case& c : cases) {
    // Quotes are matched as characters, so "O'Br" and "X'1" find package 2 and injected conditions
    // find nothing. A "%" in the name matches every client.
    EXPECT_EQ(Ids(List("'V'", c.krt_bnk, c.name)), c.ids) << c.krt_bnk << c.name;
  }
}

}  // namespace
}  // namespace zoras
