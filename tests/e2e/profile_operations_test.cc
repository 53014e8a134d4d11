// The branch's investor-profile operations over SOAP on both drivers: a clerk's interview
// with a client of the bank's register (the empty form, the questionnaire saved, the form
// with the client's answers, the evaluated profile in its three forms, suitability), a
// questionnaire on each side of every boundary between profile classes, a client without
// a profile, and the refusals, after which nothing of the questionnaire is stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/debug_log_capture.h"
#include "e2e/order_entry_fixture.h"
#include "support/golden.h"

namespace zoras {
namespace {

using testing::TSoapReply;

// One question of a filled questionnaire: its key and the options chosen (an empty
// option with a text: the open question's answer).
struct TAnswered {
  std::string key;
  std::vector<std::string> options;
  std::string text;
};

// The questionnaire text the branch client sends: each question with its chosen options
// (and one option not chosen, which is not stored).
std::string QuestionnaireText(const std::vector<TAnswered>& questions) {
  std::string out = "<Vprasalnik>\n";
  for (const TAnswered& q : questions) {
    out += "<Vprasanje><ID>" + q.key + "</ID><Text>Vprašanje " + q.key + "</Text>";
    for (const std::string& option : q.options) {
      // The first question's answer is read from its label.
      const std::string label = option == "101"   ? "DA"
                                : option == "102" ? "NE"
                                                  : "Odgovor " + option;
      out += "<ODGOVOR><Tip>Radio</Tip><ID>" + option + "</ID><Text>" + label +
             "</Text><Checked>Checked</Checked></ODGOVOR>";
    }
    if (!q.text.empty())
      out += "<ODGOVOR><Tip>Text</Tip><ID>0</ID><Text>" + q.text +
             "</Text><Checked></Checked>"
             "</ODGOVOR>";
    out +=
        "<ODGOVOR><Tip>Radio</Tip><ID>999</ID><Text>Ni izbrano</Text><Checked></Checked>"
        "</ODGOVOR></Vprasanje>\n";
  }
  return out + "</Vprasalnik>";
}

// The register's Mojca Zupan (5001) is not a client yet; client 7 (Žiga Kovač, register key
// 1007) has never filled the questionnaire. The questionnaire: 1 asks whether the client
// answers at all ("NE" makes every question required); 2 (shares) scores 0, 10 or 25;
// answering 3 (derivatives) "Ne" makes 4 unnecessary, "Da" scores 1; 4 scores 0 or 15;
// 5 is open. Classes: 2 for 0 to 10 points (bonds), 3 for 11 to 25 (bonds and funds), 4
// for 26 to 40 (bonds, funds and shares); 1 for an incomplete questionnaire (bonds). The
// shares KRKG, PETG and SAP (12 to 14), the bond RS33 (16), the fund TSGROW (20) and the
// fund TSJPN (21), which has no instrument group.
class ProfileOperationsTest : public TOrderEntryTest {
 protected:
  void SetUp() override {
    TOrderEntryTest::SetUp();
    if (IsSkipped()) return;
    // The order-entry fixture's questionnaire of client 7 is not this one's.
    db_->Run(
        "DELETE FROM OSB_VPRASALNIK_REZULTAT;\n"
        "DELETE FROM OSB_VPRASALNIK;\n"
        "UPDATE OSB SET ID_VPRASALNIK = NULL;\n"
        "INSERT INTO GRUPE_VPRASANJ (ID_GRUPE, NAZIV) VALUES (1, 'Znanje in izkušnje'), "
        "(2, 'Naložbeni cilji');\n"
        "INSERT INTO PROFILI_VPRASANJA (ID_VPRASANJA, ZAP_STEVILKA, NAZIV, ODPRTO_VPR, "
        "VEC_ODGOVOROV, ID_GRUPE, ID_SKUPINE_FIN) VALUES "
        "(1, 1, 'Ali želite izpolniti vprašalnik?', 'N', 'N', 1, NULL), "
        "(2, 2, 'Izkušnje z delnicami', 'N', 'N', 1, 2), "
        "(3, 3, 'Ali ste že vlagali v izvedene instrumente?', 'N', 'N', 1, 3), "
        "(4, 4, 'Kako pogosto trgujete z izvedenimi instrumenti?', 'N', 'N', 1, 3), "
        "(5, 5, 'Vaš naložbeni cilj', 'D', 'N', 2, NULL);\n"
        "INSERT INTO PROFILI_ODGOVORI (ID_ODGOVOR, ID_VPRASANJA, NAZIV, TEKST_ODG, TOCKE, "
        "PRESKOCI_VPRASANJE, PRESKOCI_ID_VPRASANJE) VALUES "
        "(101, 1, 'DA', 'N', 0, 'N', NULL), (102, 1, 'NE', 'N', 0, 'N', NULL), "
        "(201, 2, 'Nobenih', 'N', 0, 'N', NULL), (202, 2, 'Do 3 let', 'N', 10, 'N', NULL), "
        "(203, 2, 'Več kot 3 leta', 'N', 25, 'N', NULL), "
        "(301, 3, 'Ne', 'N', 0, 'D', 4), (302, 3, 'Da', 'N', 1, 'N', NULL), "
        "(401, 4, 'Redko', 'N', 0, 'N', NULL), (402, 4, 'Pogosto', 'N', 15, 'N', NULL);\n"
        "INSERT INTO SKUPINE_FIN (ID_SKUPINE_FIN, NAZIV, AKT) VALUES (1, 'Obveznice', 'D'), "
        "(2, 'Delnice', 'D'), (3, 'Vzajemni skladi', 'D');\n"
        "INSERT INTO PROFILI_RAZREDI (ID_RAZREDA, NAZIV, TOCKE_OD, TOCKE_DO) VALUES "
        "(1, 'Nepopoln vprašalnik', NULL, NULL), (2, 'Konzervativen', 0, 10), "
        "(3, 'Zmeren', 11, 25), (4, 'Dinamičen', 26, 40);\n"
        "INSERT INTO PROFILI_RAZREDI_REZULTAT (ID_RAZREDA, ID_SKUPINE_FIN) VALUES "
        "(1, 1), (2, 1), (3, 1), (3, 3), (4, 1), (4, 2), (4, 3);\n"
        "UPDATE SFVP SET ID_SKUPINE_FIN = 2 WHERE SfVP IN (12, 13, 14);\n"
        "UPDATE SFVP SET ID_SKUPINE_FIN = NULL WHERE SfVP = 21;\n"
        "INSERT INTO SFVP (SfVP, SfOsbIzd, SfFin, SfGlvEnt, Krt, Nzv, GlvNmn, SfVltNmn, "
        "NetPrikaz, ID_SKUPINE_FIN) VALUES (16, 8, 'O', 'E', 'RS33', 'Obveznica RS33', 100, "
        "'E', 'D', 1);\n");
  }

