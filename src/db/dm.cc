#include "db/dm.h"

#include <atomic>

#include "base/ascii.h"
#include "base/errors.h"
#include "base/messages.h"
#include "db/aliases.h"
#include "db/connection_settings.h"
#include "db/statement_record.h"

namespace zoras {
namespace {

// Blanks and control characters count as nothing, so a ZOR.INI line holding only spaces
// is as good as a missing one.
std::unique_ptr<TDbConnection> OpenTarget(const TDatabaseTarget& target) {
  const TConnectionSettings settings = ReadConnectionSettings();
  if (IsBlankText(settings.user_name)) throw EZoras(Msg(msg::ecErrorUsernameMissing));
  if (IsBlankText(settings.password)) throw EZoras(Msg(msg::ecErrorPasswordMissing));
  // The values go to the database as they are written: a password may end in a blank.
  return OpenDatabase(target, {settings.user_name, settings.password});
}

std::atomic<TRowTrail*>& DefaultTrail() {
  static std::atomic<TRowTrail*> trail{nullptr};
  return trail;
}

std::string NextSessionName() {
  static std::atomic<uint64_t> counter{0};
  return "sZor" + std::to_string(++counter);
}

}  // namespace

void SetDefaultRowTrail(TRowTrail* trail) { DefaultTrail().store(trail); }

TRowTrail* DefaultRowTrail() { return DefaultTrail().load(); }

std::unique_ptr<TDbConnection> OpenZorConnection(std::string_view alias) {
  return OpenTarget(ResolveDatabaseTarget(alias));
}

TDM::TDM(std::unique_ptr<TDbConnection> connection, std::string database_name)
    : db_(std::move(connection)),
      database_name_(std::move(database_name)),
      session_name_(NextSessionName()),
      row_trail_(DefaultRowTrail()) {}

std::unique_ptr<TDM> TDM::Open(std::string_view alias) {
  const TDatabaseTarget target = ResolveDatabaseTarget(alias);
  return std::make_unique<TDM>(RecordStatementsOf(OpenTarget(target)), target.alias);
}

TDM::~TDM() = default;

TTableShape& TDM::TableShape(std::string_view table) {
  std::string key(table);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return shapes_[key];
}

}  // namespace zoras
