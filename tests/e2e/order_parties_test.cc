// A branch clerk's order parties over SOAP on both drivers: the authorised persons of a
// package (a person the bank already knows and one imported from its register), its money
// accounts with every refusal of the payment reference, the contract's correspondence
// address, and a pledge with its securities, beneficiaries and persons with a role, read
// back in every command of the form; the log lines the operations leave out, and a
// failure late in a write leaving nothing behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/messages.h"
#include "db/fault_injection.h"
#include "e2e/debug_log_capture.h"
#include "e2e/order_entry_fixture.h"
#include "support/golden.h"

namespace zoras {
namespace {

using testing::TSoapReply;

// The order-entry fixture with what the parties' forms need: authorisation kinds, a person
// the bank's register knows (15, register key 5002) beside the register's new person
// 5001, contract 3's authorised person (bank 9), contract 4 with a correspondence address,
// the third-right code tables, a depository contract (60) and a registered pledge (IDPT
// 500) over contract 3's KRKG.
class OrderPartiesTest : public TOrderEntryTest {
 protected:
  void SetUp() override {
    TOrderEntryTest::SetUp();
    if (IsSkipped()) return;
    db_->Run(
        "INSERT INTO SIF (SSF, SIF, KRT, NZV, AKT) VALUES "
        "('SPO', 'P', 'P', 'Polno pooblastilo', 'D'), ('SPO', 'Z', 'Z', 'Zakoniti zastopnik', "
        "'D'), ('SPO', 'S', 'S', 'Skrbnik', 'D'), "
        "('TIPUPRPT', 'E', 'E', 'En upnik', 'D'), ('TIPUPRPT', 'V', 'V', 'Več upnikov', 'D'), "
        "('UPRDNS', 'I', 'I', 'Imetnik', 'D'), ('UPRDNS', 'Z', 'Z', 'Zastavitelj', 'D'), "
        "('UPRDNS', 'X', 'X', 'Opuščena vloga', 'N');\n"
        "INSERT INTO SFPT (SFPT, NZV, AKT) VALUES (1, 'Zastava finančnih instrumentov', 'D'), "
        "(3, 'Užitek', 'D'), (9, 'Opuščena pravica', 'N');\n"
        "INSERT INTO SFPRTEM (SFPRTEM, NZV, AKT) VALUES ('2006-05-12', 'Zastavna pogodba', 'D'), "
        "('1999-12-31', 'Pogodba po prejšnjem zakonu', 'N');\n"
        "INSERT INTO SFDOG (SFDOG, NZV, SFPDG, SFDJV, AKT) VALUES "
        "(901, 'Vpis zastavne pravice', 'S', 'N', 'D'), "
        "(911, 'Vpis zastavne pravice (gospodarjenje)', 'S', 'U', 'D');\n"
        "INSERT INTO POG (IdPog, SfOsb, SfOrg, SfDjv, Krt, KrtKDD, Nzv, DanPog) VALUES "
        "(60, 100, 1, 'R', 'R-60', 'KDDSKRB01', 'SKRBNIŠKI RAČUN', '2015-01-01');\n"
        "UPDATE POG SET TxtNsl = 'Pod gozdom 4, Kranj' WHERE IdPog = 4;\n"
        "INSERT INTO POO (IdPoo, IdPog, SfOsb, Nzv, SfSpo) VALUES (1, 3, 9, 'NLB d.d.', 'P');\n"
        "INSERT INTO OSB (SfOsb, Nzv, Ime, SfSos, KrtBnk, Nsl, Pst, Mst, SfDrz, Akt) VALUES "
        "(15, 'Horvat', 'Marko', 'F', '5002', 'Stara 1', '4000', 'Kranj', 'S', 'D');\n"
        "INSERT INTO KOMITENT (KOMITENT_ID, VR_KOM_ISKOM, DAVC_ZAVEZ, DDV_ID, DAVCNA, EMSO, "
        "DOMICIL, KLASIFIKACIJA, SKIS_ID, DRZ_ROJ, KOM_STAT) VALUES "
        "(5002, '2', 'N', 'SI5002', '15002002', '0202985500018', 705, 'A', 'S.14', 705, '1');\n"
        "INSERT INTO OBCANI (EMSO, PRIIMEK, IME, ULICA, PTT, KRAJ, DRZ_NSL_ID, DAT_ROJ) VALUES "
        "('0202985500018', 'Horvat', 'Marko', 'Nova 7', '4000', 'Kranj', 705, "
        "'1985-02-02 00:00:00');\n"
        "INSERT INTO PT (IDPT, SFPT, IDPOG, IDPOGDPT, SFDJV, DAN, DANKNZ, NACINOBRACUNASTO, "
        "IZBRIS, SFPRTEM, VRD, TIPUPRAVICENJA, IDPOGTRP) VALUES "
        "(500, 1, 3, 60, 'N', '2025-03-01', '2025-03-02', 'K', 'N', '2006-05-12', 1500, 'E', "
        "50);\n"
        "INSERT INTO PTVP (IDPT, IDPTVP, SFVP, IDPOGDPT, LOT) VALUES (500, 1, 12, 60, 40);\n"
        "INSERT INTO PTUPR (IDPT, IDPTUPR, RCN, DELEZ, NZV, NSL, MTS) VALUES "
        "(500, 1, 'SI56 0510 0000 1111 222', 100, 'NLB d.d.', 'Trg republike 2', 'Ljubljana');\n"
        "INSERT INTO PTUPRDNS (IDPT, IDPTUPRDNS, RCN, DELEZ, NZV, NSL, MTS, SFUPRDNS) VALUES "
        "(500, 1, NULL, 100, 'Kovač Žiga', 'Trubarjeva 3', 'Ljubljana', 'Z');\n");
    cookie_ = Ana();
  }

