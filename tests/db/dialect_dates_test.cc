// Dates compared on both drivers: date and date-time parameters against DATE and TIMESTAMP
// columns, text parameters where a date belongs, and date literals in the forms the
// business modules write.
#include <gtest/gtest.h>

#include <vector>

#include "db/database.h"
#include "db/db_test_util.h"
#include "db/dialect.h"
#include "db/sql_params.h"

namespace zoras {
namespace {

TDateTime Dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return TDateTime::Encode(y, mo, d, h, mi, s, ms);
}

constexpr const char* kSchema = R"sql(
CREATE TABLE DATES (
  ID INTEGER NOT NULL PRIMARY KEY,
  D DATE,
  T TIMESTAMP,
  S VARCHAR(10)
);
)sql";

class DialectDatesTest : public TDdlTest {
 protected:
  DialectDatesTest() : TDdlTest(kSchema) {}
  void SetUp() override {
    TDdlTest::SetUp();
    if (IsSkipped()) return;
    const char* insert = "INSERT INTO DATES (ID, D, T, S) VALUES (:ID, :D, :T, :S)";
    const struct {
      int id;
      TValue d, t;
    } rows[] = {
        {1, TValue::Date(Dt(2008, 3, 5)), TValue::DateTime(Dt(2008, 3, 5))},
        {2, TValue::Date(Dt(2008, 3, 6)), TValue::DateTime(Dt(2008, 3, 5, 10))},
        {3, TValue(), TValue::DateTime(Dt(2008, 3, 5, 10, 0, 0, 250))},
        {4, TValue::Date(Dt(2008, 3, 4)), TValue()},
    };
    for (const auto& r : rows)
      conn_->Execute(insert, {{"ID", TValue::Integer(r.id)},
                              {"D", r.d},
                              {"T", r.t},
                              {"S", TValue::Text("05.03.2008")}});
  }

  std::vector<int64_t> Ids(const std::string& where, const TSqlParams& params = {}) {
    TMemTable t = conn_->Query("SELECT ID FROM DATES X WHERE " + where + " ORDER BY ID", params);
    std::vector<int64_t> ids;
    for (t.First(); !t.Eof(); t.Next()) ids.push_back(t.FieldByName("ID").AsInteger());
    return ids;
  }
};

