// zorasctl as an operator runs it: scramble's output goes straight into ZOR.INI, schema
// creates the default database or the one an alias names, demo prepares a folder the
// server runs in. The binary is the one built beside this test (ZORAS_BINARY_DIR under
// CTest).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/ini_file.h"
#include "db/connection_settings.h"
#include "db/database.h"
#include "db/zorasctl_util.h"
#include "packet/base64.h"
#include "support/file_modes.h"
#include "support/read_file.h"

namespace zoras {
namespace {

namespace fs = std::filesystem;

struct TRun {
  int exit_code = -1;
  std::string out, err;
};

// `conninfo` without its user and password, which an alias must not hold: the login
// comes from ZOR.INI.
std::string WithoutLogin(const std::string& conninfo) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  if (options == nullptr) {
    ADD_FAILURE() << "ZORAS_TEST_PG: " << (error != nullptr ? error : "out of memory");
    PQfreemem(error);
    return conninfo;
  }
  std::string out;
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    const std::string_view key = o->keyword;
    if (o->val == nullptr || key == "user" || key == "password") continue;
    std::string value;
    for (const char* c = o->val; *c != '\0'; ++c) {
      if (*c == '\\' || *c == '\'') value += '\\';
      value += *c;
    }
    out += (out.empty() ? "" : " ") + std::string(key) + "='" + value + "'";
  }
  PQconninfoFree(options);
  return out;
}

struct TPgSchema;

// A home folder top/a/home of its own (so no ZOR.INI above it is found) and a runner of
// zorasctl in it.
class ZorasctlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ZorasctlBuilt());
    top_ = fs::temp_directory_path() /
           ("zoras_ctl_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(top_);
    home_ = top_ / "a" / "home";
    fs::create_directories(home_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(top_, ec);
  }

  TRun Run(const std::vector<std::string>& args,
           const std::vector<std::pair<std::string, std::string>>& env = {}) {
    const fs::path out = top_ / "stdout.txt", err = top_ / "stderr.txt";
    const std::string exe = ZorasctlPath().string();
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("ZORAS_HOME", home_.c_str(), 1);
      for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) _exit(126);
      ::execv(exe.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    TRun r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
  }

  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(home_ / name, std::ios::binary) << text;
  }

  // The ZOR.INI line for `key` with the value zorasctl scramble prints for `text`.
  std::string ZorIniLine(const std::string& key, const std::string& text) {
    const TRun r = Run({"scramble", text});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return key + "=" + r.out;
  }

  // The schema of the test on the PostgreSQL test database, with aliases.ini and ZOR.INI
  // in the home folder reaching it; null when ZORAS_TEST_PG is not set.
  std::unique_ptr<TPgSchema> MakePgSchema();

  fs::path top_, home_;
};

TEST_F(ZorasctlTest, ScrambleOutputIsAZorIniValue) {
  for (const std::string& text :
       std::vector<std::string>{"zoras", "p@ss word", std::string(30, 'x'), "čšž"}) {
    const TRun r = Run({"scramble", text});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    const std::string value = r.out.substr(0, r.out.size() - 1);
    EXPECT_EQ(value.size(), 2 * (20 + text.size())) << value;
    EXPECT_EQ(Descramble(value), text);
    // The filler is letters and digits: 30 zero pairs in front keep the key aligned and
    // move the filler past the 20 characters Descramble drops.
    const std::string filler = Descramble(std::string(60, '0') + value).substr(10, 20);
    EXPECT_EQ(filler.size(), 20u);
    for (char c : filler) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << filler;
  }

  // Read back the way the server reads it.
  WriteFile("ZOR.INI", ZorIniLine("USERNAME", "zoras") + ZorIniLine("PASSWORD", "geslo 1"));
  const TConnectionSettings s = ReadConnectionSettings(home_);
  EXPECT_EQ(s.user_name, "zoras");
  EXPECT_EQ(s.password, "geslo 1");

  // The same text twice: two fillers.
  EXPECT_NE(Run({"scramble", "same"}).out, Run({"scramble", "same"}).out);
}

