// The investor profile: questionnaires read from their text, scored, classed and stored
// with their suitable groups; the refusals, which leave nothing behind; suitability; the
// packets of the definition and of a client's answers, the same on both drivers.
#include "clients/profil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "clients/clients_fixture.h"
#include "db/fault_injection.h"
#include "db/transaction.h"
#include "support/error_of.h"
#include "support/golden.h"

namespace zoras {
namespace {

// One answer entry of a questionnaire text.
struct TEntryText {
  std::string kind, id, text, checked;
};
TEntryText Chosen(const std::string& id, const std::string& label) {
  return {"Radio", id, label, "Checked"};
}
TEntryText NotChosen(const std::string& id, const std::string& label) {
  return {"Radio", id, label, ""};
}
TEntryText FreeText(const std::string& text) { return {"Text", "0", text, ""}; }

// `times` copies of `text`.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string QuestionText(const std::string& key, const std::string& text,
                         const std::vector<TEntryText>& entries) {
  std::string out = "<Vprasanje><ID>" + key + "</ID><Text>" + text + "</Text>";
  for (const TEntryText& e : entries) {
    out += "<ODGOVOR><Tip>" + e.kind + "</Tip><ID>" + e.id + "</ID><Text>" + e.text +
           "</Text><Checked>" + e.checked + "</Checked></ODGOVOR>";
  }
  return out + "</Vprasanje>\n";
}

class ProfilTest : public ClientsTest {
 protected:
  void SetUp() override {
    ClientsTest::SetUp();
    if (IsSkipped()) return;
    Run("INSERT INTO OSB (SfOsb, Nzv) VALUES (7, 'Novak'), (8, 'Kranjc')");
    Run("INSERT INTO GRUPE_VPRASANJ (ID_GRUPE, NAZIV) VALUES (1, 'Izkušnje'), (2, 'Cilji')");
    // 1 is the gate; 2 and 5 are scored; 3 is open; choosing 41 makes 5 unnecessary;
    // 6 is no longer valid.
    Run("INSERT INTO PROFILI_VPRASANJA (ID_VPRASANJA, ZAP_STEVILKA, NAZIV, ODPRTO_VPR, "
        "VEC_ODGOVOROV, ID_GRUPE, ID_SKUPINE_FIN, DATUM_VELJAVE) VALUES "
        "(1, 1, 'Ali želite odgovoriti na vprašalnik?', 'N', 'N', 1, NULL, NULL), "
        "(2, 2, 'Izkušnje z delnicami', 'N', 'N', 1, 2, '2026-12-31'), "
        "(3, 3, 'Vaš naložbeni cilj', 'D', 'N', 2, NULL, NULL), "
        "(4, 4, 'Ali poznate izvedene instrumente?', 'N', 'N', 1, 3, NULL), "
        "(5, 5, 'Izkušnje z izvedenimi instrumenti', 'N', 'D', 1, 3, NULL), "
        "(6, 6, 'Stara vprašanja', 'N', 'N', 1, NULL, '2026-03-16')");
    Run("INSERT INTO PROFILI_ODGOVORI (ID_ODGOVOR, ID_VPRASANJA, NAZIV, TEKST_ODG, TOCKE, "
        "PRESKOCI_VPRASANJE, PRESKOCI_ID_VPRASANJE) VALUES "
        "(11, 1, 'DA', 'N', 0, 'N', NULL), (12, 1, 'NE', 'N', 0, 'N', NULL), "
        "(21, 2, 'Nobenih', 'N', 0, 'N', NULL), (22, 2, 'Nekaj', 'N', 5, 'N', NULL), "
        "(23, 2, 'Veliko', 'N', 10, 'N', NULL), (24, 2, 'Drugo', 'D', 1, 'N', NULL), "
        "(41, 4, 'Ne', 'N', 0, 'D', 5), (42, 4, 'Da', 'N', 20, 'N', NULL), "
        "(51, 5, 'Malo', 'N', 3, 'N', NULL), (52, 5, 'Veliko', 'N', 30, 'N', NULL), "
        "(61, 6, 'Staro', 'N', 1, 'N', NULL)");
    // Class 1 is the class of an incomplete questionnaire; 5 is no longer valid.
    Run("INSERT INTO PROFILI_RAZREDI (ID_RAZREDA, NAZIV, TOCKE_OD, TOCKE_DO, DATUM_VELJAVE) "
        "VALUES (1, 'Nepopoln vprašalnik', NULL, NULL, NULL), "
        "(2, 'Konzervativen', 5, 10, NULL), (3, 'Uravnotežen', 12, 30, '2026-03-16'), "
        "(4, 'Dinamičen', 31, 50, NULL), (5, 'Opuščen', 51, 100, '2026-03-15')");
    Run("INSERT INTO SKUPINE_FIN (ID_SKUPINE_FIN, NAZIV, AKT) VALUES "
        "(1, 'Obveznice', 'D'), (2, 'Delnice', 'D'), (3, 'Izvedeni instrumenti', 'D')");
    Run("INSERT INTO PROFILI_RAZREDI_REZULTAT (ID_RAZREDA, ID_SKUPINE_FIN) VALUES "
        "(1, 1), (2, 1), (3, 1), (3, 2), (4, 1), (4, 2), (4, 3)");
    Run("INSERT INTO SFVP (SfVP, Krt, Nzv, ID_SKUPINE_FIN) VALUES (12, 'KRKG', 'Krka', 2), "
        "(13, 'RS70', 'Obveznica RS70', 1), (14, 'OPC1', 'Opcija', 3), (15, 'BREZ', 'Brez', "
        "NULL)");
    profil_ = TBODM::CreateOnConnection<TPROFILBODM>(*dm_);
  }
  void TearDown() override {
    profil_.reset();
    ClientsTest::TearDown();
  }

