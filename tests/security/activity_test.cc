// The activity trail: what a recorded row, login and logout leave in ACT, and the
// revision history read back from it.
#include "security/activity.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/clock.h"
#include "base/machine.h"
#include "base/version.h"
#include "db/table.h"
#include "packet/mem_table.h"
#include "packet/packet_reader.h"
#include "support/schema_db.h"

namespace zoras {
namespace {

// A module with one query and one table component, to record rows of any shape.
class TRowsBODM : public TBODM {
 public:
  // qRow is filled with any SELECT and tblRow opened on any table, so tests can record rows of any
  // shape.
  TFQuery qRow{this, "qRow"};
  TFilter tblRow{this, "tblRow"};
};

// Clock time of every trail row written without a later SetClockForTesting; login and logout rows
// expect it as Cas.
const TDateTime kMonday = TDateTime::Encode(2024, 3, 4, 9, 15, 30);

// Each test starts with the clock at kMonday, a call context of one user, application P and
// organisation 12, and two scratch tables.
class ActivityTest : public TSchemaDatabaseTest {
 protected:
  void SetUp() override {
    TSchemaDatabaseTest::SetUp();
    if (IsSkipped()) return;
    SetClockForTesting(kMonday);
    // The call context supplies Usr, SfApp and SfOrg of each trail row written through dm_.
    TCallContext& context = dm_->CallContext();
    context.Usr = "JNOVAK";
    context.SfApp = "P";
    context.SfOrg = 12;
    // TSTAB has plain columns; TSTROW carries SfVp, SfDog, IdPog and Dan, the columns the trail
    // copies into its own.
    dm_->dbZor().ExecuteScript(
        "CREATE TABLE TSTAB (A INTEGER, B VARCHAR(10));\n"
        "CREATE TABLE TSTROW (Kljuc INTEGER, SfVp SMALLINT, SfDog SMALLINT, IdPog INTEGER, "
        "Dan TIMESTAMP)");
  }
  void TearDown() override { ResetClockForTesting(); }

  void Run(const std::string& sql, const TSqlParams& params = {}) {
    dm_->dbZor().Execute(sql, params);
  }

  // Records the rows of `sql` (each its own trail row) on `connection`.
  void RecordQuery(TDM& connection, const std::string& sql, const std::string& table,
                   const std::string& key, const std::string& kind = "^") {
    // Both modules are created on the connection given, so the trail takes that connection's call
    // context and database name.
    auto rows = TBODM::CreateOnConnection<TRowsBODM>(connection);
    auto trail = TBODM::CreateOnConnection<TACTBODM>(connection);
    rows->qRow.SQL().SetText(sql);
    rows->qRow.Open();
    // One trail row per query row, with the key column named by key.
    for (rows->qRow.First(); !rows->qRow.Eof(); rows->qRow.Next())
      trail->RecordActivity(rows->qRow, kind, table, key);
  }

