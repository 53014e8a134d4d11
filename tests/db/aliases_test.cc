// aliases.ini: the entries a connection can open, what a bad entry reports, and the
// fall-back to the default database.
#include "db/aliases.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "support/error_of.h"

namespace zoras {
namespace {

namespace fs = std::filesystem;

// Each test gets its own empty folder under the temp directory, named by the process id and the
// test's name, so tests and concurrent runs never share an aliases.ini.
class AliasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() /
            ("zoras_aliases_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing first clears whatever an earlier run with the same process id and test name left
    // behind, so each test starts from an empty folder.
    fs::remove_all(home_);
    fs::create_directories(home_);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed delete from throwing out of TearDown; the folder is
    // then just left behind.
    fs::remove_all(home_, ec);
  }

  // Binary mode writes the text byte for byte, so the CRLF lines of the tests reach the parser
  // unchanged. The ofstream is a temporary that closes at the end of its statement, before the
  // path is returned and read.
  fs::path WriteAliases(const std::string& text) {
    std::ofstream(home_ / "aliases.ini", std::ios::binary) << text;
    return home_ / "aliases.ini";
  }

  // The message Load() throws for `text`, or "(no error)".
  std::string LoadError(const std::string& text) {
    return ErrorOf([&] { TAliasRegistry::Load(WriteAliases(text)); });
  }

