// TSQLBODM: a caller's own query, run to read and nothing else.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "db/bodm.h"

namespace zoras {

class TSQLBODM : public TBODM {
 public:
  // The largest result packet: the largest body the HTTP host takes (THttpLimits::
  // max_body_bytes in host/limits.h, which this layer does not include), so an answer
  // stays within what the server would accept itself.
  static constexpr size_t kMaxPacketBytes = 16 * 1024 * 1024;
  // The longest query text: far more than anyone writes by hand, and little enough that
  // parsing and planning it costs the database no more than an ordinary statement.
  static constexpr size_t kMaxTextBytes = 1024 * 1024;
  // The longest a query may run (the default of the boot key SQLTO); shorter when the
  // connection's statement bound is. Well below that bound, as each query holds a
  // connection and a core while it runs.
  static constexpr std::chrono::milliseconds kTimeBound{5'000};

  // `time_bound` 0 (or less): only the connection's statement bound.
  explicit TSQLBODM(size_t max_packet_bytes = kMaxPacketBytes,
                    std::chrono::milliseconds time_bound = kTimeBound);

  // The result of `sql` as a data packet of all its rows with the columns it returns;
  // the empty text when it returns no rows, and also, without running anything, when
  // the upper-cased text holds INSERT or UPDATE anywhere (inside a longer word too).
  // Only one statement runs, and only to read: throws EQueryRefused (nothing run) when
  // it holds no statement (only blanks and semicolons: "Poizvedba je prazna."), when its
  // text is longer than kMaxTextBytes, when it would write, alter, attach or change a
  // setting, when it holds several statements, when it reads SES, USRATH, USR.Gsl or
  // ACT.Cnt (on PostgreSQL USR and ACT wherever a scan of them reads those columns), when
  // its result grows past the packet limit, or (SQLite) when it would make one text or
  // blob longer than the packet limit. Throws EStatementStopped past the time bound,
  // EDatabaseError when the database finds the text wrong.
  std::string RunQuery(std::string_view sql);

 private:
  size_t max_packet_bytes_;
  std::chrono::milliseconds time_bound_;
};

}  // namespace zoras