TEST_F(ZorasctlTest, BadInput) {
  struct Case {
    std::vector<std::string> args;
    std::string err_part;
  };
  const std::vector<Case> cases = {
      {{"scramble", ""}, "The text to scramble must not be empty"},
      {{"scramble", std::string(31, 'x')},
       "The text to scramble has 31 bytes; a ZOR.INI value holds at most 30"},
      {{"scramble", "čšžčšžčšžčšžčšžč"}, "has 32 bytes"},
      {{"scramble"}, "TEXT is required"},
      {{"scramble", "a", "b"}, "b"},
      {{}, "subcommand"},
      {{"nonsense"}, "A subcommand is required"},
      {{"schema", "--alias"}, "alias"},
      {{"demo", "--dir"}, "dir"},
      // A folder that cannot be made: the path is a file.
      {{"demo", "--dir", (home_ / "plain.txt").string()},
       "Cannot create the demo folder " + (home_ / "plain.txt").string()},
  };
  WriteFile("plain.txt", "not a folder");
  for (const Case& c : cases) {
    const TRun r = Run(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args[0] + " ...";
    EXPECT_NE(r.exit_code, 0) << what;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << what << ": " << r.err;
  }
  const TRun help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("scramble"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("demo"), std::string::npos) << help.out;
}

TEST_F(ZorasctlTest, SchemaCreatesTheDefaultDatabase) {
  const fs::path db = home_ / "zoras.db";
  const TRun first = Run({"schema"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_TRUE(fs::is_regular_file(db));
  EXPECT_NE(first.out.find(db.string()), std::string::npos) << first.out;
  // The server's way of opening it now works.
  TDatabaseTarget target{"", TDriverKind::kSQLite, db.string()};
  const int64_t objects = OpenDatabase(target, {})
                              ->Query("SELECT COUNT(*) AS N FROM sqlite_master")
                              .FieldByName("N")
                              .AsInteger();
  EXPECT_GT(objects, 0) << "the dialect setup created nothing";

  // A second run either changes nothing or fails with the database's reason and leaves
  // the database as it was.
  const TRun second = Run({"schema"});
  if (second.exit_code != 0) {
    EXPECT_NE(second.err.find("exist"), std::string::npos) << second.err;
  }
  EXPECT_EQ(OpenDatabase(target, {})
                ->Query("SELECT COUNT(*) AS N FROM sqlite_master")
                .FieldByName("N")
                .AsInteger(),
            objects);
}

TEST_F(ZorasctlTest, SchemaAliases) {
  WriteFile("aliases.ini",
            "[LOCAL]\nDriver=SQLite\nDatabase=data/local.db\n"
            "[PG]\nDriver=PostgreSQL\nDatabase=host=/nonexistent dbname=zoras\n");
  fs::create_directory(home_ / "data");

  const TRun local = Run({"schema", "--alias", "local"});
  ASSERT_EQ(local.exit_code, 0) << local.err;
  EXPECT_TRUE(fs::is_regular_file(home_ / "data" / "local.db"));
  EXPECT_FALSE(fs::exists(home_ / "zoras.db"));

  struct Case {
    std::string alias, zor_ini, err;
  };
  const std::vector<Case> cases = {
      {"NONE", "",
       "zorasctl: Unknown database alias 'NONE' (not in " + (home_ / "aliases.ini").string() +
           ")\n"},
      // The login is checked before the database is reached, as the server checks it.
      {"PG", "", "zorasctl: Manjka Database username.\n"},
      {"PG", ZorIniLine("USERNAME", "zoras") + "PASSWORD=" + std::string(40, '0') + "\n",
       "zorasctl: Manjka Database Password.\n"},
  };
  for (const Case& c : cases) {
    WriteFile("ZOR.INI", c.zor_ini);
    const TRun r = Run({"schema", "--alias", c.alias});
    EXPECT_EQ(r.exit_code, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }

  // A database that cannot be reached: its error, and no file of ours left behind.
  WriteFile("aliases.ini", "[BAD]\nDriver=SQLite\nDatabase=no/such/folder/x.db\n");
  const TRun bad = Run({"schema", "--alias", "BAD"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.err.rfind("zorasctl: ", 0), 0u) << bad.err;
  EXPECT_EQ(bad.out, "");
}

std::vector<std::string> FilesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ZorasctlTest, DemoPreparesAFolderTheServerRunsIn) {
  const fs::path dir = top_ / "demo" / "new";  // two levels that do not exist yet
  const TRun r = Run({"demo", "--dir", dir.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(FilesOf(dir), (std::vector<std::string>{"ZOR.INI", "zoras.BOOT", "zoras.db"}));

  const std::vector<TIniSection> boot = ParseIniSections(ReadFile(dir / "zoras.BOOT"));
  ASSERT_EQ(boot.size(), 1u);
  EXPECT_EQ(boot[0].name, "ZORAS");
  EXPECT_EQ(boot[0].entries, (std::vector<std::pair<std::string, std::string>>{{"ASPORT", "8080"},
                                                                               {"MAXCON", "5"},
                                                                               {"MINCON", "1"},
                                                                               {"REQTO", "10"},
                                                                               {"SIDTO", "10"},
                                                                               {"DEBUGLOG", "D"}}));
  const TConnectionSettings login = ReadConnectionSettings(dir);
  EXPECT_EQ(login.user_name, "zoras");
  EXPECT_EQ(login.password, "zoras");

  const TDatabaseTarget target{"", TDriverKind::kSQLite, (dir / "zoras.db").string()};
  std::unique_ptr<TDbConnection> db = OpenDatabase(target, {});
  const TDateTime today = Now().DatePart();

  // Each user: stored password, state, unit and person, and the rights held directly or
  // through a group. Only the login rights matter to the server: 063 for the branch
  // service, 061 for headquarters; centrala and zaledje hold 061 through the group alone.
  struct UserCase {
    std::string user, password;
    int64_t sf_org;
    std::string direct_rights, all_rights;
  };
  const std::vector<UserCase> users = {
      {"ana", "Ana2026!", 1, "063,064", "063,064"},
      {"centrala", "Centrala1", 1, "", "061,062"},
      {"zaledje", "Zaledje1", 1, "", "061,062"},
      {"novak", "novak", 2, "063,064", "063,064"},
  };
  EXPECT_EQ(Rows(*db, "SELECT Usr FROM USR ORDER BY Usr"),
            (std::vector<std::string>{"ana", "centrala", "novak", "zaledje"}));
  for (const UserCase& c : users) {
    SCOPED_TRACE(c.user);
    const TSqlParams user{{"USR", TValue::Text(c.user)}};
    TMemTable u = db->Query(
        "SELECT U.Gsl, U.Akt, U.GslNap, U.DanGsl, U.DanSprGsl, U.SfOrg, O.Akt AS OsbAkt, "
        "G.Nzv AS OrgNzv, B.SfOrg AS BrkOrg FROM USR U JOIN OSB O ON O.SfOsb = U.SfOsb "
        "JOIN ORG G ON G.SfOrg = U.SfOrg LEFT JOIN BRK B ON B.SfBrk = U.SfBrk "
        "WHERE U.Usr = :USR",
        user);
    ASSERT_EQ(u.RecordCount(), 1u) << "the user's person or unit is missing";
    std::string password;
    ASSERT_TRUE(DecodeBase64(u.FieldByName("Gsl").AsString(), &password));
    EXPECT_EQ(password, c.password);
    EXPECT_EQ(u.FieldByName("Akt").AsString(), "D");
    EXPECT_EQ(u.FieldByName("OsbAkt").AsString(), "D");
    EXPECT_EQ(u.FieldByName("GslNap").Value(), TValue::Integer(0));
    EXPECT_TRUE(u.FieldByName("DanGsl").IsNull());
    EXPECT_EQ(u.FieldByName("DanSprGsl").AsDateTime(), today);
    EXPECT_EQ(u.FieldByName("SfOrg").AsInteger(), c.sf_org);
    // The broker record the user's printed documents name is the user's unit's.
    EXPECT_EQ(u.FieldByName("BrkOrg").AsInteger(), c.sf_org);
    const auto joined = [](const std::vector<std::string>& rows) {
      std::string out;
      for (const std::string& row : rows) out += (out.empty() ? "" : ",") + row;
      return out;
    };
    EXPECT_EQ(joined(Rows(*db, "SELECT SfRgt FROM RGT WHERE Usr = :USR ORDER BY SfRgt", user)),
              c.direct_rights);
    EXPECT_EQ(joined(Rows(*db,
                          "SELECT SfRgt FROM RGT WHERE Usr = :USR UNION SELECT R.SfRgt FROM "
                          "GRPRGT R JOIN GRPUSR M ON M.IdGrp = R.IdGrp WHERE M.Usr = :USR "
                          "ORDER BY 1",
                          user)),
              c.all_rights);
    // The printout names every user with the password.
    EXPECT_NE(r.out.find("  " + c.user), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" " + c.password + " "), std::string::npos) << r.out;
  }
  EXPECT_EQ(Rows(*db, "SELECT G.Nzv FROM GRP G JOIN GRPUSR M ON M.IdGrp = G.IdGrp"),
            (std::vector<std::string>{"Zaledna pisarna", "Zaledna pisarna"}));
  // A clerk adding a client's money account chooses its bank among these.
  EXPECT_EQ(Rows(*db, "SELECT Nzv FROM OSB WHERE SfSos = 'B' AND Akt = 'D' AND SfDrz = 'S'"),
            std::vector<std::string>{"Ljubljanska hranilna banka d.d."});
  // The login failure message names the right by these texts.
  EXPECT_EQ(Rows(*db, "SELECT NZV FROM SFRGT WHERE SFRGT IN ('061', '063') ORDER BY SFRGT"),
            (std::vector<std::string>{"Prijava v centralo", "Prijava v poslovalnico"}));

  EXPECT_EQ(Rows(*db,
                 "SELECT MinGsl, SprGslDni, SfVlnF, SfVlnP, SfBnt, SfBntTT FROM INI "
                 "WHERE IDINI = 1"),
            std::vector<std::string>{"6|90|F|P|1|2"});
  TMemTable euro =
      db->Query("SELECT DANOD, SFVLTFROM, TCJVLTFAKTOR, SFVLTTO FROM EUROOBD WHERE OZNAKA = 'ES'");
  ASSERT_EQ(euro.RecordCount(), 1u);
  EXPECT_EQ(euro.FieldByName("DANOD").AsDateTime(), TDateTime::Encode(2007, 1, 1));
  EXPECT_EQ(euro.FieldByName("SFVLTFROM").AsString(), "E");
  EXPECT_EQ(euro.FieldByName("TCJVLTFAKTOR").AsInteger(), -1);
  EXPECT_EQ(euro.FieldByName("SFVLTTO").AsString(), "S");
  EXPECT_EQ(Rows(*db, "SELECT KLJUC, Vrednost FROM INISET ORDER BY KLJUC"),
            (std::vector<std::string>{"BntTTEnabled|N", "PortalNovoVrednotenje|D",
                                      "PreverjanjeSoglasja|D", "SfRcv_TRR|T"}));
  // Every client's register key is an entry of the register, as an imported client's is.
  EXPECT_EQ(Rows(*db,
                 "SELECT COUNT(*) FROM OSB O WHERE O.KrtBnk IS NOT NULL AND NOT EXISTS (SELECT 1 "
                 "FROM KOMITENT K WHERE CAST(K.KOMITENT_ID AS VARCHAR(20)) = O.KrtBnk)"),
            std::vector<std::string>{"0"});
  // Each branch's own person exists, and the person counter is past every person.
  EXPECT_EQ(Rows(*db,
                 "SELECT G.SfOrg, G.Krt, G.Nzv, G.Mst FROM ORG G JOIN OSB O ON O.SfOsb = "
                 "G.SfOsb ORDER BY G.SfOrg"),
            (std::vector<std::string>{"1|LJ|Poslovalnica Ljubljana|Ljubljana",
                                      "2|MB|Poslovalnica Maribor|Maribor"}));
  EXPECT_EQ(Rows(*db, "SELECT COUNT(*) FROM ID I WHERE I.SfOsb = (SELECT MAX(SfOsb) FROM OSB)"),
            std::vector<std::string>{"1"});
  db.reset();

  // A second run refuses before it touches anything.
  std::vector<std::string> before;
  for (const std::string& name : FilesOf(dir)) before.push_back(ReadFile(dir / name));
  const TRun again = Run({"demo", "--dir", dir.string()});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "zorasctl: The database " + target.database +
                           " exists already; the demo needs a new one (remove the file "
                           "first). Nothing was changed\n");
  std::vector<std::string> after;
  for (const std::string& name : FilesOf(dir)) after.push_back(ReadFile(dir / name));
  EXPECT_TRUE(before == after) << "a refused demo changed a file";
}

// The demo's reference data: fixed counts where the day does not matter, a year of prices
// ending with one still valid today, listings the market lists find, the newest category
// of a re-categorised client, and the same rows in a second demo database.
TEST_F(ZorasctlTest, DemoHoldsReferenceDataTheSameEachTime) {
  const fs::path first = top_ / "demo" / "one";
  const fs::path second = top_ / "demo" / "two";
  for (const fs::path& dir : {first, second}) {
    const TRun r = Run({"demo", "--dir", dir.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  std::unique_ptr<TDbConnection> db = OpenDemo(first);
  const TDateTime today = Now().DatePart();

  struct CountCase {
    std::string table;
    int64_t rows;
  };
  const std::vector<CountCase> counts = {
      {"SIF", 50},          {"BNT", 3},  {"BRK", 5},  {"VLT", 6},     {"DRZ", 7},
      {"Sektorizacija", 6}, {"FIN", 5},  {"FIS", 3},  {"TRG", 6},     {"SFVP", 42},
      {"SFVPSKL", 6},       {"KTC", 44}, {"OSB", 77}, {"KATOSB", 50},
  };
  for (const CountCase& c : counts) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(Rows(*db, "SELECT COUNT(*) FROM " + c.table),
              std::vector<std::string>{std::to_string(c.rows)});
  }
  // Every list the clients' and orders' screens name has codes, each with a text.
  EXPECT_EQ(Rows(*db, "SELECT COUNT(DISTINCT SSF) FROM SIF WHERE NZV <> ''"),
            std::vector<std::string>{"18"});
  EXPECT_EQ(Rows(*db,
                 "SELECT F.SfFin, COUNT(*) FROM SFVP V JOIN FIN F ON F.SfFin = V.SfFin "
                 "JOIN OSB O ON O.SfOsb = V.SfOsbIzd GROUP BY F.SfFin ORDER BY F.SfFin"),
            (std::vector<std::string>{"D|24", "O|10", "S|6"}));
  // Each bond pays yearly coupons up to its maturity.
  EXPECT_EQ(Rows(*db,
                 "SELECT COUNT(*) FROM SFVP V WHERE V.SfFin = 'O' AND NOT EXISTS (SELECT 1 FROM "
                 "KPN K WHERE K.SfVp = V.SfVp AND K.ZdnDan = V.ZpdVp AND K.ZdnKpn = 'D')"),
            std::vector<std::string>{"0"});

  // About 250 business days of prices for each security, none on a weekend; the newest
  // price of a share is of the last business day and still valid today.
  const int64_t prices = db->Query("SELECT COUNT(*) AS N FROM TCN").FieldByName("N").AsInteger();
  EXPECT_GT(prices, 39 * 240);
  EXPECT_LT(prices, 40 * 265);
  TMemTable latest = db->Query(
      "SELECT T.Dan, T.DanSpr, T.Tcj, R.SfTrz FROM TCN T JOIN SFVP V ON V.SfVp = T.SfVp "
      "JOIN TRG R ON R.SfTrg = T.SfTrg WHERE V.Krt = 'ALPEG' ORDER BY T.Dan DESC, T.IdTcn DESC");
  ASSERT_GT(latest.RecordCount(), 240u);
  const TDateTime last_day = latest.FieldByName("Dan").AsDateTime();
  EXPECT_LE(last_day, today);
  EXPECT_GT(last_day, today.AddDays(-4));
  EXPECT_GE(latest.FieldByName("DanSpr").AsDateTime(), today);
  EXPECT_GT(latest.FieldByName("Tcj").AsFloat(), 0.0);
  EXPECT_EQ(latest.FieldByName("SfTrz").AsString(), "2");
  EXPECT_EQ(Rows(*db, "SELECT COUNT(*) FROM VLN WHERE SfVlt = 'U' AND SfVln = '0' AND Dan = :DAN",
                 {{"DAN", TValue::Date(last_day)}}),
            std::vector<std::string>{"1"});

  // The exchange's first quotation lists shares and bonds today; one bond has matured.
  EXPECT_EQ(Rows(*db,
                 "SELECT COUNT(DISTINCT V.SfVp) FROM KTC K, SFVP V WHERE K.SfVp = V.SfVp AND "
                 "K.SfTrg = 8 AND K.Dan <= :DAN AND (K.DanPrk >= :DAN OR K.DanPrk IS NULL) "
                 "AND (V.ZpdVp >= :DAN OR V.ZpdVp IS NULL) AND V.NetPrikaz = 'D'",
                 {{"DAN", TValue::Date(today)}}),
            std::vector<std::string>{"25"});

  // A re-categorised client keeps both rows open; the newer one is the later DANOD.
  EXPECT_EQ(Rows(*db,
                 "SELECT SFOSB, COUNT(*) FROM KATOSB WHERE DANDO IS NULL GROUP BY SFOSB "
                 "HAVING COUNT(*) > 1 ORDER BY SFOSB")
                .size(),
            10u);
  EXPECT_EQ(
      Rows(*db, "SELECT SfSgs, COUNT(*) FROM OSB WHERE SfOsb >= 100 GROUP BY SfSgs ORDER BY SfSgs"),
      (std::vector<std::string>{"|8", "D|21", "N|11"}));
  // The person counter is past every client, the categories' sequence past every row.
  EXPECT_EQ(Rows(*db, "SELECT COUNT(*) FROM ID I WHERE I.SfOsb = (SELECT MAX(SfOsb) FROM OSB)"),
            std::vector<std::string>{"1"});

  // Determinism: the second database holds the same rows.
  std::unique_ptr<TDbConnection> other = OpenDemo(second);
  for (const char* sql : {
           "SELECT * FROM SIF ORDER BY SSF, SIF",
           "SELECT * FROM VLT ORDER BY SFVLT",
           "SELECT * FROM SFVP ORDER BY SfVP",
           "SELECT * FROM KTC ORDER BY SfKtc",
           "SELECT * FROM KPN ORDER BY SfKpn",
           "SELECT * FROM TCN ORDER BY IdTcn",
           "SELECT * FROM VLN ORDER BY SfVlt, SfVln, Dan",
           "SELECT * FROM OSB ORDER BY SfOsb",
           "SELECT * FROM KATOSB ORDER BY KATOSBID",
       }) {
    SCOPED_TRACE(sql);
    EXPECT_TRUE(Rows(*db, sql) == Rows(*other, sql));
  }
}

// Without --dir the demo goes to the home folder; an operator's boot file and login
// stay as they are, and only the database is new.
TEST_F(ZorasctlTest, DemoKeepsExistingBootFileAndLogin) {
  const std::string boot = "[ZORAS]\r\nASPORT=9090\r\nALIAS=\r\n";
  const std::string zor_ini = ZorIniLine("USERNAME", "me") + ZorIniLine("PASSWORD", "mine");
  WriteFile("zoras.BOOT", boot);
  WriteFile("ZOR.INI", zor_ini);
  const TRun r = Run({"demo"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(home_ / "zoras.BOOT"), boot);
  EXPECT_EQ(ReadFile(home_ / "ZOR.INI"), zor_ini);
  // The report line of each file says it was left alone.
  for (const std::string name : {"zoras.BOOT", "ZOR.INI"}) {
    const size_t start = r.out.find("  " + name + " ");
    ASSERT_NE(start, std::string::npos) << r.out;
    const std::string line = r.out.substr(start, r.out.find('\n', start) - start);
    EXPECT_NE(line.find("exists already, left as it was"), std::string::npos) << line;
  }
  EXPECT_NE(r.out.find(home_.string()), std::string::npos) << r.out;
  const TDatabaseTarget target{"", TDriverKind::kSQLite, (home_ / "zoras.db").string()};
  EXPECT_EQ(
      OpenDatabase(target, {})->Query("SELECT COUNT(*) AS N FROM USR").FieldByName("N").AsInteger(),
      4);
}

// ZOR.INI holds the database login, the database the users' password encodings: under
// umask 0 they and the folders made for them came out readable by every local user.
TEST_F(ZorasctlTest, DemoAndSchemaFilesAreTheOwnersOnlyWhateverTheUmask) {
  ASSERT_EQ(::chmod(top_.c_str(), 0755), 0);
  const TUmaskGuard umask(0);
  const fs::path dir = top_ / "made" / "demo";
  const TRun demo = Run({"demo", "--dir", dir.string()});
  ASSERT_EQ(demo.exit_code, 0) << demo.err;
  EXPECT_EQ(ModeOf(top_), "0755");  // there already: left as it was
  for (const fs::path& folder : {top_ / "made", dir}) EXPECT_EQ(ModeOf(folder), "0700") << folder;
  for (const char* name : {"ZOR.INI", "zoras.BOOT", "zoras.db"})
    EXPECT_EQ(ModeOf(dir / name), "0600") << name;
  {
    // The server's connection writes through the -wal and -shm files, which SQLite makes
    // with the database file's mode.
    const std::unique_ptr<TDbConnection> db = OpenDemo(dir);
    db->Execute("CREATE TABLE MODES_PROBE (A INTEGER)");
    for (const char* name : {"zoras.db-wal", "zoras.db-shm"})
      EXPECT_EQ(ModeOf(dir / name), "0600") << name;
  }

  const TRun schema = Run({"schema"});
  ASSERT_EQ(schema.exit_code, 0) << schema.err;
  EXPECT_EQ(ModeOf(home_ / "zoras.db"), "0600");
}

// A schema of the PostgreSQL test database of the test's own (PGOPTIONS sets the search
// path of zorasctl's connection), reached through the alias ZORASPG with the login in
// ZOR.INI; dropped at the end.
struct TPgSchema {
  TDatabaseTarget target;
  TDatabaseLogin login;
  std::string name;
  std::vector<std::pair<std::string, std::string>> env;

  ~TPgSchema() {
    try {
      OpenDatabase(target, login)->Execute("DROP SCHEMA " + name + " CASCADE");
    } catch (const std::exception&) {
    }
  }
  // A connection that reads the schema.
  std::unique_ptr<TDbConnection> Open() const {
    TDatabaseTarget in_schema = target;
    in_schema.database += " options='-csearch_path=" + name + "'";
    return OpenDatabase(in_schema, login);
  }
};

std::unique_ptr<TPgSchema> ZorasctlTest::MakePgSchema() {
  const char* pg = std::getenv("ZORAS_TEST_PG");
  if (pg == nullptr || *pg == '\0') return nullptr;
  const char* user_env = std::getenv("ZORAS_TEST_PG_USER");
  const char* password_env = std::getenv("ZORAS_TEST_PG_PASSWORD");
  const std::string user = user_env != nullptr ? user_env : "";
  // Trust authentication never asks for it, but ZOR.INI must hold one.
  const std::string password =
      password_env != nullptr && *password_env != '\0' ? password_env : "unused";
  auto schema = std::make_unique<TPgSchema>();
  schema->target = {"", TDriverKind::kPostgreSQL, pg};
  schema->login = {user, password_env != nullptr ? password_env : ""};
  schema->name = "zt_ctl_" + std::to_string(getpid());
  schema->env = {{"PGOPTIONS", "-c search_path=" + schema->name}};
  WriteFile("aliases.ini", "[ZORASPG]\nDriver=PostgreSQL\nDatabase=" + WithoutLogin(pg) + "\n");
  WriteFile("ZOR.INI", ZorIniLine("USERNAME", user) + ZorIniLine("PASSWORD", password));
  OpenDatabase(schema->target, schema->login)->Execute("CREATE SCHEMA " + schema->name);
  return schema;
}

// Against the PostgreSQL test cluster: the alias's database gets the schema.
TEST_F(ZorasctlTest, SchemaOnPostgreSQL) {
  const std::unique_ptr<TPgSchema> pg = MakePgSchema();
  if (pg == nullptr) GTEST_SKIP() << "ZORAS_TEST_PG is not set";
  const std::string count_objects =
      "SELECT (SELECT COUNT(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = '" +
      pg->name +
      "') + (SELECT COUNT(*) FROM pg_proc p JOIN "
      "pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = '" +
      pg->name + "') AS N";

  const TRun first = Run({"schema", "--alias", "zoraspg"}, pg->env);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.out, "Schema created in alias ZORASPG\n");
  const int64_t objects =
      OpenDatabase(pg->target, pg->login)->Query(count_objects).FieldByName("N").AsInteger();
  EXPECT_GT(objects, 0) << "the dialect setup created nothing in " << pg->name;

  const TRun second = Run({"schema", "--alias", "ZORASPG"}, pg->env);
  if (second.exit_code != 0) {
    EXPECT_NE(second.err.find("exist"), std::string::npos) << second.err;
  }
  EXPECT_EQ(OpenDatabase(pg->target, pg->login)->Query(count_objects).FieldByName("N").AsInteger(),
            objects);
}

// The demo into the alias's PostgreSQL database: the same rows as a SQLite demo of the
// same day, the boot file naming the alias, and a second demo refused without a change.
TEST_F(ZorasctlTest, DemoOnPostgreSQLHoldsTheRowsOfTheSQLiteDemo) {
  const std::unique_ptr<TPgSchema> pg = MakePgSchema();
  if (pg == nullptr) GTEST_SKIP() << "ZORAS_TEST_PG is not set";
  const fs::path sqlite_dir = top_ / "demo" / "sqlite";
  const TRun on_sqlite = Run({"demo", "--dir", sqlite_dir.string()});
  ASSERT_EQ(on_sqlite.exit_code, 0) << on_sqlite.err;
  const TRun on_pg = Run({"demo", "--alias", "zoraspg"}, pg->env);
  ASSERT_EQ(on_pg.exit_code, 0) << on_pg.err;
  EXPECT_NE(on_pg.out.find("alias ZORASPG created"), std::string::npos) << on_pg.out;
  EXPECT_NE(ReadFile(home_ / "zoras.BOOT").find("ALIAS=ZORASPG\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(home_ / "zoras.db"));

  std::unique_ptr<TDbConnection> sqlite = OpenDemo(sqlite_dir);
  std::unique_ptr<TDbConnection> postgres = pg->Open();
  for (const char* sql : {
           "SELECT COUNT(*) FROM USR",
           "SELECT * FROM SIF ORDER BY SSF, SIF",
           "SELECT * FROM BNT ORDER BY 1",
           "SELECT * FROM VLT ORDER BY SFVLT",
           "SELECT * FROM TRG ORDER BY SfTrg",
           "SELECT * FROM SFVP ORDER BY SfVP",
           "SELECT * FROM KTC ORDER BY SfKtc",
           "SELECT * FROM KPN ORDER BY SfKpn",
           "SELECT * FROM TCN ORDER BY IdTcn",
           "SELECT * FROM VLN ORDER BY SfVlt, SfVln, Dan",
           "SELECT * FROM OSB ORDER BY SfOsb",
           "SELECT * FROM KATOSB ORDER BY KATOSBID",
           "SELECT * FROM INX ORDER BY SfInx, Dan",
           "SELECT * FROM TRN ORDER BY SfVp, Dan",
           "SELECT * FROM VPKRO ORDER BY SfVpKro",
           "SELECT * FROM OBD ORDER BY IDOBD",
           "SELECT * FROM SFDOG ORDER BY SFDOG",
           "SELECT * FROM EUROSFVP ORDER BY SfVp",
           "SELECT * FROM EUROOBD ORDER BY OZNAKA",
           "SELECT * FROM DOG ORDER BY IdDog",
           "SELECT * FROM NRC ORDER BY IdNrc",
           "SELECT * FROM PSL ORDER BY IdPsl",
       }) {
    SCOPED_TRACE(sql);
    const std::vector<std::string> rows = Rows(*sqlite, sql);
    EXPECT_FALSE(rows.empty());
    EXPECT_TRUE(rows == Rows(*postgres, sql));
  }

  const TRun again = Run({"demo", "--alias", "ZORASPG"}, pg->env);
  EXPECT_NE(again.exit_code, 0);
  EXPECT_EQ(Rows(*postgres, "SELECT COUNT(*) FROM USR"), Rows(*sqlite, "SELECT COUNT(*) FROM USR"));
}

// The demo's bonds, events and balances hold together the way the coupon engine and the
// depository valuation read them, on each driver: every coupon event names a coupon of its
// security and a holding, every settlement an earlier coupon event, every event the period
// in force on its day; the balances of a period open the next one, none is negative, and
// the cases the valuation distinguishes are there (each method, open and settled coupons,
// a contract without events, closed contracts left empty).
void ExpectDepositoryHoldsTogether(TDbConnection& db, TDateTime today) {
  struct Check {
    const char* what;
    const char* sql;  // counts the rows that break the rule
  } checks[] = {
      {"an event's coupon that is no coupon of its security",
       "SELECT COUNT(*) FROM DOG D WHERE D.SfKpn IS NOT NULL AND NOT EXISTS (SELECT 1 FROM KPN K "
       "WHERE K.SfKpn = D.SfKpn AND K.SfVp = D.SfVp)"},
      {"a coupon event without its coupon, its holding or lots",
       "SELECT COUNT(*) FROM DOG D WHERE D.SfPdg = 'O' AND (D.SfKpn IS NULL OR D.IdVpPrd IS NULL "
       "OR D.IdVpPrd <= 0 OR D.Lot <= 0 OR D.Vp <> 0)"},
      {"a coupon's holding that is no earlier event bringing the bond onto the contract",
       "SELECT COUNT(*) FROM DOG D WHERE D.SfPdg = 'O' AND NOT EXISTS (SELECT 1 FROM DOG H WHERE "
       "H.IdDog = D.IdVpPrd AND H.IdPog = D.IdPog AND H.SfVp = D.SfVp AND H.Vp > 0 AND "
       "H.Dan <= D.Dan)"},
      {"a settlement of anything but an earlier coupon event of its contract, security and "
       "coupon",
       "SELECT COUNT(*) FROM DOG Z WHERE Z.IdDogGot IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
       "DOG D WHERE D.IdDog = Z.IdDogGot AND D.SfPdg = 'O' AND D.IdPog = Z.IdPog AND D.SfVp = "
       "Z.SfVp AND D.SfKpn = Z.SfKpn AND D.Lot = Z.Lot AND D.Dan < Z.Dan)"},
      {"a coupon event settled twice",
       "SELECT COUNT(*) FROM (SELECT IdDogGot FROM DOG WHERE IdDogGot IS NOT NULL GROUP BY "
       "IdDogGot HAVING COUNT(*) > 1) X"},
      {"an event outside the period in force on its day",
       "SELECT COUNT(*) FROM DOG D WHERE D.IdObd IS NULL OR D.IdObd <> (SELECT MAX(O.IDOBD) FROM "
       "OBD O WHERE O.DAN <= D.Dan)"},
      {"an event kind without a name",
       "SELECT COUNT(*) FROM DOG D WHERE NOT EXISTS (SELECT 1 FROM SFDOG S WHERE S.SFDOG = "
       "D.SfDog AND S.NZV <> '')"},
      {"a fiscal kind, price unit or contract kind other than the security's and contract's",
       "SELECT COUNT(*) FROM DOG D JOIN SFVP V ON V.SfVp = D.SfVp JOIN FIN F ON F.SfFin = "
       "V.SfFin JOIN POG P ON P.IdPog = D.IdPog WHERE D.SFFIS <> F.SFFIS OR D.SfGlvEnt <> "
       "V.SfGlvEnt OR D.SfDjv <> P.SfDjv"},
      {"money moved on an entry that does not stand for money",
       "SELECT COUNT(*) FROM DOG D WHERE D.SfVpGot IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
       "SFVP V JOIN FIN F ON F.SfFin = V.SfFin JOIN EUROSFVP E ON E.SfVp = V.SfVp JOIN SIF S ON "
       "S.SSF = 'ENT' AND S.SIF = V.SfGlvEnt WHERE V.SfVp = D.SfVpGot AND F.SFFIS = 'G')"},
      {"an event before its contract opened or after it closed",
       "SELECT COUNT(*) FROM DOG D JOIN POG P ON P.IdPog = D.IdPog WHERE D.Dan < P.DanPog OR "
       "D.Dan > P.DanPrp"},
      {"lots or held-back lots below zero, or more held back than held, in a period",
       "SELECT COUNT(*) FROM (SELECT IdPog FROM DOG GROUP BY IdPog, IdObd, SfVp HAVING SUM(Vp) < "
       "-0.0005 OR SUM(Rez) < -0.0005 OR SUM(Rez) > SUM(Vp) + 0.0005) X"},
      {"money below zero in a period",
       "SELECT COUNT(*) FROM (SELECT IdPog FROM DOG WHERE SfVpGot IS NOT NULL GROUP BY IdPog, "
       "IdObd, SfVpGot HAVING SUM(Got + Obv - Ter) < -0.005) X"},
      {"a carried-over balance not on the period's first day",
       "SELECT COUNT(*) FROM DOG C WHERE C.SfPdg = ':' AND C.Dan <> (SELECT O.DAN FROM OBD O "
       "WHERE O.IDOBD = C.IdObd)"},
      {"carried-over lots other than the previous period's",
       "SELECT COUNT(*) FROM DOG C WHERE C.SfPdg = ':' AND C.SfVpGot IS NULL AND (ABS(C.Vp - "
       "(SELECT SUM(D.Vp) FROM DOG D WHERE D.IdPog = C.IdPog AND D.SfVp = C.SfVp AND D.IdObd = "
       "C.IdObd - 1)) > 0.0005 OR ABS(C.Rez - (SELECT SUM(D.Rez) FROM DOG D WHERE D.IdPog = "
       "C.IdPog AND D.SfVp = C.SfVp AND D.IdObd = C.IdObd - 1)) > 0.0005)"},
      {"carried-over money other than the previous period's",
       "SELECT COUNT(*) FROM DOG C WHERE C.SfPdg = ':' AND C.SfVpGot IS NOT NULL AND ABS(C.Got - "
       "C.Ter - (SELECT SUM(D.Got + D.Obv - D.Ter) FROM DOG D WHERE D.IdPog = C.IdPog AND "
       "D.SfVpGot = C.SfVpGot AND D.IdObd = C.IdObd - 1)) > 0.005"},
      {"a period's closing lots not carried into the next period",
       "SELECT COUNT(*) FROM (SELECT D.IdPog FROM DOG D WHERE D.IdObd < (SELECT MAX(IDOBD) FROM "
       "OBD) AND D.Dan <= :TODAY AND NOT EXISTS (SELECT 1 FROM DOG C WHERE C.IdPog = D.IdPog AND "
       "C.SfVp = D.SfVp AND C.IdObd = D.IdObd + 1 AND C.SfPdg = ':') AND EXISTS (SELECT 1 FROM "
       "OBD O WHERE O.IDOBD = D.IdObd + 1 AND O.DAN <= (SELECT MAX(E.Dan) FROM DOG E WHERE "
       "E.IdPog = D.IdPog)) GROUP BY D.IdPog, D.SfVp HAVING ABS(SUM(D.Vp)) > 0.0005) X"},
      {"a valuable security without its valuation listing",
       "SELECT COUNT(*) FROM SFVP V WHERE V.SfFin <> 'G' AND NOT EXISTS (SELECT 1 FROM VPKRO K "
       "WHERE K.SfVp = V.SfVp AND K.Dan <= :TODAY)"},
      {"a coupon of an index without its index code",
       "SELECT COUNT(*) FROM KPN K WHERE K.SfInx IS NOT NULL AND NOT EXISTS (SELECT 1 FROM SfInx "
       "I WHERE I.SfInx = K.SfInx AND I.Obd > 0)"},
      {"a bond whose coupon periods leave a gap or overlap",
       "SELECT COUNT(*) FROM KPN K JOIN KPN N ON N.SfVp = K.SfVp AND N.StKpn = K.StKpn + 1 WHERE "
       "N.PrvDan <> K.ZdnDan OR (N.PrvDanTrg IS NOT NULL AND N.PrvDanTrg <= K.ZdnDanTrg)"},
  };
  const TSqlParams today_param{{"TODAY", TValue::Date(today)}};
  for (const Check& c : checks)
    EXPECT_EQ(Rows(db, c.sql, today_param), std::vector<std::string>{"0"}) << c.what;

  // Each accrual the engine knows has its coupons: methods, interest-period codes, boundary
  // modes; an amortising bond, a zero coupon, trading-period dates, theoretical values and a
  // coupon that may take them.
  const auto sorted = [&db](const std::string& sql) {
    std::vector<std::string> rows = Rows(db, sql);
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  EXPECT_EQ(sorted("SELECT DISTINCT SfObr FROM KPN"),
            (std::vector<std::string>{"#", "0", "A", "O", "R", "l", "o", "r"}));
  EXPECT_EQ(sorted("SELECT DISTINCT SfObd FROM KPN"),
            (std::vector<std::string>{"12", "360", "365"}));
  EXPECT_EQ(sorted("SELECT DISTINCT SfObm FROM KPN"),
            (std::vector<std::string>{"0", "<", "=", ">"}));
  EXPECT_EQ(Rows(db,
                 "SELECT V.Krt FROM SFVP V WHERE EXISTS (SELECT 1 FROM KPN K JOIN KPN N ON N.SfVp "
                 "= K.SfVp AND N.StKpn = K.StKpn + 1 WHERE K.SfVp = V.SfVp AND N.Glv = K.Glv - "
                 "K.GlvObr AND K.GlvObr > 0)"),
            std::vector<std::string>{"DREL4"});
  EXPECT_EQ(Rows(db,
                 "SELECT V.Krt, K.SfObr FROM SFVP V JOIN KPN K ON K.SfVp = V.SfVp WHERE K.ZdnKpn = "
                 "'D' AND K.StKpn = 1"),
            std::vector<std::string>{"RAI6|0"});
  EXPECT_EQ(Rows(db, "SELECT DISTINCT SfVp FROM KPN WHERE ZdnDanTrg IS NOT NULL"),
            std::vector<std::string>{"29"});
  EXPECT_EQ(Rows(db, "SELECT DISTINCT SfVp FROM KPN WHERE USEDTVO = 'D' AND SfObr = 'A'"),
            std::vector<std::string>{"27"});
  for (const char* sf_vp : {"27", "34"}) {
    EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM TRN WHERE SfVp = :SFVP AND Dan > :YEARAGO",
                   {{"SFVP", TValue::Integer(std::stoi(sf_vp))},
                    {"YEARAGO", TValue::Date(today.AddDays(-365))}}),
              Rows(db, "SELECT COUNT(DISTINCT Dan) FROM TCN WHERE SfVp = :SFVP AND Dan > :YEARAGO",
                   {{"SFVP", TValue::Integer(std::stoi(sf_vp))},
                    {"YEARAGO", TValue::Date(today.AddDays(-365))}}))
        << sf_vp;
  }
  // The index is published monthly up to last month; this month's value is not out yet.
  const TDateParts now = today.Decode();
  const TDateTime this_month = TDateTime::Encode(now.year, now.month, 1);
  const TDateTime last_month = TDateTime::Encode(now.month == 1 ? now.year - 1 : now.year,
                                                 now.month == 1 ? 12 : now.month - 1, 1);
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM INX WHERE SfInx = 'C' AND Dan >= :MONTH",
                 {{"MONTH", TValue::Date(this_month)}}),
            std::vector<std::string>{"0"});
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM INX WHERE SfInx = 'C' AND Dan = :MONTH",
                 {{"MONTH", TValue::Date(last_month)}}),
            std::vector<std::string>{"1"});
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM VPKRO WHERE SfVrd = '0'"),
            std::vector<std::string>{"1"});

  // Coupons: the amortising bond's latest is still open on its holders' contracts, older
  // ones were paid.
  const std::string open_coupons =
      "SELECT COUNT(*) FROM DOG D WHERE D.SfPdg = 'O' AND D.Dan <= :TODAY AND NOT EXISTS "
      "(SELECT 1 FROM DOG Z WHERE Z.IdDogGot = D.IdDog AND Z.Dan <= :TODAY)";
  EXPECT_NE(Rows(db, open_coupons, today_param), std::vector<std::string>{"0"});
  EXPECT_EQ(Rows(db, open_coupons + " AND (D.SfVp <> 28 OR D.Dan <> :LATEST)",
                 {{"TODAY", TValue::Date(today)}, {"LATEST", TValue::Date(today.AddDays(-5))}}),
            std::vector<std::string>{"0"});
  EXPECT_NE(Rows(db, "SELECT COUNT(*) FROM DOG WHERE IdDogGot IS NOT NULL"),
            std::vector<std::string>{"0"});
  // A contract holds two open coupons of one bond, one per holding.
  EXPECT_NE(Rows(db,
                 "SELECT COUNT(*) FROM (SELECT IdPog FROM DOG WHERE SfPdg = 'O' AND SfVp = 28 "
                 "AND Dan = :LATEST GROUP BY IdPog HAVING COUNT(*) > 1) X",
                 {{"LATEST", TValue::Date(today.AddDays(-5))}}),
            std::vector<std::string>{"0"});

  // Balances of the period in force today: several contracts hold 5 to 20 securities, the
  // closed contracts nothing, the quiet contract has no events at all.
  const TSqlParams period{{"YEAR", TValue::Integer(now.year)}};
  const std::vector<std::string> positions = Rows(db,
                                                  "SELECT IdPog, COUNT(*) FROM (SELECT IdPog, "
                                                  "SfVp FROM DOG WHERE IdObd = :YEAR AND SFFIS = "
                                                  "'P' GROUP BY IdPog, SfVp HAVING SUM(Vp) >= 1) "
                                                  "X GROUP BY IdPog HAVING COUNT(*) BETWEEN 5 AND "
                                                  "20",
                                                  period);
  EXPECT_GE(positions.size(), 10u);
  for (const char* sql :
       {"SELECT COUNT(*) FROM (SELECT D.IdPog FROM DOG D JOIN POG P ON P.IdPog = D.IdPog WHERE "
        "P.DanPrp IS NOT NULL AND D.IdObd = :YEAR GROUP BY D.IdPog, D.SfVp HAVING "
        "ABS(SUM(D.Vp)) > 0.0005 OR ABS(SUM(D.Rez)) > 0.0005) X",
        "SELECT COUNT(*) FROM (SELECT D.IdPog FROM DOG D JOIN POG P ON P.IdPog = D.IdPog WHERE "
        "P.DanPrp IS NOT NULL AND D.IdObd = :YEAR AND D.SfVpGot IS NOT NULL GROUP BY D.IdPog, "
        "D.SfVpGot HAVING ABS(SUM(D.Got + D.Obv - D.Ter)) > 0.005) X"})
    EXPECT_EQ(Rows(db, sql, period), std::vector<std::string>{"0"}) << sql;
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM DOG WHERE IdPog = 4"), std::vector<std::string>{"0"});
  EXPECT_EQ(Rows(db,
                 "SELECT COUNT(*) FROM POG WHERE DanPrp IS NOT NULL AND IdPog IN (SELECT "
                 "IdPog FROM DOG)"),
            std::vector<std::string>{"5"});
  // Pledged and reserved lots are held back today; events reach into the previous period.
  EXPECT_NE(Rows(db,
                 "SELECT COUNT(*) FROM (SELECT IdPog FROM DOG WHERE IdObd = :YEAR GROUP BY "
                 "IdPog, SfVp HAVING SUM(Rez) >= 1) X",
                 period),
            std::vector<std::string>{"0"});
  EXPECT_EQ(Rows(db, "SELECT COUNT(DISTINCT IdObd) FROM DOG"), std::vector<std::string>{"2"});
}

TEST_F(ZorasctlTest, DemoDepositoryHoldsTogetherOnBothDrivers) {
  const fs::path dir = top_ / "demo" / "depository";
  const TRun r = Run({"demo", "--dir", dir.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const TDateTime today = Now().DatePart();
  {
    SCOPED_TRACE("SQLite");
    ExpectDepositoryHoldsTogether(*OpenDemo(dir), today);
  }
  const std::unique_ptr<TPgSchema> pg = MakePgSchema();
  if (pg == nullptr) GTEST_SKIP() << "ZORAS_TEST_PG is not set";
  const TRun on_pg = Run({"demo", "--alias", "zoraspg"}, pg->env);
  ASSERT_EQ(on_pg.exit_code, 0) << on_pg.err;
  SCOPED_TRACE("PostgreSQL");
  ExpectDepositoryHoldsTogether(*pg->Open(), today);
}

}  // namespace
}  // namespace zoras