  // A whole questionnaire: the gate answered `gate`, then the questions given.
  static std::string Questionnaire(const std::string& gate, const std::string& questions) {
    std::string text = "<Vprasalnik>\n";
    if (!gate.empty())
      text +=
          QuestionText("1_1", "Ali želite odgovoriti?", {Chosen(gate == "DA" ? "11" : "12", gate)});
    return text + questions + "</Vprasalnik>\n";
  }
  // Every question answered: 5 + 20 + 3 = 28 points.
  static std::string Full(const std::string& gate = "DA") {
    return Questionnaire(
        gate, QuestionText("1_2", "Izkušnje z delnicami",
                           {NotChosen("21", "Nobenih"), Chosen("22", "Nekaj")}) +
                  QuestionText("2_3", "Vaš cilj", {FreeText("Varčevanje za pokojnino")}) +
                  QuestionText("1_4", "Izvedeni?", {Chosen("42", "Da")}) +
                  QuestionText("1_5", "Izkušnje z izvedenimi", {Chosen("51", "Malo")}));
  }

  // The current questionnaire's columns, "/"-joined.
  std::string Current(int sf_osb, const std::string& columns) {
    return Value("SELECT " + columns +
                 " FROM OSB_VPRASALNIK WHERE ID_VPRASALNIK = (SELECT ID_VPRASALNIK FROM OSB "
                 "WHERE SfOsb = " +
                 std::to_string(sf_osb) + ")");
  }
  std::string Column(const std::string& sql) {
    TMemTable rows = dm_->dbZor().Query(sql);
    std::string out;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      for (size_t i = 0; i < rows.FieldCount(); ++i) {
        out += (i > 0 ? "/" : out.empty() ? "" : ",");
        out += rows.Field(i).IsNull() ? "<null>" : rows.Field(i).AsString();
      }
    }
    return out;
  }
  // The rows of the four tables a questionnaire writes, and the client's current one.
  std::string Stored() {
    return Value("SELECT COUNT(*) FROM OSB_VPRASALNIK") + " " +
           Value("SELECT COUNT(*) FROM OSB_VPRASANJE") + " " +
           Value("SELECT COUNT(*) FROM OSB_ODGOVORI") + " " +
           Value("SELECT COUNT(*) FROM OSB_VPRASALNIK_REZULTAT") + " " +
           Value("SELECT ID_VPRASALNIK FROM OSB WHERE SfOsb = 7");
  }
  // The message SaveQuestionnaire refuses `text` with, or "" when it is stored.
  std::string Refusal(const std::string& text, int64_t sf_osb = 7) {
    return zoras::Refusal([&] { profil_->SaveQuestionnaire(sf_osb, text); });
  }

  std::unique_ptr<TPROFILBODM> profil_;
};

