// The table component TFilter on both drivers: key lookups and ranges, editing saved at
// once, the primary key read from the database.
#include "db/table.h"

#include <gtest/gtest.h>

#include "base/ascii.h"
#include "db/dm_test_util.h"

namespace zoras {
namespace {

TValue T(const char* text) { return TValue::Text(text); }
TValue I(int64_t v) { return TValue::Integer(v); }

constexpr std::string_view kSchema =
    "CREATE TABLE SES (SID VARCHAR(32) NOT NULL, NR INTEGER NOT NULL, Usr VARCHAR(20), "
    "Amount DECIMAL(12,2), Dan DATE, Note TEXT, PRIMARY KEY (SID, NR));\n"
    "INSERT INTO SES (SID, NR, Usr, Amount, Dan) VALUES ('A1', 1, 'ANA', 12.5, '2008-03-05');\n"
    "INSERT INTO SES (SID, NR, Usr, Amount, Dan) VALUES ('A1', 2, 'BOR', 7.25, '2008-03-06');\n"
    "INSERT INTO SES (SID, NR, Usr, Amount, Dan) VALUES ('A2', 1, 'CENE', 100, '2008-03-07');\n"
    "INSERT INTO SES (SID, NR, Usr, Amount, Dan) VALUES ('', 1, 'PRAZEN', 0, NULL);\n"
    "INSERT INTO SES (SID, NR, Usr, Amount, Dan) VALUES ('O''Brien', 1, 'QUOTE', 0.5, NULL);\n"
    "CREATE TABLE NOTES (Note TEXT NOT NULL PRIMARY KEY, Txt VARCHAR(10));\n"
    "INSERT INTO NOTES (Note, Txt) VALUES ('n', 'x')";

class TableTest : public ::testing::TestWithParam<TDriverKind> {
 protected:
  void SetUp() override {
    std::string skip;
    db_ = MakeTestDatabase(GetParam(), &skip);
    if (db_ == nullptr) GTEST_SKIP() << skip;
    db_->Run(kSchema);
    dm_ = std::make_unique<TDM>(std::make_unique<TProbeConnection>(db_->Open(), probe_), "");
    other_ = db_->Open();
  }

  // Rows the component's connection has read since the last call.
  int64_t RowsRead() { return probe_->rows_read.exchange(0); }

  std::unique_ptr<TFilter> Table(const char* table, const char* index) {
    auto t = std::make_unique<TFilter>(nullptr, std::string("tbl") + table, table, index);
    t->Bind(dm_.get());
    return t;
  }

  // The rows as another connection sees them, "SID/NR/Usr" each.
  std::vector<std::string> Committed(const std::string& where = "1 = 1") {
    TMemTable rows =
        other_->Query("SELECT SID, NR, Usr FROM SES WHERE " + where + " ORDER BY SID, NR");
    std::vector<std::string> out;
    for (rows.First(); !rows.Eof(); rows.Next())
      out.push_back(rows.Field(0).AsString() + "/" + rows.Field(1).AsString() + "/" +
                    rows.Field(2).AsString());
    return out;
  }

  static std::vector<std::string> Users(TFilter& t) {
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("Usr").AsString());
    return out;
  }

