#include "host/boot_settings.h"

#include <cstdint>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/ascii.h"
#include "base/errors.h"
#include "base/home.h"
#include "base/ini_file.h"
#include "base/messages.h"
#include "base/regional.h"

namespace zoras {
namespace {

// Optional sign and decimal digits only, after trimming; the value must fit an int.
// Hex forms and digit grouping are not integers here.
// A 32-bit integer with an optional sign and surrounding blanks.
bool ParseInt(std::string_view text, int* out) {
  int64_t v = 0;
  if (!regional::TryParseInt(TrimBlanks(text), &v) || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

TBootSettings TBootSettings::Parse(std::string_view ini_text) {
  TBootSettings result;
  for (TIniSection& section : ParseIniSections(ini_text))
    if (EqualsIgnoreCase(section.name, kBootSection)) result.entries_ = std::move(section.entries);
  return result;
}

TBootSettings TBootSettings::LoadFile(const std::filesystem::path& file) {
  const std::optional<std::string> text = ReadWholeFile(file, msg::ecBootFileUnreadable);
  return text ? Parse(*text) : TBootSettings();
}

std::string TBootSettings::Value(std::string_view key) const {
  for (const auto& [name, value] : entries_)
    if (EqualsIgnoreCase(name, key)) return value;
  return {};
}

int TBootSettings::IntOr(std::string_view key, int default_value) const {
  int v;
  return ParseInt(Value(key), &v) ? v : default_value;
}

int TBootSettings::StrictInt(std::string_view key) const {
  const std::string text = Value(key);
  int v;
  if (!ParseInt(text, &v)) throw EZoras(Msg(msg::ecInvalidInteger, {text}));
  return v;
}

int TBootSettings::SessionTimeout() const {
  return IntOr(boot_key::kSidTo, TBootOptions().session_timeout_minutes);
}

TBootOptions ReadBootOptions(const TBootSettings& settings) {
  TBootOptions o;
  o.max_connections = settings.IntOr(boot_key::kMaxCon, o.max_connections);
  o.min_connections = settings.IntOr(boot_key::kMinCon, o.min_connections);
  o.request_timeout_seconds = settings.IntOr(boot_key::kReqTo, o.request_timeout_seconds);
  o.idle_timeout_minutes = settings.IntOr(boot_key::kIdleTo, o.idle_timeout_minutes);
  o.cleanup_interval_minutes = settings.IntOr(boot_key::kCleanup, o.cleanup_interval_minutes);
  o.statement_timeout_seconds = settings.IntOr(boot_key::kStmtTo, o.statement_timeout_seconds);
  o.query_timeout_seconds = settings.IntOr(boot_key::kSqlTo, o.query_timeout_seconds);
  o.session_timeout_minutes = settings.SessionTimeout();
  o.alias = settings.Value(boot_key::kAlias);
  o.debug_log = settings.Value(boot_key::kDebugLog);
  return o;
}

int ReadServerPort(const TBootSettings& settings) {
  const int port = settings.StrictInt(boot_key::kAsPort);
  // Past 65535 the port would wrap into another one, and 0 would let the system pick
  // one no client knows: both are as unusable as a value that is no number.
  if (port < 1 || port > 65535)
    throw EZoras(Msg(msg::ecInvalidInteger, {settings.Value(boot_key::kAsPort)}));
  return port;
}

namespace {
TBootSettings& ProcessSettings() {
  // Never destroyed: request threads may still read it while the process exits.
  static TBootSettings* settings = new TBootSettings();
  return *settings;
}
}  // namespace

const TBootSettings& BootSettings() { return ProcessSettings(); }

void SetBootSettings(TBootSettings settings) { ProcessSettings() = std::move(settings); }

void LoadBootSettings() {
  SetBootSettings(TBootSettings::LoadFile(BootFilePath(ExecutablePath())));
}

}  // namespace zoras