INSTANTIATE_TEST_SUITE_P(Drivers, ProfilTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST_P(ProfilTest, SaveStoresQuestionsAnswersClassAndGroups) {
  profil_->SaveQuestionnaire(7, Full());
  EXPECT_EQ(Column("SELECT ID_VPRASALNIK, SFOSB, NEOBV_ODGOVORI, TOCKE, ID_RAZREDA, DATUM, "
                   "USER_VNOSA FROM OSB_VPRASALNIK"),
            "1/7/N/28/3/16.03.2026/JNOVAK");
  EXPECT_EQ(Value("SELECT ID_VPRASALNIK FROM OSB WHERE SfOsb = 7"), "1");
  EXPECT_EQ(Value("SELECT ID_VPRASALNIK FROM OSB WHERE SfOsb = 8"), "<null>");
  EXPECT_EQ(Column("SELECT ID_OSB_VPRASANJE, ID_VPRASALNIK, ID_VPRASANJA, NAZIV, ID_SKUPINE_FIN "
                   "FROM OSB_VPRASANJE ORDER BY ID_OSB_VPRASANJE"),
            "1/1/1/Ali želite odgovoriti?/<null>,2/1/2/Izkušnje z delnicami/2,"
            "3/1/3/Vaš cilj/<null>,4/1/4/Izvedeni?/3,5/1/5/Izkušnje z izvedenimi/3");
  // The option not chosen is not stored; the open question's answer is its free text.
  EXPECT_EQ(Column("SELECT ID_OSB_ODGOVORI, ID_OSB_VPRASANJE, ID_ODGOVOR, TOCKE, NAZIV, "
                   "ODGOVOR FROM OSB_ODGOVORI ORDER BY ID_OSB_ODGOVORI"),
            "1/1/11/0/DA/,2/2/22/5/Nekaj/,3/3/0/0//Varčevanje za pokojnino,4/4/42/20/Da/,"
            "5/5/51/3/Malo/");
  EXPECT_EQ(Column("SELECT ID_OVR_REZULTAT, ID_VPRASALNIK, ID_SKUPINE_FIN "
                   "FROM OSB_VPRASALNIK_REZULTAT ORDER BY ID_OVR_REZULTAT"),
            "1/1/1,2/1/2");
  // Every row is in the trail; the questionnaire after its questions and answers.
  const std::vector<std::string> trail = Trail();
  ASSERT_EQ(trail.size(), 14u);
  EXPECT_EQ(trail[10], "+ OSB_VPRASALNIK 1");
  EXPECT_EQ(trail[11], "^ OSB 7");

  // A second questionnaire becomes the current one; the first stays stored.
  profil_->SaveQuestionnaire(7, Full());
  EXPECT_EQ(Value("SELECT ID_VPRASALNIK FROM OSB WHERE SfOsb = 7"), "2");
  EXPECT_EQ(Stored(), "2 10 10 4 2");
}

TEST_P(ProfilTest, ClassByPointsAtTheBoundaries) {
  // Question 2 alone decides the points (4 answered "Ne" makes 5 unnecessary).
  struct Case {
    int points;
    const char* klass;
  } cases[] = {
      {0, "0"},    {4, "0"},  {5, "2"},
      {10, "2"},   {11, "2"},  // a gap: the class below
      {12, "3"},   {30, "3"}, {31, "4"},
      {50, "4"},   {51, "4"},  // above every valid range (5 is no longer valid): the highest
      {1000, "4"},
  };
  for (const Case& c : cases) {
    Run("UPDATE PROFILI_ODGOVORI SET TOCKE = " + std::to_string(c.points) +
        " WHERE ID_ODGOVOR = 23");
    profil_->SaveQuestionnaire(
        7, Questionnaire("DA", QuestionText("1_2", "Delnice", {Chosen("23", "Veliko")}) +
                                   QuestionText("1_4", "Izvedeni?", {Chosen("41", "Ne")})));
    EXPECT_EQ(Current(7, "TOCKE"), std::to_string(c.points));
    EXPECT_EQ(Current(7, "ID_RAZREDA"), c.klass) << c.points << " points";
    EXPECT_EQ(Current(7, "NEOBV_ODGOVORI"), "N");
  }
  // Class 0 has no groups; class 4 all three.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB_VPRASALNIK_REZULTAT r, OSB_VPRASALNIK v WHERE "
                  "r.ID_VPRASALNIK = v.ID_VPRASALNIK AND v.ID_RAZREDA = 0"),
            "0");
  EXPECT_EQ(Column("SELECT ID_SKUPINE_FIN FROM OSB_VPRASALNIK_REZULTAT WHERE ID_VPRASALNIK = "
                   "(SELECT ID_VPRASALNIK FROM OSB WHERE SfOsb = 7) ORDER BY 1"),
            "1,2,3");
}

