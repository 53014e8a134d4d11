// TBKDadAruBodm: the bank's own client register (KOMITENT, with OBCANI for natural persons
// and PODJETJA for firms), read on the request's connection: the paged search a branch
// office finds a client with, and the import of a register entry into the persons (OSB).
// The module only reads the register; every value the caller gives is bound.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "db/bodm.h"
#include "db/query.h"
#include "db/table.h"

namespace zoras {

// Rows of one page of the register search.
inline constexpr int kRegisterPageRows = 10;

// The criteria of a register search; an empty text is no criterion.
struct TRegisterSearch {
  std::string key = {};         // the register key (a number)
  std::string first_name = {};  // prefix of a natural person's first name
  std::string name = {};        // prefix of a natural person's surname or a firm's name
  std::string identity = {};    // a natural person's identity or a firm's registration number
  std::string tax_number = {};  // the domestic or the foreign tax number
};

// Receives the module's trace lines ("Before <statement>", "After ", "Start ", "End ").
using TRegisterTrace = std::function<void(std::string_view line)>;

class TBKDadAruBodm : public TBODM {
 public:
  // Sends the trace lines to `trace` (none by default). A trace that throws is ignored:
  // tracing never fails an operation.
  void SetTrace(TRegisterTrace trace) { trace_ = std::move(trace); }

  // The page `page` (from 1; a page below 1 is the first) of the current register entries
  // that meet every given criterion, kRegisterPageRows rows in key order, as a data packet
  // with the derived fields KRTBNK, NZV, MTSGRP and DVS; a page past the last has no rows.
  // Sets *pages to the number of pages. Gives "" and leaves *pages as it was when no
  // criterion is given or nothing matches (a key that is not a number matches nothing).
  // A name or first name matches as a prefix, its '%' and '_' as wildcards. Throws EZoras
  // "Pri iskanju po Priimku / Nazivu je potrebno vpisati vsaj dve črki." for a one-letter
  // name, "Pri iskanju po Imenu je potrebno vpisati vsaj dve črki." for a one-letter first
  // name (before any statement runs), and the database's errors.
  std::string SearchRegister(const TRegisterSearch& criteria, int page, int* pages);

  // Creates the person (OSB) of the current register entry `key`, or refreshes the person
  // that already has it as KrtBnk (of several, the lowest SfOsb), from the register and
  // its translation tables, and returns the person's SfOsb. The write is recorded in the
  // activity trail ("+" or "^"); the caller's transaction holds it. Throws EZoras
  // "Komitent %s ne obstaja v DadAru-u." when there is no such current entry (a key that
  // is not a number included), "Vrednost polja %s je predolga (največ %s znakov)." when a
  // register value does not fit its person column, and the database's, identifier's and
  // trail's errors; a refused or failed import stores nothing.
  int64_t ImportClient(std::string_view key);

 private:
  void Trace(std::string_view line) const noexcept;
  // Opens `query` (or its page), traced "Before <text>" and "After ".
  void OpenTraced(TFQuery& query, int64_t rows = -1, int64_t skip = 0);
  // Copies the register row open in qEntry into the current row of tblOSB.
  void CopyEntryToPerson(bool is_new);
  // The back office's code of a register code, empty when there is none.
  std::string CountryOf(std::string_view register_code);
  std::string ActivityNameOf(std::string_view activity_code);
  std::string DocumentKindOf(std::string_view register_kind);
  std::string FirstText(TFQuery& query, std::string_view sql, std::string_view code,
                        std::string_view column);

  TFQuery qCount{this, "qCount"};
  TFQuery qRows{this, "qRows"};
  TFQuery qEntry{this, "qEntry"};
  TFQuery qLookup{this, "qLookup"};
  TFilter tblOSB{this, "tblOSB", "OSB", "KrtBnk;SfOsb"};
  TRegisterTrace trace_;
};

// Appends "<date and time> : <message>" to the register's trace file ZorAS_Log.txt in
// `folder`, creating it; each line opens, appends and closes the file, one writer at a
// time in this process. Never throws: a failure is reported on standard error. The
// server sends a module's trace here while the boot setting DEBUGLOG is "1".
void AppendRegisterLogLine(const std::filesystem::path& folder, std::string_view message) noexcept;

}  // namespace zoras
