// The server's error log: internal failures whose detail a caller must not see are
// written to standard error (the journal, under systemd) under an incident number that
// the caller is given instead.
#pragma once

#include <string>
#include <string_view>

namespace zoras {

// Writes one line "zoras: incident <number> in <where>: <detail>" to standard error and
// returns the number: the server's start time and a counter ("20261212142301-7"), unique
// within this process's run. Never throws; the detail's line breaks are written as " | ".
std::string ReportIncident(std::string_view where, std::string_view detail) noexcept;

}  // namespace zoras