TEST_P(ProfilTest, ScoredQuestionLeftUnansweredGivesClassOne) {
  // The gate answered other than "NE": accepted, but incomplete.
  profil_->SaveQuestionnaire(
      7, Questionnaire("DA", QuestionText("1_2", "Delnice", {Chosen("23", "Veliko")}) +
                                 QuestionText("1_4", "Izvedeni?", {Chosen("42", "Da")}) +
                                 QuestionText("1_5", "Izkušnje", {NotChosen("52", "Veliko")})));
  EXPECT_EQ(Current(7, "ID_RAZREDA"), "1");
  EXPECT_EQ(Current(7, "TOCKE"), "30");
  EXPECT_EQ(Column("SELECT ID_SKUPINE_FIN FROM OSB_VPRASALNIK_REZULTAT"), "1");
  // An unanswered open question does not make it incomplete.
  profil_->SaveQuestionnaire(
      7, Questionnaire("", QuestionText("1_2", "Delnice", {Chosen("22", "Nekaj")}) +
                               QuestionText("2_3", "Cilj", {FreeText("  ")})));
  EXPECT_EQ(Current(7, "ID_RAZREDA"), "2");
}

TEST_P(ProfilTest, UnansweredCountSetsNeobvOdgovori) {
  // Five questions read: four answer rows leave none missing, three leave one.
  const std::string four =
      Questionnaire("DA", QuestionText("1_2", "Delnice", {Chosen("22", "Nekaj")}) +
                              QuestionText("2_3", "Cilj", {FreeText("Rast")}) +
                              QuestionText("1_4", "Izvedeni?", {Chosen("42", "Da")}) +
                              QuestionText("1_5", "Izkušnje", {}));
  profil_->SaveQuestionnaire(7, four);
  EXPECT_EQ(Current(7, "NEOBV_ODGOVORI"), "N");
  const std::string three =
      Questionnaire("DA", QuestionText("1_2", "Delnice", {Chosen("22", "Nekaj")}) +
                              QuestionText("2_3", "Cilj", {}) +
                              QuestionText("1_4", "Izvedeni?", {Chosen("42", "Da")}) +
                              QuestionText("1_5", "Izkušnje", {}));
  profil_->SaveQuestionnaire(7, three);
  EXPECT_EQ(Current(7, "NEOBV_ODGOVORI"), "D");
}

TEST_P(ProfilTest, GateAnsweredNeRequiresEveryScoredAndOpenAnswer) {
  const std::string refused = "Prosim, odgovorite na vsa vprašanja.";
  const std::string q2 = QuestionText("1_2", "Delnice", {Chosen("22", "Nekaj")});
  const std::string q3 = QuestionText("2_3", "Cilj", {FreeText("Rast")});
  const std::string q4 = QuestionText("1_4", "Izvedeni?", {Chosen("42", "Da")});
  const std::string q5 = QuestionText("1_5", "Izkušnje", {Chosen("51", "Malo")});
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"all answered", Questionnaire("NE", q2 + q3 + q4 + q5), ""},
      {"scored left", Questionnaire("NE", q2 + q3 + q4), ""},  // 5 not read at all
      {"scored unanswered", Questionnaire("NE", q2 + q3 + q4 + QuestionText("1_5", "Izkušnje", {})),
       refused},
      {"only an option not chosen",
       Questionnaire("NE", q2 + q3 + q4 + QuestionText("1_5", "I", {NotChosen("51", "Malo")})),
       refused},
      {"open blank",
       Questionnaire("NE", q2 + QuestionText("2_3", "Cilj", {FreeText("   ")}) + q4 + q5), refused},
      {"skipped by the chosen option",
       Questionnaire("NE", q2 + q3 + QuestionText("1_4", "Izvedeni?", {Chosen("41", "Ne")}) +
                               QuestionText("1_5", "Izkušnje", {})),
       ""},
      {"lower case gate", Questionnaire("ne", q2 + q3 + q4 + QuestionText("1_5", "Izkušnje", {})),
       refused},
      {"gate other than NE",
       Questionnaire("DA", q2 + q3 + q4 + QuestionText("1_5", "Izkušnje", {})), ""},
      // The first question's answer is empty: the answer of question "0_1" counts.
      {"gate from 0_1",
       "<Vprasalnik>" + QuestionText("1_2", "Delnice", {FreeText("x")}) +
           QuestionText("0_1", "Vrata", {Chosen("12", "NE")}) + q3 + q4 +
           QuestionText("1_5", "Izkušnje", {}) + "</Vprasalnik>",
       refused},
      {"key without number", Questionnaire("NE", q2 + QuestionText("x", "Brez", {})),
       "INTERNAL ERROR : IdVprasanja!"},
  };
  for (const Case& c : cases) {
    const std::string before = Stored();
    EXPECT_EQ(Refusal(c.text), c.expected) << c.name;
    if (!c.expected.empty()) {
      EXPECT_EQ(Stored(), before) << c.name;
    }
  }
  // The skipped question is not stored either.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB_VPRASANJE WHERE ID_VPRASANJA = 5 AND "
                  "ID_VPRASALNIK = 3"),
            "0");
}

