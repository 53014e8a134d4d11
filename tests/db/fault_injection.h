// Failures injected into a real connection: statements whose text matches a pattern (or
// only the n-th of them) fail as the database would fail them, so tests can show what a
// unit of work leaves behind when one of its statements fails half-way.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "db/dm_test_util.h"

namespace zoras {

// The statements that fail, shared by every connection of a factory. Thread-safe.
class TFaultPlan {
 public:
  // From now on every statement whose text contains `pattern` (ASCII letter case
  // ignored) throws EDatabaseError "injected failure: <pattern>" instead of running.
  void FailStatements(std::string pattern) {
    std::lock_guard lock(mu_);
    patterns_.push_back(std::move(pattern));
  }
  void Clear() {
    std::lock_guard lock(mu_);
    patterns_.clear();
  }
  // Throws the injected failure when `sql` matches.
  void Check(std::string_view sql) const {
    std::lock_guard lock(mu_);
    const std::string text = AsciiUpper(sql);
    for (const std::string& p : patterns_)
      if (text.find(AsciiUpper(p)) != std::string::npos)
        throw EDatabaseError("injected failure: " + p);
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> patterns_;
};

class TFaultyConnection : public TProbeConnection {
 public:
  TFaultyConnection(std::unique_ptr<TDbConnection> inner, std::shared_ptr<const TFaultPlan> plan)
      : TProbeConnection(std::move(inner), std::make_shared<TConnectionProbe>()),
        plan_(std::move(plan)) {}

  TMemTable Query(std::string_view sql, const TSqlParams& params) override {
    plan_->Check(sql);
    return TProbeConnection::Query(sql, params);
  }
  int64_t Execute(std::string_view sql, const TSqlParams& params) override {
    plan_->Check(sql);
    return TProbeConnection::Execute(sql, params);
  }

 private:
  std::shared_ptr<const TFaultPlan> plan_;
};

// A real connection on which the `nth` statement (from 1) whose text contains `pattern`
// (ASCII letter case ignored; "" counts every statement) fails as the database would
// fail it.
class TLateFaultConnection : public TProbeConnection {
 public:
  TLateFaultConnection(std::unique_ptr<TDbConnection> inner, std::string pattern, int nth)
      : TProbeConnection(std::move(inner), std::make_shared<TConnectionProbe>()),
        pattern_(AsciiUpper(pattern)),
        nth_(nth) {}

  TMemTable Query(std::string_view sql, const TSqlParams& params) override {
    Check(sql);
    return TProbeConnection::Query(sql, params);
  }
  int64_t Execute(std::string_view sql, const TSqlParams& params) override {
    Check(sql);
    return TProbeConnection::Execute(sql, params);
  }
  // Whether the `nth` matching statement was reached (and failed).
  bool Failed() const { return seen_ >= nth_; }

 private:
  void Check(std::string_view sql) {
    if (AsciiUpper(sql).find(pattern_) == std::string::npos) return;
    if (++seen_ == nth_) throw EDatabaseError("injected failure: " + pattern_);
  }
  const std::string pattern_;
  const int nth_;
  int seen_ = 0;
};

// A factory of connections to `db` that fail as `plan` says.
inline TConnectionFactory FaultyFactory(const TTestDatabase& db,
                                        std::shared_ptr<const TFaultPlan> plan) {
  return [&db, plan]() -> std::unique_ptr<TDbConnection> {
    return std::make_unique<TFaultyConnection>(db.Open(), plan);
  };
}

}  // namespace zoras
