// The query components TFQuery and TQueryDM on both drivers.
#include "db/query.h"

#include <gtest/gtest.h>

#include "db/dm_test_util.h"

namespace zoras {
namespace {

// Each test runs once per driver over a fresh database. VALS starts empty, and POG holds three
// rows: IdPog 1 to 3, SfOsb 10/20/30 and Lot 1.5/2.5/3.5.
class QueryTest : public ::testing::TestWithParam<TDriverKind> {
 protected:
  void SetUp() override {
    std::string skip;
    db_ = MakeTestDatabase(GetParam(), &skip);
    // A null database means the driver cannot be used here, and the text MakeTestDatabase wrote
    // into skip becomes the reason the test is skipped.
    if (db_ == nullptr) GTEST_SKIP() << skip;
    db_->Run(
        "CREATE TABLE VALS (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(20), I INTEGER, "
        "F DOUBLE PRECISION, D DATE, DT TIMESTAMP, N VARCHAR(5));\n"
        "CREATE TABLE POG (IdPog INTEGER NOT NULL PRIMARY KEY, KrtKDD VARCHAR(10), "
        "KrtBIS VARCHAR(10), SfOsb INTEGER, Lot DOUBLE PRECISION);\n"
        "INSERT INTO POG (IdPog, KrtKDD, KrtBIS, SfOsb, Lot) VALUES (1, 'K1', 'B1', 10, 1.5);\n"
        "INSERT INTO POG (IdPog, KrtKDD, KrtBIS, SfOsb, Lot) VALUES (2, 'K2', 'B2', 20, 2.5);\n"
        "INSERT INTO POG (IdPog, KrtKDD, KrtBIS, SfOsb, Lot) VALUES (3, 'K3', 'B3', 30, 3.5)");
    // The data module opens its connection after the script has run, so every query bound to it
    // sees both tables and their rows.
    dm_ = std::make_unique<TDM>(db_->Open(), "");
  }