  TSoapReply Call(const std::string& op, const TRequestFields& params) {
    return Branch(op, params, cookie_);
  }
  // A form that answers a mode and a multi-packet response.
  TOrderScreenReply Form(const std::string& op, const TRequestFields& fields) {
    return ScreenOf(Call(op, {{"AXMLDPREQUEST", Request(fields)}, {"AXMLMPDPRESPONSE", ""}}));
  }
  TOrderScreenReply Poo(const std::string& paket, const std::string& krt_bnk,
                        const std::string& sf_spo = "P") {
    return Form("GetOrderPoo", {{"IdPog", "3"},
                                {"IdNetPaket", paket},
                                {"SfOsb", "7"},
                                {"KrtBnk", krt_bnk},
                                {"SfSpo", sf_spo}});
  }
  TSoapReply SaveRcn(const TRequestFields& fields) {
    return Call("SaveOrderRcn", {{"AXMLDPREQUEST", Request(fields)}});
  }
  // GetThirdRight of package 5 (contract 3, client 7) with the command `sf` on entry
  // `id_net_pt` and further fields.
  TOrderScreenReply Third(const std::string& sf, const std::string& id_net_pt,
                          TRequestFields more = {}) {
    TRequestFields fields = {
        {"IdNetPaket", "5"}, {"IdPog", "3"}, {"SfOSb", "7"}, {"SF", sf}, {"IDNETPT", id_net_pt}};
    fields.insert(fields.end(), more.begin(), more.end());
    return Form("GetThirdRight", fields);
  }
  // The form's pledge as a clerk saves it.
  static TRequestFields Pledge() {
    return {{"SFPT", "1"},
            {"Depo", "60"},
            {"KDD", "50"},
            {"Storitev", "901"},
            {"PravniTemelj", "2006-05-12"},
            {"Upravicenci", "E"},
            {"Opomba", "Kredit 2026/17"},
            {"Dospelost", "ne"},
            {"DateFrom", "15.06.2026"},
            {"DateTo", "15.06.2031"},
            {"Cena", ""},
            {"Vrednost", "12.500,50"},
            {"Glavnica", "10.000"},
            {"Obresti", "4,5"}};
  }
  // A beneficiary or person with a role with `share` as typed.
  static TRequestFields Person(const std::string& name, const std::string& share) {
    return {{"RCN", "SI56 0510 0000 1111 222"},
            {"NZV", name},
            {"NSL", "Trg republike 2"},
            {"MTS", "Ljubljana"},
            {"DELEZ", share}};
  }

  std::string Count(const std::string& table) { return Value("SELECT COUNT(*) FROM " + table); }

