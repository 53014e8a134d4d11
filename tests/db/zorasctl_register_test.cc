// The bank register of `zorasctl demo`: natural persons and firms with their register
// rows, a few entries no longer current, and codes that the import can translate (the
// countries through DRZ, the document kinds through the code list OSD, the firms'
// activities through BK_SIFDEJSKD), so that every current entry can be imported.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "db/database.h"
#include "db/zorasctl_util.h"

namespace zoras {
namespace {

namespace fs = std::filesystem;

// The texts of the first column's non-null values.
std::set<std::string> Texts(TDbConnection& db, const std::string& sql) {
  TMemTable t = db.Query(sql, {});
  std::set<std::string> texts;
  for (t.First(); !t.Eof(); t.Next())
    if (!t.Value(0).IsNull()) texts.insert(t.Value(0).AsString());
  return texts;
}

std::string One(TDbConnection& db, const std::string& sql) {
  TMemTable t = db.Query(sql, {});
  t.First();
  return t.Value(0).AsString();
}

TEST(ZorasctlRegister, DemoRegisterHoldsPersonsAndFirmsWithTranslatableCodes) {
  ASSERT_TRUE(ZorasctlBuilt());
  const fs::path top =
      fs::temp_directory_path() / ("zoras_ctl_register_" + std::to_string(getpid()));
  fs::remove_all(top);
  fs::create_directories(top / "home");
  const std::string command = DemoCommand(top / "home", top / "demo");
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  {
    auto db = OpenDemo(top / "demo");
    TDbConnection& d = *db;
    EXPECT_EQ(One(d, "SELECT COUNT(*) FROM KOMITENT"), "300");
    EXPECT_EQ(One(d, "SELECT MIN(KOMITENT_ID) || '-' || MAX(KOMITENT_ID) FROM KOMITENT"),
              "100001-100300");
    EXPECT_EQ(One(d,
                  "SELECT COUNT(*) FROM KOMITENT K JOIN OBCANI O ON O.EMSO = K.EMSO "
                  "WHERE K.VR_KOM_ISKOM = '2'"),
              "240");
    EXPECT_EQ(One(d,
                  "SELECT COUNT(*) FROM KOMITENT K JOIN PODJETJA P ON P.UDS = K.UDS AND "
                  "P.MAT_ST_OE = K.MAT_ST_OE AND P.KOM_STAT = '1' WHERE K.VR_KOM_ISKOM <> '2'"),
              "60");
    EXPECT_EQ(One(d, "SELECT COUNT(*) FROM KOMITENT WHERE KOM_STAT <> '1'"), "6");

    const std::set<std::string> countries = Texts(d, "SELECT SfDrzBnk FROM DRZ");
    for (const char* sql : {"SELECT DOMICIL FROM KOMITENT", "SELECT DRZ_ROJ FROM KOMITENT",
                            "SELECT DRZ_NSL_ID FROM OBCANI", "SELECT DRZ_NSL_ID FROM PODJETJA"}) {
      for (const std::string& code : Texts(d, sql))
        EXPECT_TRUE(countries.count(code)) << sql << ": " << code;
    }
    const std::set<std::string> kinds = Texts(d, "SELECT IDBNK FROM SIF WHERE SSF = 'OSD'");
    for (const std::string& kind : Texts(d, "SELECT DOKUMENT_ID FROM OBCANI"))
      EXPECT_TRUE(kinds.count(kind)) << kind;
    const std::set<std::string> activities = Texts(d, "SELECT Krt FROM BK_SIFDEJSKD");
    for (const std::string& code : Texts(d, "SELECT SIF_DEJ_SKD FROM PODJETJA"))
      EXPECT_TRUE(activities.count(code)) << code;
  }
  std::error_code ec;
  fs::remove_all(top, ec);
}

}  // namespace
}  // namespace zoras
