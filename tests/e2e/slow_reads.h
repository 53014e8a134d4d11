// A connection for the concurrency tests: while `slow` is set it pauses after every read
// of one table, so two calls that read the same row both stand between reading it and
// writing it.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "base/ascii.h"
#include "db/dm_test_util.h"

namespace zoras {

class TSlowReads : public TProbeConnection {
 public:
  TSlowReads(std::unique_ptr<TDbConnection> inner, std::shared_ptr<std::atomic<bool>> slow,
             std::string table, std::chrono::milliseconds pause)
      : TProbeConnection(std::move(inner), std::make_shared<TConnectionProbe>()),
        slow_(std::move(slow)),
        table_(std::move(table)),
        pause_(pause) {}
  TMemTable Query(std::string_view sql, const TSqlParams& params) override {
    TMemTable rows = TProbeConnection::Query(sql, params);
    if (*slow_ && AsciiUpper(sql).find(table_) != std::string::npos)
      std::this_thread::sleep_for(pause_);
    return rows;
  }

 private:
  std::shared_ptr<std::atomic<bool>> slow_;
  const std::string table_;
  const std::chrono::milliseconds pause_;
};

}  // namespace zoras