INSTANTIATE_TEST_SUITE_P(Drivers, DialectDatesTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

using TIds = std::vector<int64_t>;

// A date-time at midnight was bound as "YYYY-MM-DD HH:MM:SS" and missed the DATE column's
// "YYYY-MM-DD" on SQLite.
TEST_P(DialectDatesTest, RegressionDateTimeParameterComparesWithDateAndTimestampColumns) {
  const TValue midnight = TValue::DateTime(Dt(2008, 3, 5));
  const TValue ten = TValue::DateTime(Dt(2008, 3, 5, 10));
  const TValue ten_ms = TValue::DateTime(Dt(2008, 3, 5, 10, 0, 0, 250));
  const TValue day = TValue::Date(Dt(2008, 3, 5));
  const struct {
    const char* where;
    TSqlParams params;
    TIds ids;
  } cases[] = {
      // A DATE column against date-time and date parameters.
      {"D = :X", {{"X", midnight}}, {1}},
      {"D = :X", {{"X", ten}}, {}},
      {"D >= :X", {{"X", midnight}}, {1, 2}},
      {"D >= :X", {{"X", ten}}, {2}},
      {"D <= :X", {{"X", ten}}, {1, 4}},
      {"D < :X", {{"X", midnight}}, {4}},
      {"D BETWEEN :A AND :B",
       {{"A", TValue::DateTime(Dt(2008, 3, 4, 12))}, {"B", TValue::DateTime(Dt(2008, 3, 6))}},
       {1, 2}},
      {"D = :X", {{"X", day}}, {1}},
      {":X <= X.D", {{"X", midnight}}, {1, 2}},
      {"D IS NULL", {}, {3}},
      // A TIMESTAMP column against date and date-time parameters, with milliseconds.
      {"T = :X", {{"X", day}}, {1}},
      {"T = :X", {{"X", midnight}}, {1}},
      {"T >= :X", {{"X", day}}, {1, 2, 3}},
      {"T <= :X", {{"X", day}}, {1}},
      {"T > :X", {{"X", ten}}, {3}},
      {"T = :X", {{"X", ten_ms}}, {3}},
      {"T < :X", {{"X", ten_ms}}, {1, 2}},
      {"T BETWEEN :A AND :B", {{"A", day}, {"B", ten}}, {1, 2}},
      {"T NOT BETWEEN :A AND :B", {{"A", day}, {"B", ten}}, {3}},
      {"T < :X", {{"X", TValue::Date(Dt(2008, 3, 6))}}, {1, 2, 3}},
      {"T IS NULL", {}, {4}},
      {"X.T IN (:A, :B)", {{"A", day}, {"B", ten_ms}}, {1, 3}},
      // ISO text where a date belongs is read as the date or date-time it writes.
      {"D = :X", {{"X", TValue::Text("2008-03-05")}}, {1}},
      {"D = :X", {{"X", TValue::Text("2008-03-05 10:00:00")}}, {}},
      {"T >= :X", {{"X", TValue::Text("2008-03-05 10:00:00")}}, {2, 3}},
      {"T = :X", {{"X", TValue::Text("2008-03-05 00:00:00")}}, {1}},
      {"D IN (:A, :B)", {{"A", TValue::Text("2008-03-04")}, {"B", day}}, {1, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(Ids(c.where, c.params), c.ids);
  }
  // A TIMESTAMP written at midnight reads back as a date-time.
  TMemTable t = conn_->Query("SELECT T FROM DATES WHERE ID = 1");
  EXPECT_EQ(t.FieldByName("T").Type(), TFieldType::kDateTime);
  EXPECT_EQ(t.FieldByName("T").AsDateTime(), Dt(2008, 3, 5));
}

// Text that is no ISO date compared with a date compared as text on SQLite and failed on
// PostgreSQL with the database's own message.
TEST_P(DialectDatesTest, RegressionRegionalTextParameterIsRefusedWhereADateBelongs) {
  const struct {
    const char* sql;
    const char* text;
  } cases[] = {
      {"SELECT ID FROM DATES WHERE D = :X", "05.03.2008"},
      {"SELECT ID FROM DATES WHERE T >= :X", "03/05/2008"},
      {"SELECT ID FROM DATES WHERE D BETWEEN :Y AND :X", ""},
      {"UPDATE DATES SET D = :X WHERE ID = 1", "5.3.2008"},
      {"INSERT INTO DATES (ID, D) VALUES (9, :X)", "2008-02-30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      TSqlParams params{{"X", TValue::Text(c.text)}, {"Y", TValue::Date(Dt(2008, 1, 1))}};
      if (std::string_view(c.sql).starts_with("SELECT")) {
        conn_->Query(c.sql, params);
      } else {
        conn_->Execute(c.sql, params);
      }
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Parameter 'X' is compared with a date but "
                                                   "holds the text '") +
                                           c.text + "', not an ISO date (yyyy-mm-dd[ hh:nn:ss])");
    }
  }
  // Text compared with a text column stays text.
  EXPECT_EQ(Ids("S = :X", {{"X", TValue::Text("05.03.2008")}}), (TIds{1, 2, 3, 4}));
}

// ISO text written into a TIMESTAMP column is stored in the one form, so that the date
// finds it.
TEST_P(DialectDatesTest, IsoTextIsWrittenInTheFormThatComparesWithDates) {
  conn_->Execute("INSERT INTO DATES (ID, D, T) VALUES (:ID, :D, :T)",
                 {{"ID", TValue::Integer(7)},
                  {"D", TValue::Text("2008-03-07")},
                  {"T", TValue::Text("2008-03-07 00:00:00.000")}});
  conn_->Execute("UPDATE DATES SET T = :T WHERE ID = 4", {{"T", TValue::Text("2008-03-07")}});
  // So are literals, as fixtures and scripts write them.
  conn_->ExecuteScript(
      "INSERT INTO DATES (ID, D, T) VALUES (8, '2008-03-08', '2008-03-07 00:00:00.000');\n"
      "UPDATE DATES SET T = '2008-03-07 00:00:00' WHERE ID = 3;");
  EXPECT_EQ(Ids("T = :X", {{"X", TValue::Date(Dt(2008, 3, 7))}}), (TIds{3, 4, 7, 8}));
  EXPECT_EQ(Ids("T <= '2008-03-07'"), (TIds{1, 2, 3, 4, 7, 8}));
  EXPECT_EQ(Ids("D = :X", {{"X", TValue::DateTime(Dt(2008, 3, 7))}}), (TIds{7}));
}

// A date-time written into a DATE column kept its time on SQLite (PostgreSQL keeps the
// date), so that the date no longer found the row.
TEST_P(DialectDatesTest, RegressionDateTimeWrittenIntoADateColumnKeepsItsDate) {
  const TValue ten = TValue::DateTime(Dt(2008, 3, 9, 10, 30));
  conn_->Execute("INSERT INTO DATES (ID, D) VALUES (9, :X)", {{"X", ten}});
  conn_->Execute("UPDATE DATES SET D = :X WHERE ID = 4", {{"X", ten}});
  conn_->Execute("UPDATE DATES SET D = :X WHERE ID = 3",
                 {{"X", TValue::Text("2008-03-09 10:30:00")}});
  conn_->ExecuteScript("UPDATE DATES SET D = '2008-03-09 23:59:59' WHERE ID = 2;");
  EXPECT_EQ(Ids("D = :X", {{"X", TValue::Date(Dt(2008, 3, 9))}}), (TIds{2, 3, 4, 9}));
  // Compared, the time still counts.
  EXPECT_EQ(Ids("D = :X", {{"X", ten}}), TIds{});
  TMemTable t = conn_->Query("SELECT D FROM DATES WHERE ID = 9");
  EXPECT_EQ(t.FieldByName("D").AsDateTime(), Dt(2008, 3, 9));
}

// Literals in 'mm/dd/yyyy' (the contract-order listing) and 'dd.mm.yyyy' failed on
// PostgreSQL and compared as text on SQLite.
TEST_P(DialectDatesTest, RegressionDateLiteralsInStatementTextCompareAsDates) {
  const struct {
    const char* where;
    TIds ids;
  } cases[] = {
      {"D >= '03/05/2008'", {1, 2}},
      {"D = '05.03.2008'", {1}},
      {"'03/05/2008' < D", {2}},
      {"X.T < '06.03.2008'", {1, 2, 3}},
      {"T <= '03/05/2008'", {1}},
      {"D IN ('03/04/2008', '06.03.2008')", {2, 4}},
      {"D BETWEEN '04.03.2008' AND '03/05/2008'", {1, 4}},
      {"D > TO_DATE('01/01/1900','mm/dd/yyyy')", {1, 2, 4}},
      {"NVL(D, TO_DATE('01/01/1900','mm/dd/yyyy')) = TO_DATE('01/01/1900','mm/dd/yyyy')", {3}},
      // Not a date column, or not exactly such a literal: left as written.
      {"S = '05.03.2008'", {1, 2, 3, 4}},
      {"S <> '5.3.2008'", {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(Ids(c.where), c.ids);
  }
}

TEST(DialectDatesTextTest, AnAlterTableLaterInTheScriptKeepsTheCreatedColumns) {
  // Regression: whether a definition replaced its table was read from the script's first
  // word, so an ALTER TABLE after a CREATE dropped the table's columns.
  SetSchemaSpellings(
      "CREATE TABLE DATES (ID INTEGER, D DATE);\nALTER TABLE DATES ADD S VARCHAR(10);");
  EXPECT_EQ(TranslateSql("SELECT ID FROM DATES WHERE D >= '03/05/2008' AND S = '03/05/2008'",
                         TDriverKind::kPostgreSQL),
            "SELECT ID FROM DATES WHERE D >= '2008-03-05' AND S = '03/05/2008'");
  SetSchemaSpellings(kSchema);
}

TEST(DialectDatesTextTest, DateLiteralsAreRewrittenOnlyAgainstDateColumns) {
  SetSchemaSpellings(kSchema);
  const struct {
    const char* sql;
    const char* translated;
  } cases[] = {
      {"SELECT ID FROM DATES WHERE D >= '03/05/2008'",
       "SELECT ID FROM DATES WHERE D >= '2008-03-05'"},
      {"SELECT ID FROM DATES A WHERE '05.03.2008'<=A.T AND S = '05.03.2008'",
       "SELECT ID FROM DATES A WHERE '2008-03-05'<=A.T AND S = '05.03.2008'"},
      // Not a valid date, not exactly two-two-four digits, not compared with a column.
      {"SELECT ID FROM DATES WHERE D = '02/30/2008'",
       "SELECT ID FROM DATES WHERE D = '02/30/2008'"},
      {"SELECT ID FROM DATES WHERE D = '5.3.2008'", "SELECT ID FROM DATES WHERE D = '5.3.2008'"},
      {"SELECT '03/05/2008' AS X FROM DATES", "SELECT '03/05/2008' AS X FROM DATES"},
      {"SELECT ID FROM NOTDATES WHERE D = '03/05/2008'",
       "SELECT ID FROM NOTDATES WHERE D = '03/05/2008'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TranslateSql(c.sql, TDriverKind::kSQLite), c.translated);
    EXPECT_EQ(TranslateSql(c.sql, TDriverKind::kPostgreSQL), c.translated);
  }
  // On SQLite an ISO literal where a date belongs takes the one form of its instant.
  const char* insert =
      "INSERT INTO DATES (ID, T, S) VALUES (1, '2008-03-05 00:00:00', '2008-03-05 00:00:00')";
  EXPECT_EQ(TranslateSql(insert, TDriverKind::kSQLite),
            "INSERT INTO DATES (ID, T, S) VALUES (1, '2008-03-05', '2008-03-05 00:00:00')");
  EXPECT_EQ(TranslateSql(insert, TDriverKind::kPostgreSQL), insert);
  const struct {
    const char* sql;
    std::vector<std::string> dates, date_only;
  } params[] = {
      {"SELECT ID FROM DATES X WHERE (X.D >= :From OR T IS NULL)and D<=:TO AND S = :S AND "
       "ID IN (:I) AND D IN (:A, :FROM)",
       {"From", "TO", "A"},
       {}},
      {"INSERT INTO DATES (ID, S, T, D) VALUES (:I, :S, :T, :D)", {"T", "D"}, {"D"}},
      {"UPDATE DATES SET D = :D, T = :T, S = (SELECT MAX(S) FROM DATES WHERE D = :W) "
       "WHERE D = :X",
       {"D", "T", "W", "X"},
       {"D"}},
  };
  for (const auto& c : params) {
    SCOPED_TRACE(c.sql);
    const TDateParameters p = DateParameters(c.sql);
    EXPECT_EQ(p.dates, c.dates);
    EXPECT_EQ(p.date_only, c.date_only);
  }
}

TEST(DialectDatesTextTest, SqliteTextOfDatesOrdersAsTime) {
  const struct {
    TDateTime dt;
    const char* text;
  } cases[] = {
      {Dt(2008, 3, 5), "2008-03-05"},
      {Dt(2008, 3, 5, 0, 0, 0, 1), "2008-03-05 00:00:00.001"},
      {Dt(2008, 3, 5, 10), "2008-03-05 10:00:00"},
      {Dt(2008, 3, 5, 10, 0, 0, 250), "2008-03-05 10:00:00.250"},
      {Dt(2008, 3, 5, 10, 0, 1), "2008-03-05 10:00:01"},
      {Dt(2008, 3, 6), "2008-03-06"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(SqliteDateTimeText(cases[i].dt), cases[i].text);
    if (i > 0) {
      EXPECT_LT(std::string(cases[i - 1].text), std::string(cases[i].text));
    }
  }
}

}  // namespace
}  // namespace zoras
