// The process-wide objects the start-up code makes from the boot settings.
#pragma once

#include "db/pool.h"
#include "host/boot_settings.h"
#include "host/http_server.h"

namespace zoras {

// The pool's sizes and times from the boot settings (MAXCON, MINCON, REQTO, IDLETO,
// CLEANUP, STMTTO, ALIAS).
TPoolOptions PoolOptionsFromBoot(const TBootOptions& boot);

// The HTTP server's settings: the port (ASPORT, strict), the peers that may call the
// portal (PORTALHOSTS; throws EZoras on an entry that does not read) and enough seats for
// blocking calls (calls run on the I/O loops, and a loop held by one gets a spare thread)
// that requests waiting up to REQTO for one of MAXCON connections leave room for others.
THttpServerOptions HttpOptionsFromBoot(const TBootSettings& settings, const TBootOptions& boot);

}  // namespace zoras
