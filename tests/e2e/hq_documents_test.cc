// Headquarters' documents and party screens over SOAP on both drivers: the packets of every
// printed document with the print left in the activity trail (an unknown document answers
// nothing and leaves no trail), the authorised persons of a package under review with a
// person added from the bank's register, the client's classification codes, and a
// third-right entry in every view, each with its refusals.
#include <gtest/gtest.h>

#include <string>

#include "e2e/order_entry_fixture.h"
#include "support/golden.h"

namespace zoras {
namespace {

using testing::TSoapReply;

// The order-entry fixture under review at headquarters. "centrala" holds the sent package
// 6 (contract 3: sell order 104, transfer 106, pledge 130, takeover acceptance 131) and
// package 10 (opening a contract for firm 8: account opening 103, buy order 120 paid from
// package account 45, a new order 122 that no list shows, authorised person 70, an
// authorised person's account 46 that the package names, and pledge 60 with a security, a
// beneficiary and a person with a role). Contract 3 has authorised person 9; person 15 is
// a client the bank's register knows (key 5002); the register's person 5001 is not a
// client. "zaledje" is a second headquarters user.
class HqDocumentsTest : public TOrderEntryTest {
 protected:
  void SetUp() override {
    TOrderEntryTest::SetUp();
    if (IsSkipped()) return;
    db_->Run(
        "INSERT INTO SIF (SSF, SIF, KRT, NZV, AKT) VALUES "
        "('SPO', 'P', 'P', 'Polno pooblastilo', 'D'), "
        "('SOS', 'F', 'FO', 'Fizična oseba', 'D'), ('SOS', 'P', 'PO', 'Pravna oseba', 'D'), "
        "('KDL', 'A', 'A', 'Zaposlen', 'D'), ('BON', 'A', 'A', 'Odlična boniteta', 'D'), "
        "('UPRDNS', 'Z', 'Z', 'Zastavitelj', 'D'), ('TIPUPRPT', 'E', 'E', 'En upnik', 'D');\n"
        "INSERT INTO SFPT (SFPT, NZV, AKT) VALUES (1, 'Zastava finančnih instrumentov', 'D');\n"
        "INSERT INTO POG (IdPog, SfOsb, SfOrg, SfDjv, Krt, KrtKDD, Nzv, DanPog) VALUES "
        "(60, 100, 1, 'R', 'R-60', 'KDDSKRB01', 'SKRBNIŠKI RAČUN', '2015-01-01');\n"
        "INSERT INTO POO (IdPoo, IdPog, SfOsb, Nzv, SfSpo) VALUES (1, 3, 9, 'NLB d.d.', 'P');\n"
        "INSERT INTO OSB (SfOsb, Nzv, Ime, SfSos, KrtBnk, Nsl, Pst, Mst, SfDrz, Akt) VALUES "
        "(15, 'Horvat', 'Marko', 'F', '5002', 'Stara 1', '4000', 'Kranj', 'S', 'D');\n"
        "INSERT INTO KOMITENT (KOMITENT_ID, VR_KOM_ISKOM, DAVC_ZAVEZ, DDV_ID, DAVCNA, EMSO, "
        "DOMICIL, KLASIFIKACIJA, SKIS_ID, DRZ_ROJ, KOM_STAT) VALUES "
        "(5002, '2', 'N', 'SI5002', '15002002', '0202985500018', 705, 'A', 'S.14', 705, '1');\n"
        "INSERT INTO OBCANI (EMSO, PRIIMEK, IME, ULICA, PTT, KRAJ, DRZ_NSL_ID, DAT_ROJ) VALUES "
        "('0202985500018', 'Horvat', 'Marko', 'Nova 7', '4000', 'Kranj', 705, "
        "'1985-02-02 00:00:00');\n");
    db_->Run(
        "UPDATE NETPAKET SET Status = 'O', UsrPrj = 'centrala' WHERE IdNetPaket IN (6, 10);\n"
        "UPDATE NETPAKET SET IdNetRcn = 46 WHERE IdNetPaket = 10;\n"
        "INSERT INTO NETRCN (IdNetRcn, SfRcv, Rcn, SfOsbBnk, Prenos, IdNetPaket, IBAN, RcnPoo) "
        "VALUES (45, 'T', '0510-0000-2008-001', 9, 'N', 10, 'SI56', 'N'), "
        "(46, 'T', '0510-0000-2008-002', 9, 'N', 10, 'SI56', 'D');\n"
        "INSERT INTO NETPOO (IdNetPoo, IdNetPaket, SfOsb, Nzv, SfSpo) VALUES "
        "(70, 10, 100, 'Kovač Ana', 'P');\n"
        "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status, SfVP, Lot, "
        "GlvTcj, SfNrcTcj, SfNrcTrm, SfRcn, IdNetRcn, SfSnr) VALUES "
        "(120, 10, '2026-06-15 09:42:00', 'N', 'V', 12, 10, 25.5, 'L', 'D', NULL, 45, 'O'), "
        "(122, 10, '2026-06-15 09:44:00', 'N', '0', 12, 1, 25, 'L', 'D', NULL, 45, 'O'), "
        "(130, 6, '2026-06-12 09:07:00', 'y', 'V', 12, 40, NULL, NULL, NULL, 31, NULL, 'O'), "
        "(131, 6, '2026-06-12 09:08:00', 'T', 'V', 13, 5, 31.2, NULL, NULL, 31, NULL, 'O');\n"
        "INSERT INTO NETPT (IDNETPT, SFDJV, IDPOG, DAN, DANKNZ, SFPT, NACINOBRACUNASTO, IZBRIS, "
        "IDNETPAKET, STATUS, VRD) VALUES "
        "(60, 'N', 3, '2026-06-15', '2026-06-15', 1, 'N', 'N', 10, 'V', 1000), "
        "(62, 'N', 3, '2026-06-15', '2026-06-15', 1, 'N', 'N', 999, 'V', 500);\n"
        "INSERT INTO NETPTVP (IDNETPT, IDNETPTVP, IDNETPAKET, SFVP, IDPOGDPT, LOT) VALUES "
        "(60, 1, 10, 12, 60, 40);\n"
        "INSERT INTO NETPTUPR (IDNETPT, IDNETPTUPR, IDNETPAKET, RCN, DELEZ, NZV, NSL, MTS) "
        "VALUES (60, 2, 10, 'SI56 0510 0000 1111 222', 100, 'NLB d.d.', 'Trg republike 2', "
        "'Ljubljana');\n"
        "INSERT INTO NETPTUPRDNS (IDNETPT, IDNETPTUPRDNS, IDNETPAKET, RCN, DELEZ, NZV, NSL, MTS, "
        "SFUPRDNS) VALUES (60, 3, 10, NULL, 100, 'Ilirika d.d.', 'Slovenska 1', 'Ljubljana', "
        "'Z');\n");
    AddUser("zaledje", "Centrala1", "061");
  }

