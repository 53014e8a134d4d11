/*
 * Tests the database drivers on SQLite and, when a server is configured, on PostgreSQL. The
 * parameterised DriverTest and StatementBoundTest suites run each case once per driver through the
 * fixture's `conn_` and `Open()`, while the plain TEST cases build their own TScratchDatabase.
 * Statements are written in a DB2-like dialect (NEXTVAL FOR, SYSIBM.SYSDUMMY1, DECODE, NVL, CHAR),
 * and the tests check that both drivers rewrite and bind them to give the same rows, column names
 * and field types. SqlTextTest checks the text rewrites alone, with no database. The last part
 * checks the time bound on each statement, using a TCP relay that can freeze to stand for a server
 * that stops answering.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <set>
#include <thread>

#include "base/clock.h"
#include "db/database.h"
#include "db/db_test_util.h"
#include "db/dialect.h"
#include "db/sql_params.h"
#include "support/error_of.h"
#include "support/packet_view.h"

namespace zoras {
namespace {

// Shorthand for TDateTime::Encode with the time parts defaulting to zero, so Dt(2008, 3, 5) is
// midnight of that day.
TDateTime Dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return TDateTime::Encode(y, mo, d, h, mi, s, ms);
}

// Lower-cases byte by byte through unsigned char, because std::tolower on a negative char is
// undefined. Used to find a table name or the word 'unique' in driver errors, whatever case each
// driver writes them in.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The tables of the tests, in the forms the schema files use.
constexpr const char* kSchema = R"sql(
CREATE TABLE ALLTYPES (
  ID INTEGER NOT NULL PRIMARY KEY,
  S VARCHAR(10),
  C CHAR(5),
  I2 SMALLINT,
  I4 INTEGER,
  I8 BIGINT,
  R8 DOUBLE PRECISION,
  Amount DECIMAL(18,4),
  Dan DATE,
  Cas TIMESTAMP,
  Ura TIME,
  Opis TEXT
);
CREATE TABLE OSB (
  IdOsb INTEGER NOT NULL PRIMARY KEY,
  SfOsb VARCHAR(20),
  KrtBnk VARCHAR(20),
  SfSgs CHAR(1),
  SfCfi VARCHAR(6),
  Limit DECIMAL(18,2),
  DATUM_VELJAVE DATE
);
CREATE TABLE KOMITENT (
  KOMITENT_ID INTEGER NOT NULL PRIMARY KEY,
  NAZIV VARCHAR(40)
);
CREATE TABLE KUPON (
  IdKupon INTEGER NOT NULL PRIMARY KEY,
  ZdnDanTrg DATE,
  PrvDan DATE,
  PrvDanTrg DATE
);
CREATE SEQUENCE SEQ_TEST START WITH 100 INCREMENT BY 1;
)sql";

// Each test starts from kSchema, created by the base fixture on the parameter's driver. Count
// reads COUNT(*) through the shared connection, so while conn_ has a transaction open it sees that
// transaction's uncommitted rows, as RollbackLeavesNothingCommitKeepsAll relies on.
class DriverTest : public TDdlTest {
 protected:
  DriverTest() : TDdlTest(kSchema) {}
  // Builds the statement by concatenation, so it is only for the tests' own fixed table names,
  // never for values.
  int64_t Count(std::string_view table) {
    return conn_->Query("SELECT COUNT(*) AS N FROM " + std::string(table))
        .FieldByName("N")
        .AsInteger();
  }
};

// Every TEST_P of DriverTest below runs once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Drivers, DriverTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// Writes one row holding a value of every column type through named parameters, reads it back with
// SELECT *, and checks each column's name, type, width, scale and value; then it binds each value
// again in a WHERE to find the row. The values sit at edges: SMALLINT's minimum, INTEGER's
// maximum, 9007199254740993 (2^53 + 1, which a double cannot hold exactly), a text with a quote,
// and a 5000-character memo ending in quote and comment marks.
TEST_P(DriverTest, EveryTypeRoundTrips) {
  const struct {
    const char* column;
    TValue value;
    TFieldType type;
    int width;
    int decimals;
  } cases[] = {
      {"S", TValue::Text("O'Brien \xC4\x8D"), TFieldType::kString, 10, 0},
      {"C", TValue::Text("AB"), TFieldType::kString, 5, 0},
      {"I2", TValue::Integer(-32768), TFieldType::kI2, 0, 0},
      {"I4", TValue::Integer(2147483647), TFieldType::kI4, 0, 0},
      {"I8", TValue::Integer(9007199254740993), TFieldType::kI8, 0, 0},
      {"R8", TValue::Float(0.1), TFieldType::kR8, 0, 0},
      {"Amount", TValue::Decimal("-1234.5678"), TFieldType::kFixed, 18, 4},
      {"Dan", TValue::Date(Dt(2008, 3, 5)), TFieldType::kDate, 0, 0},
      {"Cas", TValue::DateTime(Dt(2008, 3, 5, 14, 2, 11, 250)), TFieldType::kDateTime, 0, 0},
      {"Ura", TValue::Time(Dt(1899, 12, 30, 23, 59, 58, 7)), TFieldType::kTime, 0, 0},
      {"Opis", TValue::Text(std::string(5000, 'x') + "'\"--/*"), TFieldType::kMemo, 0, 0},
  };
  // ID is bound first, then each case appends its column and parameter, giving INSERT INTO
  // ALLTYPES (ID, S, C, ...) VALUES (:ID, :S, :C, ...).
  TSqlParams params{{"ID", TValue::Integer(1)}};
  std::string columns = "ID", values = ":ID";
  for (const auto& c : cases) {
    params.Set(c.column, c.value);
    columns += std::string(", ") + c.column;
    values += std::string(", :") + c.column;
  }
  EXPECT_EQ(
      conn_->Execute("INSERT INTO ALLTYPES (" + columns + ") VALUES (" + values + ")", params), 1);

  TMemTable t = conn_->Query("SELECT * FROM ALLTYPES");
  ASSERT_EQ(t.RecordCount(), 1u);
  // There is one field per case plus ID, so the field at i + 1 belongs to cases[i].
  ASSERT_EQ(t.FieldCount(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.column);
    const TFieldDef& f = t.FieldDef(i + 1);
    EXPECT_EQ(f.name, c.column);
    EXPECT_EQ(f.type, c.type);
    // A width of zero in a case means the width is not checked for that type.
    if (c.width != 0) {
      EXPECT_EQ(f.width, c.width);
    }
    EXPECT_EQ(f.decimals, c.decimals);
    // Streaming AsString prints the value read back whenever it differs from the one written.
    EXPECT_EQ(t.Value(i + 1), c.value) << t.Value(i + 1).AsString();
  }

  // The same values find the row again when bound as parameters of a WHERE.
  for (const auto& c : cases) {
    // The lookup skips the memo and the float column; every other value must find exactly the one
    // row.
    if (c.type == TFieldType::kMemo || c.type == TFieldType::kR8) continue;
    SCOPED_TRACE(c.column);
    EXPECT_EQ(conn_
                  ->Query(std::string("SELECT ID FROM ALLTYPES WHERE ") + c.column + " = :V",
                          {{"V", c.value}})
                  .RecordCount(),
              1u);
  }
}

// An unset TValue() binds as SQL NULL. Parameter names match the statement without regard to case
// ('id' binds :ID), and a name used twice (:S for two columns) binds one value to both places.
TEST_P(DriverTest, NullsAndOneNameUsedTwice) {
  conn_->Execute("INSERT INTO OSB (IdOsb, SfOsb, KrtBnk) VALUES (:ID, :S, :K)",
                 {{"ID", TValue::Integer(1)}, {"S", TValue()}, {"K", TValue::Text("A1")}});
  conn_->Execute("INSERT INTO OSB (IdOsb, SfOsb, KrtBnk) VALUES (:ID, :S, :S)",
                 {{"id", TValue::Integer(2)}, {"s", TValue::Text("B2")}});
  TMemTable t = conn_->Query("SELECT IdOsb, SfOsb FROM OSB WHERE SfOsb IS NULL");
  ASSERT_EQ(t.RecordCount(), 1u);
  EXPECT_EQ(t.FieldByName("IdOsb").AsInteger(), 1);
  EXPECT_TRUE(t.FieldByName("SfOsb").IsNull());

  // :X and :x are one parameter. Row 2 has 'B2' in both SfOsb and KrtBnk and row 1 has neither, so
  // the row count is 1, not 2.
  t = conn_->Query("SELECT IdOsb FROM OSB WHERE SfOsb = :X OR KrtBnk = :x ORDER BY IdOsb",
                   {{"X", TValue::Text("B2")}});
  EXPECT_EQ(t.RecordCount(), 1u);
  EXPECT_EQ(t.FieldByName("IdOsb").AsInteger(), 2);

  // A null parameter the database has to type from nothing but IS NULL.
  EXPECT_EQ(conn_->Query("SELECT IdOsb FROM OSB WHERE :N IS NULL", {{"N", TValue()}}).RecordCount(),
            2u);
}

// A parameter with no bound value fails with its name spelled as the statement writes it (KrtBnk).
// The key SFOSB still binds :SfOsb despite the different case, so the error is about KrtBnk alone.
TEST_P(DriverTest, ParameterWithoutValueIsNamed) {
  EXPECT_EQ(ErrorOf([&] {
              conn_->Query("SELECT IdOsb FROM OSB WHERE SfOsb = :SfOsb AND KrtBnk = :KrtBnk",
                           {{"SFOSB", TValue::Text("x")}});
            }),
            "Parameter 'KrtBnk' has no value");
}

// A value holding quotes is bound as data. It is stored and found again exactly, and the WHERE
// matches only its own row, not the second row as a spliced-in OR '1'='1' would.
TEST_P(DriverTest, ParametersAreNeverPartOfTheStatement) {
  const std::string hostile = "x' OR '1'='1";
  conn_->Execute("INSERT INTO OSB (IdOsb, SfOsb) VALUES (1, :S)", {{"S", TValue::Text(hostile)}});
  conn_->Execute("INSERT INTO OSB (IdOsb, SfOsb) VALUES (2, 'other')");
  TMemTable t =
      conn_->Query("SELECT SfOsb FROM OSB WHERE SfOsb = :S", {{"S", TValue::Text(hostile)}});
  ASSERT_EQ(t.RecordCount(), 1u);
  EXPECT_EQ(t.FieldByName("SfOsb").AsString(), hostile);
  // ':S' inside a literal and a comment is text, not a parameter.
  t = conn_->Query("SELECT ':S' AS T /* :S */ FROM OSB -- :Missing\nWHERE IdOsb = :I",
                   {{"I", TValue::Integer(2)}});
  // The query ran even though :Missing after -- has no value, so the line comment ends at its
  // newline and the WHERE after it still binds :I.
  EXPECT_EQ(t.FieldByName("T").AsString(), ":S");
}

