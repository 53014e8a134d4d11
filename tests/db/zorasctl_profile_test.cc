// The investor profile of `zorasctl demo`: the demo clients' questionnaires agree with the
// definition they were answered on (each answer worth its option's points, the total the
// sum of them, the class the one the points reach or class 1 for an incomplete one, the
// suitable groups those of the class) and are the clients' current ones; the demo
// securities carry an instrument group, and the key sequences are past the demo's rows.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/zorasctl_util.h"

namespace zoras {
namespace {

namespace fs = std::filesystem;

TEST(ZorasctlProfileTest, DemoQuestionnairesAgreeWithTheirDefinition) {
  ASSERT_TRUE(ZorasctlBuilt());
  const fs::path top =
      fs::temp_directory_path() / ("zoras_ctl_profile_" + std::to_string(getpid()));
  fs::remove_all(top);
  fs::create_directories(top / "home");
  const std::string command = DemoCommand(top / "home", top / "demo");
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  auto db = OpenDemo(top / "demo");
  const auto rows = [&db](const std::string& sql) { return Rows(*db, sql, {}, "<null>"); };

  // One questionnaire per class, each the current one of its client.
  EXPECT_EQ(rows("SELECT V.ID_RAZREDA, V.TOCKE, V.NEOBV_ODGOVORI FROM OSB_VPRASALNIK V JOIN OSB O "
                 "ON O.ID_VPRASALNIK = V.ID_VPRASALNIK AND O.SfOsb = V.SFOSB "
                 "ORDER BY V.ID_VPRASALNIK"),
            (std::vector<std::string>{"5|55|N", "3|15|N", "2|0|N", "4|30|N", "1|30|D"}));
  // Each answer is worth its option's points (an open answer none); the total is theirs.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM OSB_ODGOVORI A LEFT JOIN PROFILI_ODGOVORI P "
                 "ON P.ID_ODGOVOR = A.ID_ODGOVOR WHERE A.TOCKE <> COALESCE(P.TOCKE, 0)"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM OSB_VPRASALNIK V WHERE V.TOCKE <> (SELECT SUM(A.TOCKE) "
                 "FROM OSB_ODGOVORI A JOIN OSB_VPRASANJE Q ON Q.ID_OSB_VPRASANJE = "
                 "A.ID_OSB_VPRASANJE WHERE Q.ID_VPRASALNIK = V.ID_VPRASALNIK)"),
            std::vector<std::string>{"0"});
  // A complete questionnaire's class holds its points; the incomplete one left a scored
  // question without an answer.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM OSB_VPRASALNIK V JOIN PROFILI_RAZREDI R ON "
                 "R.ID_RAZREDA = V.ID_RAZREDA WHERE V.ID_RAZREDA <> 1 AND NOT (V.TOCKE BETWEEN "
                 "R.TOCKE_OD AND R.TOCKE_DO)"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(rows("SELECT Q.ID_VPRASANJA FROM OSB_VPRASANJE Q JOIN OSB_VPRASALNIK V ON "
                 "V.ID_VPRASALNIK = Q.ID_VPRASALNIK WHERE V.ID_RAZREDA = 1 AND NOT EXISTS "
                 "(SELECT 1 FROM OSB_ODGOVORI A WHERE A.ID_OSB_VPRASANJE = Q.ID_OSB_VPRASANJE) "
                 "AND EXISTS (SELECT 1 FROM PROFILI_ODGOVORI P WHERE P.ID_VPRASANJA = "
                 "Q.ID_VPRASANJA AND P.TOCKE > 0)"),
            std::vector<std::string>{"4"});
  // The stored suitable groups are the class's.
  EXPECT_EQ(rows("SELECT V.ID_RAZREDA, R.ID_SKUPINE_FIN FROM OSB_VPRASALNIK_REZULTAT R JOIN "
                 "OSB_VPRASALNIK V ON V.ID_VPRASALNIK = R.ID_VPRASALNIK EXCEPT SELECT "
                 "ID_RAZREDA, ID_SKUPINE_FIN FROM PROFILI_RAZREDI_REZULTAT"),
            std::vector<std::string>{});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM OSB_VPRASALNIK_REZULTAT"), std::vector<std::string>{"10"});
  // A question skipped by the chosen option is not stored.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM OSB_VPRASANJE Q JOIN OSB_VPRASANJE S ON "
                 "S.ID_VPRASALNIK = Q.ID_VPRASALNIK JOIN OSB_ODGOVORI A ON A.ID_OSB_VPRASANJE "
                 "= S.ID_OSB_VPRASANJE JOIN PROFILI_ODGOVORI P ON P.ID_ODGOVOR = A.ID_ODGOVOR "
                 "WHERE P.PRESKOCI_VPRASANJE = 'D' AND P.PRESKOCI_ID_VPRASANJE = "
                 "Q.ID_VPRASANJA"),
            std::vector<std::string>{"0"});
  // Each questionnaire has a result in every instrument group; a group's class holds the
  // group's points and says whether the group suits.
  EXPECT_EQ(rows("SELECT ID_VPRASALNIK, COUNT(DISTINCT ID_SKUPINE_FIN) FROM "
                 "OSB_PROFILI_SKUPINEFI GROUP BY ID_VPRASALNIK ORDER BY ID_VPRASALNIK"),
            (std::vector<std::string>{"1|4", "2|4", "3|4", "4|4", "5|4"}));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM OSB_PROFILI_SKUPINEFI P JOIN PROFILI_RAZREDI_FIN F ON "
                 "F.ID_RAZREDA_FIN = P.ID_RAZREDA_FIN WHERE NOT (P.TOCKE BETWEEN F.TOCKE_OD "
                 "AND F.TOCKE_DO) OR F.ID_SKUPINE_FIN <> P.ID_SKUPINE_FIN OR "
                 "F.USTREZNOST <> P.USTREZNOST"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(rows("SELECT ID_VPRASALNIK, TOCKE, USTREZNOST FROM OSB_PROFILI_SKUPINEFI WHERE "
                 "ID_RAZREDA_FIN IS NOT NULL ORDER BY ID_VPRASALNIK, ID_SKUPINE_FIN"),
            (std::vector<std::string>{"1|10|D", "1|25|D", "2|5|D", "2|0|N", "3|0|N", "3|0|N",
                                      "4|10|D", "4|15|D", "5|5|D", "5|10|D"}));
  // Every demo security has its group.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM SFVP WHERE ID_SKUPINE_FIN IS NULL"),
            std::vector<std::string>{"0"});
  // The sequences continue after the demo's keys.
  const std::pair<std::string, std::string> keys[] = {
      {"OSB_VPRASALNIK", "ID_VPRASALNIK"},
      {"OSB_VPRASANJE", "ID_OSB_VPRASANJE"},
      {"OSB_ODGOVORI", "ID_OSB_ODGOVORI"},
      {"OSB_VPRASALNIK_REZULTAT", "ID_OVR_REZULTAT"}};
  for (const auto& [table, key] : keys) {
    const int64_t next =
        db->Query("SELECT NEXTVAL FOR " + table + "_SEQ AS N FROM SYSIBM.SYSDUMMY1")
            .FieldByName("N")
            .AsInteger();
    const int64_t max =
        db->Query("SELECT MAX(" + key + ") AS M FROM " + table).FieldByName("M").AsInteger();
    EXPECT_EQ(next, max + 1) << table;
  }
  db.reset();
  fs::remove_all(top);
}

}  // namespace
}  // namespace zoras
