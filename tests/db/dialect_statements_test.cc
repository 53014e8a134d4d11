// Statement forms the business modules write, run on both drivers: UPDATE with a table
// alias, subqueries beside UNION, result column spellings per table, aggregate types, and
// the page clause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/database.h"
#include "db/db_test_util.h"
#include "db/dialect.h"
#include "db/sql_params.h"

namespace zoras {
namespace {

// Two tables spell the column CMP differently; the first CREATE TABLE used to win for
// every table on PostgreSQL.
constexpr const char* kSchema = R"sql(
CREATE TABLE USR (
  IdUsr INTEGER NOT NULL PRIMARY KEY,
  Cmp VARCHAR(10)
);
CREATE TABLE SES (
  SID VARCHAR(20) NOT NULL PRIMARY KEY,
  CMP VARCHAR(10),
  Big BIGINT,
  Started TIMESTAMP
);
CREATE TABLE OSB (
  IdOsb INTEGER NOT NULL PRIMARY KEY,
  KrtBnk VARCHAR(20),
  SfSgs CHAR(1),
  NZV VARCHAR(40)
);
CREATE TABLE KOMITENT (
  KOMITENT_ID INTEGER NOT NULL PRIMARY KEY
);
)sql";

// Fixture for each TEST_P below. TDdlTest::SetUp runs kSchema on a fresh database and takes its
// column spellings, so each test starts with the four tables empty and conn_ open on them.
class DialectStatementsTest : public TDdlTest {
 protected:
  // TDdlTest keeps only a string_view of the DDL, so the text passed here must outlive the
  // fixture; kSchema is a static literal.
  DialectStatementsTest() : TDdlTest(kSchema) {}
  // Lists the result's column names in result order, so a test can check both the spelling and the
  // suffix given to duplicates.
  std::vector<std::string> Names(const TMemTable& t) {
    std::vector<std::string> names;
    for (const auto& f : t.FieldDefs()) names.push_back(f.name);
    return names;
  }

  // Takes the table by value so the cursor can be moved without touching the caller's copy. It
  // reads one integer column from every row, in the order the query returned them.
  std::vector<int64_t> Column(TMemTable t, std::string_view name) {
    std::vector<int64_t> out;
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName(name).AsInteger());
    return out;
  }

};

