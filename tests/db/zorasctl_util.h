// Helpers of the zorasctl tests: the binary built beside the tests (ZORAS_BINARY_DIR under
// CTest), a demo folder made by it, and a database's rows as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/home.h"
#include "db/database.h"

namespace zoras {

// The zorasctl binary: in ZORAS_BINARY_DIR when set, else beside the test binary.
inline std::filesystem::path ZorasctlPath() {
  const char* dir = std::getenv("ZORAS_BINARY_DIR");
  return (dir != nullptr && *dir != '\0' ? std::filesystem::path(dir)
                                         : ExecutablePath().parent_path()) /
         "zorasctl";
}

// Success when the zorasctl binary exists; else a failure that says to build it.
inline ::testing::AssertionResult ZorasctlBuilt() {
  if (std::filesystem::exists(ZorasctlPath())) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << ZorasctlPath() << " is missing: build the zorasctl target";
}

// The shell command that makes a demo folder `dir` with `home` as ZORAS_HOME, quiet.
inline std::string DemoCommand(const std::filesystem::path& home,
                               const std::filesystem::path& dir) {
  return "ZORAS_HOME='" + home.string() + "' '" + ZorasctlPath().string() + "' demo --dir '" +
         dir.string() + "' >/dev/null 2>&1";
}

// The SQLite database of the demo folder `dir`.
inline std::unique_ptr<TDbConnection> OpenDemo(const std::filesystem::path& dir) {
  return OpenDatabase({"", TDriverKind::kSQLite, (dir / "zoras.db").string()}, {});
}

// The rows of `sql`, each its values "|"-joined, a null written as `null_text`.
inline std::vector<std::string> Rows(TDbConnection& db, const std::string& sql,
                                     const TSqlParams& params = {},
                                     std::string_view null_text = "") {
  TMemTable t = db.Query(sql, params);
  std::vector<std::string> rows;
  for (t.First(); !t.Eof(); t.Next()) {
    std::string row;
    for (size_t i = 0; i < t.FieldCount(); ++i) {
      if (i > 0) row += "|";
      row += t.Value(i).IsNull() ? std::string(null_text) : t.Value(i).AsString();
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace zoras