  TSoapReply Print(const std::string& cookie, const TRequestFields& fields) {
    return Hq("GetPrintdata", {{"AXMLDPREQUEST", Request(fields)}}, cookie);
  }

  // A screen that answers a mode and a multi-packet response in `response`.
  TOrderScreenReply Screen(const std::string& cookie, const std::string& op,
                           const std::string& request, const TRequestFields& fields,
                           const std::string& response) {
    return ScreenOf(Hq(op, {{request, Request(fields)}, {response, ""}}, cookie), response);
  }
  TOrderScreenReply Poo(const std::string& cookie, const TRequestFields& fields) {
    return Screen(cookie, "GetOrderPoo", "AXMLDPREQUEST", fields, "AXMLMPDPRESPONSE");
  }
  TOrderScreenReply OsbSif(const std::string& cookie, const TRequestFields& fields) {
    return Screen(cookie, "GetOsbSif", "AXMLDPREQUEST", fields, "AXMLMPDPRESPONSE");
  }
  // This screen spells its parameters in mixed case.
  TOrderScreenReply ThirdRight(const std::string& cookie, const TRequestFields& fields) {
    return Screen(cookie, "GetThirdRight", "AXMLDPRequest", fields, "AXMLMPDPResponse");
  }

  static std::string Names(const std::string& response) {
    TOrderScreenReply screen;
    screen.packets = TMultiPacket::Parse(response);
    return screen.Names();
  }