// Each TEST_P runs once per driver; TDriverTest::SetUp skips the PostgreSQL run when no test
// database is configured.
INSTANTIATE_TEST_SUITE_P(Drivers, DialectStatementsTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// The consent update writes "UPDATE OSB O SET O.SFSGS = ..."; both databases refused it.
TEST_P(DialectStatementsTest, RegressionUpdateWithTableAliasRuns) {
  // KOMITENT holds 4711, so the subquery yields 4711 and CHAR turns it into the text '4711' that
  // KrtBnk is compared with. Row 2 holds '4712' and must stay untouched.
  conn_->Execute("INSERT INTO KOMITENT (KOMITENT_ID) VALUES (4711)");
  conn_->Execute("INSERT INTO OSB (IdOsb, KrtBnk, SfSgs) VALUES (1, '4711', 'N')");
  conn_->Execute("INSERT INTO OSB (IdOsb, KrtBnk, SfSgs) VALUES (2, '4712', 'N')");
  // Execute returns the count of rows changed; 1 means only the matching row was updated.
  EXPECT_EQ(
      conn_->Execute("UPDATE OSB O\n"
                     "SET O.SFSGS = :SfSgs\n"
                     "WHERE O.KRTBNK = \n"
                     "CHAR((SELECT KOMITENT_ID FROM KOMITENT WHERE KOMITENT_ID = :IdKomitent))",
                     {{"SfSgs", TValue::Text("D")}, {"IdKomitent", TValue::Integer(4711)}}),
      1);
  EXPECT_EQ(Column(conn_->Query("SELECT IdOsb FROM OSB WHERE SfSgs = 'D'"), "IdOsb"),
            std::vector<int64_t>{1});
  // Several qualified targets, AS already there, and a qualifier inside a SET value.
  EXPECT_EQ(conn_->Execute("UPDATE OSB AS O SET O.SfSgs = 'X', O.NZV = O.KrtBnk WHERE O.IdOsb = 2"),
            1);
  // Row 2 shows that a qualified column inside a SET value still reads the row's own value: NZV
  // takes KrtBnk '4712'.
  TMemTable t = conn_->Query("SELECT SfSgs, NZV FROM OSB WHERE IdOsb = 2");
  EXPECT_EQ(t.FieldByName("SfSgs").AsString(), "X");
  EXPECT_EQ(t.FieldByName("NZV").AsString(), "4712");
}

// One name for text columns of different types (VARCHAR, CHAR) could not be typed on
// PostgreSQL ("inconsistent types deduced for parameter").
TEST_P(DialectStatementsTest, RegressionOneTextParameterMeetsTextColumnsOfSeveralTypes) {
  // The one parameter K feeds a VARCHAR(20) and a CHAR(1) column in both statements; 'D' fits
  // both.
  conn_->Execute("INSERT INTO OSB (IdOsb, KrtBnk, SfSgs) VALUES (1, :K, :K)",
                 {{"K", TValue::Text("D")}});
  EXPECT_EQ(Column(conn_->Query("SELECT IdOsb FROM OSB WHERE KrtBnk = :K AND SfSgs = :K",
                                {{"K", TValue::Text("D")}}),
                   "IdOsb"),
            std::vector<int64_t>{1});
}

// SQLite lost the parentheses of "IN (SELECT ...)" when UNION followed.
TEST_P(DialectStatementsTest, RegressionSubqueryBesideUnionKeepsItsParentheses) {
  // Rows 1 to 3, where only row 2 has SfSgs 'D', and KOMITENT holds 3. So each case's expected ids
  // are the union of 2 (or 1 from a filter) and 3.
  for (int id : {1, 2, 3})
    conn_->Execute("INSERT INTO OSB (IdOsb, SfSgs) VALUES (:I, :S)",
                   {{"I", TValue::Integer(id)}, {"S", TValue::Text(id == 2 ? "D" : "N")}});
  conn_->Execute("INSERT INTO KOMITENT (KOMITENT_ID) VALUES (3)");
  const struct {
    const char* sql;
    std::vector<int64_t> ids;
  } cases[] = {
      {"SELECT IdOsb FROM OSB WHERE IdOsb IN (SELECT KOMITENT_ID FROM KOMITENT) "
       "UNION SELECT IdOsb FROM OSB WHERE SfSgs = 'D' ORDER BY 1",
       {2, 3}},
      {"SELECT IdOsb FROM OSB WHERE SfSgs = 'D' UNION "
       "SELECT IdOsb FROM OSB WHERE IdOsb IN (SELECT KOMITENT_ID FROM KOMITENT) ORDER BY 1",
       {2, 3}},
      {"SELECT IdOsb FROM (SELECT IdOsb FROM OSB WHERE IdOsb < 2) P UNION ALL "
       "SELECT KOMITENT_ID FROM KOMITENT ORDER BY 1",
       {1, 3}},
      {"SELECT IdOsb FROM OSB WHERE IdOsb IN ((SELECT KOMITENT_ID FROM KOMITENT) UNION "
       "(SELECT 1 FROM OSB)) ORDER BY 1",
       {1, 3}},
  };
  // The trace names the failing statement, since every case shares one assertion line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Column(conn_->Query(c.sql), "IdOsb"), c.ids);
  }
}