// Each driver must compare a parameter with a column of another type: the text '7' against the
// INTEGER key, and the integer 1001 against the VARCHAR KrtBnk holding '1001'.
TEST_P(DriverTest, ParametersMeetColumnsOfOtherTypes) {
  conn_->Execute("INSERT INTO OSB (IdOsb, KrtBnk) VALUES (7, '1001')");
  // Bound as text and compared with an integer column.
  EXPECT_EQ(conn_->Query("SELECT IdOsb FROM OSB WHERE IdOsb = :ID", {{"ID", TValue::Text("7")}})
                .RecordCount(),
            1u);
  // Bound as an integer and compared with a text column.
  EXPECT_EQ(conn_->Query("SELECT IdOsb FROM OSB WHERE KrtBnk = :K", {{"K", TValue::Integer(1001)}})
                .RecordCount(),
            1u);
  // A boolean, a float and a decimal in expressions.
  TMemTable t = conn_->Query(
      "SELECT CASE WHEN :B THEN 1 ELSE 0 END AS YES, IdOsb * :F AS HALF, IdOsb + :D AS DEC1 "
      "FROM OSB",
      {{"B", TValue::Boolean(true)}, {"F", TValue::Float(0.5)}, {"D", TValue::Decimal("0.25")}});
  // With IdOsb 7, 7 * 0.5 = 3.5 and 7 + 0.25 = 7.25; the decimal result is read through AsFloat on
  // both drivers.
  EXPECT_EQ(t.FieldByName("YES").AsInteger(), 1);
  EXPECT_DOUBLE_EQ(t.FieldByName("HALF").AsFloat(), 3.5);
  EXPECT_DOUBLE_EQ(t.FieldByName("DEC1").AsFloat(), 7.25);
}

// Two threads, each on its own connection, draw 40 values apiece from SEQ_TEST, which starts at
// 100. All 80 values must be distinct and cover exactly 100 to 179.
TEST_P(DriverTest, NextValIsDistinctAcrossConnections) {
  constexpr int kPerThread = 40;
  std::vector<int64_t> got[2];
  std::vector<std::thread> threads;
  for (auto& out : got) {
    // `out` is captured as a pointer to one element of `got`, so each thread appends only to its
    // own vector and no lock is needed.
    threads.emplace_back([&, out = &out] {
      auto conn = Open();
      for (int i = 0; i < kPerThread; ++i) {
        TMemTable t = conn->Query("SELECT NEXTVAL FOR SEQ_TEST AS NewId FROM SYSIBM.SYSDUMMY1");
        out->push_back(t.FieldByName("NewId").AsInteger());
      }
    });
  }
  // The threads are joined before `got` is read, which orders their writes before the reads.
  for (auto& t : threads) t.join();
  std::set<int64_t> all(got[0].begin(), got[0].end());
  all.insert(got[1].begin(), got[1].end());
  // 80 distinct values from 100 to 179 (100 + 2 * 40 - 1) leave no gap and no repeat.
  EXPECT_EQ(all.size(), 2u * kPerThread);
  EXPECT_EQ(*all.begin(), 100);
  EXPECT_EQ(*all.rbegin(), 100 + 2 * kPerThread - 1);

  // Lower-case keywords and extra whitespace are still recognised. The alias keeps the case it is
  // written in, the column is typed as I8, and the value is the 81st drawn, 180.
  TMemTable t = conn_->Query("select  nextval  for seq_test as id\n  from sysibm.SYSDUMMY1");
  EXPECT_EQ(t.FieldDef(0).name, "id");
  EXPECT_EQ(t.FieldDef(0).type, TFieldType::kI8);
  EXPECT_EQ(t.FieldByName("id").AsInteger(), 100 + 2 * kPerThread);

  // ErrorOf gives "(no error)" when the call does not throw, so EXPECT_NE requires the unknown
  // sequence to fail.
  EXPECT_NE(
      ErrorOf([&] { conn_->Query("SELECT NEXTVAL FOR NO_SUCH_SEQ AS X FROM SYSIBM.SYSDUMMY1"); }),
      "(no error)");
}

// SYSIBM.SYSDUMMY1 acts as a one-row table whose IBMREQD is 'Y', also under an alias and in a
// WHERE.
TEST_P(DriverTest, DummyTableInOtherStatements) {
  TMemTable t = conn_->Query("SELECT 1 AS ONE FROM SYSIBM.SYSDUMMY1");
  EXPECT_EQ(t.FieldByName("ONE").AsInteger(), 1);
  t = conn_->Query("SELECT COUNT(*) AS N FROM SYSIBM.SYSDUMMY1 D WHERE D.IBMREQD = 'Y'");
  EXPECT_EQ(t.FieldByName("N").AsInteger(), 1);
}