TEST_P(ProfilTest, EntriesKeptAndDropped) {
  profil_->SaveQuestionnaire(
      7, Questionnaire(
             "DA",
             // The free text comes before the option it completes.
             QuestionText("1_2", "Delnice",
                          {{"Text", "", "", "Tudi obveznice"},
                           NotChosen("23", "ignored"),
                           Chosen("24", "Drugo"),
                           {"Radio", "", "", ""}}) +
                 // An option not chosen with its text is not stored; a free-text entry is,
                 // marked or not, with the trimmed text.
                 QuestionText("2_3", "Cilj",
                              {NotChosen("31", "ne"),
                               {"Text", "0", "  Rast  ", "Checked"},
                               {"Text", "7", "Dodatno", ""}}) +
                 // A free text without a text option to go to is not kept.
                 QuestionText("1_4", "Izvedeni?", {Chosen("42", "Da"), FreeText("ostalo")})));
  EXPECT_EQ(Column("SELECT v.ID_VPRASANJA, o.ID_ODGOVOR, o.TOCKE, o.NAZIV, o.ODGOVOR "
                   "FROM OSB_ODGOVORI o, OSB_VPRASANJE v WHERE o.ID_OSB_VPRASANJE = "
                   "v.ID_OSB_VPRASANJE ORDER BY o.ID_OSB_ODGOVORI"),
            "1/11/0/DA/,2/24/1/Drugo/Tudi obveznice,3/0/0//Rast,3/0/0//Dodatno,4/42/20/Da/");
  EXPECT_EQ(Current(7, "TOCKE"), "21");
}

TEST_P(ProfilTest, RegressionOversizedQuestionnaireIsRefusedWholly) {
  // `questions` questions unknown to the definition, or the open question with
  // `entries` free texts.
  auto many = [](int questions, int entries) {
    std::string text;
    std::vector<TEntryText> list(entries, FreeText("o"));
    if (entries > 0) text = QuestionText("2_3", "Cilj", list);
    for (int q = 0; q < questions; ++q)
      text += QuestionText("9_" + std::to_string(100 + q), "V", {});
    return "<Vprasalnik>" + text + "</Vprasalnik>";
  };
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"too many questions", many(102, 0), "Vprašalnik ima več kot 101 vprašanj."},
      {"too many entries", many(0, 101), "Vprašanje 2_3 ima več kot 100 odgovorov."},
      {"question text", Questionnaire("DA", QuestionText("1_2", std::string(501, 'q'), {})),
       "Vrednost polja NAZIV je predolga (največ 500 znakov)."},
      {"option label",
       Questionnaire("DA", QuestionText("1_2", "D", {Chosen("22", std::string(251, 'l'))})),
       "Vrednost polja NAZIV je predolga (največ 250 znakov)."},
      {"free text", Questionnaire("DA", QuestionText("2_3", "C", {FreeText(Repeat("č", 251))})),
       "Vrednost polja ODGOVOR je predolga (največ 250 znakov)."},
      {"rest of the text",
       Questionnaire("DA", QuestionText("2_3", "C", {FreeText("a")}) + std::string(15001, ' ')),
       "Besedilo vprašalnika je predolgo (za vsakim vprašanjem ali odgovorom največ 15000 "
       "znakov)."},
      {"option number", Questionnaire("DA", QuestionText("1_2", "D", {Chosen("2x", "a")})),
       "'2x' is not a valid integer value"},
      {"unknown client", "", "Stranka 9 ne obstaja."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal(c.text, c.name == std::string("unknown client") ? 9 : 7), c.expected)
        << c.name;
    EXPECT_EQ(Stored(), "0 0 0 0 <null>") << c.name;
  }
  EXPECT_TRUE(Trail().empty());

  // At the limits, everything is held: 101 questions, 100 entries, texts of full width
  // (in characters, not bytes), and 15000 characters after the last entry.
  EXPECT_EQ(Refusal(many(101, 0)), "");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB_VPRASANJE"), "101");
  EXPECT_EQ(Refusal(many(0, 100)), "");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB_ODGOVORI"), "100");
  const std::string wide = Repeat("č", 250);
  EXPECT_EQ(Refusal(Questionnaire("DA", QuestionText("2_3", Repeat("ž", 500), {FreeText(wide)}) +
                                            std::string(14000, ' '))),
            "");
  EXPECT_EQ(Value("SELECT ODGOVOR FROM OSB_ODGOVORI WHERE ID_OSB_ODGOVORI = 102"), wide);
}