  // Every trail row, in key order.
  TMemTable Trail() {
    // Ordered by IdAct, which comes from a sequence, so rows appear in recording order.
    TMemTable rows = dm_->dbZor().Query("SELECT * FROM ACT ORDER BY IdAct");
    rows.First();
    return rows;
  }
};

INSTANTIATE_TEST_SUITE_P(Drivers, ActivityTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST_P(ActivityTest, ContentHoldsValueThenNameOfEveryField) {
  // B is empty in row 1 and NULL in row 2.
  Run("INSERT INTO TSTAB (A, B) VALUES (1, '')");
  Run("INSERT INTO TSTAB (A, B) VALUES (2, NULL)");
  RecordQuery(*dm_, "SELECT A, B FROM TSTAB ORDER BY A", "TSTAB", "A");
  TMemTable act = Trail();
  ASSERT_EQ(act.RecordCount(), 2u);
  // Cnt holds each field as its value then its name, each followed by "#|": row 1 gives "1", "A",
  // "" and "B"; an empty string and a NULL both leave an empty value, so the two rows look alike.
  for (const char* expected : {"1#|A#|#|B#|", "2#|A#|#|B#|"}) {  // B empty, B null
    EXPECT_EQ(act.FieldByName("Cnt").AsString(), expected);
    // Id is the value of the key column A as text.
    EXPECT_EQ(act.FieldByName("Id").AsString(), std::string(1, expected[0]));
    EXPECT_EQ(act.FieldByName("Tbl").AsString(), "TSTAB");
    EXPECT_EQ(act.FieldByName("SfAct").AsString(), "^");
    // The row has none of the copied fields.
    for (const char* copied : {"SfVp", "SfDog", "IdPog", "Dan"})
      EXPECT_TRUE(act.FieldByName(copied).IsNull()) << copied;
    act.Next();
  }
}

TEST_P(ActivityTest, CopiesSfVpSfDogIdPogAndDanWhenNotNull) {
  // Row 1 fills all four copied columns, row 2 only its key.
  const TDateTime dan = TDateTime::Encode(2024, 2, 1, 10, 30, 0);
  Run("INSERT INTO TSTROW (Kljuc, SfVp, SfDog, IdPog, Dan) VALUES (1, 3, 4, 500000, :DAN)",
      {{"DAN", TValue::DateTime(dan)}});
  Run("INSERT INTO TSTROW (Kljuc) VALUES (2)");
  RecordQuery(*dm_, "SELECT * FROM TSTROW ORDER BY Kljuc", "TSTROW", "Kljuc", "+");
  TMemTable act = Trail();
  ASSERT_EQ(act.RecordCount(), 2u);
  EXPECT_EQ(act.FieldByName("SfVp").AsInteger(), 3);
  EXPECT_EQ(act.FieldByName("SfDog").AsInteger(), 4);
  EXPECT_EQ(act.FieldByName("IdPog").AsInteger(), 500000);
  EXPECT_EQ(act.FieldByName("Dan").AsDateTime(), dan);
  act.Next();
  EXPECT_EQ(act.FieldByName("Id").AsString(), "2");
  for (const char* copied : {"SfVp", "SfDog", "IdPog", "Dan"})
    EXPECT_TRUE(act.FieldByName(copied).IsNull()) << copied;
}

TEST_P(ActivityTest, WhoWhenAndWhereComeFromTheCallContextAndMachine) {
  // A time with 250 ms, checked as Cas to the millisecond.
  const TDateTime at = TDateTime::Encode(2024, 3, 5, 14, 2, 11, 250);
  SetClockForTesting(at);
  // A connection opened under an alias: the trail names that database.
  TDM named(db_->Open(), "ZORDB");
  named.CallContext().Usr = "MKRANJC";
  named.CallContext().SfApp = "C";
  named.CallContext().SfOrg = 3;
  Run("INSERT INTO TSTAB (A, B) VALUES (7, 'x')");
  RecordQuery(named, "SELECT A, B FROM TSTAB", "TSTAB", "A", "-");
  TMemTable act = Trail();
  ASSERT_EQ(act.RecordCount(), 1u);
  EXPECT_EQ(act.FieldByName("SfAct").AsString(), "-");
  EXPECT_EQ(act.FieldByName("Usr").AsString(), "MKRANJC");
  EXPECT_EQ(act.FieldByName("SfApp").AsString(), "C");
  EXPECT_EQ(act.FieldByName("SfOrg").AsInteger(), 3);
  EXPECT_EQ(act.FieldByName("Db").AsString(), "ZORDB");
  EXPECT_EQ(act.FieldByName("Cmp").AsString(), ServerComputerName());
  EXPECT_EQ(act.FieldByName("Cas").AsDateTime(), at);
  EXPECT_EQ(act.FieldByName("Id").AsString(), "7");
  // Prenos stays null on a recorded row.
  EXPECT_TRUE(act.FieldByName("Prenos").IsNull());
}

TEST_P(ActivityTest, KeysComeFromTheIdActSequence) {
  // The sequence restarted at 500, so keys 500 to 503 show that each trail row draws its key from
  // it.
  dm_->dbZor().ExecuteScript(
      "DROP SEQUENCE ACT_IDACT_SEQ;\nCREATE SEQUENCE ACT_IDACT_SEQ START WITH 500 INCREMENT BY 1");
  Run("INSERT INTO TSTAB (A, B) VALUES (1, 'a')");
  Run("INSERT INTO TSTAB (A, B) VALUES (2, 'b')");
  RecordQuery(*dm_, "SELECT A, B FROM TSTAB ORDER BY A", "TSTAB", "A");
  TBODM::CreateOnConnection<TACTBODM>(*dm_)->RecordSessionEvent("ZORAS", "I");
  // Another request's row draws from the same sequence.
  auto other = NewConnection();
  // A second connection's row continues at 503, so the sequence is shared, not kept per
  // connection.
  TBODM::CreateOnConnection<TACTBODM>(*other)->RecordSessionEvent("ZORAS", "O");
  TMemTable act = Trail();
  std::vector<int64_t> keys;
  for (act.First(); !act.Eof(); act.Next()) keys.push_back(act.FieldByName("IdAct").AsInteger());
  EXPECT_EQ(keys, (std::vector<int64_t>{500, 501, 502, 503}));
}

TEST_P(ActivityTest, RecordRowUsesTheTablesNameAndFirstColumn) {
  Run("INSERT INTO TSTROW (Kljuc, SfVp) VALUES (41, 2)");
  auto rows = TBODM::CreateOnConnection<TRowsBODM>(*dm_);
  rows->tblRow.SetTableName("TSTROW");
  rows->tblRow.Open();
  // RecordRow takes the table name from the table component and the key from its first column, 41
  // here.
  TBODM::CreateOnConnection<TACTBODM>(*dm_)->RecordRow(rows->tblRow, "+");
  TMemTable act = Trail();
  ASSERT_EQ(act.RecordCount(), 1u);
  EXPECT_EQ(act.FieldByName("Tbl").AsString(), "TSTROW");
  EXPECT_EQ(act.FieldByName("Id").AsString(), "41");
  EXPECT_EQ(act.FieldByName("SfVp").AsInteger(), 2);
}

TEST_P(ActivityTest, RecordValuesRecordsARowNoTableHolds) {
  // A print's request: its values, under the name and key the caller gives.
  TMemTable request = LoadPacket(
      "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>"
      "<FIELDS><FIELD attrname=\"PRINT\" fieldtype=\"string\" WIDTH=\"20\"/>"
      "<FIELD attrname=\"IdPog\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS>"
      "<PARAMS/></METADATA><ROWDATA><ROW PRINT=\"POGODBA\" IdPog=\"3\"/></ROWDATA>"
      "</DATAPACKET>");
  request.First();
  // The key field and the table name are both "PRINT", so Id is the PRINT value "POGODBA".
  TBODM::CreateOnConnection<TACTBODM>(*dm_)->RecordValues(request, "P", "PRINT", "PRINT");
  TMemTable act = Trail();
  ASSERT_EQ(act.RecordCount(), 1u);
  EXPECT_EQ(act.FieldByName("SfAct").AsString(), "P");
  EXPECT_EQ(act.FieldByName("Tbl").AsString(), "PRINT");
  EXPECT_EQ(act.FieldByName("Id").AsString(), "POGODBA");
  EXPECT_EQ(act.FieldByName("Cnt").AsString(), "POGODBA#|PRINT#|3#|IdPog#|");
  // IdPog arrives as the text "3" and is copied as the integer 3.
  EXPECT_EQ(act.FieldByName("IdPog").AsInteger(), 3);
  EXPECT_EQ(act.FieldByName("Usr").AsString(), "JNOVAK");
}

// Modules wrote a row and then called the trail by hand, and the trail took the first
// column as the key: a module that forgot left a change unrecorded, and a table whose
// first column is not its key (OSB starts with SfDrz) left rows no history could find.
TEST_P(ActivityTest, RegressionTableWritesRecordThemselvesUnderTheirKey) {
  // The key of TSTOSB is its second column, so a key taken from the first column would give "S".
  Run("CREATE TABLE TSTOSB (SfDrz VARCHAR(1), SfOsb INTEGER NOT NULL PRIMARY KEY, "
      "Nzv VARCHAR(20))");
  // A key of two columns, recorded as the values joined by ";", "7;x".
  Run("CREATE TABLE TSTPAR (A INTEGER NOT NULL, B VARCHAR(5) NOT NULL, C VARCHAR(5), "
      "PRIMARY KEY (A, B))");
  auto rows = TBODM::CreateOnConnection<TRowsBODM>(*dm_);
  TFilter& t = rows->tblRow;
  t.SetTableName("TSTOSB");
  t.Open();
  // Post of an insert records "+", Post of an edit "^", and Delete records "-" with the values the
  // row held before it.
  t.Insert();
  t.FieldByName("SfDrz").SetString("S");
  t.FieldByName("SfOsb").SetInteger(4711);
  t.FieldByName("Nzv").SetString("Novak");
  t.Post();
  t.Edit();
  t.FieldByName("Nzv").SetString("Novak & Co");
  t.Post();
  t.Delete();

  // Closed before the table name changes and it is reopened.
  rows->tblRow.Close();
  t.SetTableName("TSTPAR");
  t.Open();
  t.Insert();
  t.FieldByName("A").SetInteger(7);
  t.FieldByName("B").SetString("x");
  t.Post();

  TMemTable act = Trail();
  const struct {
    const char *kind, *table, *id, *cnt;
  } expected[] = {
      {"+", "TSTOSB", "4711", "S#|SfDrz#|4711#|SfOsb#|Novak#|Nzv#|"},
      {"^", "TSTOSB", "4711", "S#|SfDrz#|4711#|SfOsb#|Novak & Co#|Nzv#|"},
      {"-", "TSTOSB", "4711", "S#|SfDrz#|4711#|SfOsb#|Novak & Co#|Nzv#|"},
      {"+", "TSTPAR", "7;x", "7#|A#|x#|B#|#|C#|"},  // a key of two columns
  };
  // Exactly four rows: insert, edit and delete of TSTOSB and the insert of TSTPAR, whose null C
  // gives an empty value.
  ASSERT_EQ(act.RecordCount(), std::size(expected));
  for (const auto& e : expected) {
    SCOPED_TRACE(std::string(e.kind) + " " + e.table);
    EXPECT_EQ(act.FieldByName("SfAct").AsString(), e.kind);
    EXPECT_EQ(act.FieldByName("Tbl").AsString(), e.table);
    EXPECT_EQ(act.FieldByName("Id").AsString(), e.id);
    // Compared ignoring letter case, so the case of the column names in Cnt does not matter.
    EXPECT_TRUE(EqualsIgnoreCase(act.FieldByName("Cnt").AsString(), e.cnt))
        << act.FieldByName("Cnt").AsString();
    EXPECT_EQ(act.FieldByName("Usr").AsString(), "JNOVAK");
    act.Next();
  }
}

// The trail itself, the sessions, the failed-login names and the key counters are
// written without "+", "^" or "-": their events are recorded otherwise, or not at all.
TEST_P(ActivityTest, WritesOfUntrailedTablesLeaveNoTrail) {
  struct Case {
    const char* table;
    std::vector<std::pair<const char*, TValue>> row;
  } cases[] = {
      {"SES", {{"SID", TValue::Text("S1")}, {"Usr", TValue::Text("JNOVAK")}}},
      {"USRATH", {{"UsrAth", TValue::Text("nihce")}}},
      {"GENID", {{"GENNAME", TValue::Text("X.Y")}, {"ID", TValue::Integer(1)}}},
      {"ID", {{"Id", TValue::Integer(2)}}},
      {"ACT", {{"IdAct", TValue::Integer(999)}, {"SfAct", TValue::Text("P")}}},
  };
  auto rows = TBODM::CreateOnConnection<TRowsBODM>(*dm_);
  // Each table gets an insert, an edit and a delete through the table component, and no trail row
  // may follow.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_TRUE(UntrailedTable(c.table));
    TFilter& t = rows->tblRow;
    t.Close();
    t.SetTableName(c.table);
    t.Open();
    t.Insert();
    for (const auto& [name, value] : c.row) t.FieldByName(name).SetValue(value);
    t.Post();
    t.Edit();
    t.Post();
    t.Delete();
  }
  EXPECT_EQ(Trail().RecordCount(), 0u);
  // USR is trailed, and the check ignores letter case, as "ses" shows.
  EXPECT_FALSE(UntrailedTable("USR"));
  EXPECT_TRUE(UntrailedTable("ses"));
}

// Cnt of a USR row carried Gsl, the password in reversible Base64, to everyone who can
// read the trail.
TEST_P(ActivityTest, RegressionThePasswordNeverReachesTheTrail) {
  // The stored password text; it must appear in no Cnt.
  const std::string stored = "U2tyaXZub3N0MjAyNg==";
  auto rows = TBODM::CreateOnConnection<TRowsBODM>(*dm_);
  TFilter& t = rows->tblRow;
  t.SetTableName("USR");
  t.Open();
  t.Insert();
  t.FieldByName("Usr").SetString("ZTAJNA");
  t.FieldByName("Gsl").SetString(stored);
  t.FieldByName("Akt").SetString("D");
  t.Post();
  // A refused login records the row by hand under the same table name.
  ASSERT_TRUE(t.FindByKey({TValue::Text("ZTAJNA")}));
  // A row recorded by hand with kind T is masked like the "+" row of the insert.
  TBODM::CreateOnConnection<TACTBODM>(*dm_)->RecordActivity(t, "T", "USR", "Usr");
  // Another table may have a column of that name.
  Run("CREATE TABLE TSTGSL (Kljuc INTEGER, Gsl VARCHAR(30))");
  Run("INSERT INTO TSTGSL (Kljuc, Gsl) VALUES (1, 'vidno')");
  RecordQuery(*dm_, "SELECT Kljuc, Gsl FROM TSTGSL", "TSTGSL", "Kljuc");

  TMemTable act = Trail();
  ASSERT_EQ(act.RecordCount(), 3u);
  // Rows in order: "+" of the insert, "T" by hand, then TSTGSL's; both USR rows show "*****" in
  // place of Gsl.
  for (const char* kind : {"+", "T"}) {
    const std::string cnt = act.FieldByName("Cnt").AsString();
    EXPECT_EQ(act.FieldByName("SfAct").AsString(), kind);
    EXPECT_EQ(cnt.find(stored), std::string::npos) << cnt;
    EXPECT_NE(cnt.find("ZTAJNA#|Usr#|*****#|Gsl#|D#|Akt#|"), std::string::npos) << cnt;
    act.Next();
  }
  // A Gsl column of another table stays visible.
  EXPECT_EQ(act.FieldByName("Cnt").AsString(), "1#|Kljuc#|vidno#|Gsl#|");
  // Masking depends on table USR and column Gsl in any letter case, and the name is matched whole:
  // GslNap is not masked.
  EXPECT_TRUE(MaskedColumn("usr", "GSL"));
  EXPECT_FALSE(MaskedColumn("USR", "GslNap"));
}

TEST_P(ActivityTest, LoginAndLogoutRecordTheProgramVersion) {
  // FileVersion gives four numbers separated by dots.
  ASSERT_TRUE(std::regex_match(FileVersion(), std::regex(R"(\d+\.\d+\.\d+\.\d+)")))
      << FileVersion();
  TDM named(db_->Open(), "ZORDB");
  // The aliased connection takes dm_'s call context, so its rows carry the fixture's user,
  // application and organisation.
  named.CallContext() = dm_->CallContext();
  auto trail = TBODM::CreateOnConnection<TACTBODM>(named);
  // Login "I" and logout "O" under the program name passed, which becomes Tbl.
  trail->RecordSessionEvent("ZORAS", "I");
  trail->RecordSessionEvent("ZORAS", "O");
  TMemTable act = Trail();
  ASSERT_EQ(act.RecordCount(), 2u);
  for (const char* kind : {"I", "O"}) {
    EXPECT_EQ(act.FieldByName("SfAct").AsString(), kind);
    EXPECT_EQ(act.FieldByName("Tbl").AsString(), "ZORAS") << kind;
    // Id is "V=" followed by the program version, and Cnt stays null.
    EXPECT_EQ(act.FieldByName("Id").AsString(), "V=" + FileVersion()) << kind;
    EXPECT_EQ(act.FieldByName("Usr").AsString(), "JNOVAK") << kind;
    EXPECT_EQ(act.FieldByName("SfApp").AsString(), "P") << kind;
    EXPECT_EQ(act.FieldByName("SfOrg").AsInteger(), 12) << kind;
    EXPECT_EQ(act.FieldByName("Db").AsString(), "ZORDB") << kind;
    EXPECT_EQ(act.FieldByName("Cmp").AsString(), ServerComputerName()) << kind;
    EXPECT_EQ(act.FieldByName("Cas").AsDateTime(), kMonday) << kind;
    EXPECT_TRUE(act.FieldByName("Cnt").IsNull()) << kind;
    act.Next();
  }
}

// Three revisions of one row, recorded out of time order by two users.
class HistoryTest : public ActivityTest {
 protected:
  // Revisions of row 7 are recorded at kSecond, kThird and kFirst in that order, by two users.
  void SetUp() override {
    ActivityTest::SetUp();
    if (IsSkipped()) return;
    Run("CREATE TABLE TSTPOO (IdPoo INTEGER, STATUS VARCHAR(1), IZNOS VARCHAR(10))");
    // OSB and USR rows let UsrLKP show each user's Nzv and Ime, joined by a space.
    Run("INSERT INTO OSB (SfOsb, Nzv, Ime) VALUES (1, 'Novak', 'Janez')");
    Run("INSERT INTO OSB (SfOsb, Nzv, Ime) VALUES (2, 'Kranjc', 'Marija')");
    Run("INSERT INTO USR (Usr, Akt, SfOsb) VALUES ('JNOVAK', 'D', 1)");
    Run("INSERT INTO USR (Usr, Akt, SfOsb) VALUES ('MKRANJC', 'D', 2)");
    Run("INSERT INTO TSTPOO (IdPoo, STATUS, IZNOS) VALUES (7, '1', '100,50')");
    Run("INSERT INTO TSTPOO (IdPoo, STATUS, IZNOS) VALUES (8, '1', '1')");
    Revise("MKRANJC", kSecond, "1", "200");
    Revise("JNOVAK", kThird, "0", "300");
    Revise("JNOVAK", kFirst, "2", "100,50");
    // Rows of another row and another table that share the names.
    RecordQuery(*dm_, "SELECT IdPoo, STATUS, IZNOS FROM TSTPOO WHERE IdPoo = 8", "TSTPOO", "IdPoo");
    // Row 7 recorded under the table name TSTDRUGA, so History must match table and id, not id
    // alone.
    RecordQuery(*dm_, "SELECT IdPoo, STATUS, IZNOS FROM TSTPOO WHERE IdPoo = 7", "TSTDRUGA",
                "IdPoo");
  }