  // The named field of every row of a packet of `r`, ","-joined (empty values too).
  static std::string All(const TOrderScreenReply& r, const std::string& packet,
                         const std::string& field) {
    const std::string& text = r.packets.Packet(packet);
    if (text.empty()) return {};
    TMemTable rows = LoadPacket(text);
    std::string out;
    for (rows.First(); !rows.Eof(); rows.Next())
      out += (rows.RecNo() > 1 ? "," : "") + rows.FieldByName(field).AsString();
    return out;
  }

  // A request of the one field KrtBnk.
  static std::string KeyRequest(const std::string& krt_bnk) {
    return Request({{"KrtBnk", krt_bnk}});
  }
  // One of the four operations that answer sections, with `request`.
  TOrderScreenReply Sections(const std::string& cookie, const std::string& op,
                             const std::string& request) {
    TOrderScreenReply r;
    r.reply = Branch(op, {{"AXMLDPREQUEST", request}, {"AXMLMPDPRESPONSE", ""}}, cookie);
    if (r.reply.fault) return r;
    r.text = r.reply.values["AXMLMPDPRESPONSE"];
    r.packets = TMultiPacket::Parse(r.text);
    return r;
  }
  TSoapReply Save(const std::string& cookie, const std::string& krt_bnk, const std::string& text) {
    return Branch("SaveProfil", {{"AKrtBnk", krt_bnk}, {"AXMLVpras", text}}, cookie);
  }
  TSoapReply Suits(const std::string& cookie, int64_t sf_osb, int64_t sf_vp) {
    return Branch("GetUstreznost",
                  {{"ASfOsb", std::to_string(sf_osb)}, {"ASfVp", std::to_string(sf_vp)}}, cookie);
  }
  // The class a questionnaire reached, as the general profile shows it.
  std::string ClassOf(const std::string& cookie, const std::string& krt_bnk) {
    const TOrderScreenReply r = Sections(cookie, "GetProfilCalc2Splosno", KeyRequest(krt_bnk));
    EXPECT_FALSE(r.reply.fault) << r.reply.fault_string;
    return r.Column("PROFIL_CALC2Splosno", "RAZRED") + " " +
           r.Column("PROFIL_CALC2Splosno", "TOCKE");
  }

