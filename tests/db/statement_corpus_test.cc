// Checks that the dialect translates the statement forms the business modules use, on both
// drivers: DB2 sequences and SYSIBM.SYSDUMMY1, DECODE, NVL, TO_DATE, CHAR of a number, LEFT,
// LTRIM, UNION members in parentheses, derived tables, dates compared with timestamps,
// pasted code lists. Each entry runs against the whole schema; a form that a database
// refuses (a construct the dialect does not translate, a parameter type the database will
// not compare, a column the schema lacks) fails here with the entry's name and the
// database's message, before any module is built on it.
//
// The entries in corpus/statements.inc were copied from the modules by hand, one per
// statement variant; where a module pastes a list or a literal into its text, the entry holds
// a representative instance, and where it would paste a caller's text, the entry binds a
// parameter instead. They are examples of the forms, not a mirror of the code: the
// statements the server really runs are recorded by the end-to-end tests and their plans
// checked by the plan guard (plan_guard/statement_plan_guard_test.cc).
//
// Parameters take the sample value of their name (Samples() below) unless the entry gives
// its own. Each statement runs in a transaction that is rolled back, over the small fixture of
// corpus/fixture.inc, so writes leave nothing behind for the next statement. Where the
// fixture makes it a check of the statement's meaning (a date literal, a comparison of a
// date with a timestamp, a translated function), the entry also says how many rows the
// statement returns or changes.
//
// The plans of the entries are checked as the guard checks the server's statements
// (whole_table_reads.h), for the modules whose statements no end-to-end test runs yet (the
// price lists, valuation, depository events, the investor profile): there the entries are
// the only check that the schema has the indexes their searches need.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/db_test_util.h"
#include "db/dialect.h"
#include "db/schema_files.h"
#include "db/sql_params.h"
#include "db/whole_table_reads.h"