TEST_P(ProfilTest, RegressionSaveIsAllOrNothing) {
  // A statement fails late in the save: nothing written before it stays.
  struct Case {
    const char* statement;
    int nth;
  } cases[] = {
      {"INSERT INTO OSB_VPRASALNIK_REZULTAT", 2},  // the very last write
      {"UPDATE OSB ", 1},                          // the client's current questionnaire
      {"INSERT INTO OSB_ODGOVORI", 5},
      {"INSERT INTO ACT", 11},  // the trail of the questionnaire row
  };
  for (const Case& c : cases) {
    auto connection = std::make_unique<TDM>(
        std::make_unique<TLateFaultConnection>(db_->Open(), c.statement, c.nth), "");
    connection->CallContext() = dm_->CallContext();
    auto profil = TBODM::CreateOnConnection<TPROFILBODM>(*connection);
    EXPECT_THROW(
        RunInTransaction(connection->dbZor(), [&] { profil->SaveQuestionnaire(7, Full()); }),
        EDatabaseError)
        << c.statement;
    EXPECT_EQ(Stored(), "0 0 0 0 <null>") << c.statement;
    EXPECT_TRUE(Trail().empty()) << c.statement;
  }
  // The same questionnaire is then stored whole.
  RunInTransaction(dm_->dbZor(), [&] { profil_->SaveQuestionnaire(7, Full()); });
  EXPECT_EQ(Stored().substr(0, 8), "1 5 5 2 ");
}

TEST_P(ProfilTest, RegressionAChosenOptionMustBeOneOfItsQuestions) {
  const std::string q3 = QuestionText("2_3", "Cilj", {FreeText("Rast")});
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"no such option", Questionnaire("DA", QuestionText("1_2", "D", {Chosen("29", "X")})),
       "Odgovor 29 ni med možnostmi vprašanja 1_2."},
      // Question 4's option would score question 2 with 20 points.
      {"another question's option",
       Questionnaire("DA", QuestionText("1_2", "D", {Chosen("42", "Da")}) + q3),
       "Odgovor 42 ni med možnostmi vprašanja 1_2."},
      {"a free text carrying an unknown number",
       Questionnaire("DA", QuestionText("1_4", "I", {{"Text", "77", "Morda", ""}})),
       "Odgovor 77 ni med možnostmi vprašanja 1_4."},
      {"a question the definition does not have",
       Questionnaire("DA", QuestionText("1_9", "?", {Chosen("22", "Nekaj")})),
       "Odgovor 22 ni med možnostmi vprašanja 1_9."},
      // An open question keeps its texts whatever number they carry; an option not chosen
      // is no answer; a skipped question is not stored.
      {"open question", Questionnaire("DA", QuestionText("2_3", "C", {{"Text", "77", "Rast", ""}})),
       ""},
      {"not chosen", Questionnaire("DA", QuestionText("1_2", "D", {NotChosen("42", "Da")})), ""},
      {"skipped",
       Questionnaire("DA", QuestionText("1_4", "I", {Chosen("41", "Ne")}) +
                               QuestionText("1_5", "I", {Chosen("99", "?")})),
       ""},
  };
  for (const Case& c : cases) {
    const std::string before = Stored();
    EXPECT_EQ(Refusal(c.text), c.expected) << c.name;
    if (!c.expected.empty()) EXPECT_EQ(Stored(), before) << c.name;
  }
}