  std::string Prints() { return Value("SELECT COUNT(*) FROM ACT WHERE Tbl = 'PRINT'"); }
};

// ---- GetPrintdata

TEST_P(HqDocumentsTest, EachDocumentGathersItsPacketsAndRecordsThePrint) {
  const std::string hq = Centrala();
  struct TCase {
    std::string print;
    TRequestFields key;
    std::string packets;
  } cases[] = {
      // Buy order 101 of package 5 (contract 3, entered by ana), paid from account 31.
      {"NAKUPPRODAJA", {{"IDNETNRC", "101"}}, "OSB POG RCN SFVP USR NETNRC"},
      // The transfer names no account; the security is shown on buy and sell orders only.
      {"PRENOS", {{"IDNETNRC", "106"}}, "OSB POG NETNRC"},
      // A takeover acceptance shows neither the order nor the contract.
      {"PREVZEM", {{"IDNETNRC", "131"}}, "OSB RCN"},
      {"ZASTAVA", {{"IDNETNRC", "130"}}, "OSB POG RCN NETNRC"},
      // The contract of package 10 is still to be opened; the contract shows the account
      // the package names, an authorised person's one included.
      {"POGODBA", {{"IdNetPaket", "10"}}, "NETPAKET OSB RCN NETPOO"},
      // The order list leaves that account out, and the new order 122.
      {"SEZNAMTRANSAKCIJ",
       {{"IdNetPaket", "10"}},
       "NETPAKET OSB NETPOO NETNRC NETPT NETPTVP NETPTUPR NETPTUPRDNS"},
      // A package of an existing contract shows the contract's persons.
      {"POGODBA", {{"IdNetPaket", "5"}}, "NETPAKET OSB POG POO NETPOO"},
  };
  int prints = 0;
  for (const TCase& c : cases) {
    TRequestFields fields = {{"PRINT", c.print}, {"IDNETNRC", ""}, {"IdNetPaket", ""}};
    for (const auto& [name, value] : c.key) {
      for (auto& field : fields) {
        if (field.first == name) field.second = value;
      }
    }
    const std::string label = c.print + " " + c.key[0].second;
    const TSoapReply r = Print(hq, fields);
    ASSERT_FALSE(r.fault) << label << ": " << r.fault_string;
    EXPECT_EQ(Names(r.Result()), c.packets) << label;
    ++prints;
    EXPECT_EQ(Prints(), std::to_string(prints)) << label;
    EXPECT_EQ(Value("SELECT Id FROM ACT WHERE Tbl = 'PRINT' AND SfAct = 'P' ORDER BY IdAct DESC"),
              c.print)
        << label;
    ExpectGolden("e2e/golden/hq_print_" + c.print + "_" + c.key[0].second + ".txt", r.Result());
  }
  // The trail keeps the request and who printed.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ACT WHERE Tbl = 'PRINT' AND Usr = 'centrala' AND "
                  "Cnt LIKE '%SEZNAMTRANSAKCIJ#|PRINT#|%'"),
            "1");
}

TEST_P(HqDocumentsTest, PrintedValuesComeBackAsStored) {
  // Free text with the characters of the packet's own markup.
  db_->Run("UPDATE NETNRC SET Opomba = 'Cena \"do\" <25> & več' WHERE IdNetNrc = 101");
  const TSoapReply r =
      Print(Centrala(), {{"PRINT", "NAKUPPRODAJA"}, {"IDNETNRC", "101"}, {"IdNetPaket", ""}});
  ASSERT_FALSE(r.fault) << r.fault_string;
  TMemTable order = LoadPacket(TMultiPacket::Parse(r.Result()).Packet("NETNRC"));
  order.First();
  EXPECT_EQ(order.FieldByName("Opomba").AsString(), "Cena \"do\" <25> & več");
}