  std::unique_ptr<TTestDatabase> db_;
  std::unique_ptr<TDM> dm_;
};

TEST_P(QueryTest, ParametersOfEveryKindReachTheDatabase) {
  const TDateTime day = TDateTime::Encode(2008, 3, 5);
  const TDateTime moment = TDateTime::Encode(2008, 3, 5, 14, 2, 11);
  TFQuery q(nullptr, "qVALS");
  q.Bind(dm_.get());
  q.SQL().Add("INSERT INTO VALS (ID, S, I, F, D, DT, N)");
  q.SQL().Add("VALUES (:ID, :S, :I, :F, :D, :DT, :N)");
  // Parameter names match regardless of letter case, so ":ID" in the text takes the value set
  // under "id".
  q.ParamByName("id").AsInteger(1);
  // The quote and semicolon come back unchanged only if the value travels as a bound parameter and
  // is not pasted into the SQL text.
  q.ParamByName("S").AsString("O'Brien; DROP");
  q.ParamByName("I").AsInteger(42);
  q.ParamByName("F").AsFloat(12.5);
  q.ParamByName("D").AsDate(moment);  // the date part only
  q.ParamByName("DT").AsDateTime(moment);
  q.ParamByName("N").Clear();
  EXPECT_EQ(q.ExecSQL(), 1);

  q.SQL().SetText("SELECT * FROM VALS WHERE ID = :ID");
  EXPECT_EQ(ErrorOf([&] { q.Open(); }), "Parameter 'ID' has no value")
      << "new SQL text starts without the old values";
  q.ParamByName("ID").AsInteger(1);
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1u);
  EXPECT_EQ(q.FieldByName("S").AsString(), "O'Brien; DROP");
  EXPECT_EQ(q.FieldByName("I").AsInteger(), 42);
  EXPECT_EQ(q.FieldByName("F").AsFloat(), 12.5);
  // D was given 14:02:11 on 5 March 2008 but reads back as the bare day, so the date column keeps
  // no time.
  EXPECT_EQ(q.FieldByName("D").AsDateTime(), day);
  EXPECT_EQ(q.FieldByName("DT").AsDateTime(), moment);
  EXPECT_TRUE(q.FieldByName("N").IsNull());
}

TEST_P(QueryTest, TextLinesParametersAndFailures) {
  TFQuery q(nullptr, "qPOG");
  // Before Bind the query has no connection, and the error names the component, "qPOG".
  EXPECT_EQ(ErrorOf([&] { q.Open(); }), "qPOG: no database connection");
  q.Bind(dm_.get());
  EXPECT_EQ(q.DriverName(), DriverLabel(GetParam()));

  q.SQL().Add("SELECT IdPog FROM POG");
  q.SQL().Add("WHERE KrtKDD <> ':NOPARAM' AND IdPog >= :FROMID");
  EXPECT_EQ(q.SQL().Count(), 2u);
  // Text ends every line with a newline, the last one included.
  EXPECT_EQ(q.SQL().Text(),
            "SELECT IdPog FROM POG\nWHERE KrtKDD <> ':NOPARAM' AND IdPog >= :FROMID\n");
  EXPECT_EQ(ErrorOf([&] { q.ParamByName("NOPARAM"); }), "Parameter 'NOPARAM' not found");
  // Column names are not parameters; only placeholders in the text can be found.
  EXPECT_EQ(ErrorOf([&] { q.ParamByName("IDPOG"); }), "Parameter 'IDPOG' not found");
  q.ParamByName("fromid").AsInteger(2);
  q.Open();
  // FROMID 2 keeps IdPog 2 and 3 of the three rows.
  EXPECT_EQ(q.RecordCount(), 2u);
  EXPECT_EQ(ErrorOf([&] { q.FieldByName("Nope"); }), "Field 'Nope' not found");

  q.SQL().Clear();
  q.SQL().Add("UPDATE POG SET SfOsb = 0 WHERE IdPog < 3");
  // ExecSQL returns the rows changed: IdPog 1 and 2 are below 3.
  EXPECT_EQ(q.ExecSQL(), 2);
  q.SQL().SetText("SELECT * FROM NOSUCHTABLE");
  EXPECT_THROW(q.Open(), EDatabaseError);
  // A failed Open leaves the query closed rather than half open.
  EXPECT_FALSE(q.Active());
}

TEST_P(QueryTest, MovesBothWaysThroughTheResult) {
  TFQuery q(nullptr, "qPOG");
  q.Bind(dm_.get());
  q.SQL().SetText("SELECT IdPog FROM POG ORDER BY IdPog");
  q.Open();
  ASSERT_TRUE(q.Active());
  auto id = [&] { return q.FieldByName("IdPog").AsInteger(); };
  EXPECT_EQ(q.RecordCount(), 3u);
  EXPECT_TRUE(q.Bof());
  EXPECT_EQ(id(), 1);
  q.Next();
  q.Next();
  // RecNo counts from 1, so two Next calls from row 1 reach row 3.
  EXPECT_EQ(q.RecNo(), 3u);
  EXPECT_FALSE(q.Eof());
  // Next past the last row sets Eof but keeps the cursor on row 3.
  q.Next();
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(id(), 3);
  q.Prior();
  EXPECT_EQ(id(), 2);
  q.First();
  q.MoveBy(2);
  EXPECT_EQ(id(), 3);
  q.Last();
  q.Prior();
  // The third Prior goes past row 1, which sets Bof and leaves the cursor on row 1.
  q.Prior();
  q.Prior();
  EXPECT_TRUE(q.Bof());
  EXPECT_EQ(id(), 1);
  q.Close();
  EXPECT_FALSE(q.Active());
  // After Close no fields remain, so the lookup fails as it would for an unknown name.
  EXPECT_EQ(ErrorOf([&] { id(); }), "Field 'IdPog' not found");
}

// Lot is declared as an integer, as a module written for a database with a numeric
// column might; the database here reports a floating-point column.
TEST_P(QueryTest, DeclaredFieldTakesTheTypeTheDatabaseReports) {
  TFQuery q(nullptr, "qPOG");
  q.Bind(dm_.get());
  TFieldDecl lot;
  lot.name = "Lot";
  lot.type = TFieldType::kI4;
  lot.display_label = "Količina";
  lot.display_width = 12;
  lot.display_format = "#,##0.00";
  lot.read_only = true;
  // The declaration is stored before the SQL is set, and Open merges it with the columns the
  // database reports.
  q.DeclareField(lot);
  q.SQL().SetText("SELECT IdPog, Lot FROM POG ORDER BY IdPog");
  q.Open();

  // The lookup ignores letter case, while the name keeps its declared spelling.
  const TFieldDecl* f = q.FindFieldDecl("LOT");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->type, TFieldType::kR8);
  EXPECT_EQ(f->name, "Lot");
  EXPECT_EQ(f->display_label, "Količina");
  EXPECT_EQ(f->display_width, 12);
  EXPECT_EQ(f->display_format, "#,##0.00");
  EXPECT_TRUE(f->read_only);
  EXPECT_TRUE(f->visible);
  EXPECT_EQ(q.FieldByName("Lot").AsFloat(), 1.5);