TEST_P(ProfilTest, TheFormShowsTheClientsAnswersOnceTheyExist) {
  const std::string empty = profil_->GetAnswerTemplate();
  ASSERT_FALSE(empty.empty());
  // Client 0, a client who does not exist and one who never answered get the template
  // (today's questions), not every option ever defined.
  for (int64_t sf_osb : {int64_t{0}, int64_t{99}, int64_t{7}})
    EXPECT_EQ(profil_->GetClientAnswersOrTemplate(sf_osb), empty) << sf_osb;
  profil_->SaveQuestionnaire(7, Full());
  EXPECT_EQ(profil_->GetClientAnswersOrTemplate(7), profil_->GetClientAnswers(7));
  // A current questionnaire that names none is none.
  Run("UPDATE OSB SET ID_VPRASALNIK = 0 WHERE SfOsb = 7");
  EXPECT_EQ(profil_->GetClientAnswersOrTemplate(7), empty);
}

TEST_P(ProfilTest, SaveByTheRegisterKey) {
  // Two persons share a register key: the lower key is the client.
  Run("UPDATE OSB SET KrtBnk = '1007' WHERE SfOsb IN (7, 8)");
  auto save = [&](const std::string& key) {
    return zoras::Refusal([&] { profil_->SaveClientQuestionnaire(key, Full()); });
  };
  for (const char* key : {"1008", "", "1007 "}) {
    EXPECT_EQ(save(key), "Stranka s šifro komitenta '" + std::string(key) +
                             "' ne obstaja; vprašalnik ni shranjen.")
        << key;
  }
  EXPECT_EQ(Stored(), "0 0 0 0 <null>");
  EXPECT_EQ(save("1007"), "");
  EXPECT_EQ(Current(7, "TOCKE"), "28");
  EXPECT_EQ(Value("SELECT ID_VPRASALNIK FROM OSB WHERE SfOsb = 8"), "<null>");
  // The questionnaire's own refusals still hold.
  EXPECT_EQ(zoras::Refusal([&] {
              profil_->SaveClientQuestionnaire("1007",
                                               Questionnaire("NE", QuestionText("1_2", "D", {})));
            }),
            "Prosim, odgovorite na vsa vprašanja.");
}

TEST_P(ProfilTest, SuitabilityFollowsTheStoredGroups) {
  struct Check {
    int64_t sf_osb, sf_vp;
    bool suitable;
  };
  auto expect = [&](std::initializer_list<Check> checks, const char* when) {
    for (const Check& c : checks)
      EXPECT_EQ(profil_->IsSuitable(c.sf_osb, c.sf_vp), c.suitable)
          << when << ": " << c.sf_osb << " " << c.sf_vp;
  };
  expect({{7, 12, false}, {7, 13, false}}, "no questionnaire");
  profil_->SaveQuestionnaire(7, Full());  // class 3: bonds and shares
  expect({{7, 12, true},
          {7, 13, true},
          {7, 14, false},
          {7, 15, false},
          {7, 99, false},
          {8, 12, false}},
         "class 3");
  // The stored groups count, not today's definition of the class.
  Run("DELETE FROM PROFILI_RAZREDI_REZULTAT WHERE ID_RAZREDA = 3 AND ID_SKUPINE_FIN = 2");
  expect({{7, 12, true}}, "definition changed");
  EXPECT_EQ(LoadPacket(profil_->GetSuitableGroups(7)).RecordCount(), 1u);
  // A newer questionnaire with a lower class.
  profil_->SaveQuestionnaire(
      7, Questionnaire("DA", QuestionText("1_2", "D", {Chosen("22", "Nekaj")}) +
                                 QuestionText("1_4", "I", {Chosen("41", "Ne")})));
  EXPECT_EQ(Current(7, "ID_RAZREDA"), "2");
  expect({{7, 12, false}, {7, 13, true}}, "class 2");
}

