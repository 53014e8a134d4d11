// Text order on both drivers: the Slovenian order of ICU, with ties broken by bytes, on
// text columns declared in the schema.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/database.h"
#include "db/db_test_util.h"
#include "db/dialect.h"
#include "db/sql_params.h"

namespace zoras {
namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE NAMES (
  ID INTEGER NOT NULL PRIMARY KEY,
  NAME VARCHAR(20) NOT NULL,
  CODE CHAR(10),
  NOTE TEXT
);
CREATE INDEX NAMES_NAME ON NAMES (NAME);
)sql";

// As a Slovenian dictionary has them: č after c, š after s, ž after z; a lower-case
// letter before its capital only where nothing else tells the words apart.
const std::vector<std::string> kSlovenianOrder = {
    "ana", "Ana", "cesar", "čas", "Čebela", "Dan", "sok", "Šola", "Zala", "zebra", "Žaba",
};

class DialectCollationTest : public TDdlTest {
 protected:
  DialectCollationTest() : TDdlTest(kSchema) {}
  void SetUp() override {
    TDdlTest::SetUp();
    if (IsSkipped()) return;
    // Inserted in an order unlike the expected one.
    std::vector<std::string> names(kSlovenianOrder.rbegin(), kSlovenianOrder.rend());
    std::swap(names[1], names[6]);
    int id = 0;
    for (const std::string& name : names)
      conn_->Execute("INSERT INTO NAMES (ID, NAME, CODE, NOTE) VALUES (:I, :N, :N, :N)",
                     {{"I", TValue::Integer(++id)}, {"N", TValue::Text(name)}});
  }

  std::vector<std::string> Names(const std::string& sql, const TSqlParams& params = {}) {
    TMemTable t = conn_->Query(sql, params);
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.Field(0).AsString());
    return out;
  }

};

INSTANTIATE_TEST_SUITE_P(Drivers, DialectCollationTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// ORDER BY of names sorted by bytes on SQLite (Č and Š after z) and by the cluster's
// locale on PostgreSQL.
TEST_P(DialectCollationTest, RegressionNamesSortInSlovenianOrderOnEveryDriver) {
  EXPECT_EQ(Names("SELECT NAME FROM NAMES ORDER BY NAME"), kSlovenianOrder);
  EXPECT_EQ(Names("SELECT NOTE FROM NAMES ORDER BY NOTE"), kSlovenianOrder);
  std::vector<std::string> reversed(kSlovenianOrder.rbegin(), kSlovenianOrder.rend());
  EXPECT_EQ(Names("SELECT NAME FROM NAMES ORDER BY NAME DESC"), reversed);
  // Comparisons and the index follow the same order.
  EXPECT_EQ(Names("SELECT NAME FROM NAMES WHERE NAME >= :N AND NAME < :M ORDER BY NAME",
                  {{"N", TValue::Text("c")}, {"M", TValue::Text("d")}}),
            (std::vector<std::string>{"cesar", "čas", "Čebela"}));
  EXPECT_EQ(Names("SELECT MAX(NAME) AS M FROM NAMES"), (std::vector<std::string>{"Žaba"}));
  // A page of the listing is the page production sees.
  TSqlParams params;
  const std::string page =
      AppendPageClause("SELECT NAME FROM NAMES ORDER BY NAME, ID", 3, 3, &params);
  EXPECT_EQ(Names(page, params), (std::vector<std::string>{"čas", "Čebela", "Dan"}));
}

// Text that the collation finds equal but whose bytes differ stays apart: equality, keys
// and DISTINCT are by bytes, and the order between such texts is their byte order on both
// drivers.
TEST_P(DialectCollationTest, TiesAreBrokenByBytes) {
  const std::string composed = "\u010Da";     // č as one code point
  const std::string decomposed = "c\u030Ca";  // c and a combining caron
  conn_->Execute("DELETE FROM NAMES");
  conn_->Execute("INSERT INTO NAMES (ID, NAME) VALUES (1, :N)", {{"N", TValue::Text(composed)}});
  conn_->Execute("INSERT INTO NAMES (ID, NAME) VALUES (2, :N)", {{"N", TValue::Text(decomposed)}});
  conn_->Execute("INSERT INTO NAMES (ID, NAME) VALUES (3, 'ana')");
  conn_->Execute("INSERT INTO NAMES (ID, NAME) VALUES (4, 'Ana')");
  EXPECT_EQ(Names("SELECT NAME FROM NAMES ORDER BY NAME"),
            (std::vector<std::string>{"ana", "Ana", decomposed, composed}));
  EXPECT_EQ(Names("SELECT NAME FROM NAMES WHERE NAME = :N", {{"N", TValue::Text(composed)}}),
            std::vector<std::string>{composed});
  EXPECT_EQ(Names("SELECT NAME FROM NAMES WHERE NAME = 'ana'"), std::vector<std::string>{"ana"});
  EXPECT_EQ(conn_->Query("SELECT COUNT(DISTINCT NAME) AS N FROM NAMES").Field(0).AsInteger(), 4);
}

TEST(DialectCollationTextTest, TextColumnsOfTheDdlGetTheCollation) {
  const struct {
    const char* ddl;
    const char* translated;
  } cases[] = {
      {"CREATE TABLE T (A VARCHAR(10) NOT NULL, B TEXT COLLATE \"C\", C INTEGER, D CHAR(1),\n"
       "  E DECIMAL(18,2), PRIMARY KEY (A))",
       "CREATE TABLE T (A VARCHAR(10) COLLATE zoras_sl NOT NULL, B TEXT COLLATE \"C\", C "
       "INTEGER, D CHAR(1) COLLATE zoras_sl,\n  E DECIMAL(18,2), PRIMARY KEY (A))"},
      {"ALTER TABLE T ADD COLUMN F character varying(8)",
       "ALTER TABLE T ADD COLUMN F character varying(8) COLLATE zoras_sl"},
      {"CREATE INDEX I ON T (A)", "CREATE INDEX I ON T (A)"},
      // A script that does not start with DDL (PostgreSQL runs a script at once).
      {"INSERT INTO U VALUES ('x');\nCREATE TABLE V (A TEXT);",
       "INSERT INTO U VALUES ('x');\nCREATE TABLE V (A TEXT COLLATE zoras_sl);"},
      {"SELECT CAST(A AS VARCHAR(10)) FROM T", "SELECT CAST(A AS VARCHAR(10)) FROM T"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TranslateSql(c.ddl, TDriverKind::kSQLite), c.translated);
    EXPECT_EQ(TranslateSql(c.ddl, TDriverKind::kPostgreSQL), c.translated);
  }
}

}  // namespace
}  // namespace zoras
