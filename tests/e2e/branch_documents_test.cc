// The branch's printed documents over SOAP on both drivers: the packets of every document
// in the order its form reads them, the packets a headquarters print of the same document
// shares with it (built by the same code, so the same text), the print left in the
// activity trail, and the refusals, which leave no trail: a document with nothing saved
// to print, an unknown document, a missing package, a request without its fields.
#include <gtest/gtest.h>

#include <string>

#include "e2e/order_entry_fixture.h"
#include "support/golden.h"

namespace zoras {
namespace {

using testing::TSoapReply;

// The order-entry fixture with what the forms print: ana's broker record (LJ); contract 3
// with attorney 9 (NLB) and legal representative 100; package 5 authorises person 15
// (Horvat) beside its buy order 101 (KRKG, account 31), fund purchase 102, accession
// statement 107 (fund TSGROW, the contract's fund position 1) and buy order 132 of bond
// RS33, which trades only on the over-the-counter market (kind "3"); package 6 holds the
// sell order 104, the transfer 106 to client 8, the pledge 130 and the takeover acceptance
// 131; package 10 opens a contract for firm 8 with authorised person 100, the package
// account 45 and an authorised person's account 46 that the package names, and the pledge
// entry 60.
class BranchDocumentsTest : public TOrderEntryTest {
 protected:
  void SetUp() override {
    TOrderEntryTest::SetUp();
    if (IsSkipped()) return;
    db_->Run(
        "INSERT INTO SIF (SSF, SIF, KRT, NZV, AKT) VALUES "
        "('SPO', 'P', 'P', 'Polno pooblastilo', 'D'), ('SPO', 'Z', 'Z', 'Zakoniti zastopnik', "
        "'D'), ('DEL', 'B', 'B', 'Borzni posrednik', 'D');\n"
        "INSERT INTO SFPT (SFPT, NZV, AKT) VALUES (1, 'Zastava finančnih instrumentov', 'D');\n"
        "INSERT INTO BRK (SfBrk, SfOsb, SfOrg, Krt, Nzv, KrtBis, SfDel) VALUES "
        "(4, 9, 1, 'LJ', 'Borzno posredništvo Ljubljana', 'ZORLJ', 'B');\n"
        "UPDATE USR SET SfBrk = 4 WHERE Usr = 'ana';\n"
        "INSERT INTO OSB (SfOsb, Nzv, Ime, SfSos, KrtBnk, Nsl, Pst, Mst, SfDrz, Akt) VALUES "
        "(15, 'Horvat', 'Marko', 'F', '5002', 'Stara 1', '4000', 'Kranj', 'S', 'D');\n"
        "INSERT INTO POO (IdPoo, IdPog, SfOsb, Nzv, SfSpo) VALUES (1, 3, 9, 'NLB d.d.', 'P'), "
        "(2, 3, 100, 'Kovač Ana', 'Z');\n"
        "UPDATE POG SET IdPoo = 1 WHERE IdPog = 3;\n"
        "INSERT INTO TRG (SfTrg, Nzv, Krt, SfTrz, SfDrzTrg) VALUES "
        "(40, 'Prosti trg', 'OTC', '3', 'S');\n"
        "INSERT INTO SFVP (SfVP, SfOsbIzd, SfFin, SfGlvEnt, Krt, Nzv, GlvNmn, SfVltNmn, CFI, "
        "NetPrikaz, ID_SKUPINE_FIN) VALUES "
        "(15, 8, 'O', 'E', 'RS33', 'Obveznica RS33', 100, 'E', 'DBFTFB', 'D', 1);\n"
        "INSERT INTO KTC (SfKtc, SfVp, SfTrg, Dan) VALUES (6, 15, 40, '2020-01-01');\n"
        "INSERT INTO VPKRO (SfVpKro, SfVp, SfTrgVrd, Dan, SfVrd) VALUES "
        "(1, 15, 40, '2026-01-02', 'T');\n");
    db_->Run(
        "UPDATE NETPAKET SET SfOsbPoo = 15 WHERE IdNetPaket = 5;\n"
        "UPDATE NETPAKET SET IdNetRcn = 46 WHERE IdNetPaket = 10;\n"
        "INSERT INTO NETRCN (IdNetRcn, SfRcv, Rcn, SfOsbBnk, Prenos, IdNetPaket, IBAN, RcnPoo) "
        "VALUES (45, 'T', '0510-0000-2008-001', 9, 'N', 10, 'SI56', 'N'), "
        "(46, 'T', '0510-0000-2008-002', 9, 'N', 10, 'SI56', 'D');\n"
        "INSERT INTO NETPOO (IdNetPoo, IdNetPaket, SfOsb, Nzv, SfSpo) VALUES "
        "(70, 10, 100, 'Kovač Ana', 'P'), (71, 5, 15, 'Horvat Marko', 'P');\n"
        "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status, SfVP, Lot, "
        "GlvTcj, SfNrcTcj, SfNrcTrm, SfRcn, IdNetRcn, SfSnr) VALUES "
        "(130, 6, '2026-06-12 09:07:00', 'y', 'V', 12, 40, NULL, NULL, NULL, 31, NULL, 'O'), "
        "(131, 6, '2026-06-12 09:08:00', 'T', 'V', 13, 5, 31.2, NULL, NULL, 31, NULL, 'O'), "
        "(132, 5, '2026-06-15 09:08:00', 'N', 'V', 15, 2, 101.5, 'L', 'D', 31, NULL, 'O');\n"
        "INSERT INTO NETPT (IDNETPT, SFDJV, IDPOG, DAN, DANKNZ, SFPT, NACINOBRACUNASTO, IZBRIS, "
        "IDNETPAKET, STATUS, VRD) VALUES "
        "(60, 'N', 3, '2026-06-15', '2026-06-15', 1, 'N', 'N', 10, 'V', 1000);\n"
        "INSERT INTO NETPTVP (IDNETPT, IDNETPTVP, IDNETPAKET, SFVP, IDPOGDPT, LOT) VALUES "
        "(60, 1, 10, 12, 60, 40);\n");
  }