TEST_P(HqDocumentsTest, RegressionAnUnknownDocumentAnswersNothingAndRecordsNoPrint) {
  const std::string hq = Centrala();
  for (const char* print : {"PRISTOPNAIZJAVA", "nakupprodaja", ""}) {
    const TSoapReply r = Print(hq, {{"PRINT", print}, {"IDNETNRC", "101"}, {"IdNetPaket", "5"}});
    ASSERT_FALSE(r.fault) << print << ": " << r.fault_string;
    EXPECT_EQ(r.Result(), "") << print;
  }
  EXPECT_EQ(Prints(), "0");
}

TEST_P(HqDocumentsTest, PrintRefusals) {
  const std::string hq = Centrala();
  db_->Run(
      "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Transakcija, Status, SfSnr) VALUES "
      "(140, 999, 'N', 'V', 'O')");
  struct TCase {
    std::string request;
    std::string message;
  } cases[] = {
      // A missing order names no package.
      {Request({{"PRINT", "NAKUPPRODAJA"}, {"IDNETNRC", "999"}}), "INTERNAL ERROR !"},
      {Request({{"PRINT", "PREVZEM"}, {"IDNETNRC", ""}}), "INTERNAL ERROR !"},
      {Request({{"PRINT", "ZASTAVA"}, {"IDNETNRC", "140"}}), "INTERNAL ERROR !"},
      {Request({{"PRINT", "POGODBA"}, {"IdNetPaket", "999"}}), "INTERNAL ERROR !"},
      {Request({{"PRINT", "SEZNAMTRANSAKCIJ"}, {"IdNetPaket", ""}}), "INTERNAL ERROR !"},
      {Request({{"PRINT", "PRENOS"}, {"IDNETNRC", "x"}}), "'x' is not a valid integer value"},
      {Request({{"PRINT", "POGODBA"}}), "Field 'IdNetPaket' not found"},
      {Request({{"IDNETNRC", "101"}}), "Field 'PRINT' not found"},
      {"<DATAPACKET", "INTERNAL ERROR !"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Hq("GetPrintdata", {{"AXMLDPREQUEST", c.request}}, hq).fault_string, c.message)
        << c.request;
  }
  // A refused print is no print.
  EXPECT_EQ(Prints(), "0");
  // Like every operation but Login, it needs a session.
  EXPECT_TRUE(Print("", {{"PRINT", "POGODBA"}, {"IdNetPaket", "10"}}).fault);
}

// ---- GetOrderPoo

TEST_P(HqDocumentsTest, AuthorisedPersonsInTheHoldersMode) {
  const std::string hq = Centrala();
  const std::string other = Centrala("zaledje");
  db_->Run("UPDATE NETPAKET SET Status = 'Z', UsrPrj = 'centrala' WHERE IdNetPaket = 12");
  struct TCase {
    const char* name;
    std::string cookie;
    std::string paket;
    std::string mode;
  } cases[] = {
      {"holder", hq, "10", "EDIT"},
      {"another user", other, "10", "BROWSE"},
      {"held by nobody", hq, "5", "BROWSE"},
      {"closed, though held", hq, "12", "BROWSE"},
  };
  for (const TCase& c : cases) {
    const TOrderScreenReply r =
        Poo(c.cookie, {{"IdPog", ""}, {"IdNetPaket", c.paket}, {"SfOsb", ""}, {"KrtBnk", ""}});
    ASSERT_FALSE(r.reply.fault) << c.name << ": " << r.reply.fault_string;
    EXPECT_EQ(r.mode, c.mode) << c.name;
    // The screen opened without contract and client shows the package's.
    EXPECT_EQ(r.Names(), "NETPOO POO OSB POG") << c.name;
  }
  const TOrderScreenReply contract =
      Poo(hq, {{"IdPog", "0"}, {"IdNetPaket", "6"}, {"SfOsb", "0"}, {"KrtBnk", ""}});
  ASSERT_FALSE(contract.reply.fault) << contract.reply.fault_string;
  EXPECT_EQ(contract.Column("POO", "SfOsb"), "9");
  EXPECT_EQ(contract.Column("OSB", "SfOsb"), "7");
  EXPECT_EQ(contract.Column("POG", "IdPog"), "3");
  const TOrderScreenReply opening =
      Poo(hq, {{"IdPog", ""}, {"IdNetPaket", "10"}, {"SfOsb", ""}, {"KrtBnk", ""}});
  EXPECT_EQ(opening.Column("NETPOO", "SfOsb"), "100");
  ExpectGolden("e2e/golden/hq_parties_poo.txt", contract.text);
}