  // A column with no declaration still gets one: it is hidden and named from the query's name, an
  // underscore and the column.
  const TFieldDecl* undeclared = q.FindFieldDecl("IdPog");
  ASSERT_NE(undeclared, nullptr);
  EXPECT_FALSE(undeclared->visible);
  EXPECT_EQ(undeclared->component_name, "qPOG_IdPog");

  q.SQL().SetText("SELECT IdPog FROM POG");
  // A declared field that the new SELECT lacks makes Open fail.
  EXPECT_EQ(ErrorOf([&] { q.Open(); }), "Field 'Lot' not found");
}

TEST_P(QueryTest, QueryDMAddsTheContractCodeFieldsOnlyWhenTheyAreMissing) {
  struct Case {
    const char* sql;
    bool added;
  };
  // The code fields are added only when IdPog is selected and neither KrtKDD nor KrtBIS is.
  const Case cases[] = {
      {"SELECT IdPog, SfOsb FROM POG", true},
      {"SELECT IdPog, KrtKDD FROM POG", false},
      {"SELECT IdPog, KrtBIS FROM POG", false},
      {"SELECT SfOsb FROM POG", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TQueryDM q(nullptr, "qPOG");
    q.Bind(dm_.get());
    int calls = 0;
    // The handler computes IdPogKrtKdd from IdPog, so it depends on IdPog being in the result.
    q.OnCalcFields = [&](TSqlDataSet& ds) {
      ++calls;
      ds.FieldByName("IdPogKrtKdd").SetInteger(ds.FieldByName("IdPog").AsInteger() + 100);
    };
    q.SQL().SetText(c.sql);
    q.Open();
    for (const char* name : {"IdPogKrtBis", "IdPogKrtKdd"}) {
      const TFieldDecl* f = q.FindFieldDecl(name);
      EXPECT_EQ(f != nullptr, c.added) << name;
      if (f == nullptr) continue;
      EXPECT_EQ(f->type, TFieldType::kI4);
      EXPECT_TRUE(f->calculated);
      EXPECT_FALSE(f->visible);
    }
    EXPECT_EQ(calls, c.added ? 3 : 0) << "the handler runs once per row";
    if (c.added) {
      // After Open the cursor is on IdPog 1, so the field holds 1 + 100 = 101.
      EXPECT_EQ(q.FieldByName("IdPogKrtKdd").AsInteger(), 101);
    }
  }
}

// Each instance is named by its driver's label, so a failure shows which database it ran on.
INSTANTIATE_TEST_SUITE_P(Drivers, QueryTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         [](const auto& info) { return DriverLabel(info.param); });

}  // namespace
}  // namespace zoras