  TSoapReply Print(const std::string& cookie, const TRequestFields& fields) {
    return Branch("GetPrintdata", {{"AXMLDPREQUEST", Request(fields)}}, cookie);
  }
  TSoapReply HqPrint(const std::string& cookie, const TRequestFields& fields) {
    return Hq("GetPrintdata", {{"AXMLDPREQUEST", Request(fields)}}, cookie);
  }

  // A document's request: PRINT and every key field, the document's own key set.
  static TRequestFields Document(const std::string& print, const std::string& key,
                                 const std::string& value) {
    TRequestFields fields = {
        {"PRINT", print}, {"IDNETNRC", ""}, {"IdNetPaket", ""}, {"IdNetPT", ""}, {"KrtBnk", ""}};
    for (auto& field : fields)
      if (field.first == key) field.second = value;
    return fields;
  }

  static TOrderScreenReply Packets(const TSoapReply& reply) {
    TOrderScreenReply screen;
    screen.reply = reply;
    if (!reply.fault) screen.packets = TMultiPacket::Parse(reply.Result());
    return screen;
  }

  std::string Prints() { return Value("SELECT COUNT(*) FROM ACT WHERE Tbl = 'PRINT'"); }
};

TEST_P(BranchDocumentsTest, EachDocumentGathersItsPacketsInOrderAndRecordsThePrint) {
  const std::string ana = Ana();
  struct TCase {
    std::string print, key, value;
    std::string packets;
  } cases[] = {
      // Contract 3 keeps account 31; the package authorises Horvat; the contract has an
      // attorney and a legal representative.
      {"NAKUPPRODAJA", "IDNETNRC", "101",
       "OSB POG RCN SFVP USR BRK USROSB POO POOPOOB POOZAST NETPOO POOSKB RCNPOG NETNRC"},
      // A transfer to another client names the receiver; the order names no account, so
      // the contract's is shown.
      {"PRENOS", "IDNETNRC", "106", "OSB OSB2 POG RCN USR BRK USROSB NETNRC"},
      {"PREVZEM", "IDNETNRC", "131",
       "OSB POG RCN SFVP USR BRK USROSB POO POOPOOB POOZAST POOSKB RCNPOG NETNRC"},
      {"ZASTAVA", "IDNETNRC", "130", "OSB POG RCN USR BRK USROSB NETNRC"},
      // The accession statement shows the package and the contract's fund position.
      {"PRISTOPNAIZJAVA", "IDNETNRC", "107",
       "NETPAKET OSB POG POS RCN SFVP USR BRK USROSB POO POOPOOB POOZAST NETPOO POOSKB RCNPOG "
       "NETNRC"},
      // A contract still to be opened: the package's own account (not the authorised
      // person's account 46 it names), its new persons and their accounts.
      {"POGODBA", "IdNetPaket", "10",
       "NETPAKET OSB USR BRK USROSB NETPOO POOPOOB POOZAST POOSKB NETRCNPOO"},
      {"POGODBA", "IdNetPaket", "5",
       "NETPAKET OSB POG RCN USR BRK USROSB POO POOPOOB POOZAST NETPOO POOSKB RCNPOG"},
      {"POGODBANEMAT", "IdNetPaket", "5",
       "NETPAKET OSB POG RCN USR BRK USROSB POO POOPOOB POOZAST NETPOO POOSKB RCNPOG"},
      {"THIRDRIGHT", "IdNetPT", "60", "THIRDRIGHT"},
      // The clerk prints the questionnaire of a register client.
      {"PROFIL", "KrtBnk", "1007", "USR BRK OSB PROFIL_VPR PROFIL_ODG PROFIL_CALC RESPONSE"},
  };
  int prints = 0;
  for (const TCase& c : cases) {
    const std::string label = c.print + " " + c.value;
    const TOrderScreenReply r = Packets(Print(ana, Document(c.print, c.key, c.value)));
    ASSERT_FALSE(r.reply.fault) << label << ": " << r.reply.fault_string;
    EXPECT_EQ(r.Names(), c.packets) << label;
    ++prints;
    EXPECT_EQ(Prints(), std::to_string(prints)) << label;
    EXPECT_EQ(Value("SELECT Id FROM ACT WHERE Tbl = 'PRINT' AND SfAct = 'P' AND Usr = 'ana' "
                    "ORDER BY IdAct DESC"),
              c.print)
        << label;
    ExpectGolden("e2e/golden/branch_print_" + c.print + "_" + c.value + ".txt", r.reply.Result());
  }
  // The trail keeps the request.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ACT WHERE Tbl = 'PRINT' AND Cnt LIKE "
                  "'%THIRDRIGHT#|PRINT#|%60#|IdNetPT#|%'"),
            "1");
}