  // Row 7 with `status` and `amount`, recorded by `user` at `at`.
  void Revise(const std::string& user, TDateTime at, const std::string& status,
              const std::string& amount) {
    // Clock and user are set before recording, since the trail row takes Cas from the clock and
    // Usr from the call context.
    SetClockForTesting(at);
    dm_->CallContext().Usr = user;
    Run("UPDATE TSTPOO SET STATUS = :S, IZNOS = :I WHERE IdPoo = 7",
        {{"S", TValue::Text(status)}, {"I", TValue::Text(amount)}});
    RecordQuery(*dm_, "SELECT IdPoo, STATUS, IZNOS FROM TSTPOO WHERE IdPoo = 7", "TSTPOO", "IdPoo");
  }

  std::string History(const std::string& id, const std::string& condition,
                      const std::vector<std::string>& names = kNames) {
    // History reads TSTPOO's trail rows of id with the named fields and an optional condition on
    // the content values.
    return TBODM::CreateOnConnection<TACTBODM>(*dm_)->History("TSTPOO", id, names, condition);
  }

  static inline const TDateTime kFirst = TDateTime::Encode(2024, 3, 1, 8, 0, 5);
  static inline const TDateTime kSecond = TDateTime::Encode(2024, 3, 2, 13, 45, 0);
  static inline const TDateTime kThird = TDateTime::Encode(2024, 3, 10, 17, 9, 59);
  // Fields prefixed "ACT." come from the trail row, with UsrLKP, Datum and Ura derived from it;
  // the others come from the recorded content.
  static inline const std::vector<std::string> kNames = {"ACT.Usr", "ACT.UsrLKP", "ACT.Datum",
                                                         "ACT.Ura", "STATUS",     "IZNOS"};
};

INSTANTIATE_TEST_SUITE_P(Drivers, HistoryTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST_P(HistoryTest, RevisionsInTimeOrderWithTrailAndContentFields) {
  const std::string packet = History("7", "");
  TMemTable rows = LoadPacket(packet);
  // The packet's fields follow the requested names in their order.
  ASSERT_EQ(rows.FieldCount(), kNames.size()) << packet;
  for (size_t i = 0; i < kNames.size(); ++i) EXPECT_EQ(rows.FieldDef(i).name, kNames[i]);
  // Rows sort by recording time, not recording order; Datum is day.month.year and Ura
  // hours:minutes:seconds, both with leading zeros, and amounts keep their stored text.
  const std::vector<std::vector<std::string>> expected = {
      {"JNOVAK", "Novak Janez", "01.03.2024", "08:00:05", "2", "100,50"},
      {"MKRANJC", "Kranjc Marija", "02.03.2024", "13:45:00", "1", "200"},
      {"JNOVAK", "Novak Janez", "10.03.2024", "17:09:59", "0", "300"},
  };
  ASSERT_EQ(rows.RecordCount(), expected.size()) << packet;
  rows.First();
  for (const auto& want : expected) {
    for (size_t i = 0; i < kNames.size(); ++i)
      EXPECT_EQ(rows.Field(i).AsString(), want[i]) << "row " << rows.RecNo() << " " << kNames[i];
    rows.Next();
  }
}

TEST_P(HistoryTest, ConditionSelectsAmongTheRevisions) {
  // The condition keeps revisions whose STATUS is not '0': the kFirst one ("2") and the kSecond
  // one ("1").
  TMemTable rows = LoadPacket(History("7", "STATUS <> '0'"));
  ASSERT_EQ(rows.RecordCount(), 2u);
  rows.First();
  EXPECT_EQ(rows.FieldByName("STATUS").AsString(), "2");
  rows.Next();
  EXPECT_EQ(rows.FieldByName("STATUS").AsString(), "1");
}

// Values were put into the packet as they were recorded: a package note with a quote,
// an ampersand or a '<' made History fail with "Malformed data packet".
TEST_P(HistoryTest, RegressionHistoryEscapesEveryValue) {
  Run("CREATE TABLE TSTNOTE (IdNote INTEGER, NOTE VARCHAR(100))");
  // A quote, ampersand and angle brackets, a CRLF line break, text shaped like entities, letters
  // beyond ASCII and an empty note, each read back unchanged.
  const std::string notes[] = {
      "Naročilo \"nujno\" & <hitro>",
      "prva vrstica\r\ndruga vrstica",
      "it's 5 > 3",
      "&amp; &lt; &#13;",
      "čšž ČŠŽ đ ß €",
      "",
  };
  // The user name carries markup characters too, checked in ACT.Usr.
  dm_->CallContext().Usr = "a&b<\"c\">";
  int id = 0;
  for (const std::string& note : notes) {
    SCOPED_TRACE(note);
    ++id;
    Run("INSERT INTO TSTNOTE (IdNote, NOTE) VALUES (:ID, :NOTE)",
        {{"ID", TValue::Integer(id)}, {"NOTE", TValue::Text(note)}});
    RecordQuery(*dm_, "SELECT IdNote, NOTE FROM TSTNOTE WHERE IdNote = " + std::to_string(id),
                "TSTNOTE", "IdNote");
    // Read alone by id, so each packet holds the one revision just recorded.
    const std::string packet = TBODM::CreateOnConnection<TACTBODM>(*dm_)->History(
        "TSTNOTE", std::to_string(id), {"ACT.Usr", "NOTE"}, "");
    TMemTable rows = LoadPacket(packet);
    ASSERT_EQ(rows.RecordCount(), 1u) << packet;
    rows.First();
    EXPECT_EQ(rows.FieldByName("NOTE").AsString(), note) << packet;
    EXPECT_EQ(rows.FieldByName("ACT.Usr").AsString(), "a&b<\"c\">") << packet;
  }
  // The condition sees the values as recorded.
  TMemTable rows = LoadPacket(TBODM::CreateOnConnection<TACTBODM>(*dm_)->History(
      "TSTNOTE", "1", {"NOTE"}, "NOTE = 'Naročilo \"nujno\" & <hitro>'"));
  // The condition compares the value as recorded, quote and ampersand included, and finds note 1.
  EXPECT_EQ(rows.RecordCount(), 1u);
}

TEST_P(HistoryTest, EmptyWhenNothingWasRecordedOrNothingPasses) {
  // An id never recorded and a condition no revision passes both give an empty string.
  EXPECT_EQ(History("99", ""), "") << "never recorded";
  EXPECT_EQ(History("7", "STATUS = '9'"), "") << "every revision fails the condition";
}

TEST_P(HistoryTest, RevisionWithoutAnyRequestedValueIsLeftOut) {
  // A trail row of row 7 whose content lacks STATUS.
  SetClockForTesting(TDateTime::Encode(2024, 3, 20, 12, 0, 0));
  // A fourth trail row of row 7, later than the others and without STATUS.
  RecordQuery(*dm_, "SELECT IdPoo, IZNOS FROM TSTPOO WHERE IdPoo = 7", "TSTPOO", "IdPoo");
  TMemTable rows = LoadPacket(History("7", "", {"STATUS"}));
  // Asking only for STATUS leaves that row out: three rows.
  EXPECT_EQ(rows.RecordCount(), 3u);
  // With a trail field requested every revision has a value.
  rows = LoadPacket(History("7", "", {"ACT.Usr", "STATUS"}));
  // ACT.Usr is a value every revision has, so all four come back.
  EXPECT_EQ(rows.RecordCount(), 4u);
}

}  // namespace
}  // namespace zoras