TEST_P(HqDocumentsTest, AddsAClientOfTheRegisterAsAnAuthorisedPerson) {
  const std::string other = Centrala("zaledje");
  // Also a user who does not hold the package may add the person.
  const TOrderScreenReply added =
      Poo(other, {{"IdPog", ""}, {"IdNetPaket", "6"}, {"SfOsb", ""}, {"KrtBnk", "5002"}});
  ASSERT_FALSE(added.reply.fault) << added.reply.fault_string;
  EXPECT_EQ(added.mode, "BROWSE");
  EXPECT_EQ(added.Column("NETPOO", "SfOsb"), "15");
  EXPECT_EQ(Value("SELECT SfSpo FROM NETPOO WHERE IdNetPaket = 6 AND SfOsb = 15"), "P");
  // Refreshed from the register.
  EXPECT_EQ(Value("SELECT Nsl FROM OSB WHERE SfOsb = 15"), "Nova 7");

  // The register's person who is not a client yet adds nobody.
  const std::string persons = Value("SELECT COUNT(*) FROM OSB");
  const TOrderScreenReply nobody =
      Poo(other, {{"IdPog", ""}, {"IdNetPaket", "6"}, {"SfOsb", ""}, {"KrtBnk", "5001"}});
  ASSERT_FALSE(nobody.reply.fault) << nobody.reply.fault_string;
  EXPECT_EQ(nobody.Column("NETPOO", "SfOsb"), "15");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB"), persons);
}