  // The rows of the questionnaires, and their trail.
  std::string Stored() {
    return Value("SELECT COUNT(*) FROM OSB_VPRASALNIK") + " " +
           Value("SELECT COUNT(*) FROM OSB_VPRASANJE") + " " +
           Value("SELECT COUNT(*) FROM OSB_ODGOVORI") + " " +
           Value("SELECT COUNT(*) FROM OSB_VPRASALNIK_REZULTAT") + " " +
           // The trail's table names are cut to 20 characters.
           Value(
               "SELECT COUNT(*) FROM ACT WHERE Tbl IN ('OSB_VPRASALNIK', 'OSB_VPRASANJE', "
               "'OSB_ODGOVORI') OR Tbl LIKE 'OSB_VPRASALNIK_REZ%'");
  }

  // 41 points: the shares' 25, the derivatives' 1 and 15; the goal written in.
  static std::string Dynamic() {
    return QuestionnaireText({{"1_1", {"101"}, ""},
                              {"1_2", {"203"}, ""},
                              {"1_3", {"302"}, ""},
                              {"1_4", {"402"}, ""},
                              {"2_5", {}, "Dolgoročna rast premoženja"}});
  }
};

TEST_P(ProfileOperationsTest, AClerksInterview) {
  const std::string ana = Ana();
  // The empty form for a client the register knows: the client taken into the back
  // office, the questions and the empty answers.
  const TOrderScreenReply form = Sections(ana, "GetProfil", KeyRequest("5001"));
  ASSERT_FALSE(form.reply.fault) << form.reply.fault_string;
  EXPECT_EQ(form.Names(), "OSB PROFIL_VPR PROFIL_ODG");
  const std::string sf_osb = form.Column("OSB", "SfOsb");
  EXPECT_EQ(Value("SELECT Nzv FROM OSB WHERE KrtBnk = '5001'"), "Zupan");
  EXPECT_EQ(form.Column("PROFIL_VPR", "ID_VPRASANJA"), "0,1,2,3,4,0,5");
  EXPECT_EQ(All(form, "PROFIL_ODG", "ID_ODGOVOR"), "101,102,201,202,203,301,302,401,402,");
  EXPECT_EQ(All(form, "PROFIL_ODG", "Checked"), ",,,,,,,,,");
  ExpectGolden("e2e/golden/profile_form_empty.txt", form.text);

  // Saved: the client's current questionnaire, in the trail.
  const TSoapReply saved = Save(ana, "5001", Dynamic());
  ASSERT_FALSE(saved.fault) << saved.fault_string;
  EXPECT_EQ(Value("SELECT TOCKE FROM OSB_VPRASALNIK WHERE SFOSB = " + sf_osb), "41");
  EXPECT_EQ(Value("SELECT USER_VNOSA FROM OSB_VPRASALNIK WHERE SFOSB = " + sf_osb), "ana");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB WHERE ID_VPRASALNIK IS NOT NULL"), "1");
  EXPECT_EQ(Stored(), "1 5 5 3 14");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ACT WHERE Tbl = 'OSB' AND SfAct = '^' AND Id = '" + sf_osb +
                  "' AND Usr = 'ana'"),
            "1");

  // The form again shows the client's choices and the goal.
  const TOrderScreenReply answers = Sections(ana, "GetProfil", KeyRequest("5001"));
  ASSERT_FALSE(answers.reply.fault) << answers.reply.fault_string;
  EXPECT_EQ(All(answers, "PROFIL_ODG", "Checked"), "Checked,,,,Checked,,Checked,,Checked,");
  EXPECT_EQ(All(answers, "PROFIL_ODG", "ODGOVOR"), ",,,,,,,,,Dolgoročna rast premoženja");
  ExpectGolden("e2e/golden/profile_form_answered.txt", answers.text);