TEST_P(BranchDocumentsTest, WhatEachFormShows) {
  const std::string ana = Ana();
  const TOrderScreenReply buy = Packets(Print(ana, Document("NAKUPPRODAJA", "IDNETNRC", "101")));
  ASSERT_FALSE(buy.reply.fault) << buy.reply.fault_string;
  EXPECT_EQ(buy.Column("OSB", "SfOsb"), "7");
  EXPECT_EQ(buy.Column("RCN", "SfRcn"), "31");
  EXPECT_EQ(buy.Column("USR", "Usr"), "ana");
  EXPECT_EQ(buy.Column("BRK", "Krt"), "LJ");
  EXPECT_EQ(buy.Column("BRK", "SFDELLKP"), "Borzni posrednik");
  EXPECT_EQ(buy.Column("USROSB", "SfOsb"), "100");
  // Every authorised person of the contract, the attorney and the representative apart.
  EXPECT_EQ(buy.Column("POO", "SfOsb"), "100,9");
  EXPECT_EQ(buy.Column("POOPOOB", "SFOSB"), "9");
  EXPECT_EQ(buy.Column("POOZAST", "SFOSB"), "100");
  // The person the package authorises; with the client, who holds a contract with an
  // attorney, the two by name.
  EXPECT_EQ(buy.Column("NETPOO", "SfOsb"), "15");
  EXPECT_EQ(buy.Column("POOSKB", "SFOSB"), "15,7");
  EXPECT_EQ(buy.Column("RCNPOG", "SfRcn"), "31");
  EXPECT_EQ(buy.Column("NETNRC", "IdNetNrc"), "101");

  // The order form tells whether the security trades only over the counter.
  for (const auto& [order, only_otc] :
       {std::pair<const char*, const char*>{"101", "N"}, {"132", "D"}}) {
    const TOrderScreenReply r = Packets(Print(ana, Document("NAKUPPRODAJA", "IDNETNRC", order)));
    ASSERT_FALSE(r.reply.fault) << order << ": " << r.reply.fault_string;
    EXPECT_EQ(r.Column("SFVP", "SFVPNST"), only_otc) << order;
  }
  // Only the order form carries the flag.
  const TOrderScreenReply takeover = Packets(Print(ana, Document("PREVZEM", "IDNETNRC", "131")));
  EXPECT_EQ(LoadPacket(takeover.packets.Packet("SFVP")).FindField("SFVPNST"), -1);

  const TOrderScreenReply transfer = Packets(Print(ana, Document("PRENOS", "IDNETNRC", "106")));
  EXPECT_EQ(transfer.Column("OSB2", "SfOsb"), "8");
  EXPECT_EQ(transfer.Column("RCN", "SfRcn"), "31");

  const TOrderScreenReply fund =
      Packets(Print(ana, Document("PRISTOPNAIZJAVA", "IDNETNRC", "107")));
  EXPECT_EQ(fund.Column("POS", "IdPos"), "1");
  EXPECT_EQ(fund.Column("SFVP", "Krt"), "TSGROW");

  // A contract to be opened shows the package's own account, though the package names
  // the authorised person's; the persons are the package's.
  const TOrderScreenReply opening = Packets(Print(ana, Document("POGODBA", "IdNetPaket", "10")));
  EXPECT_EQ(opening.Column("NETPAKET", "IdNetPaket"), "10");
  EXPECT_EQ(opening.Column("OSB", "SfOsb"), "8");
  EXPECT_EQ(opening.Column("NETPOO", "SfOsb"), "100");
  EXPECT_EQ(opening.Column("POOPOOB", "SFOSB"), "100");
  EXPECT_EQ(opening.Column("POOZAST", "SFOSB"), "");
  EXPECT_EQ(opening.Column("NETRCNPOO", "IdNetRcn"), "46");
  db_->Run("UPDATE NETPAKET SET IdNetRcn = 45 WHERE IdNetPaket = 10");
  const TOrderScreenReply own = Packets(Print(ana, Document("POGODBA", "IdNetPaket", "10")));
  EXPECT_EQ(own.Names(), "NETPAKET OSB RCN USR BRK USROSB NETPOO POOPOOB POOZAST POOSKB NETRCNPOO");
  EXPECT_EQ(own.Column("RCN", "IdNetRcn"), "45");

  const TOrderScreenReply right = Packets(Print(ana, Document("THIRDRIGHT", "IdNetPT", "60")));
  EXPECT_EQ(right.Column("THIRDRIGHT", "IDNETPT"), "60");
  EXPECT_EQ(right.Column("THIRDRIGHT", "SFPTLKP"), "Zastava finančnih instrumentov");
}