  fs::path home_;
};

TEST_F(AliasesTest, Entries) {
  const TAliasRegistry registry = TAliasRegistry::Load(
      WriteAliases("\xEF\xBB\xBF; test aliases\r\n"
                   "Driver=SQLite\n"  // before any section: belongs to no alias
                   "[Local]\r\n"
                   "Driver=sqlite\r\n"
                   "Database = data/../db/local.db\r\n"
                   "\n"
                   "[ ABS ]\n"
                   "Driver=SQLite\n"
                   "Database=\"/var/lib/zoras/abs.db\"\n"
                   "[PROD]\n"
                   "# the server database\n"
                   "Driver=PostgreSQL\n"
                   "Database=host=db1 port=5433 dbname=zoras\n"
                   "[local]\n"  // the same section again: its first Database counts
                   "Database=other.db\n"));

  // Three targets, not four: "[local]" joins "[Local]", and the Driver line before any section
  // makes no alias.
  ASSERT_EQ(registry.Targets().size(), 3u);
  struct Case {
    std::string lookup;
    std::string alias;
    TDriverKind driver;
    std::string database;
  };
  // Lookups ignore case, and the alias keeps the spelling of its first section. A relative
  // Database is resolved against the file's folder and normalized: data/../db/local.db becomes
  // db/local.db. An absolute path loses its quotes, and the PostgreSQL string stays as written.
  const std::vector<Case> cases = {
      {"LOCAL", "Local", TDriverKind::kSQLite, (home_ / "db" / "local.db").string()},
      {"abs", "ABS", TDriverKind::kSQLite, "/var/lib/zoras/abs.db"},
      {"Prod", "PROD", TDriverKind::kPostgreSQL, "host=db1 port=5433 dbname=zoras"},
  };
  for (const Case& c : cases) {
    const TDatabaseTarget* t = registry.Find(c.lookup);
    ASSERT_NE(t, nullptr) << c.lookup;
    EXPECT_EQ(t->alias, c.alias);
    EXPECT_EQ(t->driver, c.driver) << c.lookup;
    EXPECT_EQ(t->database, c.database);
  }
  // Unknown and empty names give nullptr rather than an error.
  EXPECT_EQ(registry.Find("NONE"), nullptr);
  EXPECT_EQ(registry.Find(""), nullptr);
}

TEST_F(AliasesTest, BadEntriesNameFileAndAlias) {
  const std::string file = (home_ / "aliases.ini").string();
  struct Case {
    std::string text, expected;
  };
  // Every message names the alias and the full path of the file. A missing Driver reports as the
  // unknown Driver ''. A bad section fails the whole load, even after a good one. An empty
  // Database counts as none, and a user is refused in both the key=value and the URI form.
  const std::vector<Case> cases = {
      {"[A]\nDriver=Oracle\nDatabase=x\n",
       "Alias 'A' in " + file + ": unknown Driver 'Oracle' (SQLite or PostgreSQL expected)"},
      {"[A]\nDatabase=x\n",
       "Alias 'A' in " + file + ": unknown Driver '' (SQLite or PostgreSQL expected)"},
      {"[OK]\nDriver=SQLite\nDatabase=ok.db\n[B]\nDriver=SQLite\n",
       "Alias 'B' in " + file + " has no Database"},
      {"[B]\nDriver=PostgreSQL\nDatabase=\n", "Alias 'B' in " + file + " has no Database"},
      {"[C]\nDriver=PostgreSQL\nDatabase=host=db1 user=zoras\n",
       "Alias 'C' in " + file +
           ": the connection string must not set user (user and password come from ZOR.INI)"},
      {"[C]\nDriver=PostgreSQL\nDatabase=postgresql://u:pw@db1/zoras\n",
       "Alias 'C' in " + file +
           ": the connection string must not set user (user and password come from ZOR.INI)"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadError(c.text), c.expected);

  // libpq's own message tells what is wrong with the string.
  const std::string bad = LoadError("[D]\nDriver=PostgreSQL\nDatabase=host=db1 nonsense\n");
  // Only the start is compared, because libpq's text follows it; rfind at position 0 is true only
  // for a prefix.
  EXPECT_EQ(bad.rfind("Alias 'D' in " + file + ": invalid PostgreSQL connection string: ", 0), 0u)
      << bad;
}

TEST_F(AliasesTest, MissingAndUnreadableFiles) {
  // A missing file is no error: the registry is simply empty.
  EXPECT_TRUE(TAliasRegistry::Load(home_ / "aliases.ini").Targets().empty());
  // A folder in the file's place makes the read itself fail. That must throw EZoras naming the
  // path, and ADD_FAILURE catches a Load that returns instead.
  fs::create_directory(home_ / "aliases.ini");
  try {
    TAliasRegistry::Load(home_ / "aliases.ini");
    ADD_FAILURE() << "a folder read as a registry";
  } catch (const EZoras& e) {
    EXPECT_EQ(std::string(e.what()).rfind(
                  "Cannot read the alias registry " + (home_ / "aliases.ini").string() + ": ", 0),
              0u)
        << e.what();
  }
}

TEST_F(AliasesTest, Resolve) {
  const std::string default_db = (home_ / "zoras.db").string();
  // No registry at all.
  TDatabaseTarget t = ResolveDatabaseTarget("PROD", home_);
  EXPECT_EQ(t.alias, "");
  EXPECT_EQ(t.driver, TDriverKind::kSQLite);
  EXPECT_EQ(t.database, default_db);

  WriteAliases("[PROD]\nDriver=PostgreSQL\nDatabase=dbname=zoras\n");
  t = ResolveDatabaseTarget("prod", home_);
  EXPECT_EQ(t.alias, "PROD");
  EXPECT_EQ(t.driver, TDriverKind::kPostgreSQL);
  EXPECT_EQ(t.database, "dbname=zoras");
  // A name that is not in the registry also gets the default database.
  EXPECT_EQ(ResolveDatabaseTarget("OTHER", home_).database, default_db);

  // A broken registry is reported once an alias is asked for, and ignored without one.
  WriteAliases("[PROD]\nDriver=DB2\n");
  // The same broken file throws for a named alias but still lets an empty name resolve to the
  // default database.
  EXPECT_THROW(ResolveDatabaseTarget("PROD", home_), EZoras);
  EXPECT_EQ(ResolveDatabaseTarget("", home_).database, default_db);
}

}  // namespace
}  // namespace zoras