  std::unique_ptr<TTestDatabase> db_;
  std::shared_ptr<TConnectionProbe> probe_ = std::make_shared<TConnectionProbe>();
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<TDbConnection> other_;
};

using Rows = std::vector<std::string>;

TEST_P(TableTest, FindByKeyRestrictsTheLeadingKeyColumns) {
  struct Case {
    const char* index;
    std::vector<TValue> key;
    bool found;
    Rows users;
  };
  const Case cases[] = {
      {"SID", {T("A1")}, true, {"ANA", "BOR"}},
      {"SID;NR", {T("A1")}, true, {"ANA", "BOR"}},
      {"SID;NR", {T("A1"), I(2)}, true, {"BOR"}},
      {"SID;NR", {T("A1"), T("2")}, true, {"BOR"}},  // text given for an integer column
      {"SID;NR", {T("A1"), I(3)}, false, {}},
      {"SID", {T("ZZ")}, false, {}},
      {"SID", {T("")}, true, {"PRAZEN"}},  // the empty text, not NULL
      {"SID", {TValue()}, false, {}},      // a null key finds nothing
      {"SID", {}, true, {"PRAZEN", "ANA", "BOR", "CENE", "QUOTE"}},
      {"NR;SID", {I(1)}, true, {"PRAZEN", "ANA", "CENE", "QUOTE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.index) + " with " + std::to_string(c.key.size()) + " values");
    auto t = Table("SES", c.index);
    t->Open();
    EXPECT_EQ(t->FindByKey(c.key), c.found);
    EXPECT_EQ(Users(*t), c.users);
  }
}

TEST_P(TableTest, KeyRangesAndTheirFailures) {
  auto t = Table("SES", "SID;NR");
  t->SetKeyRange({T("A1")}, {T("A2")});  // a closed table opens itself
  EXPECT_EQ(Users(*t), (Rows{"ANA", "BOR", "CENE"}));
  // Each column is bounded on its own: NR >= 2 holds for every SID in the range.
  t->SetKeyRange({T("A1"), I(2)}, {T("A2")});
  EXPECT_EQ(Users(*t), Rows{"BOR"});
  t->SetKeyRange({}, {T("A1")});
  EXPECT_EQ(Users(*t), (Rows{"PRAZEN", "ANA", "BOR"}));
  t->SetKeyRange({T("A2")}, {});
  EXPECT_EQ(Users(*t), (Rows{"CENE", "QUOTE"}));
  t->Open();  // reopening drops the restriction
  EXPECT_EQ(t->RecordCount(), 5u);

  EXPECT_EQ(ErrorOf([&] { t->FindByKey({T("A1"), I(1), I(9)}); }), "List index out of bounds (2)");
  EXPECT_EQ(ErrorOf([&] { t->FindByKey({T("A1"), T("x")}); }), "'x' is not a valid integer value");

  auto notes = Table("NOTES", "Note");
  notes->Open();
  EXPECT_EQ(ErrorOf([&] { notes->FindByKey({T("n")}); }),
            "SQLSetRange : Unknown field type: Memo (tblNOTES.NOTES)");
  EXPECT_FALSE(notes->FindByKey({TValue()})) << "a null key is checked before the type";
}

// Key values used to be written into the statement as literals in the regional forms:
// a quote ended the literal early, and 12,5 became two values.
TEST_P(TableTest, RegressionKeyWithQuoteOrDecimalCommaFindsItsRow) {
  auto t = Table("SES", "SID;NR");
  t->Open();
  EXPECT_TRUE(t->FindByKey({T("O'Brien")}));
  EXPECT_EQ(Users(*t), Rows{"QUOTE"});
  EXPECT_FALSE(t->FindByKey({T("O' OR '1'='1")}));

  auto amounts = Table("SES", "Amount");
  amounts->Open();
  for (const TValue& v : {T("12,5"), TValue::Float(12.5), TValue::Decimal("12.50")}) {
    SCOPED_TRACE(v.AsString());
    EXPECT_TRUE(amounts->FindByKey({v}));
    EXPECT_EQ(Users(*amounts), Rows{"ANA"});
  }
  amounts->SetKeyRange({T("0,5")}, {T("12,5")});
  EXPECT_EQ(Users(*amounts), (Rows{"QUOTE", "BOR", "ANA"}));

  auto days = Table("SES", "Dan");
  days->Open();
  for (const TValue& v : {T("6.3.2008"), TValue::Date(TDateTime::Encode(2008, 3, 6))}) {
    EXPECT_TRUE(days->FindByKey({v}));
    EXPECT_EQ(Users(*days), Rows{"BOR"});
  }
}

TEST_P(TableTest, EmptyIndexNamesUseThePrimaryKeyFromTheDatabase) {
  auto t = Table("SES", "");
  EXPECT_EQ(t->PrimaryKeyFields().size(), 2u);
  std::vector<std::string> keys = t->KeyFields();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_TRUE(EqualsIgnoreCase(keys[0], "SID"));
  EXPECT_TRUE(EqualsIgnoreCase(keys[1], "NR"));
  t->Open();
  EXPECT_EQ(Users(*t), (Rows{"PRAZEN", "ANA", "BOR", "CENE", "QUOTE"}));
  EXPECT_TRUE(t->FindByKey({T("A1"), I(2)}));
  EXPECT_EQ(Users(*t), Rows{"BOR"});

  // Every column is there; the undeclared ones are named after the component.
  const TFieldDecl* note = t->FindFieldDecl("Note");
  ASSERT_NE(note, nullptr);
  // The column as the database spells it: PostgreSQL reports unknown names in capitals.
  EXPECT_TRUE(EqualsIgnoreCase(note->component_name, "tblSES_Note")) << note->component_name;
  EXPECT_EQ(note->type, TFieldType::kMemo);
}

TEST_P(TableTest, EditsAreSavedAtOnceByKey) {
  auto t = Table("SES", "SID;NR");
  t->Open();

  t->Insert();
  t->FieldByName("SID").SetString("B1");
  t->FieldByName("NR").SetInteger(1);
  t->FieldByName("Usr").SetString("D'ARKO");
  t->FieldByName("Amount").SetString("3,75");
  t->Post();
  EXPECT_EQ(Committed("SID = 'B1'"), Rows{"B1/1/D'ARKO"});
  EXPECT_EQ(other_->Query("SELECT Amount FROM SES WHERE SID = 'B1'").Field(0).AsFloat(), 3.75);

  ASSERT_TRUE(t->FindByKey({T("A1"), I(2)}));
  t->Edit();
  t->FieldByName("Usr").SetString("BORIS");
  t->FieldByName("NR").SetInteger(5);  // the old key finds the row
  t->Post();
  EXPECT_EQ(Committed("SID = 'A1'"), (Rows{"A1/1/ANA", "A1/5/BORIS"}));

  ASSERT_TRUE(t->FindByKey({T("A1"), I(1)}));
  t->Edit();
  t->FieldByName("Usr").SetString("NOBODY");
  t->Cancel();
  EXPECT_EQ(t->FieldByName("Usr").AsString(), "ANA");
  EXPECT_EQ(ErrorOf([&] { t->Post(); }), "Dataset not in edit or insert mode");
  t->Delete();
  EXPECT_EQ(Committed("SID = 'A1'"), Rows{"A1/5/BORIS"});
  EXPECT_TRUE(t->IsEmpty());

  // Moving on posts the pending edit.
  t->Open();
  t->Edit();
  t->FieldByName("Usr").SetString("PRVI");
  t->Next();
  EXPECT_EQ(t->State(), TFilter::TState::kBrowse);
  EXPECT_EQ(Committed("SID = ''"), Rows{"/1/PRVI"});
}

TEST_P(TableTest, ChangedRowIsReportedWhenItIsGone) {
  auto t = Table("SES", "SID;NR");
  t->Open();
  ASSERT_TRUE(t->FindByKey({T("A2"), I(1)}));
  other_->Execute("DELETE FROM SES WHERE SID = 'A2'");
  t->Edit();
  t->FieldByName("Usr").SetString("X");
  EXPECT_EQ(ErrorOf([&] { t->Post(); }), "Record not found or changed by another user");
  EXPECT_EQ(t->State(), TFilter::TState::kEdit) << "the edit stays pending";
  t->Cancel();
  EXPECT_EQ(ErrorOf([&] { t->Delete(); }), "Record not found or changed by another user");
}

// An index need not be unique (orders are indexed by package and kind): an edit through
// it must still change only its own row.
TEST_P(TableTest, EditThroughANonUniqueIndexChangesOneRow) {
  auto t = Table("SES", "SID");
  t->Open();
  ASSERT_TRUE(t->FindByKey({T("A1")}));
  ASSERT_EQ(t->RecordCount(), 2u);
  t->Edit();
  t->FieldByName("Usr").SetString("SAMO");
  t->Post();
  EXPECT_EQ(Committed("SID = 'A1'"), (Rows{"A1/1/SAMO", "A1/2/BOR"}));
  t->Last();
  t->Delete();
  EXPECT_EQ(Committed("SID = 'A1'"), Rows{"A1/1/SAMO"});
}

// A lookup or move posts a pending row first, so a row that a failed step left half
// filled used to be written by whatever the module did next.
TEST_P(TableTest, RegressionPendingRowOfAFailedStepIsNotPostedByTheNextLookup) {
  const Rows before = Committed();
  struct Case {
    const char* label;
    TPendingRow::TStart start;
    const char* sid;  // the key the step gives the row; "A2"/1 already exists
    int64_t nr;
    bool step_fails;  // else the step completes and Post fails on the taken key
  };
  const Case cases[] = {
      {"edit, step fails", TPendingRow::TStart::kEdit, "A1", 7, true},
      {"insert, step fails", TPendingRow::TStart::kInsert, "B9", 1, true},
      {"insert, post fails", TPendingRow::TStart::kInsert, "A2", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto t = Table("SES", "SID;NR");
    ASSERT_TRUE(t->FindByKey({T("A1"), I(1)})) << "a closed table opens itself";
    EXPECT_NE(ErrorOf([&] {
                TPendingRow row(*t, c.start);
                row.Row().FieldByName("SID").SetString(c.sid);
                row.Row().FieldByName("NR").SetInteger(c.nr);
                row.Row().FieldByName("Usr").SetString("POL");
                if (c.step_fails) throw EZoras("step failed");
                row.Post();
              }),
              "(no error)");
    EXPECT_EQ(t->State(), TFilter::TState::kBrowse);
    EXPECT_TRUE(t->FindByKey({T("A2")}));
    EXPECT_EQ(Committed(), before);
  }

  auto t = Table("SES", "SID;NR");
  {
    TPendingRow row(*t, TPendingRow::TStart::kInsert);
    row.Row().FieldByName("SID").SetString("B1");
    row.Row().FieldByName("NR").SetInteger(1);
    row.Row().FieldByName("Usr").SetString("NOVA");
    row.Post();
  }
  EXPECT_EQ(t->FieldByName("Usr").AsString(), "NOVA") << "a posted row stays";
  EXPECT_EQ(Committed("SID = 'B1'"), Rows{"B1/1/NOVA"});
}

// What a row trail is told: the kind, the table and the row's values at that moment.
class TRecordingTrail : public TRowTrail {
 public:
  void RowWritten(TFilter& table, TRowWrite write) override {
    if (fail) throw EZoras("trail failed");
    const char* kind = write == TRowWrite::kInsert ? "+" : write == TRowWrite::kUpdate ? "^" : "-";
    seen.push_back(std::string(kind) + " " + table.TableName() + " " +
                   table.FieldByName("SID").AsString() + "/" + table.FieldByName("NR").AsString() +
                   "/" + table.FieldByName("Usr").AsString());
  }
  std::vector<std::string> seen;
  bool fail = false;
};

// Business modules used to write a row and then call the trail by hand; one that forgot
// left a change without its record. Every post and delete now reports itself.
TEST_P(TableTest, RegressionEveryPostAndDeleteIsReportedToTheRowTrail) {
  TRecordingTrail trail;
  dm_->SetRowTrail(&trail);
  auto t = Table("SES", "SID;NR");
  t->Open();
  t->Insert();
  t->FieldByName("SID").SetString("B1");
  t->FieldByName("NR").SetInteger(1);
  t->FieldByName("Usr").SetString("NOVI");
  t->Post();
  ASSERT_TRUE(t->FindByKey({T("A1"), I(2)}));
  t->Edit();
  t->FieldByName("Usr").SetString("BORIS");
  t->Post();
  t->Edit();  // posted unchanged: still a posted row
  t->Post();
  t->Delete();  // reported with the row it deletes
  EXPECT_EQ(trail.seen,
            (Rows{"+ SES B1/1/NOVI", "^ SES A1/2/BORIS", "^ SES A1/2/BORIS", "- SES A1/2/BORIS"}));

  // Nothing is reported for a write that did not happen.
  trail.seen.clear();
  ASSERT_TRUE(t->FindByKey({T("A2"), I(1)}));
  other_->Execute("DELETE FROM SES WHERE SID = 'A2'");
  t->Edit();
  t->FieldByName("Usr").SetString("X");
  EXPECT_EQ(ErrorOf([&] { t->Post(); }), "Record not found or changed by another user");
  t->Cancel();
  t->Insert();
  t->Cancel();
  EXPECT_TRUE(trail.seen.empty());

  // A failing trail fails the write's caller; its transaction undoes the row with it.
  trail.fail = true;
  dm_->dbZor().Begin();
  t->Insert();
  t->FieldByName("SID").SetString("B2");
  t->FieldByName("NR").SetInteger(1);
  EXPECT_EQ(ErrorOf([&] { t->Post(); }), "trail failed");
  dm_->dbZor().Rollback();
  EXPECT_TRUE(Committed("SID = 'B2'").empty());

  // Connections start with the process's trail; the database layer installs none.
  EXPECT_EQ(TDM(db_->Open(), "").RowTrail(), DefaultRowTrail());
}

// Open read the whole table and every lookup then read its rows again, so finding one
// user or one setting grew with the table. A lookup now reads the key's rows alone.
TEST_P(TableTest, RegressionFindByKeyReadsOnlyTheKeysRows) {
  db_->Run(GetParam() == TDriverKind::kPostgreSQL
               ? "CREATE TABLE BIG (ID INTEGER NOT NULL PRIMARY KEY, Txt VARCHAR(20));\n"
                 "INSERT INTO BIG (ID, Txt) SELECT x, 'vrstica ' || x "
                 "FROM generate_series(1, 100000) AS g(x)"
               : "CREATE TABLE BIG (ID INTEGER NOT NULL PRIMARY KEY, Txt VARCHAR(20));\n"
                 "INSERT INTO BIG (ID, Txt) WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                 "SELECT x + 1 FROM c WHERE x < 100000) SELECT x, 'vrstica ' || x FROM c");
  auto t = Table("BIG", "ID");
  RowsRead();
  t->Open();
  EXPECT_TRUE(t->Active());
  EXPECT_EQ(RowsRead(), 0) << "opening reads nothing";
  ASSERT_TRUE(t->FindByKey({I(76543)}));
  EXPECT_EQ(t->FieldByName("Txt").AsString(), "vrstica 76543");
  EXPECT_EQ(RowsRead(), 1);
  EXPECT_FALSE(t->FindByKey({I(100001)}));
  EXPECT_EQ(RowsRead(), 0);
  t->SetKeyRange({I(500)}, {I(509)});
  EXPECT_EQ(t->RecordCount(), 10u);
  EXPECT_EQ(RowsRead(), 10);

  // A new row needs the columns, not the rows.
  t->Open();
  t->Insert();
  t->FieldByName("ID").SetInteger(100001);
  t->FieldByName("Txt").SetString("nova");
  t->Post();
  EXPECT_EQ(RowsRead(), 0);
  EXPECT_EQ(t->RecordCount(), 1u) << "the table holds the new row alone";
  ASSERT_TRUE(t->FindByKey({I(100001)}));
  EXPECT_EQ(RowsRead(), 1);

  // A page is read alone, in key order.
  t->OpenPage(10, 99990);
  EXPECT_EQ(RowsRead(), 10);
  EXPECT_EQ(t->FieldByName("ID").AsInteger(), 99991);
  t->Last();
  EXPECT_EQ(t->FieldByName("ID").AsInteger(), 100000);

  // Without a lookup the rows are read when first needed.
  t->Open();
  EXPECT_EQ(RowsRead(), 0);
  EXPECT_EQ(t->FieldByName("ID").AsInteger(), 1);
  EXPECT_EQ(RowsRead(), 100001);
}

TEST_P(TableTest, LockingLookupNeedsATransaction) {
  auto t = Table("SES", "SID;NR");
  t->Open();
  EXPECT_EQ(ErrorOf([&] { t->FindByKey({T("A1")}, TFilter::TLock::kForUpdate); }),
            "tblSES: rows can be locked only in a transaction");
  dm_->dbZor().Begin();
  EXPECT_TRUE(t->FindByKey({T("A1"), I(1)}, TFilter::TLock::kForUpdate));
  EXPECT_EQ(Users(*t), Rows{"ANA"});
  t->Edit();
  t->FieldByName("Usr").SetString("ANJA");
  t->Post();
  dm_->dbZor().Commit();
  EXPECT_EQ(Committed("SID = 'A1' AND NR = 1"), Rows{"A1/1/ANJA"});
}

INSTANTIATE_TEST_SUITE_P(Drivers, TableTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         [](const auto& info) { return DriverLabel(info.param); });

}  // namespace
}  // namespace zoras