// DECODE(NVL(...)) maps a null or 1900-01-01 ZdnDanTrg to PrvDan and any other value to PrvDanTrg.
// The same expression is used in the select list and in ORDER BY.
TEST_P(DriverTest, DecodeNvlToDate) {
  const char* insert =
      "INSERT INTO KUPON (IdKupon, ZdnDanTrg, PrvDan, PrvDanTrg) VALUES (:I, :Z, :P, :T)";
  const TValue prv = TValue::Date(Dt(2010, 1, 1)), trg = TValue::Date(Dt(2011, 1, 1));
  conn_->Execute(insert, {{"I", TValue::Integer(1)}, {"Z", TValue()}, {"P", prv}, {"T", trg}});
  conn_->Execute(insert, {{"I", TValue::Integer(2)},
                          {"Z", TValue::Date(Dt(1900, 1, 1))},
                          {"P", TValue::Date(Dt(2009, 1, 1))},
                          {"T", trg}});
  conn_->Execute(insert, {{"I", TValue::Integer(3)},
                          {"Z", TValue::Date(Dt(2005, 5, 5))},
                          {"P", prv},
                          {"T", TValue::Date(Dt(2008, 1, 1))}});
  // Row 1: a null ZdnDanTrg becomes 1900-01-01 through NVL, so it takes PrvDan 2010-01-01. Row 2:
  // 1900-01-01 gives PrvDan 2009-01-01. Row 3: 2005-05-05 gives PrvDanTrg 2008-01-01. Sorted on
  // that, the order is 3, 2, 1.
  const std::string expr =
      "DECODE( NVL(ZdnDanTrg, TO_DATE('01/01/1900','mm/dd/yyyy')) , "
      "TO_DATE('01/01/1900','mm/dd/yyyy') , PrvDan , PrvDanTrg )";
  TMemTable t = conn_->Query("SELECT IdKupon, " + expr + " AS Zacetek FROM KUPON ORDER BY " + expr);
  ASSERT_EQ(t.RecordCount(), 3u);
  // Both drivers must type the DECODE of dates as a date, not as text.
  EXPECT_EQ(t.FieldByName("Zacetek").Type(), TFieldType::kDate);
  const int64_t order[] = {3, 2, 1};
  const TDateTime start[] = {Dt(2008, 1, 1), Dt(2009, 1, 1), Dt(2010, 1, 1)};
  // Checks the current row, then moves on with Next.
  for (int i = 0; i < 3; ++i, t.Next()) {
    EXPECT_EQ(t.FieldByName("IdKupon").AsInteger(), order[i]);
    EXPECT_EQ(t.FieldByName("Zacetek").AsDateTime(), start[i]);
  }

  // TO_DATE reads each pattern. DECODE takes search and result pairs with an optional last
  // default; with no default and no match (E) it yields NULL.
  t = conn_->Query(
      "SELECT TO_DATE('2008-03-05','yyyy-mm-dd') AS A, TO_DATE('05.03.2008','dd.mm.yyyy') AS B, "
      "DECODE(2, 1, 'one', 2, 'two', 'many') AS C, DECODE(3, 1, 'one', 'many') AS D, "
      "DECODE(3, 1, 'one') AS E FROM SYSIBM.SYSDUMMY1");
  EXPECT_EQ(t.FieldByName("A").AsDateTime(), Dt(2008, 3, 5));
  EXPECT_EQ(t.FieldByName("B").AsDateTime(), Dt(2008, 3, 5));
  EXPECT_EQ(t.FieldByName("C").AsString(), "two");
  EXPECT_EQ(t.FieldByName("D").AsString(), "many");
  EXPECT_TRUE(t.FieldByName("E").IsNull());

  // A parameter among the search values, and NVL with a parameter.
  t = conn_->Query(
      "SELECT DECODE(IdKupon, :I, 'hit', 'miss') AS R, NVL(ZdnDanTrg, :D) AS Z FROM KUPON "
      "ORDER BY IdKupon",
      {{"I", TValue::Integer(1)}, {"D", TValue::Date(Dt(2000, 1, 1))}});
  EXPECT_EQ(t.FieldByName("R").AsString(), "hit");
  EXPECT_EQ(t.FieldByName("Z").AsDateTime(), Dt(2000, 1, 1));
  t.Next();
  EXPECT_EQ(t.FieldByName("R").AsString(), "miss");
}

// CHAR of the subquery turns the integer 4711 into the text '4711' so it can equal the VARCHAR
// KrtBnk. Only row 1 changes, so Execute reports one row.
TEST_P(DriverTest, CharOfANumberInUpdate) {
  conn_->Execute("INSERT INTO KOMITENT (KOMITENT_ID, NAZIV) VALUES (4711, 'K')");
  conn_->Execute("INSERT INTO OSB (IdOsb, KrtBnk, SfSgs) VALUES (1, '4711', 'N')");
  conn_->Execute("INSERT INTO OSB (IdOsb, KrtBnk, SfSgs) VALUES (2, '4712', 'N')");
  EXPECT_EQ(
      conn_->Execute("UPDATE OSB\n"
                     "SET SFSGS = :SfSgs\n"
                     "WHERE KRTBNK = \n"
                     "CHAR((SELECT KOMITENT_ID FROM KOMITENT WHERE KOMITENT_ID = :IdKomitent))",
                     {{"SfSgs", TValue::Text("D")}, {"IdKomitent", TValue::Integer(4711)}}),
      1);
  TMemTable t = conn_->Query("SELECT IdOsb, SfSgs FROM OSB WHERE SfSgs = 'D'");
  ASSERT_EQ(t.RecordCount(), 1u);
  EXPECT_EQ(t.FieldByName("IdOsb").AsInteger(), 1);
  // CHAR as a type is left alone.
  t = conn_->Query("SELECT cast('' as Char(20)) AS Checked, CHAR(12) AS N FROM SYSIBM.SYSDUMMY1");
  // A cast to Char(20) keeps its declared width of 20, while CHAR(12) used as a function yields
  // the text '12'.
  EXPECT_EQ(t.FieldByName("Checked").Type(), TFieldType::kString);
  EXPECT_EQ(t.FieldByName("Checked").Def().width, 20);
  EXPECT_EQ(t.FieldByName("N").AsString(), "12");
}

// The filter keeps rows whose trimmed SfCfi is a prefix of 'ESVUFR', or is null. 'ES' and ' E '
// (trimmed to 'E') pass, the null of row 3 passes, and 'DB' does not.
TEST_P(DriverTest, StringFunctionsAndCurrentDate) {
  const char* insert = "INSERT INTO OSB (IdOsb, SfCfi, DATUM_VELJAVE) VALUES (:I, :C, :D)";
  // Today comes from the program's clock. The dates of rows 2 and 3 sit ten days on either side of
  // it, so CURRENT_DATE splits them on whatever day the test runs.
  const TDateTime today = Now().DatePart();
  conn_->Execute(insert, {{"I", TValue::Integer(1)}, {"C", TValue::Text("ES")}, {"D", TValue()}});
  conn_->Execute(insert, {{"I", TValue::Integer(2)},
                          {"C", TValue::Text(" E ")},
                          {"D", TValue::Date(today.AddDays(-10))}});
  conn_->Execute(
      insert, {{"I", TValue::Integer(3)}, {"C", TValue()}, {"D", TValue::Date(today.AddDays(10))}});
  conn_->Execute(insert, {{"I", TValue::Integer(4)}, {"C", TValue::Text("DB")}, {"D", TValue()}});
  TMemTable t = conn_->Query(
      "SELECT IdOsb FROM OSB WHERE 1 = 1\n"
      "AND (LEFT('ESVUFR', LENGTH(LTRIM(RTRIM(SfCFI)))) = LTRIM(RTRIM(SfCFI)) OR SFCFI IS NULL)\n"
      " ORDER BY LENGTH(SfCfi) , SFCFI, IdOsb ");
  std::vector<int64_t> ids;
  for (t.First(); !t.Eof(); t.Next()) ids.push_back(t.FieldByName("IdOsb").AsInteger());
  // NULL lengths sort first on SQLite and last on PostgreSQL; compare the set and the
  // order of the rest.
  ASSERT_EQ(ids.size(), 3u);
  // Once the null row is removed, only rows whose order both drivers agree on are left.
  std::erase(ids, 3);
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 2}));  // " E " is longer than "ES"

  t = conn_->Query(
      "SELECT IdOsb FROM OSB WHERE (DATUM_VELJAVE IS NULL OR DATUM_VELJAVE>CURRENT_DATE) "
      "ORDER BY IdOsb");
  ids.clear();
  for (t.First(); !t.Eof(); t.Next()) ids.push_back(t.FieldByName("IdOsb").AsInteger());
  // Rows 1 and 4 have no date and row 3 lies in the future; row 2, ten days past, is left out.
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 3, 4}));
  t = conn_->Query("SELECT CURRENT_DATE AS TODAY FROM SYSIBM.SYSDUMMY1");
  EXPECT_EQ(t.FieldByName("TODAY").Type(), TFieldType::kDate);
  // CURRENT_DATE must be typed as a date and equal the day taken from Now().
  EXPECT_EQ(t.FieldByName("TODAY").AsDateTime(), today);
}