TEST_P(BranchDocumentsTest, TheProfileFormOfAClientWithoutAQuestionnaire) {
  const std::string ana = Ana();
  // Client 7's questionnaire answers its first question "NE".
  db_->Run(
      "INSERT INTO OSB_VPRASANJE (ID_OSB_VPRASANJE, ID_VPRASALNIK, ID_VPRASANJA, NAZIV) VALUES "
      "(1, 1, 1, 'Ali želite izpolniti vprašalnik?');\n"
      "INSERT INTO OSB_ODGOVORI (ID_OSB_ODGOVORI, ID_OSB_VPRASANJE, ID_ODGOVOR, TOCKE, NAZIV) "
      "VALUES (1, 1, 12, 0, 'NE')");
  const TOrderScreenReply client = Packets(Print(ana, Document("PROFIL", "KrtBnk", "1007")));
  ASSERT_FALSE(client.reply.fault) << client.reply.fault_string;
  EXPECT_EQ(client.Column("OSB", "SfOsb"), "7");
  EXPECT_EQ(client.Response("OdgNaVsaVpr"), "NE");
  // A register key that names no client: the clerk's packets and an empty client.
  const TOrderScreenReply nobody = Packets(Print(ana, Document("PROFIL", "KrtBnk", "5001")));
  ASSERT_FALSE(nobody.reply.fault) << nobody.reply.fault_string;
  EXPECT_EQ(nobody.Names(), "USR BRK OSB PROFIL_VPR PROFIL_ODG PROFIL_CALC RESPONSE");
  EXPECT_EQ(nobody.Column("USR", "Usr"), "ana");
  EXPECT_EQ(nobody.packets.Packet("OSB"), "");
  EXPECT_EQ(nobody.Response("OdgNaVsaVpr"), "DA");
  EXPECT_EQ(Prints(), "2");
}