// Spellings came from one map where the first CREATE TABLE won: SES's column read "Cmp"
// on PostgreSQL and "CMP" on SQLite.
TEST_P(DialectStatementsTest, RegressionColumnsTakeTheSpellingOfTheirOwnTable) {
  // One row in each table, so the cross join below returns a row; only the names are checked.
  conn_->Execute("INSERT INTO USR (IdUsr, Cmp) VALUES (1, 'a')");
  conn_->Execute("INSERT INTO SES (SID, CMP) VALUES ('s', 'b')");
  // A name that repeats gets "_1" added in its own table's spelling, so the suffix follows
  // whichever table comes second. A column named in the select list keeps the spelling written
  // there ("cmp").
  const struct {
    const char* sql;
    std::vector<std::string> names;
  } cases[] = {
      {"SELECT * FROM SES", {"SID", "CMP", "Big", "Started"}},
      {"SELECT * FROM USR", {"IdUsr", "Cmp"}},
      {"SELECT S.*, U.* FROM SES S, USR U", {"SID", "CMP", "Big", "Started", "IdUsr", "Cmp_1"}},
      {"SELECT U.*, S.* FROM SES S, USR U", {"IdUsr", "Cmp", "SID", "CMP_1", "Big", "Started"}},
      {"SELECT cmp FROM SES", {"cmp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Names(conn_->Query(c.sql)), c.names);
  }
}

// COUNT(*) was i4 on SQLite and i8 on PostgreSQL.
TEST_P(DialectStatementsTest, RegressionAggregatesHaveOneTypeOnEveryDriver) {
  // One OSB row with IdOsb 1, and one SES row with Big 5 and Started at midnight, so the
  // aggregates have values to type.
  conn_->Execute("INSERT INTO OSB (IdOsb) VALUES (1)");
  conn_->Execute("INSERT INTO SES (SID, Big, Started) VALUES ('s', 5, :T)",
                 {{"T", TValue::DateTime(TDateTime::Encode(2008, 3, 5))}});
  // COUNT and SUM are kI8 even over no rows (IdOsb < 0). MAX of an INTEGER column stays kI4, MIN
  // of BIGINT is kI8, and "MAX (" with a space is still read as the aggregate.
  const struct {
    const char* sql;
    TFieldType type;
  } cases[] = {
      {"SELECT COUNT(*) AS RECORDCOUNT FROM OSB", TFieldType::kI8},
      {"SELECT COUNT(*) AS N FROM OSB WHERE IdOsb < 0", TFieldType::kI8},
      {"SELECT COUNT(DISTINCT IdOsb) AS N FROM OSB", TFieldType::kI8},
      {"SELECT SUM(IdOsb) AS S FROM OSB", TFieldType::kI8},
      {"SELECT SUM(O.IdOsb) AS S FROM OSB O WHERE IdOsb < 0", TFieldType::kI8},
      {"SELECT SUM(Big) AS S FROM SES", TFieldType::kI8},
      {"SELECT MAX (IdOsb) AS M FROM OSB", TFieldType::kI4},
      {"SELECT MIN(Big) AS M FROM SES", TFieldType::kI8},
      // A timestamp at midnight is still a date-time.
      {"SELECT MAX(Started) AS M FROM SES", TFieldType::kDateTime},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    TMemTable t = conn_->Query(c.sql);
    ASSERT_EQ(t.FieldCount(), 1u);
    EXPECT_EQ(t.FieldDef(0).type, c.type);
  }
  // Beside the type, the value must come through: SUM over the one row with Big 5.
  EXPECT_EQ(conn_->Query("SELECT SUM(Big) AS S FROM SES").FieldByName("S").AsInteger(), 5);
}

// Ids 1 to 25 give pages of known content.
TEST_P(DialectStatementsTest, PageClauseReadsOnePage) {
  for (int id = 1; id <= 25; ++id)
    conn_->Execute("INSERT INTO OSB (IdOsb) VALUES (:I)", {{"I", TValue::Integer(id)}});
  // Offset 20 of 25 leaves 21..25. In DESC order, offset 1 skips 25, so size 3 gives 24, 23, 22,
  // and offset 30 gives no rows. The union yields 1, 2, 24, 25, so size 2 from offset 1 gives 2,
  // 24. A trailing ';' and comments must not break the clause.
  const struct {
    const char* sql;
    int64_t size, offset;
    std::vector<int64_t> ids;
  } cases[] = {
      {"SELECT IdOsb FROM OSB ORDER BY IdOsb", 10, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"SELECT IdOsb FROM OSB ORDER BY IdOsb;", 10, 20, {21, 22, 23, 24, 25}},
      {"SELECT IdOsb FROM OSB WHERE IdOsb > :Min ORDER BY IdOsb DESC -- newest first",
       3,
       1,
       {24, 23, 22}},
      {"SELECT IdOsb FROM OSB ORDER BY IdOsb /* all */", 5, 30, {}},
      {"SELECT IdOsb FROM OSB WHERE IdOsb < 3 UNION SELECT IdOsb FROM OSB WHERE IdOsb > 23 "
       "ORDER BY 1",
       2,
       1,
       {2, 24}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    // Min is used by only one case; AppendPageClause adds its own page parameters to this same
    // set.
    TSqlParams params{{"Min", TValue::Integer(0)}};
    const std::string sql = AppendPageClause(c.sql, c.size, c.offset, &params);
    EXPECT_EQ(Column(conn_->Query(sql, params), "IdOsb"), c.ids);
  }
}

// Each case must throw EDatabaseError: a size of 0, a negative offset, a statement that already
// limits its rows at the top, or an empty statement.
TEST(DialectPageTest, PageClauseRefusesWhatIsNoPage) {
  const struct {
    const char* sql;
    int64_t size, offset;
  } cases[] = {
      {"SELECT A FROM T", 0, 0},
      {"SELECT A FROM T", 10, -1},
      {"SELECT A FROM T LIMIT 5", 10, 0},
      {"SELECT A FROM T FETCH FIRST 5 ROWS ONLY", 10, 0},
      {"", 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    TSqlParams params;
    EXPECT_THROW(AppendPageClause(c.sql, c.size, c.offset, &params), EDatabaseError);
  }
  // A LIMIT inside a subquery does not count as the statement's own. The clause starts on a new
  // line so a trailing line comment cannot swallow it. Size and offset are bound as parameters,
  // not written into the text.
  TSqlParams params;
  EXPECT_EQ(AppendPageClause("SELECT A FROM T WHERE B IN (SELECT B FROM U LIMIT 1) -- x", 10, 20,
                             &params),
            "SELECT A FROM T WHERE B IN (SELECT B FROM U LIMIT 1) -- x\n"
            "LIMIT :zoras_page_size OFFSET :zoras_page_offset");
  EXPECT_EQ(params.Find("zoras_page_size")->AsInteger(), 10);
  EXPECT_EQ(params.Find("zoras_page_offset")->AsInteger(), 20);
}

// On SQLite the update alias gets AS and SET targets lose their qualifier, while qualified columns
// in values and WHERE keep it. Parenthesized UNION members lose their parentheses, but IN
// subqueries and derived tables keep theirs.
TEST(DialectStatementsTextTest, UpdateAliasAndUnionMembers) {
  const struct {
    const char* sql;
    const char* sqlite;
  } cases[] = {
      {"UPDATE OSB O SET O.SFSGS = :S, O.NZV = O.KRTBNK WHERE O.KRTBNK = :K",
       "UPDATE OSB AS O SET SFSGS = :S, NZV = O.KRTBNK WHERE O.KRTBNK = :K"},
      {"UPDATE OSB SET SFSGS = :S", "UPDATE OSB SET SFSGS = :S"},
      {"SELECT A FROM T WHERE A IN (SELECT B FROM U) UNION SELECT C FROM V",
       "SELECT A FROM T WHERE A IN (SELECT B FROM U) UNION SELECT C FROM V"},
      {"SELECT A FROM (SELECT B FROM U) X UNION SELECT C FROM V",
       "SELECT A FROM (SELECT B FROM U) X UNION SELECT C FROM V"},
      {"(SELECT A FROM T) UNION ALL (SELECT B FROM U)",
       "SELECT A FROM T UNION ALL SELECT B FROM U"},
  };
  for (const auto& c : cases) EXPECT_EQ(TranslateSql(c.sql, TDriverKind::kSQLite), c.sqlite);
}

}  // namespace
}  // namespace zoras