namespace zoras {
namespace {

TValue Int(int64_t v) { return TValue::Integer(v); }
TValue Real(double v) { return TValue::Float(v); }
TValue Text(std::string v) { return TValue::Text(std::move(v)); }
TValue Day(int year, int month, int day) {
  return TValue::Date(TDateTime::Encode(year, month, day));
}

using TParamList = std::vector<std::pair<std::string, TValue>>;

struct TCorpusStatement {
  const char* name;  // "<module>.<function>", and the variant when there are several
  const char* sql;
  TParamList params;  // values that differ from the samples of their names
  // The rows it returns (or, for a write, changes) on the fixture; -1: not checked.
  int rows = -1;
};

const std::vector<TCorpusStatement>& Corpus() {
  static const std::vector<TCorpusStatement> corpus = {
#include "db/corpus/statements.inc"
  };
  return corpus;
}

// The fixture's rows (a few per table the statements join), as a script.
constexpr const char* kFixture =
#include "db/corpus/fixture.inc"
    ;

// Sample values by parameter name (letter case ignored), typed as the modules bind them:
// keys as integers, codes and texts as text, days as dates. They name rows of the fixture,
// so most statements find something.
const TParamList& Samples() {
  static const TParamList samples = {
      // Packages, orders and their parties.
      {"IDNETPAKET", Int(1)},
      {"IDNETNRC", Int(1)},
      {"IDNETPOO", Int(1)},
      {"IDNETRCN", Int(1)},
      {"IDNRC", Int(1)},
      {"SFORG", Int(1)},
      {"STATUS", Text("V")},
      {"DANOD", Day(2024, 3, 1)},
      {"DANDO", Day(2024, 3, 16)},
      {"ADATE", Day(2024, 3, 15)},
      {"BEKLAVZULAID", Int(1)},
      // Persons, contracts and accounts.
      {"SFOSB", Int(10)},
      {"IDPOG", Int(1)},
      {"IDPOO", Int(1)},
      {"SFRCN", Int(1)},
      {"SFPOS", Text("N")},
      {"SFDJV", Text("N")},
      {"SFTRG", Int(1)},
      {"SOSBNK", Text("B")},
      {"SFSGS", Text("U")},
      {"IDKOMITENT", Int(1001)},
      {"KRTBNK", Text("1001")},
      {"SFSPO", Text("P")},
      {"DATUM", Day(2024, 3, 15)},
      {"DATE", Day(2024, 3, 15)},
      // Third rights.
      {"IDNETPT", Int(1)},
      {"IDNETPTVP", Int(1)},
      {"IDNETPTUPR", Int(1)},
      {"IDNET_", Int(1)},
      {"IDPT", Int(1)},
      {"IDPTVP", Int(1)},
      {"IDPTUPR", Int(1)},
      {"IDPTUPRDNS", Int(1)},
      {"SFPT", Int(1)},
      {"IDPOGDPT", Int(2)},
      {"IDPOGTRP", Int(3)},
      {"DANKNZ", Day(2024, 3, 15)},
      {"NACINOBRACUNASTO", Text("K")},
      {"IZBRIS", Text("N")},
      {"SFPRTEM", Text("1")},
      {"VELJADO", Day(2025, 3, 15)},
      {"PRTEMOPOMBA", Text("opomba")},
      {"TIPUPRAVICENJA", Text("A")},
      {"PREDDOSP", Text("D")},
      {"GLAVNICA", Real(1000)},
      {"OBRESTI", Real(50)},
      {"VRD", Real(1200)},
      {"GLVTCJODK", Real(12.5)},
      {"SFSTO", Int(1)},
      {"DANIZBRISA", Day(2024, 3, 20)},
      {"LOT", Real(10)},
      {"RCN", Text("123456789012345")},
      {"DELEZ", Real(50)},
      {"NZV", Text("Novak Janez")},
      {"NSL", Text("Slovenska cesta 1")},
      {"MTS", Text("Ljubljana")},
      {"SFUPRDNS", Text("A")},
      {"SFPDG", Text("P")},
      {"SFDOG", Int(1)},
      // Investor profile.
      {"TOCKE", Int(12)},
      {"IDRAZREDA", Int(2)},
      // Securities, prices and valuation.
      {"SFVP", Int(1)},
      {"SFTRZ", Text("P")},
      {"SFTRZORG", Text("2")},
      {"MARKETCODE", Text("LJSE")},
      {"KRT", Text("KRKG")},
      {"SFVPKRT", Text("KRKG")},
      {"STARTDATE", Day(2024, 1, 1)},
      {"ENDDATE", Day(2024, 3, 15)},
      {"SFVLN", Text("0")},
      {"SFVLT", Text("U")},
      {"SFINX", Text("T")},
      {"DATUMOD", Day(2024, 3, 15)},
      {"IDOBD", Int(1)},
      {"STKPN", Int(1)},
      {"DATEFROM", Day(2024, 1, 1)},
      {"DATETO", Day(2024, 3, 15)},
      {"DAN", Day(2024, 3, 15)},
  };
  return samples;
}

TSqlParams ParamsOf(const TCorpusStatement& s) {
  TSqlParams params;
  for (const auto& [name, value] : Samples()) params.Set(name, value);
  for (const auto& [name, value] : s.params) params.Set(name, value);
  return params;
}

// The module of an entry: its name up to the first '.'.
std::string ModuleOf(const TCorpusStatement& s) {
  const std::string_view name(s.name);
  return std::string(name.substr(0, name.find('.')));
}

// The corpus's modules, in the order of their first entry: each is one test per driver, so
// that a run names the modules whose statements fail without a process per statement.
std::vector<std::string> Modules() {
  std::vector<std::string> modules;
  for (const TCorpusStatement& s : Corpus()) {
    const std::string module = ModuleOf(s);
    if (std::find(modules.begin(), modules.end(), module) == modules.end())
      modules.push_back(module);
  }
  return modules;
}

// One database per driver with the schema and the fixture, shared by the suite's tests.
class StatementCorpusTest : public testing::TestWithParam<std::tuple<TDriverKind, std::string>> {
 protected:
  static void SetUpTestSuite() {
    std::string ddl;
    for (const auto& [name, text] : SchemaFiles()) ddl += text + "\n";
    SetSchemaSpellings(ddl);
  }
  static void TearDownTestSuite() { Databases().clear(); }