  std::string cookie_;
};

// ---- Authorised persons

TEST_P(OrderPartiesTest, TheClerkAddsAKnownPersonAndAnImportedOneToThePackage) {
  // A person the bank already has is refreshed from the register, not entered again.
  const TOrderScreenReply known = Poo("5", "5002");
  ASSERT_FALSE(known.reply.fault) << known.reply.fault_string;
  EXPECT_EQ(known.mode, "EDIT");
  EXPECT_EQ(known.Names(), "RESPONSE NETPOO POO OSB POG SIFSPO");
  EXPECT_EQ(known.Response("OsbDataErr"), "");
  EXPECT_EQ(known.Column("NETPOO", "SfOsb"), "15");
  EXPECT_EQ(known.Column("POO", "SfOsb"), "9");
  EXPECT_EQ(known.Column("SIFSPO", "SIF"), "P,Z");
  EXPECT_EQ(Value("SELECT Nsl FROM OSB WHERE SfOsb = 15"), "Nova 7");
  ExpectGolden("e2e/golden/order_parties_poo_known.txt", known.text);

  // A register entry that is no person yet becomes one, with authorisation kind Z.
  const std::string persons = Count("OSB");
  const TOrderScreenReply imported = Poo("5", "5001", "Z");
  ASSERT_FALSE(imported.reply.fault) << imported.reply.fault_string;
  EXPECT_EQ(Count("OSB"), std::to_string(std::stoi(persons) + 1));
  const std::string sf_osb = Value("SELECT SfOsb FROM OSB WHERE KrtBnk = '5001'");
  // In the order of the persons' keys.
  EXPECT_EQ(imported.Column("NETPOO", "SfOsb"), sf_osb + ",15");
  EXPECT_EQ(Value("SELECT SfSpo FROM NETPOO WHERE SfOsb = " + sf_osb), "Z");

  // Reading the form again lists both without adding anyone.
  const TOrderScreenReply again = Poo("5", "");
  EXPECT_EQ(again.Names(), "NETPOO POO OSB POG SIFSPO");
  EXPECT_EQ(again.Column("NETPOO", "SfOsb"), sf_osb + ",15");
}

TEST_P(OrderPartiesTest, APackageTheCallerDoesNotHoldIsBrowsedWithoutTheKinds) {
  for (const char* paket : {"6", "7"}) {  // sent; another clerk's
    const TOrderScreenReply r = Poo(paket, "");
    ASSERT_FALSE(r.reply.fault) << paket << r.reply.fault_string;
    EXPECT_EQ(r.mode, "BROWSE") << paket;
    EXPECT_EQ(r.Names(), "NETPOO POO OSB POG") << paket;
  }
  const TOrderScreenReply r =
      Form("GetOrderPoo",
           {{"IdPog", ""}, {"IdNetPaket", "5"}, {"SfOsb", ""}, {"KrtBnk", ""}, {"SfSpo", ""}});
  EXPECT_EQ(r.Names(), "NETPOO POO POG SIFSPO");
  EXPECT_EQ(r.packets.Packet("POG"), "");
}

TEST_P(OrderPartiesTest, AuthorisedPersonRefusalsLeaveNothingBehind) {
  ASSERT_FALSE(Poo("5", "5002").reply.fault);
  const std::string persons = Count("OSB"), package_persons = Count("NETPOO");
  struct Case {
    const char* name;
    TRequestFields fields;
    std::string message;
  };
  const Case cases[] = {
      {"no package",
       {{"IdPog", "3"}, {"IdNetPaket", ""}, {"SfOsb", ""}, {"KrtBnk", ""}, {"SfSpo", "P"}},
       Msg(msg::ecInternalError)},
      {"a package that is no number",
       {{"IdPog", "3"}, {"IdNetPaket", "5 OR 1=1"}, {"SfOsb", ""}, {"KrtBnk", ""}, {"SfSpo", ""}},
       Msg(msg::ecInternalError)},
      {"not in the register",
       {{"IdPog", "3"}, {"IdNetPaket", "5"}, {"SfOsb", ""}, {"KrtBnk", "9999"}, {"SfSpo", "P"}},
       Msg(msg::ecErrorMissingKomitentInDadAru, {"9999"})},
      // The import ran before the refusal; the transaction takes it back too.
      {"the person again",
       {{"IdPog", "3"}, {"IdNetPaket", "5"}, {"SfOsb", ""}, {"KrtBnk", "5002"}, {"SfSpo", "P"}},
       Msg(msg::ecWarningPoobOsbVnesena)},
      {"a kind too long after an import",
       {{"IdPog", "3"}, {"IdNetPaket", "5"}, {"SfOsb", ""}, {"KrtBnk", "5001"}, {"SfSpo", "PP"}},
       Msg(msg::ecValueTooLong, {"SfSpo", "1"})},
      {"a field missing",
       {{"IdPog", "3"}, {"IdNetPaket", "5"}, {"SfOsb", ""}, {"KrtBnk", ""}},
       "Field 'SfSpo' not found"},
  };
  for (const Case& c : cases) {
    const TOrderScreenReply r = Form("GetOrderPoo", c.fields);
    EXPECT_TRUE(r.reply.fault) << c.name;
    EXPECT_EQ(r.reply.fault_string, c.message) << c.name;
    EXPECT_EQ(Count("OSB"), persons) << c.name;
    EXPECT_EQ(Count("NETPOO"), package_persons) << c.name;
  }
  const TSoapReply r =
      Call("GetOrderPoo", {{"AXMLDPREQUEST", "<no packet"}, {"AXMLMPDPRESPONSE", ""}});
  EXPECT_EQ(r.fault_string, Msg(msg::ecInternalError));
}

TEST_P(OrderPartiesTest, DeleteOrderPooRemovesThePersonAndIgnoresAnUnknownKey) {
  ASSERT_FALSE(Poo("5", "5002").reply.fault);
  const std::string id = Value("SELECT IdNetPoo FROM NETPOO WHERE SfOsb = 15");
  for (const std::string& key : {std::string("999"), std::string("x"), id}) {
    const TSoapReply r = Call("DeleteOrderPoo", {{"AIdNetPoo", key}});
    EXPECT_FALSE(r.fault) << key << r.fault_string;
  }
  EXPECT_EQ(Count("NETPOO"), "0");
  EXPECT_EQ(Poo("5", "").Column("NETPOO", "SfOsb"), "");
}

// ---- Money accounts

TEST_P(OrderPartiesTest, TheClerkAddsChangesListsAndDeletesAMoneyAccount) {
  const TSoapReply added = SaveRcn({{"IdNetRcn", ""},
                                    {"IdNetPaket", "5"},
                                    {"Rcn", "SI56051000001111222"},
                                    {"SfOsbBnk", "9"},
                                    {"Mdl", "11"},
                                    {"Skl", "1236-4561"},
                                    {"RcnPoo", "N"}});
  ASSERT_FALSE(added.fault) << added.fault_string;
  const std::string id = added.Result();
  EXPECT_EQ(Value("SELECT IdNetPaket FROM NETRCN WHERE IdNetRcn = " + id), "5");

  const TSoapReply saved =
      SaveRcn({{"IdNetRcn", id}, {"SfOsbBnk", "9"}, {"Skl", "1236-4561"}, {"Mdl", "00"}});
  ASSERT_FALSE(saved.fault) << saved.fault_string;
  EXPECT_EQ(saved.Result(), id);
  EXPECT_EQ(Value("SELECT Mdl FROM NETRCN WHERE IdNetRcn = " + id), "00");

  const TOrderScreenReply all =
      Form("GetOrderRcn", {{"IdPog", "3"}, {"IdNetPaket", "5"}, {"SfOsb", "7"}});
  ASSERT_FALSE(all.reply.fault) << all.reply.fault_string;
  EXPECT_EQ(all.mode, "EDIT");
  EXPECT_EQ(all.Names(), "NETRCN OSB OSBBNK POG");
  EXPECT_EQ(all.Column("NETRCN", "IdNetRcn"), id);
  ExpectGolden("e2e/golden/order_parties_rcn_edit.txt", all.text);

  // With the field, only the account named; for a package not the caller's, no banks.
  const TOrderScreenReply one = Form(
      "GetOrderRcn", {{"IdPog", "3"}, {"IdNetPaket", "11"}, {"SfOsb", ""}, {"IdNetRcn", "41"}});
  EXPECT_EQ(one.Names(), "NETRCN OSBBNK POG");
  EXPECT_EQ(one.Column("NETRCN", "IdNetRcn"), "41");
  const TOrderScreenReply browse =
      Form("GetOrderRcn", {{"IdPog", "3"}, {"IdNetPaket", "7"}, {"SfOsb", ""}, {"IdNetRcn", ""}});
  EXPECT_EQ(browse.mode, "BROWSE");
  EXPECT_EQ(browse.Names(), "NETRCN POG");
  const TOrderScreenReply none =
      Form("GetOrderRcn", {{"IdPog", ""}, {"IdNetPaket", ""}, {"SfOsb", ""}});
  EXPECT_EQ(none.reply.fault_string, Msg(msg::ecInternalError));

  EXPECT_FALSE(Call("DeleteOrderRcn", {{"AIdNetRcn", id}}).fault);
  EXPECT_EQ(Count("NETRCN WHERE IdNetPaket = 5"), "0");
}

TEST_P(OrderPartiesTest, EveryRefusalOfAMoneyAccountComesWithItsMessageAndStoresNothing) {
  const std::string hyphen = "Napačen sklic. ";
  struct Case {
    const char* rcn;
    const char* bank;
    const char* mdl;
    const char* skl;
    std::string message;
  };
  const Case cases[] = {
      {"SI56051000001111222", "", "00", "1", Msg(msg::ecRequestBankaSelect)},
      // The package has this number already (account 41 of package 11).
      {"SI560510-0000-7654-321", "9", "00", "1",
       Msg(msg::ecWarningRacunExists, {"SI560510-0000-7654-321"})},
      {"SI56051000001111222", "9", "11", "", Msg(msg::ecSklicPrazen)},
      {"SI56051000001111222", "9", "A1", "1236", Msg(msg::ecSklicModel)},
      {"SI56051000001111222", "9", "00", "12345678901234567890123",
       Msg(msg::ecSklicPredolg, {"23"})},
      {"SI56051000001111222", "9", "00", "12/34", Msg(msg::ecSklicZnaki)},
      {"SI56051000001111222", "9", "00", "-1234", Msg(msg::ecSklicVezajRob)},
      {"SI56051000001111222", "9", "00", "12--34", Msg(msg::ecSklicDvaVezaja)},
      {"SI56051000001111222", "9", "00", "1-2-3-4", Msg(msg::ecSklicTrijeSklopi)},
      {"SI56051000001111222", "9", "00", "1234567890123", Msg(msg::ecSklicSklopPredolg)},
      {"SI56051000001111222", "9", "01", "12-3", Msg(msg::ecSklicVsiTrije)},
      {"SI56051000001111222", "9", "11", "1236", Msg(msg::ecSklicVsajDva)},
      {"SI56051000001111222", "9", "12", "1236-0", Msg(msg::ecSklicLeEden)},
      {"SI56051000001111222", "9", "99", "1", Msg(msg::ecSklicMoraBitiPrazen)},
      {"SI56051000001111222", "9", "11", "1230-4561", Msg(msg::ecSklicKontrolna)},
  };
  const std::string before = Count("NETRCN");
  for (const Case& c : cases) {
    const TSoapReply r = SaveRcn({{"IdNetRcn", ""},
                                  {"IdNetPaket", "11"},
                                  {"Rcn", c.rcn},
                                  {"SfOsbBnk", c.bank},
                                  {"Mdl", c.mdl},
                                  {"Skl", c.skl},
                                  {"RcnPoo", "N"}});
    EXPECT_TRUE(r.fault) << c.mdl << " " << c.skl;
    EXPECT_EQ(r.fault_string, c.message) << c.mdl << " " << c.skl;
  }
  // A change refused in the same way leaves the stored account as it was.
  const TSoapReply changed =
      SaveRcn({{"IdNetRcn", "41"}, {"SfOsbBnk", "9"}, {"Mdl", "11"}, {"Skl", "1236-4560"}});
  EXPECT_EQ(changed.fault_string, Msg(msg::ecSklicKontrolna));
  EXPECT_EQ(Count("NETRCN"), before);
  EXPECT_EQ(Value("SELECT Mdl FROM NETRCN WHERE IdNetRcn = 41"), "");
  EXPECT_EQ(SaveRcn({{"SfOsbBnk", "9"}}).fault_string, "Field 'IdNetRcn' not found");
}

// ---- The correspondence address

TEST_P(OrderPartiesTest, AContractWithItsAddressAnswersItAloneWhateverThePackage) {
  const TOrderScreenReply r = Form("GetOrderAddress", {{"IdNetPaket", "7"}, {"IdPog", "4"}});
  ASSERT_FALSE(r.reply.fault) << r.reply.fault_string;
  EXPECT_EQ(r.mode, "EDIT");
  EXPECT_EQ(r.Names(), "POG");
  EXPECT_EQ(r.Column("POG", "TxtNsl"), "Pod gozdom 4, Kranj");
}

TEST_P(OrderPartiesTest, AnAccountOpeningStaysOnlyWithANewContract) {
  // Package 10 opens a contract: its opening order stays and is shown.
  const TOrderScreenReply opening =
      Form("GetOrderAddress", {{"IdNetPaket", "10"}, {"IdPog", "-1"}});
  ASSERT_FALSE(opening.reply.fault) << opening.reply.fault_string;
  EXPECT_EQ(opening.mode, "EDIT");
  EXPECT_EQ(opening.Names(), "NETPAKET NETNRC");
  EXPECT_EQ(opening.Column("NETNRC", "IdNetNrc"), "103");
  ExpectGolden("e2e/golden/order_parties_address_opening.txt", opening.text);

  // Named for an existing contract without an address, the package loses it.
  const TOrderScreenReply existing =
      Form("GetOrderAddress", {{"IdNetPaket", "10"}, {"IdPog", "3"}});
  ASSERT_FALSE(existing.reply.fault) << existing.reply.fault_string;
  EXPECT_EQ(existing.Names(), "NETPAKET");
  EXPECT_EQ(Count("NETNRC WHERE IdNetNrc = 103"), "0");

  // A package in processing is browsed: its opening stays.
  const TOrderScreenReply browse = Form("GetOrderAddress", {{"IdNetPaket", "12"}, {"IdPog", ""}});
  EXPECT_EQ(browse.mode, "BROWSE");
  EXPECT_EQ(browse.Names(), "NETPAKET NETNRC");
  EXPECT_EQ(Form("GetOrderAddress", {{"IdNetPaket", "99"}, {"IdPog", "3"}}).reply.fault_string,
            Msg(msg::ecInternalError));
}

// ---- Third rights

TEST_P(OrderPartiesTest, TheClerkEntersAPledgeWithItsSecuritiesAndPersons) {
  const TOrderScreenReply opened = Third("NEW", "");
  ASSERT_FALSE(opened.reply.fault) << opened.reply.fault_string;
  EXPECT_EQ(opened.Names(),
            "OSB IDNETPT POG THIRDRIGHTDETAIL SFPT Depo Storitev KDD PravTemelj UPR");
  const std::string id = opened.Column("IDNETPT", "IDNETPT");
  EXPECT_EQ(opened.Column("THIRDRIGHTDETAIL", "IDNETPT"), "");
  EXPECT_EQ(opened.Column("SFPT", "SFPT"), "3,1");  // by name, the active ones
  EXPECT_EQ(opened.Column("Storitev", "SFDOG"), "901");
  EXPECT_EQ(opened.Column("Depo", "IdPog"), "60");
  ExpectGolden("e2e/golden/order_parties_third_new.txt", opened.text);

  // A draft ("0") does not count in the package summary; the stored entry ("V") does.
  TRequestFields pledge = Pledge();
  const TOrderScreenReply draft = Third("SAVE_PRINT_0", id, pledge);
  ASSERT_FALSE(draft.reply.fault) << draft.reply.fault_string;
  EXPECT_EQ(draft.Names(), "THIRDRIGHTSAVE");
  EXPECT_EQ(draft.Column("THIRDRIGHTSAVE", "IDNETPT"), id);
  EXPECT_EQ(draft.Column("THIRDRIGHTSAVE", "SFPT"), "1");
  EXPECT_EQ(Value("SELECT STATUS FROM NETPT WHERE IDNETPT = " + id), "0");
  const std::string summary = Value("SELECT Opis FROM NETPAKET WHERE IdNetPaket = 5");
  EXPECT_EQ(summary.find("Zastava"), std::string::npos) << summary;
  ASSERT_FALSE(Third("SAVE_PRINT", id, pledge).reply.fault);
  EXPECT_EQ(Value("SELECT STATUS FROM NETPT WHERE IDNETPT = " + id), "V");
  EXPECT_EQ(Value("SELECT VRD FROM NETPT WHERE IDNETPT = " + id), "12500,5");
  EXPECT_EQ(Value("SELECT GLAVNICA FROM NETPT WHERE IDNETPT = " + id), "10000");
  EXPECT_EQ(Value("SELECT SFDJV FROM NETPT WHERE IDNETPT = " + id), "N");
  EXPECT_NE(Value("SELECT Opis FROM NETPAKET WHERE IdNetPaket = 5").find("Zastava"),
            std::string::npos);

  // Securities: the list of what may be pledged comes until the form has it.
  const TOrderScreenReply vp =
      Third("DODAJ_VP", id, {{"SFVP", "12"}, {"Depo", "60"}, {"Lot", "1.250"}, {"SFVP_LIST", ""}});
  ASSERT_FALSE(vp.reply.fault) << vp.reply.fault_string;
  EXPECT_EQ(vp.Names(), "Depo PTVP_list PT SFVP");
  EXPECT_EQ(Value("SELECT LOT FROM NETPTVP WHERE IDNETPT = " + id), "1250");
  ASSERT_FALSE(
      Third("DODAJ_VP", id, {{"SFVP", "13"}, {"Depo", "60"}, {"Lot", "10"}, {"SFVP_LIST", "1"}})
          .reply.fault);
  const TOrderScreenReply vps = Third("VP", id, {{"SFVP_LIST", "1"}});
  EXPECT_EQ(vps.Names(), "Depo PTVP_list PT");
  ExpectGolden("e2e/golden/order_parties_third_vp.txt", vps.text);

  // Beneficiaries: 60 and 40 fit; one more share does not, nor does "1.000" (1000).
  ASSERT_FALSE(Third("DODAJ_UPR", id, Person("NLB d.d.", "60")).reply.fault);
  const TOrderScreenReply upr = Third("DODAJ_UPR", id, Person("Abanka d.d.", "40"));
  ASSERT_FALSE(upr.reply.fault) << upr.reply.fault_string;
  EXPECT_EQ(upr.Names(), "UPR_list");
  EXPECT_EQ(upr.Column("UPR_list", "NZV"), "NLB d.d.,Abanka d.d.");
  ExpectGolden("e2e/golden/order_parties_third_upr.txt", upr.text);
  EXPECT_EQ(Third("DODAJ_UPR", id, Person("Tretja banka", "0,5")).reply.fault_string,
            Msg(msg::ecPTDelezWarning));

  // Persons with a role have their own shares; the client of the package is the holder.
  const TOrderScreenReply holder = Third("UPR_DNS", id, {{"TipUpr", "I"}});
  EXPECT_EQ(holder.Names(), "UPR UPRDNS_list TIPUPR");
  EXPECT_EQ(holder.Column("UPR", "SfOsb"), "7");
  EXPECT_EQ(holder.Column("TIPUPR", "SIF"), "I,Z");
  TRequestFields role = Person("Kovač Žiga", "100");
  role.emplace_back("TipUpr", "Z");
  const TOrderScreenReply dns = Third("DODAJ_UPR_DNS", id, role);
  ASSERT_FALSE(dns.reply.fault) << dns.reply.fault_string;
  EXPECT_EQ(dns.Column("UPRDNS_list", "NZV"), "Kovač Žiga");
  EXPECT_EQ(Value("SELECT SFUPRDNS FROM NETPTUPRDNS WHERE IDNETPT = " + id), "Z");
  const TOrderScreenReply known = Third("UPR_DNS", id, {{"TipUpr", "Z"}, {"KRTBNK", "1007"}});
  EXPECT_EQ(known.Column("UPR", "SfOsb"), "7");
  const TOrderScreenReply bank = Third("UPR", id, {{"KRTBNK", "5002"}});
  EXPECT_EQ(bank.Names(), "UPR UPR_list");
  EXPECT_EQ(bank.Column("UPR", "SfOsb"), "15");

  // Opening the form on the stored entry shows it, without a new key.
  const TOrderScreenReply reopened = Third("EDIT", id);
  EXPECT_EQ(reopened.Names(), "OSB POG THIRDRIGHTDETAIL SFPT Depo Storitev KDD PravTemelj UPR");
  EXPECT_EQ(reopened.Column("THIRDRIGHTDETAIL", "IDNETPT"), id);
}

TEST_P(OrderPartiesTest, TheClerkRemovesPartsOfAPledgeAndThenThePledge) {
  const std::string id = Third("NEW", "").Column("IDNETPT", "IDNETPT");
  ASSERT_FALSE(Third("SAVE_PRINT", id, Pledge()).reply.fault);
  ASSERT_FALSE(
      Third("DODAJ_VP", id, {{"SFVP", "12"}, {"Depo", "60"}, {"Lot", "5"}, {"SFVP_LIST", "1"}})
          .reply.fault);
  ASSERT_FALSE(Third("DODAJ_UPR", id, Person("NLB d.d.", "100")).reply.fault);
  TRequestFields role = Person("Kovač Žiga", "100");
  role.emplace_back("TipUpr", "Z");
  ASSERT_FALSE(Third("DODAJ_UPR_DNS", id, role).reply.fault);

  const std::string vp = Value("SELECT IDNETPTVP FROM NETPTVP WHERE IDNETPT = " + id);
  const std::string upr = Value("SELECT IDNETPTUPR FROM NETPTUPR WHERE IDNETPT = " + id);
  const std::string dns = Value("SELECT IDNETPTUPRDNS FROM NETPTUPRDNS WHERE IDNETPT = " + id);
  EXPECT_EQ(
      Third("BRISI_VP", id, {{"IDNETPTVP", vp}, {"SFVP_LIST", "1"}}).Column("PTVP_list", "SFVP"),
      "");
  EXPECT_EQ(Third("BRISI_UPR", id, {{"IDNETPTUPR", upr}}).Names(), "UPR_list");
  EXPECT_EQ(Third("BRISI_UPRDNS", id, {{"TipUpr", "Z"}, {"IDNETPTUPRDNS", dns}}).Names(),
            "UPRDNS_list TIPUPR");
  EXPECT_EQ(Count("NETPTVP") + Count("NETPTUPR") + Count("NETPTUPRDNS"), "000");

  // The whole entry goes, and the package summary no longer names it.
  ASSERT_FALSE(Third("DODAJ_UPR", id, Person("NLB d.d.", "100")).reply.fault);
  const TOrderScreenReply deleted = Third("DELETE", id);
  ASSERT_FALSE(deleted.reply.fault) << deleted.reply.fault_string;
  EXPECT_EQ(deleted.Names(), "");
  EXPECT_EQ(Count("NETPT") + Count("NETPTUPR"), "00");
  EXPECT_EQ(Value("SELECT Opis FROM NETPAKET WHERE IdNetPaket = 5").find("Zastava"),
            std::string::npos);
}

TEST_P(OrderPartiesTest, ARegisteredRightIsReadInEachCommandAndItsDeletionRequested) {
  const TOrderScreenReply pt = Third("PT", "", {{"IDPT", "500"}});
  EXPECT_EQ(pt.Names(), "THIRDRIGHTDETAIL");
  EXPECT_EQ(pt.Column("THIRDRIGHTDETAIL", "IDPT"), "500");
  EXPECT_EQ(Third("PT_VP", "", {{"IDPT", "500"}}).Column("PTVP_list", "SFVP"), "12");
  EXPECT_EQ(Third("PT_UPR", "", {{"IDPT", "500"}}).Column("UPR_list", "NZV"), "NLB d.d.");
  EXPECT_EQ(Third("PT_UPR_DNS", "", {{"IDPT", "500"}}).Column("UPR_list", "NZV"), "Kovač Žiga");
  std::string all;
  for (const char* sf : {"PT", "PT_VP", "PT_UPR", "PT_UPR_DNS"})
    all += Third(sf, "", {{"IDPT", "500"}}).text;
  ExpectGolden("e2e/golden/order_parties_third_registered.txt", all);

  // Without a right named, and for another command beginning with PT, nothing.
  for (const char* sf : {"PT", "PT_VP", "PT_UPR", "PT_UPR_DNS", "PT_DELETE", "PTX"}) {
    const TOrderScreenReply r = Third(sf, "", {{"IDPT", ""}});
    EXPECT_FALSE(r.reply.fault) << sf << r.reply.fault_string;
    EXPECT_EQ(r.text, "") << sf;
  }
  EXPECT_EQ(Third("PTX", "").text, "");

  const TOrderScreenReply request =
      Third("PT_DELETE", "", {{"IDPT", "500"}, {"DANIZBRISA", "30.06.2026"}});
  ASSERT_FALSE(request.reply.fault) << request.reply.fault_string;
  EXPECT_EQ(request.text, "");
  EXPECT_EQ(Value("SELECT IZBRIS FROM NETPT WHERE IDPT = 500"), "D");
  EXPECT_NE(Value("SELECT Opis FROM NETPAKET WHERE IdNetPaket = 5").find("-izbris"),
            std::string::npos);
}

TEST_P(OrderPartiesTest, ThirdRightRefusals) {
  const std::string id = Third("NEW", "").Column("IDNETPT", "IDNETPT");
  ASSERT_FALSE(Third("SAVE_PRINT", id, Pledge()).reply.fault);
  TRequestFields without_date = Pledge();
  without_date[8].second = "";  // DateFrom
  TRequestFields bad_value = Pledge();
  bad_value[11].second = "12,5,0";  // Vrednost
  TRequestFields bad_kind = Pledge();
  bad_kind[0].second = "zastava";
  struct Case {
    const char* name;
    std::string sf;
    TRequestFields more;
    std::string message;
  };
  const Case cases[] = {
      {"a save without its date", "SAVE_PRINT", without_date, Msg(msg::ecWarningPtDateNotEntered)},
      {"a value that is no number", "SAVE_PRINT", bad_value, Msg(msg::ecInvalidFloat, {"12,5,0"})},
      {"a kind that is no number", "SAVE_PRINT", bad_kind, Msg(msg::ecInvalidInteger, {"zastava"})},
      {"no security",
       "DODAJ_VP",
       {{"SFVP", ""}, {"Depo", "60"}, {"Lot", "1"}, {"SFVP_LIST", ""}},
       Msg(msg::ecWarningPtVpNotSelected)},
      {"a security that is no number",
       "DODAJ_VP",
       {{"SFVP", "KRKG"}, {"Depo", "60"}, {"Lot", "1"}, {"SFVP_LIST", ""}},
       Msg(msg::ecInvalidInteger, {"KRKG"})},
      {"no quantity",
       "DODAJ_VP",
       {{"SFVP", "12"}, {"Depo", "60"}, {"Lot", ""}, {"SFVP_LIST", ""}},
       Msg(msg::ecWarningPtLotNotEntered)},
      {"a security without its key",
       "BRISI_VP",
       {{"IDNETPTVP", ""}, {"SFVP_LIST", ""}},
       Msg(msg::ecInternalError)},
      {"a beneficiary without its key",
       "BRISI_UPR",
       {{"IDNETPTUPR", ""}},
       Msg(msg::ecInternalError)},
      {"a share above 100", "DODAJ_UPR", Person("NLB d.d.", "1.000"), Msg(msg::ecPTDelezWarning)},
      {"a deletion request without its date",
       "PT_DELETE",
       {{"IDPT", "500"}, {"DANIZBRISA", ""}},
       Msg(msg::ecWarningPtDateNotEntered)},
      {"a field missing", "DODAJ_VP", {{"SFVP", "12"}, {"Lot", "1"}}, "Field 'Depo' not found"},
  };
  const std::string before = Count("NETPT") + "/" + Count("NETPTVP") + "/" + Count("NETPTUPR");
  for (const Case& c : cases) {
    const TOrderScreenReply r = Third(c.sf, id, c.more);
    EXPECT_TRUE(r.reply.fault) << c.name;
    EXPECT_EQ(r.reply.fault_string, c.message) << c.name;
  }
  EXPECT_EQ(Count("NETPT") + "/" + Count("NETPTVP") + "/" + Count("NETPTUPR"), before);
  EXPECT_EQ(Value("SELECT VRD FROM NETPT WHERE IDNETPT = " + id), "12500,5");
}

// ---- Debug log

TEST_P(OrderPartiesTest, AMissingAccountAndAContractsOwnAddressEndWithoutTheEndLine) {
  const std::string lines = WithoutTimes(DebugLogOf([&] {
    Call("DeleteOrderRcn", {{"AIdNetRcn", "999"}});
    Call("DeleteOrderRcn", {{"AIdNetRcn", "41"}});
    Call("DeleteOrderPoo", {{"AIdNetPoo", "999"}});
    Form("GetOrderAddress", {{"IdNetPaket", "5"}, {"IdPog", "4"}});
    Form("GetOrderAddress", {{"IdNetPaket", "5"}, {"IdPog", "3"}});
  }));
  EXPECT_EQ(lines,
            "USR=: TZORPoslovalnica.DeleteOrderRcn: START\r\n"
            "USR=: TZORPoslovalnica.DeleteOrderRcn: START\r\n"
            "USR=ana: TZORPoslovalnica.DeleteOrderRcn: END\r\n"
            "USR=: TZORPoslovalnica.DeleteOrderPoo: START\r\n"
            "USR=ana: TZORPoslovalnica.DeleteOrderPoo: END\r\n"
            "USR=: TZORPoslovalnica.GetOrderAddress: START\r\n"
            "USR=: TZORPoslovalnica.GetOrderAddress: START\r\n"
            "USR=ana: TZORPoslovalnica.GetOrderAddress: END\r\n");
}

// ---- A failure late in a write

class OrderPartiesRollbackTest : public OrderPartiesTest {
 protected:
  void SetUp() override {
    OrderPartiesTest::SetUp();
    if (IsSkipped()) return;
    StartServer(10, FaultyFactory(*db_, faults_));
    cookie_ = Ana();
  }
  std::string Snapshot() {
    std::string out;
    for (const char* sql :
         {"SELECT IDNETPT, STATUS, VRD FROM NETPT ORDER BY IDNETPT",
          "SELECT IDNETPTVP FROM NETPTVP ORDER BY IDNETPTVP",
          "SELECT IDNETPTUPR FROM NETPTUPR ORDER BY IDNETPTUPR",
          "SELECT IdNetPaket, Opis, SumNrc FROM NETPAKET ORDER BY IdNetPaket",
          "SELECT IdNetNrc FROM NETNRC ORDER BY IdNetNrc",
          "SELECT SfOsb, Nsl FROM OSB ORDER BY SfOsb", "SELECT IdNetPoo FROM NETPOO"}) {
      TMemTable t = db_->Open()->Query(sql);
      for (t.First(); !t.Eof(); t.Next()) {
        for (size_t i = 0; i < t.FieldCount(); ++i) out += t.Field(i).AsString() + "|";
        out += "\n";
      }
    }
    return out;
  }
  std::shared_ptr<TFaultPlan> faults_ = std::make_shared<TFaultPlan>();
};

TEST_P(OrderPartiesRollbackTest, AFailedStepLeavesNoRowChanged) {
  const std::string id = Third("NEW", "").Column("IDNETPT", "IDNETPT");
  ASSERT_FALSE(Third("SAVE_PRINT", id, Pledge()).reply.fault);
  ASSERT_FALSE(
      Third("DODAJ_VP", id, {{"SFVP", "12"}, {"Depo", "60"}, {"Lot", "5"}, {"SFVP_LIST", "1"}})
          .reply.fault);
  TRequestFields changed = Pledge();
  changed[11].second = "99";
  struct Case {
    const char* name;
    std::string op;
    TRequestFields fields;
    const char* failing;  // the statement that fails, after others have written
  };
  const Case cases[] = {
      // Back to a draft, which the summary no longer names.
      {"a save: the package summary",
       "GetThirdRight",
       {{"IdNetPaket", "5"},
        {"IdPog", "3"},
        {"SfOSb", "7"},
        {"SF", "SAVE_PRINT_0"},
        {"IDNETPT", id}},
       "UPDATE NETPAKET"},
      {"a delete: the package summary",
       "GetThirdRight",
       {{"IdNetPaket", "5"}, {"IdPog", "3"}, {"SfOSb", "7"}, {"SF", "DELETE"}, {"IDNETPT", id}},
       "UPDATE NETPAKET"},
      {"a deletion request: the package summary",
       "GetThirdRight",
       {{"IdNetPaket", "5"},
        {"IdPog", "3"},
        {"SfOSb", "7"},
        {"SF", "PT_DELETE"},
        {"IDNETPT", ""},
        {"IDPT", "500"},
        {"DANIZBRISA", "30.06.2026"}},
       "UPDATE NETPAKET"},
      {"an import: adding the person",
       "GetOrderPoo",
       {{"IdPog", "3"}, {"IdNetPaket", "5"}, {"SfOsb", ""}, {"KrtBnk", "5002"}, {"SfSpo", "P"}},
       "INSERT INTO NETPOO"},
      {"an address: the package summary",
       "GetOrderAddress",
       {{"IdNetPaket", "10"}, {"IdPog", "3"}},
       "UPDATE NETPAKET"},
  };
  for (const Case& c : cases) {
    TRequestFields fields = c.fields;
    if (std::string(c.name).starts_with("a save")) {
      fields.insert(fields.end(), changed.begin(), changed.end());
    }
    const std::string before = Snapshot();
    faults_->FailStatements(c.failing);
    ::testing::internal::CaptureStderr();
    const TOrderScreenReply r = Form(c.op, fields);
    ::testing::internal::GetCapturedStderr();
    faults_->Clear();
    // The database's failure, reported under an incident number, not a refusal.
    EXPECT_NE(r.reply.fault_string.find("Številka napake"), std::string::npos)
        << c.name << ": " << r.reply.fault_string;
    EXPECT_EQ(Snapshot(), before) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, OrderPartiesTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);
INSTANTIATE_TEST_SUITE_P(Drivers, OrderPartiesRollbackTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

}  // namespace
}  // namespace zoras