TEST_P(BranchDocumentsTest, TheSharedPacketsAreTheHeadquartersOnes) {
  const std::string ana = Ana();
  const std::string hq = Centrala();
  struct TCase {
    std::string print, key, value;
    std::vector<std::string> shared;
  } cases[] = {
      {"NAKUPPRODAJA", "IDNETNRC", "101", {"OSB", "POG", "RCN", "USR", "NETNRC"}},
      {"PRENOS", "IDNETNRC", "106", {"OSB", "POG", "NETNRC"}},
      {"PREVZEM", "IDNETNRC", "131", {"OSB", "RCN"}},
      {"ZASTAVA", "IDNETNRC", "130", {"OSB", "POG", "RCN", "NETNRC"}},
      {"POGODBA", "IdNetPaket", "5", {"NETPAKET", "OSB", "POG", "NETPOO"}},
      {"POGODBA", "IdNetPaket", "10", {"NETPAKET", "OSB", "NETPOO"}},
  };
  for (const TCase& c : cases) {
    const std::string label = c.print + " " + c.value;
    TRequestFields fields = {{"PRINT", c.print}, {"IDNETNRC", ""}, {"IdNetPaket", ""}};
    for (auto& field : fields)
      if (field.first == c.key) field.second = c.value;
    const TOrderScreenReply branch = Packets(Print(ana, Document(c.print, c.key, c.value)));
    const TOrderScreenReply central = Packets(HqPrint(hq, fields));
    ASSERT_FALSE(branch.reply.fault) << label << ": " << branch.reply.fault_string;
    ASSERT_FALSE(central.reply.fault) << label << ": " << central.reply.fault_string;
    for (const std::string& name : c.shared) {
      ASSERT_TRUE(branch.packets.Has(name)) << label << " " << name;
      ASSERT_TRUE(central.packets.Has(name)) << label << " " << name;
      EXPECT_EQ(branch.packets.Packet(name), central.packets.Packet(name)) << label << " " << name;
    }
  }
  // The branch's order form shows the security as headquarters' does, with its flag.
  const TOrderScreenReply branch = Packets(Print(ana, Document("NAKUPPRODAJA", "IDNETNRC", "101")));
  const TOrderScreenReply central =
      Packets(HqPrint(hq, {{"PRINT", "NAKUPPRODAJA"}, {"IDNETNRC", "101"}, {"IdNetPaket", ""}}));
  TMemTable flagged = LoadPacket(branch.packets.Packet("SFVP"));
  TMemTable plain = LoadPacket(central.packets.Packet("SFVP"));
  ASSERT_EQ(flagged.FieldCount(), plain.FieldCount() + 1);
  flagged.First();
  plain.First();
  for (size_t i = 0; i < plain.FieldCount(); ++i) {
    EXPECT_EQ(flagged.FieldDef(i).name, plain.FieldDef(i).name);
    EXPECT_EQ(flagged.Field(i).AsString(), plain.Field(i).AsString()) << plain.FieldDef(i).name;
  }
}