  void SetUp() override {
    const TDriverKind driver = std::get<0>(GetParam());
    if (driver == TDriverKind::kPostgreSQL && !PostgresTestConfigured())
      GTEST_SKIP() << kNoPostgresMessage;
    auto& db = Databases()[driver];
    if (!db) {
      auto fresh = std::make_unique<TScratchDatabase>(driver);
      for (const auto& [name, text] : SchemaFiles()) {
        SCOPED_TRACE(name);
        ASSERT_NO_THROW(fresh->Run(text));
      }
      ASSERT_NO_THROW(fresh->Run(kFixture)) << "the corpus fixture";
      db = std::move(fresh);
    }
    connection_ = db->Open();
  }

  static std::map<TDriverKind, std::unique_ptr<TScratchDatabase>>& Databases() {
    static std::map<TDriverKind, std::unique_ptr<TScratchDatabase>> databases;
    return databases;
  }

  std::unique_ptr<TDbConnection> connection_;
};

// Runs the module's statements one by one; each failure names its statement.
TEST_P(StatementCorpusTest, Runs) {
  for (const TCorpusStatement& s : Corpus()) {
    if (ModuleOf(s) != std::get<1>(GetParam())) continue;
    const TSqlParams params = ParamsOf(s);
    connection_->Begin();
    try {
      const int64_t rows =
          ReturnsRows(s.sql) ? static_cast<int64_t>(connection_->Query(s.sql, params).RecordCount())
                             : connection_->Execute(s.sql, params);
      if (s.rows >= 0) {
        EXPECT_EQ(rows, s.rows) << s.name << " on " << connection_->DriverName()
                                << ": rows on the fixture\n"
                                << s.sql;
      }
    } catch (const EZoras& e) {
      ADD_FAILURE() << s.name << " does not run on " << connection_->DriverName() << ": "
                    << e.what() << "\n"
                    << s.sql;
    }
    connection_->Rollback();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modules, StatementCorpusTest,
    testing::Combine(testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                     testing::ValuesIn(Modules())),
    [](const testing::TestParamInfo<std::tuple<TDriverKind, std::string>>& info) {
      return DriverTestName({std::get<0>(info.param), info.index}) + "_" + std::get<1>(info.param);
    });

// Every parameter of every statement has a value: an entry that names a parameter without a
// sample would otherwise fail on the database for the wrong reason.
TEST(StatementCorpus, EveryParameterHasAValue) {
  for (const TCorpusStatement& s : Corpus()) {
    const TSqlParams params = ParamsOf(s);
    for (const std::string& name : ToPositional(s.sql, TPlaceholderStyle::kDollar).names)
      EXPECT_NE(params.Find(name), nullptr) << s.name << ": no value for :" << name;
  }
}

// The plan of every reading entry: no large table read whole (whole_table_reads.h). Over
// the schema without rows; on PostgreSQL with enable_seqscan off, so that the plan takes an
// index wherever one serves.
class StatementCorpusPlanTest : public testing::TestWithParam<TDriverKind> {};

TEST_P(StatementCorpusPlanTest, LargeTablesAreReadThroughAnIndex) {
  const TDriverKind driver = GetParam();
  if (driver == TDriverKind::kPostgreSQL && !PostgresTestConfigured())
    GTEST_SKIP() << kNoPostgresMessage;
  std::string ddl;
  for (const auto& [name, text] : SchemaFiles()) ddl += text + "\n";
  SetSchemaSpellings(ddl);
  TScratchDatabase db(driver);
  for (const auto& [name, text] : SchemaFiles()) db.Run(text);
  const auto connection = db.Open();
  if (driver == TDriverKind::kPostgreSQL) connection->ExecuteScript("SET enable_seqscan = off");
  for (const TCorpusStatement& s : Corpus()) {
    // Sequences are read through the driver's own form, which has no plan to show.
    if (!ReturnsRows(s.sql) || UsesNextValFor(s.sql)) continue;
    try {
      const std::vector<TWholeTableRead> reads =
          driver == TDriverKind::kSQLite ? SqliteWholeTableReads(*connection, s.sql, ParamsOf(s))
                                         : PostgresWholeTableReads(*connection, s.sql, ParamsOf(s));
      for (const TWholeTableRead& read : reads) {
        if (MayReadWhole(s.sql, read.table)) continue;
        ADD_FAILURE() << s.name << " reads the whole of " << read.table << ": " << read.plan_line;
      }
    } catch (const EZoras& e) {
      ADD_FAILURE() << s.name << " does not plan: " << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, StatementCorpusPlanTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

}  // namespace
}  // namespace zoras