  // The evaluated profile in its three forms.
  const TOrderScreenReply summary = Sections(ana, "GetProfilCalc", KeyRequest("5001"));
  ASSERT_FALSE(summary.reply.fault) << summary.reply.fault_string;
  EXPECT_EQ(summary.Names(), "OSB PROFIL_CALC");
  EXPECT_EQ(summary.Column("PROFIL_CALC", "SKUPINA") + "/" +
                summary.Column("PROFIL_CALC", "RAZRED") + "/" +
                summary.Column("PROFIL_CALC", "PROFIL"),
            "Splošno/Dinamičen/41");
  const TOrderScreenReply general = Sections(ana, "GetProfilCalc2Splosno", KeyRequest("5001"));
  EXPECT_EQ(general.Names(), "OSB PROFIL_CALC2Splosno");
  EXPECT_EQ(general.Column("PROFIL_CALC2Splosno", "PROFIL"), "Splošni profil");
  const TOrderScreenReply groups =
      Sections(ana, "GetProfilCalc2UstrezneSkupine", KeyRequest("5001"));
  EXPECT_EQ(groups.Names(), "OSB PROFIL_CALC2UstrezneSkupine");
  EXPECT_EQ(groups.Column("PROFIL_CALC2UstrezneSkupine", "NAZIV"),
            "Delnice,Obveznice,Vzajemni skladi");
  ExpectGolden("e2e/golden/profile_calc.txt", summary.text + general.text + groups.text);

  // Before an order: shares suit a dynamic client; a security without a group does not.
  const int64_t client = std::stoll(sf_osb);
  struct TSuits {
    int64_t sf_vp;
    bool suitable;
  };
  auto expect_suits = [&](std::initializer_list<TSuits> checks, const char* when) {
    for (const TSuits& c : checks) {
      const TSoapReply r = Suits(ana, client, c.sf_vp);
      ASSERT_FALSE(r.fault) << when << ": " << r.fault_string;
      EXPECT_EQ(r.Result(), c.suitable ? "true" : "false") << when << ": security " << c.sf_vp;
    }
  };
  expect_suits({{12, true}, {16, true}, {20, true}, {21, false}, {999, false}}, "dynamic");

  // A later interview: the client's appetite has fallen; shares no longer suit.
  ASSERT_FALSE(Save(ana, "5001",
                    QuestionnaireText({{"1_1", {"101"}, ""},
                                       {"1_2", {"202"}, ""},
                                       {"1_3", {"301"}, ""},
                                       {"2_5", {}, "Varnost"}}))
                   .fault);
  EXPECT_EQ(ClassOf(ana, "5001"), "Konzervativen 10");
  expect_suits({{12, false}, {16, true}, {20, false}}, "conservative");
  // The older questionnaire stays stored.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB_VPRASALNIK WHERE SFOSB = " + sf_osb), "2");
}

TEST_P(ProfileOperationsTest, AQuestionnaireOnEachSideOfEveryClassBoundary) {
  const std::string ana = Ana();
  struct TCase {
    std::vector<TAnswered> answers;
    std::string klass;
  } cases[] = {
      {{{"1_2", {"201"}, ""}, {"1_3", {"301"}, ""}}, "Konzervativen 0"},
      {{{"1_2", {"202"}, ""}, {"1_3", {"301"}, ""}}, "Konzervativen 10"},
      {{{"1_2", {"202"}, ""}, {"1_3", {"302"}, ""}, {"1_4", {"401"}, ""}}, "Zmeren 11"},
      {{{"1_2", {"203"}, ""}, {"1_3", {"301"}, ""}}, "Zmeren 25"},
      {{{"1_2", {"203"}, ""}, {"1_3", {"302"}, ""}, {"1_4", {"401"}, ""}}, "Dinamičen 26"},
      // Above every class: the highest class below the points.
      {{{"1_2", {"203"}, ""}, {"1_3", {"302"}, ""}, {"1_4", {"402"}, ""}}, "Dinamičen 41"},
      // A scored question left unanswered: incomplete, whatever the points.
      {{{"1_2", {"203"}, ""}, {"1_3", {"302"}, ""}, {"1_4", {}, ""}}, "Nepopoln vprašalnik 26"},
  };
  for (const TCase& c : cases) {
    std::vector<TAnswered> answers = {{"1_1", {"101"}, ""}};
    answers.insert(answers.end(), c.answers.begin(), c.answers.end());
    const TSoapReply r = Save(ana, "1007", QuestionnaireText(answers));
    ASSERT_FALSE(r.fault) << c.klass << ": " << r.fault_string;
    EXPECT_EQ(ClassOf(ana, "1007"), c.klass);
  }
}