// Column names follow the statement as written: an alias, a qualified column without its
// qualifier, the table's declared case for *, and a second equal alias with the suffix _1.
TEST_P(DriverTest, ColumnsAreNamedAndTypedAlikeOnEveryDriver) {
  conn_->Execute("INSERT INTO OSB (IdOsb, SfOsb, KrtBnk, Limit) VALUES (1, 'A', 'K1', 10.5)");
  const struct {
    const char* sql;
    std::vector<std::string> names;
  } cases[] = {
      {"SELECT SfOsb, idosb AS NewId, O.KRTBNK FROM OSB O", {"SfOsb", "NewId", "KRTBNK"}},
      {"select sfosb from OSB where SFOSB = 'A'", {"sfosb"}},
      {"SELECT * FROM OSB WHERE sfosb = 'A'",
       {"IdOsb", "SfOsb", "KrtBnk", "SfSgs", "SfCfi", "Limit", "DATUM_VELJAVE"}},
      {"SELECT O.Limit, POG.Limit AS Lim FROM OSB O, OSB POG WHERE O.IdOsb = POG.IdOsb",
       {"Limit", "Lim"}},
      {"SELECT S.KRTBNK AS KRT, 'ABCDEFGHIJ' as KRT FROM OSB S", {"KRT", "KRT_1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    TMemTable t = conn_->Query(c.sql);
    EXPECT_EQ(FieldNames(t), c.names);
  }

  // A literal's width is its length (40 for the two 20-letter runs, 1 for 'E'), and a CAST keeps
  // its declared width. 3000000000 + IdOsb exceeds INTEGER's largest value, 2147483647, so it is
  // typed as I8.
  const struct {
    const char* item;
    TFieldType type;
    int width;
  } items[] = {
      {"'ABCDEFGHIJKLMNOPQRSTABCDEFGHIJKLMNOPQRST' as KRT", TFieldType::kString, 40},
      {"'Splo\xC5\xA1no' as SKUPINA", TFieldType::kString, 7},
      {"'E'as SfGlvEnt", TFieldType::kString, 1},
      {"CAST(0.0 AS FLOAT) as ZAP", TFieldType::kR8, 0},
      {"CAST(NULL AS DATE) AS DanTcn", TFieldType::kDate, 0},
      {"CAST(IdOsb AS VARCHAR(12)) AS T", TFieldType::kString, 12},
      {"MAX(DATUM_VELJAVE) AS LAST", TFieldType::kDate, 0},
      {"(3000000000+IdOsb) as RED", TFieldType::kI8, 0},
  };
  // Every row gets a date so MAX(DATUM_VELJAVE) has a non-null date to return.
  conn_->Execute("UPDATE OSB SET DATUM_VELJAVE = :D", {{"D", TValue::Date(Dt(2020, 2, 29))}});
  for (const auto& c : items) {
    SCOPED_TRACE(c.item);
    // Items holding MAX( run over the whole table and the others get GROUP BY IdOsb. With the
    // single OSB row, both forms give one row.
    const std::string group =
        std::string(c.item).find("MAX(") != std::string::npos ? "" : " GROUP BY IdOsb";
    TMemTable t = conn_->Query(std::string("SELECT ") + c.item + " FROM OSB" + group);
    ASSERT_EQ(t.FieldCount(), 1u);
    EXPECT_EQ(t.FieldDef(0).type, c.type);
    if (c.width != 0) {
      EXPECT_EQ(t.FieldDef(0).width, c.width);
    }
  }
}

// The first query uses a derived table in parentheses with no alias, UNION members each in their
// own parentheses, and ORDER BY on a column not selected. sortorder 1 belongs to 'B', so 'B' comes
// first.
TEST_P(DriverTest, Db2StatementShapes) {
  conn_->Execute("INSERT INTO OSB (IdOsb, SfOsb) VALUES (1, 'A')");
  conn_->Execute("INSERT INTO OSB (IdOsb, SfOsb) VALUES (2, 'B')");
  // A derived table without a correlation name, its members in parentheses, ordered by a
  // column outside the select list.
  TMemTable t = conn_->Query(
      "select SfOsb from (\n"
      "(select SfOsb, 2 AS sortorder from OSB where IdOsb = 1)\n"
      "UNION\n"
      "(select SfOsb, 1 AS sortorder from OSB where IdOsb = 2)\n"
      ") order by sortorder    ");
  ASSERT_EQ(t.RecordCount(), 2u);
  EXPECT_EQ(t.FieldByName("SfOsb").AsString(), "B");
  t = conn_->Query(
      "SELECT COUNT(*) AS N FROM ( SELECT DISTINCT IDOSB FROM\n"
      "    (\n"
      "     SELECT IdOsb FROM OSB\n"
      "     UNION ALL\n"
      "     SELECT IdOsb FROM OSB\n"
      "    )\n"
      ") P");
  // The inner UNION ALL yields each of the two ids twice, and DISTINCT brings them back to 2.
  EXPECT_EQ(t.FieldByName("N").AsInteger(), 2);
  // Lines joined without spaces, a block comment, and MAX with a space.
  t = conn_->Query(
      "SELECT MAX (IdOsb) AS M FROM OSB WHERE (SfOsb = 'A' OR SfOsb IS NULL)OR IdOsb = 2 "
      "GROUP BY SfSgs ORDER BY M ASC/*, M DESC*/");
  // Both rows have a null SfSgs, so they form one group. The condition admits both rows, so MAX is
  // 2, and the block comment hides a second ORDER BY term.
  EXPECT_EQ(t.FieldByName("M").AsInteger(), 2);
}

TEST_P(DriverTest, RollbackLeavesNothingCommitKeepsAll) {
  auto other = Open();
  EXPECT_FALSE(conn_->InTransaction());
  conn_->Begin();
  EXPECT_TRUE(conn_->InTransaction());
  conn_->Execute("INSERT INTO OSB (IdOsb) VALUES (1)");
  // A sequence draw inside the transaction is allowed; only the table is checked after the
  // rollback.
  conn_->Query("SELECT NEXTVAL FOR SEQ_TEST AS ID FROM SYSIBM.SYSDUMMY1");
  EXPECT_EQ(Count("OSB"), 1);
  conn_->Rollback();
  EXPECT_FALSE(conn_->InTransaction());
  EXPECT_EQ(Count("OSB"), 0);

  conn_->Begin();
  // A nested Begin is refused, and the transaction already open stays usable for the two inserts.
  EXPECT_NE(ErrorOf([&] { conn_->Begin(); }), "(no error)");
  conn_->Execute("INSERT INTO OSB (IdOsb) VALUES (2)");
  conn_->Execute("INSERT INTO OSB (IdOsb) VALUES (3)");
  conn_->Commit();
  // The second connection sees both rows, which shows that Commit published them.
  EXPECT_EQ(other->Query("SELECT COUNT(*) AS N FROM OSB").FieldByName("N").AsInteger(), 2);
  // A Commit with no transaction open fails, whereas the Rollback below does not.
  EXPECT_NE(ErrorOf([&] { conn_->Commit(); }), "(no error)");
  conn_->Rollback();  // nothing to roll back: no error, for clean-up paths
}

// A transaction's first statement may carry its BEGIN (one round trip for both): whatever
// that first statement is, the transaction holds it, and a failing one leaves the
// transaction to roll back as any other failure.
TEST_P(DriverTest, TheFirstStatementOfATransactionIsInsideIt) {
  // others_count reads through a separate connection, so it counts only committed rows.
  auto other = Open();
  const auto others_count = [&] {
    return other->Query("SELECT COUNT(*) AS N FROM OSB").FieldByName("N").AsInteger();
  };
  conn_->Begin();
  // A Begin followed at once by Commit, with no statement between, succeeds and closes the
  // transaction.
  conn_->Commit();  // nothing ran: nothing to commit
  EXPECT_FALSE(conn_->InTransaction());

  conn_->Begin();
  conn_->Execute("INSERT INTO OSB (IdOsb) VALUES (1)");
  EXPECT_EQ(others_count(), 0);  // not committed yet
  conn_->Rollback();
  EXPECT_EQ(Count("OSB"), 0);

  // A first statement the driver prepares anew, and one that fails.
  conn_->Begin();
  // The first statement after Begin fails in preparation. InTransaction stays true, so the caller
  // must still roll back.
  EXPECT_NE(ErrorOf([&] {
              conn_->Query("SELECT * FROM NO_SUCH_TABLE WHERE A = :A", {{"A", TValue::Integer(1)}});
            }),
            "(no error)");
  EXPECT_TRUE(conn_->InTransaction());
  conn_->Rollback();
  conn_->Begin();
  // A parameterised read as the first statement, then a write: the Commit publishes the insert,
  // and the other connection's count becomes 1.
  EXPECT_EQ(
      conn_->Query("SELECT COUNT(*) AS N FROM OSB WHERE IdOsb = :ID", {{"ID", TValue::Integer(7)}})
          .FieldByName("N")
          .AsInteger(),
      0);
  conn_->Execute("INSERT INTO OSB (IdOsb) VALUES (7)");
  conn_->Commit();
  EXPECT_EQ(others_count(), 1);

  // A script as the first command.
  conn_->Begin();
  // With ExecuteScript as the first command, Rollback still undoes it, and the other connection's
  // count stays at 1.
  conn_->ExecuteScript("INSERT INTO OSB (IdOsb) VALUES (8);");
  conn_->Rollback();
  EXPECT_EQ(others_count(), 1);
}

// Driver messages reach the caller: the missing table's name in some case, and the word 'unique'
// for a duplicate key.
TEST_P(DriverTest, DatabaseErrorsReachTheCaller) {
  EXPECT_NE(
      Lower(ErrorOf([&] { conn_->Query("SELECT * FROM NO_SUCH_TABLE"); })).find("no_such_table"),
      std::string::npos);
  conn_->Execute("INSERT INTO OSB (IdOsb) VALUES (1)");
  const std::string duplicate =
      ErrorOf([&] { conn_->Execute("INSERT INTO OSB (IdOsb) VALUES (1)"); });
  EXPECT_NE(Lower(duplicate).find("unique"), std::string::npos) << duplicate;
  // A second command behind the first is refused, not run and not silently dropped.
  EXPECT_NE(ErrorOf([&] { conn_->Execute("DELETE FROM OSB; DELETE FROM KOMITENT"); }),
            "(no error)");
  // Neither DELETE ran: OSB still holds its one row.
  EXPECT_EQ(Count("OSB"), 1);
  // The connection works on after an error.
  EXPECT_EQ(Count("OSB"), 1);
  // A script fails too when one of its statements fails, here creating a table that already
  // exists.
  EXPECT_NE(ErrorOf([&] { conn_->ExecuteScript("CREATE TABLE OSB (X INTEGER);"); }), "(no error)");
}

// SELECT * run before and after an ALTER TABLE done by script must report 2 and then 3 fields; the
// new VARCHAR(8) is typed as a string of width 8.
TEST_P(DriverTest, StatementsSeeTableChangesOfScripts) {
  conn_->Execute("INSERT INTO KOMITENT (KOMITENT_ID) VALUES (1)");
  EXPECT_EQ(conn_->Query("SELECT * FROM KOMITENT").FieldCount(), 2u);
  conn_->ExecuteScript("ALTER TABLE KOMITENT ADD DAVCNA VARCHAR(8);");
  TMemTable t = conn_->Query("SELECT * FROM KOMITENT");
  ASSERT_EQ(t.FieldCount(), 3u);
  EXPECT_EQ(t.FieldDef(2).type, TFieldType::kString);
  EXPECT_EQ(t.FieldDef(2).width, 8);
}

// Opening a file that does not exist fails with a message naming the path and the command that
// creates it, and the open does not create the file. CreateDatabase makes the file, and after that
// a plain open works.
TEST(SqliteDriverTest, MissingFileNamesTheCommandThatCreatesIt) {
  TScratchDatabase db(TDriverKind::kSQLite);
  TDatabaseTarget target = db.Target();
  target.database = (db.Folder() / "missing.db").string();
  EXPECT_EQ(
      ErrorOf([&] { OpenDatabase(target, {}); }),
      "Database file " + target.database + " does not exist; create it with: zorasctl schema");
  EXPECT_FALSE(std::filesystem::exists(target.database));
  CreateDatabase(target, {})->ExecuteScript("CREATE TABLE T (A INTEGER);");
  EXPECT_EQ(
      OpenDatabase(target, {})->Query("SELECT COUNT(*) AS N FROM T").FieldByName("N").AsInteger(),
      0);
}

// A commit that returned is on disk: every connection syncs the write-ahead log at each
// commit, whatever the library's own default.
TEST(SqliteDriverTest, EveryConnectionCommitsDurably) {
  TScratchDatabase db(TDriverKind::kSQLite);
  auto conn = db.Open();
  // Read on a freshly opened connection, so the settings come from opening alone.
  EXPECT_EQ(conn->Query("PRAGMA journal_mode").Field(0).AsString(), "wal");
  EXPECT_EQ(conn->Query("PRAGMA synchronous").Field(0).AsInteger(), 2);  // FULL
}

// On SQLite, CURRENT_DATE follows the program's settable clock rather than the machine's. Set to
// the last second of the year, it gives that day. The clock is reset right after the query, so
// later tests see the real one.
TEST(SqliteDriverTest, CurrentDateFollowsTheServerClock) {
  TScratchDatabase db(TDriverKind::kSQLite);
  SetClockForTesting(Dt(2030, 12, 31, 23, 59, 59));
  TMemTable t = db.Open()->Query("SELECT CURRENT_DATE AS D FROM SYSIBM.SYSDUMMY1");
  ResetClockForTesting();
  EXPECT_EQ(t.FieldByName("D").AsDateTime(), Dt(2030, 12, 31));
}

// Ends `victim`'s backend from `killer`; true once `victim` finds itself dead (the
// backend ends shortly after the call returns).
bool TerminateBackend(TDbConnection& victim, TDbConnection& killer) {
  // The victim's server process id is read on the victim itself, then pg_terminate_backend is
  // called on it from the other connection.
  const int64_t pid = victim.Query("SELECT pg_backend_pid() AS PID").FieldByName("PID").AsInteger();
  killer.Query("SELECT pg_terminate_backend(:P) AS DONE", {{"P", TValue::Integer(pid)}});
  // IsAlive is polled up to 100 times, 20 ms apart, so the victim has about two seconds to notice.
  for (int i = 0; i < 100; ++i) {
    if (!victim.IsAlive()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A terminated connection reports itself not alive and fails its next query, while the connection
// that ended it stays alive.
TEST(PostgresDriverTest, BrokenConnectionIsNotAlive) {
  if (!PostgresTestConfigured()) GTEST_SKIP() << kNoPostgresMessage;
  TScratchDatabase db(TDriverKind::kPostgreSQL);
  auto victim = db.Open();
  auto killer = db.Open();
  EXPECT_TRUE(victim->IsAlive());
  EXPECT_TRUE(TerminateBackend(*victim, *killer));
  EXPECT_NE(ErrorOf([&] { victim->Query("SELECT 1 AS ONE"); }), "(no error)");
  EXPECT_TRUE(killer->IsAlive());
}

// After a failed statement, PostgreSQL keeps the transaction in a failed state. Commit then
// reports the rollback as an error, leaves no transaction open, and the first insert is gone too.
TEST(PostgresDriverTest, CommitOfAFailedTransactionReportsTheRollback) {
  if (!PostgresTestConfigured()) GTEST_SKIP() << kNoPostgresMessage;
  TScratchDatabase db(TDriverKind::kPostgreSQL);
  auto conn = db.Open();
  conn->ExecuteScript("CREATE TABLE T (A INTEGER PRIMARY KEY);");
  conn->Begin();
  conn->Execute("INSERT INTO T (A) VALUES (1)");
  EXPECT_NE(ErrorOf([&] { conn->Execute("INSERT INTO T (A) VALUES (1)"); }), "(no error)");
  EXPECT_EQ(ErrorOf([&] { conn->Commit(); }),
            "The transaction was rolled back because an earlier statement in it failed");
  EXPECT_FALSE(conn->InTransaction());
  EXPECT_EQ(conn->Query("SELECT COUNT(*) AS N FROM T").FieldByName("N").AsInteger(), 0);
}

// A rollback frees the transaction's locks for other connections, the connection serves
// the next transaction, and the pool's look at it finds it alive; one whose connection
// dies is found dead, and nothing runs on it outside a transaction.
TEST(PostgresDriverTest, ARollbackFreesItsLocksAndTheConnectionServesOn) {
  if (!PostgresTestConfigured()) GTEST_SKIP() << kNoPostgresMessage;
  TScratchDatabase db(TDriverKind::kPostgreSQL);
  auto conn = db.Open();
  auto other = db.Open();
  conn->ExecuteScript("CREATE TABLE T (A INTEGER PRIMARY KEY, B INTEGER);");
  conn->Execute("INSERT INTO T (A, B) VALUES (1, 0)");

  conn->Begin();
  conn->Execute("UPDATE T SET B = 1 WHERE A = 1");
  conn->Rollback();
  EXPECT_FALSE(conn->InTransaction());
  // Commit with nothing open gives the same error on both connections, so Rollback left conn in
  // the state of a connection that never began.
  EXPECT_EQ(ErrorOf([&] { conn->Commit(); }), ErrorOf([&] { other->Commit(); }));
  // The row is free for another connection.
  other->ExecuteScript("SET lock_timeout = '5s';");
  other->Begin();
  EXPECT_EQ(other->Execute("UPDATE T SET B = 2 WHERE A = 1"), 1);
  other->Commit();

  EXPECT_TRUE(conn->IsAlive());
  conn->Begin();
  conn->Execute("INSERT INTO T (A, B) VALUES (2, 0)");
  conn->Rollback();
  EXPECT_TRUE(conn->IsAlive());
  conn->Begin();
  conn->Execute("INSERT INTO T (A, B) VALUES (3, 0)");
  conn->Commit();
  const TMemTable rows = conn->Query("SELECT A, B FROM T ORDER BY A");
  // Row 2 was rolled back and row 3 committed, so rows 1 and 3 remain, and row 1 holds the 2 set
  // by the other connection.
  ASSERT_EQ(rows.RecordCount(), 2u);
  EXPECT_EQ(conn->Query("SELECT B FROM T WHERE A = 1").FieldByName("B").AsInteger(), 2);
  EXPECT_EQ(conn->Query("SELECT COUNT(*) AS N FROM T WHERE A = 2").FieldByName("N").AsInteger(), 0);

  // A connection that dies after its rollback: the pool's look finds it dead, and a
  // command on it fails.
  conn->Begin();
  conn->Execute("UPDATE T SET B = 3 WHERE A = 1");
  conn->Rollback();
  EXPECT_TRUE(TerminateBackend(*conn, *other));
  EXPECT_NE(ErrorOf([&] { conn->Query("SELECT 1 AS ONE"); }), "(no error)");
  // Row 1 still holds 2, because the update to 3 was rolled back before the connection was ended.
  EXPECT_EQ(other->Query("SELECT B FROM T WHERE A = 1").FieldByName("B").AsInteger(), 2);
}

// A transaction holding an insert must survive the driver retrying a statement whose first
// preparation failed; the Commit then makes the row visible.
TEST(PostgresDriverTest, RetypedPreparationKeepsTheTransaction) {
  if (!PostgresTestConfigured()) GTEST_SKIP() << kNoPostgresMessage;
  TScratchDatabase db(TDriverKind::kPostgreSQL);
  auto conn = db.Open();
  conn->ExecuteScript("CREATE TABLE T (A INTEGER, K VARCHAR(10));");
  conn->Begin();
  conn->Execute("INSERT INTO T (A, K) VALUES (1, '5')");
  // The first preparation types :K as bigint and fails against VARCHAR; the retry must not
  // have ended the transaction.
  EXPECT_EQ(conn->Query("SELECT A FROM T WHERE K = :K", {{"K", TValue::Integer(5)}}).RecordCount(),
            1u);
  conn->Commit();
  EXPECT_EQ(conn->Query("SELECT COUNT(*) AS N FROM T").FieldByName("N").AsInteger(), 1);
}

// ---- Statement text: parameters and dialect rewrites, no database needed.

TEST(SqlTextTest, NamedParametersBecomePositional) {
  // Each distinct name gets one number in order of first appearance, matched without regard to
  // case (:A and :a are both ?1), and the name list keeps the first spelling. Quotes, double
  // quotes, line and block comments, '::' casts, doubled quotes inside literals, dollar quoting
  // and an unterminated literal all hide colons.
  const struct {
    const char* sql;
    const char* question;
    std::vector<std::string> names;
  } cases[] = {
      {"SELECT * FROM T WHERE A = :A AND B = :b OR C = :a",
       "SELECT * FROM T WHERE A = ?1 AND B = ?2 OR C = ?1",
       {"A", "b"}},
      {"SELECT ':A', \":B\" FROM T -- :C\n/* :D */ WHERE X=:E_1",
       "SELECT ':A', \":B\" FROM T -- :C\n/* :D */ WHERE X=?1",
       {"E_1"}},
      {"SELECT A::int, 'it''s :x' FROM T WHERE (ROK >= :ADATE OR ROK IS NULL)and DAN <=:ADATE",
       "SELECT A::int, 'it''s :x' FROM T WHERE (ROK >= ?1 OR ROK IS NULL)and DAN <=?1",
       {"ADATE"}},
      {"SELECT $$ :x $$ FROM T", "SELECT $$ :x $$ FROM T", {}},
      {"SELECT 'unterminated :x", "SELECT 'unterminated :x", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const TPositionalSql p = ToPositional(c.sql, TPlaceholderStyle::kQuestion);
    EXPECT_EQ(p.sql, c.question);
    EXPECT_EQ(p.names, c.names);
  }
  // The dollar style numbers parameters the same way, with $ in place of ?.
  EXPECT_EQ(ToPositional("X = :A OR :B", TPlaceholderStyle::kDollar).sql, "X = $1 OR $2");
}

// For PostgreSQL, NEXTVAL FOR becomes nextval('name') and SYSIBM.SYSDUMMY1 becomes a one-row
// subquery. CHAR( used as a function becomes zoras_char(, while CHAR(n) as a type stays; CHAR
// columns get COLLATE zoras_sl; limit and dec are quoted in lower case; a derived table without a
// name gets AS zoras_dt1. Literals, comments, a subquery after IN, and LIMIT are left alone.
TEST(SqlTextTest, PostgresRewrites) {
  const struct {
    const char* db2;
    const char* pg;
  } cases[] = {
      {"SELECT NEXTVAL FOR Seq_X AS NewId FROM SYSIBM.SYSDUMMY1",
       "SELECT nextval('Seq_X') AS NewId FROM (SELECT 'Y' AS IBMREQD) SYSDUMMY1"},
      {"WHERE O.KRTBNK = CHAR((SELECT 1))", "WHERE O.KRTBNK = zoras_char((SELECT 1))"},
      {"SELECT cast('' as Char(20)) AS Checked, CHAR(1)",
       "SELECT cast('' as Char(20)) AS Checked, zoras_char(1)"},
      {"CREATE TABLE T (C CHAR(5), Limit DECIMAL(18,2), DEC INTEGER)",
       "CREATE TABLE T (C CHAR(5) COLLATE zoras_sl, \"limit\" DECIMAL(18,2), \"dec\" INTEGER)"},
      {"SELECT 'CHAR(' FROM T -- CHAR(x)", "SELECT 'CHAR(' FROM T -- CHAR(x)"},
      {"select A from ((select 1 A) UNION (select 2)) order by A",
       "select A from ((select 1 A) UNION (select 2)) AS zoras_dt1 order by A"},
      {"SELECT * FROM (SELECT 1 X) P, (SELECT 2 Y) JOIN (SELECT 3 Z) Q ON 1=1",
       "SELECT * FROM (SELECT 1 X) P, (SELECT 2 Y) AS zoras_dt1 JOIN (SELECT 3 Z) Q ON 1=1"},
      {"SELECT F(X) FROM T WHERE A IN (SELECT B FROM U)",
       "SELECT F(X) FROM T WHERE A IN (SELECT B FROM U)"},
      {"SELECT * FROM T LIMIT 10", "SELECT * FROM T LIMIT 10"},
  };
  for (const auto& c : cases) EXPECT_EQ(TranslateSql(c.db2, TDriverKind::kPostgreSQL), c.pg);
  // For SQLite, CHAR( stays. CURRENT_DATE in a query becomes zoras_current_date() but stays in a
  // column DEFAULT, LEFT( becomes zoras_left( only as a function and not in LEFT JOIN, and
  // parentheses around UNION members are dropped.
  const struct {
    const char* db2;
    const char* sqlite;
  } sqlite_cases[] = {
      {"SELECT CHAR(1) FROM SYSIBM.SYSDUMMY1 WHERE CURRENT_DATE > D",
       "SELECT CHAR(1) FROM (SELECT 'Y' AS IBMREQD) SYSDUMMY1 WHERE zoras_current_date() > D"},
      {"SELECT A FROM ((SELECT A FROM T) UNION ALL (SELECT B FROM U)) WHERE LEFT(A, 1) = 'x'",
       "SELECT A FROM (SELECT A FROM T UNION ALL SELECT B FROM U) WHERE zoras_left(A, 1) = 'x'"},
      {"SELECT * FROM T LEFT JOIN (SELECT 1 AS X) Q ON 1=1",
       "SELECT * FROM T LEFT JOIN (SELECT 1 AS X) Q ON 1=1"},
      {"CREATE TABLE T (D DATE DEFAULT CURRENT_DATE)",
       "CREATE TABLE T (D DATE DEFAULT CURRENT_DATE)"},
  };
  for (const auto& c : sqlite_cases) EXPECT_EQ(TranslateSql(c.db2, TDriverKind::kSQLite), c.sqlite);
}

// MatchNextValQuery accepts only a single NEXTVAL FOR select, upper-casing the sequence name and
// naming the column NEXTVAL when there is no alias; a second select item means no match.
// MatchSequenceDdl reads START WITH (here negative) and INCREMENT BY past AS BIGINT, NO CYCLE and
// CACHE, and rejects START without WITH.
TEST(SqlTextTest, SequenceStatements) {
  auto q = MatchNextValQuery("select nextval for s1 from sysibm.sysdummy1");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->sequence, "S1");
  EXPECT_EQ(q->column, "NEXTVAL");
  EXPECT_FALSE(MatchNextValQuery("SELECT NEXTVAL FOR S1 AS A, 2 AS B FROM SYSIBM.SYSDUMMY1"));
  auto ddl = MatchSequenceDdl(
      "CREATE SEQUENCE s2 AS BIGINT START WITH -5 INCREMENT BY 10 NO CYCLE CACHE 20;");
  ASSERT_TRUE(ddl);
  EXPECT_EQ(ddl->name, "S2");
  EXPECT_EQ(ddl->start, -5);
  EXPECT_EQ(ddl->increment, 10);
  EXPECT_FALSE(MatchSequenceDdl("CREATE SEQUENCE s2 START 5"));
}

// Patterns match without regard to case, accept one-digit days and months (5.3.2008), and produce
// ISO text. An impossible date (30 February) or trailing text gives no match.
TEST(SqlTextTest, ToDatePatterns) {
  const struct {
    const char* text;
    const char* pattern;
    const char* iso;  // nullptr: no match
  } cases[] = {
      {"01/01/1900", "mm/dd/yyyy", "1900-01-01"},
      {"2008-03-05", "yyyy-mm-dd", "2008-03-05"},
      {"5.3.2008", "dd.mm.yyyy", "2008-03-05"},
      {"05.03.2008 14:02:11", "DD.MM.YYYY HH24:MI:SS", "2008-03-05 14:02:11"},
      {"02/30/2008", "mm/dd/yyyy", nullptr},
      {"2008-03-05x", "yyyy-mm-dd", nullptr},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(ToDateText(c.text, c.pattern, &out), c.iso != nullptr) << c.text;
    if (c.iso) {
      EXPECT_EQ(out, c.iso);
    }
  }
}

// ---- The bound on each statement.

class StatementBoundTest : public TDriverTest {
 protected:
  // Returns right after the base SetUp when the driver is skipped, so nothing runs against a
  // missing database. Otherwise it makes a one-row table T for the lock cases.
  void SetUp() override {
    TDriverTest::SetUp();
    if (IsSkipped()) return;
    db_->Run("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
    db_->Run("INSERT INTO T (ID) VALUES (0)");
  }
};

INSTANTIATE_TEST_SUITE_P(Drivers, StatementBoundTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// Each case opens a fresh conn with a 300 ms bound, and the statement must fail with the driver's
// timeout text within the checked window. The locked case waits on a row that another open
// transaction has updated; the other case never ends on its own.
TEST_P(StatementBoundTest, RegressionAHangingDatabaseHoldsRequestsWithoutBound) {
  // A statement ran for as long as the database kept it: a lock held elsewhere, or work
  // that does not end. Past its bound it now fails with our text, and the connection
  // stays usable.
  const bool sqlite = GetParam() == TDriverKind::kSQLite;
  struct Case {
    const char* name;
    bool locked;  // another connection holds the row (SQLite: the database) meanwhile
    std::string statement;
  } cases[] = {
      {"lock wait", true, "UPDATE T SET ID = ID WHERE ID = 0"},
      {"endless work", false,
       sqlite ? "WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N) "
                "SELECT COUNT(*) AS C FROM N"
              : "SELECT pg_sleep(30) AS S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto conn = Open();
    conn->SetStatementTimeout(std::chrono::milliseconds(300));
    auto other = Open();
    if (c.locked) {
      // other's open transaction holds the row (on SQLite, the database's write lock) until it
      // rolls back after the check.
      other->Begin();
      other->Execute("UPDATE T SET ID = ID WHERE ID = 0");
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf([&] {
                if (c.locked) {
                  conn->Execute(c.statement);
                } else {
                  conn->Query(c.statement);
                }
              }),
              "Zahteva je trajala predolgo. Poskusite znova.");
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // At least about the 300 ms bound (0.25 s allows for timer slack) and far below the 30 s
    // pg_sleep or the endless count.
    EXPECT_GE(took, 0.25);
    EXPECT_LT(took, 1.5);
    if (c.locked) other->Rollback();
    // Rolls back whatever transaction state the timed-out statement left. The connection must then
    // still be alive and T must still hold its one row.
    conn->Rollback();
    EXPECT_TRUE(conn->IsAlive());
    EXPECT_EQ(conn->Query("SELECT COUNT(*) AS N FROM T").Field(0).AsInteger(), 1);
  }
}

// Setting 0 after 300 ms removes the bound. The update waits about 700 ms for the other
// connection's rollback, longer than the old bound, and then succeeds.
TEST_P(StatementBoundTest, ZeroSetsNoBound) {
  auto conn = Open();
  conn->SetStatementTimeout(std::chrono::milliseconds(300));
  conn->SetStatementTimeout(std::chrono::milliseconds(0));
  auto other = Open();
  other->Begin();
  other->Execute("UPDATE T SET ID = ID WHERE ID = 0");
  // A second thread releases the lock, because the test thread is blocked in the update meanwhile.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    other->Rollback();
  });
  // Waits for the lock past the old bound, then runs.
  EXPECT_EQ(ErrorOf([&] { conn->Execute("UPDATE T SET ID = ID WHERE ID = 0"); }), "(no error)");
  // Joined before `other` goes out of scope, since the thread still uses it.
  release.join();
}

// A TCP relay in front of the PostgreSQL test server that can stop relaying: then it is
// as a server whose processes are stopped, which the kernel still accepts connections
// for but which never answers.
class TFreezableRelay {
 public:
  // Binds the listener to loopback on port 0 so the kernel picks a free port, then reads that port
  // back with getsockname. A setup failure is recorded as a test failure, but construction goes
  // on.
  explicit TFreezableRelay(int target_port) : target_port_(target_port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
      ADD_FAILURE() << "no relay socket";
    port_ = ntohs(a.sin_port);
    // The thread starts last, once listener_ and port_ are set, because Run reads listener_.
    thread_ = std::thread([this] { Run(); });
  }
  // stop_ is set first so Run's loop ends within one 10 ms round. The join comes before closing
  // the sockets, since the thread polls them until it returns.
  ~TFreezableRelay() {
    stop_ = true;
    thread_.join();
    for (const auto& [client, server] : pairs_) {
      ::close(client);
      ::close(server);
    }
    ::close(listener_);
  }

  int Port() const { return port_; }
  // The relay stops reading, forwarding and accepting, but every socket stays open, so neither
  // peer sees a close.
  void Freeze() { frozen_ = true; }

 private:
  // Each round polls the listener and both ends of every pair for up to 10 ms, then copies what
  // one end sent to the other. A read of 0 or an error, or a send shorter than the read, shuts
  // down both ends of that pair. Pairs stay in pairs_ until the destructor.
  void Run() {
    while (!stop_) {
      if (frozen_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      // fds[0] is the listener. Pair k sits at 1 + 2k (client) and 2 + 2k (server), so (i - 1) / 2
      // finds the pair of fds[i]; for example i = 4 gives pair 1.
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (const auto& [client, server] : pairs_) {
        fds.push_back({client, POLLIN, 0});
        fds.push_back({server, POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
      // Accept appends after the pairs already in fds, so the indexes below still match; the new
      // pair is polled from the next round on.
      if (fds[0].revents != 0) Accept();
      for (size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        const auto& pair = pairs_[(i - 1) / 2];
        const int to = fds[i].fd == pair.first ? pair.second : pair.first;
        char buffer[8192];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE,
        // which would end the test process. A partial send counts as a failure too.
        if (n > 0 && ::send(to, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) == n) continue;
        ::shutdown(pair.first, SHUT_RDWR);  // one side ended: so does the other
        ::shutdown(pair.second, SHUT_RDWR);
      }
    }
  }

  // Connects a new socket to the target port on loopback for each accepted client. If accept or
  // connect fails, both descriptors are closed and no pair is added.
  void Accept() {
    const int client = ::accept(listener_, nullptr, nullptr);
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(target_port_));
    if (client < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(client);
      ::close(server);
      return;
    }
    pairs_.emplace_back(client, server);
  }

  const int target_port_;
  int listener_ = -1;
  int port_ = 0;
  std::vector<std::pair<int, int>> pairs_;  // client, server; only the relay thread's
  // Atomic because the test thread sets them while the relay thread reads them.
  std::atomic<bool> stop_{false}, frozen_{false};
  std::thread thread_;
};

// The port of the test server's connection string, which it also listens to on
// 127.0.0.1; 0 when the string names none.
int PostgresTestPort() {
  // Takes the digits after the first 'port=' at a word boundary in ZORAS_TEST_PG; for 'dbname=x
  // port=5433' it returns 5433.
  std::smatch m;
  const std::string conninfo = std::getenv("ZORAS_TEST_PG");
  return std::regex_search(conninfo, m, std::regex(R"(\bport=(\d+))")) ? std::stoi(m[1]) : 0;
}

// Measured on steady_clock, so changes to the wall clock cannot skew the durations checked.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs twice, each time through a fresh relay: once bounded by a 300 ms statement timeout, and
// once with no bound, ended by Cancel() from the test thread after 200 ms. Each run first shows
// the connection works through the relay, then freezes the relay so the next query never gets an
// answer.
TEST(PostgresDriverTest, RegressionAStoppedServerHoldsRequestsWithoutBound) {
  // Its own statement_timeout cannot stop a statement on a server whose processes are
  // stopped; the wait for the answer is bounded on our side, and Cancel() too.
  if (!PostgresTestConfigured()) GTEST_SKIP() << kNoPostgresMessage;
  const int port = PostgresTestPort();
  if (port == 0) GTEST_SKIP() << "ZORAS_TEST_PG names no port";
  TScratchDatabase db(TDriverKind::kPostgreSQL);
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "bounded");
    TFreezableRelay relay(port);
    TDatabaseTarget target = db.Target();
    // Later keywords of a connection string take precedence.
    target.database += " host=127.0.0.1 port=" + std::to_string(relay.Port());
    // The connection reaches the server only through the relay, so freezing the relay silences the
    // server for this connection alone.
    auto conn = OpenDatabase(target, db.Login());
    conn->SetStatementTimeout(std::chrono::milliseconds(cancel ? 0 : 300));
    EXPECT_EQ(conn->Query("SELECT 1 AS ONE").Field(0).AsInteger(), 1);
    relay.Freeze();

    const auto start = std::chrono::steady_clock::now();
    std::string error;
    // The query runs on its own thread so the test thread can call Cancel() while it waits.
    // `error` is read only after the join.
    std::thread request([&] { error = ErrorOf([&] { conn->Query("SELECT 2 AS TWO"); }); });
    double cancel_took = 0;
    if (cancel) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const auto cancelled = std::chrono::steady_clock::now();
      conn->Cancel();
      // Cancel() is timed on its own: it must return within 3 s even though the frozen server
      // never answers it.
      cancel_took = SecondsSince(cancelled);
    }
    request.join();
    const double took = SecondsSince(start);
    EXPECT_EQ(error, cancel ? "Strežnik se ustavlja, zahteva ni bila izvedena. Poskusite znova."
                            : "Zahteva je trajala predolgo. Poskusite znova.");
    // The bound and a second more; after a cancel, the few seconds it waits for the server.
    EXPECT_LT(took, cancel ? 5.0 : 2.0);
    EXPECT_LT(cancel_took, 3.0);
    // Whether the query ended by the bound or by the cancel, the connection must report itself not
    // alive afterwards.
    EXPECT_FALSE(conn->IsAlive());
  }
}

}  // namespace
}  // namespace zoras