TEST_P(BranchDocumentsTest, RefusalsRecordNoPrint) {
  const std::string ana = Ana();
  // A package without its client, and an order in a package that does not exist.
  db_->Run(
      "INSERT INTO NETPAKET (IdNetPaket, Usr, SfOrg, SfOsb, IdPog, Status) VALUES "
      "(20, 'ana', 1, NULL, NULL, '0');\n"
      "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Transakcija, Status, SfSnr) VALUES "
      "(140, 999, 'N', 'V', 'O'), (141, 20, 'N', '0', 'O')");
  const std::string save_first = "Shrani podatke in ponovi tiskanje. ";
  struct TCase {
    std::string request;
    std::string message;
  } cases[] = {
      // A missing order names no package.
      {Request(Document("NAKUPPRODAJA", "IDNETNRC", "999")), "INTERNAL ERROR !"},
      {Request(Document("PREVZEM", "IDNETNRC", "")), "INTERNAL ERROR !"},
      {Request(Document("ZASTAVA", "IDNETNRC", "140")), "INTERNAL ERROR !"},
      {Request(Document("POGODBA", "IdNetPaket", "999")), "INTERNAL ERROR !"},
      // Nothing saved to print: an order of a package without a client, a third right
      // not stored, a document this server does not know.
      {Request(Document("NAKUPPRODAJA", "IDNETNRC", "141")), save_first},
      {Request(Document("POGODBANEMAT", "IdNetPaket", "20")), save_first},
      {Request(Document("THIRDRIGHT", "IdNetPT", "999")), save_first},
      {Request(Document("THIRDRIGHT", "IdNetPT", "")), save_first},
      {Request(Document("SEZNAMTRANSAKCIJ", "IdNetPaket", "5")), save_first},
      {Request(Document("nakupprodaja", "IDNETNRC", "101")), save_first},
      {Request(Document("", "IDNETNRC", "101")), save_first},
      // Fields the document reads must be there.
      {Request({{"PRINT", "POGODBA"}}), "Field 'IdNetPaket' not found"},
      {Request({{"PRINT", "THIRDRIGHT"}}), "Field 'IdNetPT' not found"},
      {Request({{"PRINT", "PROFIL"}}), "Field 'KrtBnk' not found"},
      {Request({{"IDNETNRC", "101"}}), "Field 'PRINT' not found"},
      {Request(Document("PRENOS", "IDNETNRC", "x")), "'x' is not a valid integer value"},
      {"<DATAPACKET", "INTERNAL ERROR !"},
  };
  for (const TCase& c : cases) {
    const TSoapReply r = Branch("GetPrintdata", {{"AXMLDPREQUEST", c.request}}, ana);
    EXPECT_TRUE(r.fault) << c.request;
    EXPECT_EQ(r.fault_string, c.message) << c.request;
  }
  EXPECT_EQ(Prints(), "0");
  // Like every operation but Login, it needs a session.
  EXPECT_TRUE(Print("", Document("POGODBA", "IdNetPaket", "5")).fault);
  EXPECT_EQ(Prints(), "0");
}

INSTANTIATE_TEST_SUITE_P(Drivers, BranchDocumentsTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

}  // namespace
}  // namespace zoras