TEST_P(ProfileOperationsTest, WithoutAKeyOrAProfile) {
  const std::string ana = Ana();
  // No client: the questions and the empty form.
  const TOrderScreenReply empty = Sections(ana, "GetProfil", KeyRequest(""));
  ASSERT_FALSE(empty.reply.fault) << empty.reply.fault_string;
  EXPECT_EQ(empty.Names(), "PROFIL_VPR PROFIL_ODG");
  EXPECT_EQ(All(empty, "PROFIL_ODG", "Checked"), ",,,,,,,,,");
  // A client who has never answered: the form is empty, the profile sections are written
  // empty, and nothing suits.
  const TOrderScreenReply never = Sections(ana, "GetProfil", KeyRequest("5001"));
  ASSERT_FALSE(never.reply.fault) << never.reply.fault_string;
  EXPECT_EQ(never.packets.Packet("PROFIL_ODG"), empty.packets.Packet("PROFIL_ODG"));
  struct TCase {
    std::string op, section;
  } forms[] = {{"GetProfilCalc", "PROFIL_CALC"},
               {"GetProfilCalc2Splosno", "PROFIL_CALC2Splosno"},
               {"GetProfilCalc2UstrezneSkupine", "PROFIL_CALC2UstrezneSkupine"}};
  for (const TCase& f : forms) {
    const TOrderScreenReply client = Sections(ana, f.op, KeyRequest("1007"));
    ASSERT_FALSE(client.reply.fault) << f.op << ": " << client.reply.fault_string;
    EXPECT_EQ(client.Names(), "OSB " + f.section) << f.op;
    EXPECT_EQ(client.Column("OSB", "SfOsb"), "7") << f.op;
    EXPECT_EQ(client.packets.Packet(f.section), "") << f.op;
    // A key that names no client: the profile section alone, empty.
    for (const char* key : {"9999", ""}) {
      const TOrderScreenReply nobody = Sections(ana, f.op, KeyRequest(key));
      ASSERT_FALSE(nobody.reply.fault) << f.op << " " << key;
      EXPECT_EQ(nobody.Names(), f.section) << f.op << " " << key;
      EXPECT_EQ(nobody.packets.Packet(f.section), "") << f.op << " " << key;
    }
  }
  const TSoapReply suits = Suits(ana, 7, 12);
  ASSERT_FALSE(suits.fault) << suits.fault_string;
  EXPECT_EQ(suits.Result(), "false");
  // Looking did not import or store anything.
  EXPECT_EQ(Stored(), "0 0 0 0 0");
}

TEST_P(ProfileOperationsTest, RefusalsStoreNothing) {
  const std::string ana = Ana();
  for (const char* op :
       {"GetProfil", "GetProfilCalc", "GetProfilCalc2Splosno", "GetProfilCalc2UstrezneSkupine"}) {
    EXPECT_EQ(Sections(ana, op, Request({{"SfOsb", "7"}})).reply.fault_string,
              "Field 'KrtBnk' not found")
        << op;
    EXPECT_EQ(Sections(ana, op, "<DATAPACKET").reply.fault_string, "INTERNAL ERROR !") << op;
  }
  // Client 7 is not in the bank's register.
  EXPECT_EQ(Sections(ana, "GetProfil", KeyRequest("1007")).reply.fault_string,
            "Komitent 1007 ne obstaja v DadAru-u.");

  const std::string all = "Prosim, odgovorite na vsa vprašanja.";
  struct TCase {
    const char* name;
    std::string krt_bnk;
    std::string text;
    std::string message;
  } cases[] = {
      {"no such client", "9999", Dynamic(),
       "Stranka s šifro komitenta '9999' ne obstaja; vprašalnik ni shranjen."},
      {"no client named", "", Dynamic(),
       "Stranka s šifro komitenta '' ne obstaja; vprašalnik ni shranjen."},
      {"option no number", "1007", QuestionnaireText({{"1_1", {"101"}, ""}, {"1_2", {"2x"}, ""}}),
       "'2x' is not a valid integer value"},
      {"option unknown", "1007", QuestionnaireText({{"1_1", {"101"}, ""}, {"1_2", {"299"}, ""}}),
       "Odgovor 299 ni med možnostmi vprašanja 1_2."},
      {"another question's option", "1007",
       QuestionnaireText({{"1_1", {"101"}, ""}, {"1_2", {"402"}, ""}}),
       "Odgovor 402 ni med možnostmi vprašanja 1_2."},
      {"all required", "1007",
       QuestionnaireText({{"1_1", {"102"}, ""},
                          {"1_2", {"203"}, ""},
                          {"1_3", {"302"}, ""},
                          {"1_4", {}, ""},
                          {"2_5", {}, "Rast"}}),
       all},
      {"question without number", "1007", QuestionnaireText({{"1_1", {"102"}, ""}, {"x", {}, ""}}),
       "INTERNAL ERROR : IdVprasanja!"},
      {"too many questions", "1007",
       [] {
         std::string text;
         for (int i = 0; i < 102; ++i) text += "<Vprasanje><ID>1_2</ID></Vprasanje>";
         return text;
       }(),
       "Vprašalnik ima več kot 101 vprašanj."},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Save(ana, c.krt_bnk, c.text).fault_string, c.message) << c.name;
  }
  EXPECT_EQ(Stored(), "0 0 0 0 0");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB WHERE ID_VPRASALNIK IS NOT NULL"), "0");
  // The same client's complete questionnaire is stored.
  ASSERT_FALSE(Save(ana, "1007", Dynamic()).fault);
  EXPECT_EQ(ClassOf(ana, "1007"), "Dinamičen 41");
}