TEST_P(ProfilTest, FirstQuestionAnswer) {
  EXPECT_EQ(profil_->GetFirstQuestionAnswer(7), "DA");  // no questionnaire
  EXPECT_EQ(profil_->GetFirstQuestionAnswer(0), "DA");
  struct Case {
    const char* label;
    const char* expected;
  } cases[] = {{"NE", "NE"}, {"  ne ", "NE"}, {"Ne", "NE"}, {"DA", "DA"}, {"NEE", "DA"}};
  for (const Case& c : cases) {
    profil_->SaveQuestionnaire(
        7,
        "<Vprasalnik>" + QuestionText("0_1", "Vrata", {Chosen("12", c.label)}) + "</Vprasalnik>");
    EXPECT_EQ(profil_->GetFirstQuestionAnswer(7), c.expected) << c.label;
  }
}

TEST_P(ProfilTest, ListsAreEmptyWithoutData) {
  EXPECT_EQ(profil_->GetProfileSummary(7), "");
  EXPECT_EQ(profil_->GetGeneralProfile(7), "");
  EXPECT_EQ(profil_->GetSuitableGroups(7), "");
  // Without a questionnaire every option of every question, none marked.
  TMemTable answers = LoadPacket(profil_->GetClientAnswers(7));
  EXPECT_EQ(answers.RecordCount(), 12u);  // 11 options and the open question
  for (answers.First(); !answers.Eof(); answers.Next())
    EXPECT_EQ(answers.FieldByName("Checked").AsString(), "");
  for (const char* table : {"PROFILI_ODGOVORI", "PROFILI_VPRASANJA", "GRUPE_VPRASANJ"})
    Run(std::string("DELETE FROM ") + table);
  EXPECT_EQ(profil_->GetQuestions(), "");
  EXPECT_EQ(profil_->GetAnswerTemplate(), "");
  EXPECT_EQ(profil_->GetClientAnswers(7), "");
}

TEST_P(ProfilTest, PacketsAreTheSameOnBothDrivers) {
  // Two questionnaires: the answers shown are those of the later one.
  profil_->SaveQuestionnaire(
      7, Questionnaire("DA", QuestionText("1_2", "D", {Chosen("23", "Veliko")}) +
                                 QuestionText("2_3", "C", {FreeText("Prva")})));
  profil_->SaveQuestionnaire(
      7,
      Questionnaire("DA", QuestionText("1_2", "D",
                                       {Chosen("24", "Drugo"), FreeText("\"Zlato\" & <srebro>")}) +
                              QuestionText("2_3", "C", {FreeText("Rast"), FreeText("Dohodek")}) +
                              QuestionText("1_4", "I", {Chosen("42", "Da")}) +
                              QuestionText("1_5", "I", {Chosen("52", "Veliko")})));
  // Per-group results come from outside the server.
  Run("INSERT INTO PROFILI_RAZREDI_FIN (ID_RAZREDA_FIN, ID_RAZREDA, TOCKE_OD, TOCKE_DO, "
      "ID_SKUPINE_FIN, USTREZNOST) VALUES (1, 4, 0, 100, 2, 'D')");
  Run("INSERT INTO OSB_PROFILI_SKUPINEFI (ID_OSB_PROFILI, ID_VPRASALNIK, ID_SKUPINE_FIN, "
      "ID_RAZREDA_FIN, USTREZNOST, TOCKE) VALUES (1, 2, 2, 1, 'D', 21), "
      "(2, 2, 3, NULL, NULL, 50), (3, 1, 1, NULL, NULL, 9)");
  std::string packets;
  packets += "GetQuestions\n" + profil_->GetQuestions() + "\n";
  packets += "GetAnswerTemplate\n" + profil_->GetAnswerTemplate() + "\n";
  packets += "GetClientAnswers\n" + profil_->GetClientAnswers(7) + "\n";
  packets += "GetClientAnswers without questionnaire\n" + profil_->GetClientAnswers(8) + "\n";
  packets += "GetProfileSummary\n" + profil_->GetProfileSummary(7) + "\n";
  packets += "GetGeneralProfile\n" + profil_->GetGeneralProfile(7) + "\n";
  packets += "GetSuitableGroups\n" + profil_->GetSuitableGroups(7) + "\n";
  ExpectGolden("clients/golden/profile.txt", packets);
}

}  // namespace
}  // namespace zoras