TEST_P(HqDocumentsTest, AuthorisedPersonRefusals) {
  const std::string hq = Centrala();
  ASSERT_FALSE(
      Poo(hq, {{"IdPog", ""}, {"IdNetPaket", "6"}, {"SfOsb", ""}, {"KrtBnk", "5002"}}).reply.fault);
  // The register's refresh of a person added before is undone with the refusal.
  db_->Run("UPDATE OSB SET Nsl = 'Stara 1' WHERE SfOsb = 15");
  struct TCase {
    TRequestFields fields;
    std::string message;
  } cases[] = {
      {{{"IdPog", ""}, {"IdNetPaket", "6"}, {"SfOsb", ""}, {"KrtBnk", "5002"}},
       "Pooblaščena oseba je že vnešena."},
      // Client 7 is not in the bank's register.
      {{{"IdPog", ""}, {"IdNetPaket", "6"}, {"SfOsb", ""}, {"KrtBnk", "1007"}},
       "Komitent 1007 ne obstaja v DadAru-u."},
      {{{"IdPog", ""}, {"IdNetPaket", "999"}, {"SfOsb", ""}, {"KrtBnk", ""}}, "INTERNAL ERROR !"},
      {{{"IdPog", ""}, {"IdNetPaket", ""}, {"SfOsb", ""}, {"KrtBnk", ""}}, "INTERNAL ERROR !"},
      {{{"IdPog", ""}, {"IdNetPaket", "6"}, {"SfOsb", ""}}, "Field 'KrtBnk' not found"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Poo(hq, c.fields).reply.fault_string, c.message) << c.message;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETPOO WHERE IdNetPaket = 6"), "1");
  EXPECT_EQ(Value("SELECT Nsl FROM OSB WHERE SfOsb = 15"), "Stara 1");
}

// ---- GetOsbSif and SaveOsbSif

TEST_P(HqDocumentsTest, ClassificationCodesInTheHoldersMode) {
  const std::string hq = Centrala();
  const std::string other = Centrala("zaledje");
  struct TCase {
    const char* name;
    std::string cookie;
    TRequestFields fields;
    std::string mode;
    std::string packets;
    std::string client;
  } cases[] = {
      {"holder",
       hq,
       {{"SfOsb", "8"}, {"IdNetPaket", "10"}},
       "EDIT",
       "OSB SIFSOS SIFKDL SIFBON",
       "8"},
      {"another user", other, {{"SfOsb", "8"}, {"IdNetPaket", "10"}}, "BROWSE", "OSB", "8"},
      // Without a client, the package's.
      {"the package's client",
       hq,
       {{"SfOsb", ""}, {"IdNetPaket", "6"}},
       "EDIT",
       "OSB SIFSOS SIFKDL SIFBON",
       "7"},
  };
  for (const TCase& c : cases) {
    const TOrderScreenReply r = OsbSif(c.cookie, c.fields);
    ASSERT_FALSE(r.reply.fault) << c.name << ": " << r.reply.fault_string;
    EXPECT_EQ(r.mode, c.mode) << c.name;
    EXPECT_EQ(r.Names(), c.packets) << c.name;
    EXPECT_EQ(r.Column("OSB", "SfOsb"), c.client) << c.name;
  }
  ExpectGolden("e2e/golden/hq_parties_osbsif.txt",
               OsbSif(hq, {{"SfOsb", ""}, {"IdNetPaket", "6"}}).text);

  struct TRefusal {
    TRequestFields fields;
    std::string message;
  } refusals[] = {
      {{{"SfOsb", "8"}, {"IdNetPaket", "999"}}, "INTERNAL ERROR !"},
      {{{"SfOsb", "x"}, {"IdNetPaket", "10"}}, "'x' is not a valid integer value"},
      {{{"SfOsb", "8"}}, "Field 'IdNetPaket' not found"},
  };
  for (const TRefusal& c : refusals) {
    EXPECT_EQ(OsbSif(hq, c.fields).reply.fault_string, c.message) << c.message;
  }
}

TEST_P(HqDocumentsTest, SavesTheClassificationCodesWhoeverHoldsThePackage) {
  const std::string other = Centrala("zaledje");
  auto save = [&](const TRequestFields& fields) {
    return Hq("SaveOsbSif", {{"AXMLDPREQUEST", Request(fields)}}, other);
  };
  // Without a client, the package's client's codes.
  TSoapReply r =
      save({{"SfOsb", ""}, {"SfSos", "P"}, {"SfBon", "A"}, {"SfKdl", "A"}, {"IdNetPaket", "6"}});
  ASSERT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(Value("SELECT SfSos || SfBon || SfKdl FROM OSB WHERE SfOsb = 7"), "PAA");
  r = save({{"SfOsb", "8"}, {"SfSos", "F"}, {"SfBon", ""}, {"SfKdl", "A"}, {"IdNetPaket", "10"}});
  ASSERT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(Value("SELECT SfSos || SfKdl FROM OSB WHERE SfOsb = 8"), "FA");
  EXPECT_EQ(Value("SELECT SfBon FROM OSB WHERE SfOsb = 8"), "");

  struct TRefusal {
    TRequestFields fields;
    std::string message;
  } refusals[] = {
      {{{"SfOsb", "7"}, {"SfSos", "F"}, {"SfBon", "A"}, {"SfKdl", "A"}, {"IdNetPaket", "999"}},
       "INTERNAL ERROR !"},
      {{{"SfOsb", "999"}, {"SfSos", "F"}, {"SfBon", "A"}, {"SfKdl", "A"}, {"IdNetPaket", "6"}},
       "INTERNAL ERROR !"},
      {{{"SfOsb", "7"}, {"SfSos", "F"}, {"SfBon", "A"}, {"IdNetPaket", "6"}},
       "Field 'SfKdl' not found"},
      {{{"SfOsb", "7"}, {"SfSos", "FF"}, {"SfBon", "A"}, {"SfKdl", "A"}, {"IdNetPaket", "6"}},
       "Vrednost polja SfSos je predolga (največ 1 znakov)."},
  };
  for (const TRefusal& c : refusals) {
    EXPECT_EQ(save(c.fields).fault_string, c.message) << c.message;
  }
  EXPECT_EQ(Value("SELECT SfSos || SfBon || SfKdl FROM OSB WHERE SfOsb = 7"), "PAA");
}

// ---- GetThirdRight

TEST_P(HqDocumentsTest, ThirdRightEntryInEveryView) {
  const std::string hq = Centrala();
  struct TCase {
    std::string sf;
    std::string packets;
  } cases[] = {
      {"VP", "Depo PTVP_list PT"},
      {"UPR", "UPR_list"},
      {"UPR_DNS", "UPRDNS_list"},
      {"", "NETPT"},
      {"NEW", "NETPT"},
  };
  for (const TCase& c : cases) {
    // The entry names its package; the request's package and client are not used.
    const TOrderScreenReply r =
        ThirdRight(hq, {{"IdNetPaket", "5"}, {"IdNetPT", "60"}, {"SfOsb", "7"}, {"SF", c.sf}});
    ASSERT_FALSE(r.reply.fault) << c.sf << ": " << r.reply.fault_string;
    EXPECT_EQ(r.Names(), c.packets) << c.sf;
  }
  const TOrderScreenReply securities =
      ThirdRight(hq, {{"IdNetPaket", ""}, {"IdNetPT", "60"}, {"SfOsb", ""}, {"SF", "VP"}});
  EXPECT_EQ(securities.Column("PTVP_list", "SFVP"), "12");
  EXPECT_EQ(
      ThirdRight(hq, {{"IdNetPaket", ""}, {"IdNetPT", "60"}, {"SfOsb", ""}, {"SF", "UPR_DNS"}})
          .Column("UPRDNS_list", "NZV"),
      "Ilirika d.d.");
  ExpectGolden(
      "e2e/golden/hq_parties_thirdright.txt",
      ThirdRight(hq, {{"IdNetPaket", ""}, {"IdNetPT", "60"}, {"SfOsb", ""}, {"SF", ""}}).text);
}

TEST_P(HqDocumentsTest, ThirdRightRefusals) {
  const std::string hq = Centrala();
  struct TCase {
    TRequestFields fields;
    std::string message;
  } cases[] = {
      {{{"IdNetPaket", ""}, {"IdNetPT", ""}, {"SfOsb", ""}, {"SF", ""}}, "INTERNAL ERROR !"},
      {{{"IdNetPaket", ""}, {"IdNetPT", "999"}, {"SfOsb", ""}, {"SF", ""}}, "INTERNAL ERROR !"},
      // Entry 62 names a package that does not exist.
      {{{"IdNetPaket", ""}, {"IdNetPT", "62"}, {"SfOsb", ""}, {"SF", ""}}, "INTERNAL ERROR !"},
      {{{"IdNetPaket", ""}, {"IdNetPT", "x"}, {"SfOsb", ""}, {"SF", ""}},
       "'x' is not a valid integer value"},
      {{{"IdNetPaket", ""}, {"IdNetPT", "60"}, {"SfOsb", ""}}, "Field 'SF' not found"},
      {{{"IdNetPT", "60"}, {"SfOsb", ""}, {"SF", ""}}, "Field 'IdNetPaket' not found"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ThirdRight(hq, c.fields).reply.fault_string, c.message) << c.message;
  }
  EXPECT_EQ(
      Hq("GetThirdRight", {{"AXMLDPRequest", "<x"}, {"AXMLMPDPResponse", ""}}, hq).fault_string,
      "INTERNAL ERROR !");
}

INSTANTIATE_TEST_SUITE_P(Drivers, HqDocumentsTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

}  // namespace
}  // namespace zoras