TEST_P(ProfileOperationsTest, RegressionASaveThatFailsLateLeavesNoPartOfTheQuestionnaire) {
  const std::string ana = Ana();
  // The last write of a save, a suitable group of the questionnaire, cannot be made.
  db_->Run("ALTER TABLE OSB_VPRASALNIK_REZULTAT RENAME TO OSB_VPRASALNIK_REZ_X");
  const TSoapReply r = Save(ana, "1007", Dynamic());
  EXPECT_TRUE(r.fault);
  db_->Run("ALTER TABLE OSB_VPRASALNIK_REZ_X RENAME TO OSB_VPRASALNIK_REZULTAT");
  EXPECT_EQ(Stored(), "0 0 0 0 0");
  EXPECT_EQ(Value("SELECT ID_VPRASALNIK FROM OSB WHERE SfOsb = 7"), "");
}

TEST_P(ProfileOperationsTest, SuitabilityOfNoClientIsRefusedBeforeTheSession) {
  const std::string ana = Ana();
  for (const int64_t sf_osb : {int64_t{0}, int64_t{-5}}) {
    EXPECT_EQ(Suits(ana, sf_osb, 12).fault_string, "INTERNAL ERROR [sfosb=null]!") << sf_osb;
    // Without a session, too: the key is checked first.
    EXPECT_EQ(Suits("", sf_osb, 12).fault_string, "INTERNAL ERROR [sfosb=null]!") << sf_osb;
  }
  // A real client still needs a session.
  const TSoapReply r = Suits("", 7, 12);
  EXPECT_TRUE(r.fault);
  EXPECT_EQ(r.fault_string, "Potrebna je ponovna prijava !");
}

TEST_P(ProfileOperationsTest, EachCallLogsItsStartAndItsEnd) {
  const std::string ana = Ana();
  const std::string lines = WithoutTimes(DebugLogOf([&] {
    Sections(ana, "GetProfil", KeyRequest(""));
    Save(ana, "1007", Dynamic());
    Suits(ana, 7, 12);
    // Refused: no END line.
    Suits(ana, 0, 12);
    Save(ana, "9999", Dynamic());
    Branch("GetPrintdata", {{"AXMLDPREQUEST", Request({{"PRINT", "PROFIL"}, {"KrtBnk", "1007"}})}},
           ana);
  }));
  EXPECT_EQ(lines,
            "USR=: TZORPoslovalnica.GetProfil: START\r\n"
            "USR=ana: TZORPoslovalnica.GetProfil: END\r\n"
            "USR=: TZORPoslovalnica.SaveProfil: START\r\n"
            "USR=ana: TZORPoslovalnica.SaveProfil: END\r\n"
            "USR=: TZORPoslovalnica.GetUstreznost: START\r\n"
            "USR=ana: TZORPoslovalnica.GetUstreznost: END\r\n"
            "USR=: TZORPoslovalnica.GetUstreznost: START\r\n"
            "USR=: TZORPoslovalnica.SaveProfil: START\r\n"
            "USR=: TZORPoslovalnica.GetPrintdata: START\r\n"
            "USR=ana: TZORPoslovalnica.GetPrintdata: END\r\n");
}

INSTANTIATE_TEST_SUITE_P(Drivers, ProfileOperationsTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

}  // namespace
}  // namespace zoras
