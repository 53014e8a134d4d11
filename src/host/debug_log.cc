#include "host/debug_log.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/owner_only_files.h"
#include "base/regional.h"
#include "base/thread_annotations.h"
#include "host/boot_settings.h"
#include "host/limits.h"

namespace zoras {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kRequestInfo = " TWSWBBridge.DoCommandGet RequestInfo:";
// Ends the line after a body that was cut, which starts with the count of bytes left out.
constexpr std::string_view kLeftOut = " more bytes of the request left out]";

// The parameters that carry a password: Login's, and ChangePassword's two.
constexpr std::string_view kPasswordNames[] = {"APassword", "ANewPassword", "AConfirmPassword"};
constexpr int kPasswordNameCount = 3;

struct TLogState {
  // One writer at a time, so that lines of concurrent requests never interleave.
  TMutex mutex;
  std::filesystem::path folder GUARDED_BY(mutex);  // empty: the working directory
};

TLogState& State() {
  // Never destroyed: a request thread may still log while the process exits.
  static TLogState* state = new TLogState();
  return *state;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool EndsName(char c) { return IsBlank(c) || c == '>' || c == '/' || c == '<'; }

// The tag name that starts at `pos`: up to a blank, '>', '/' or '<'. Since it stops at
// the next '<', the names read from all '<' positions never overlap.
std::string_view NameAt(std::string_view body, size_t pos) {
  size_t end = pos;
  while (end < body.size() && !EndsName(body[end])) ++end;
  return body.substr(pos, end - pos);
}

// Which password name `qname` carries once its namespace prefix is dropped; -1 for none.
int PasswordIndex(std::string_view qname) {
  const size_t colon = qname.rfind(':');
  if (colon != std::string_view::npos) qname.remove_prefix(colon + 1);
  for (int k = 0; k < kPasswordNameCount; ++k)
    if (qname == kPasswordNames[k]) return k;
  return -1;
}

// A caller's text in a log line: a control character (a CR or LF included) would let the
// caller start a line of its own, so each is written as a space.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

bool IsSessionIdChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
         c == '{' || c == '}';
}

// Hides the value of every "SID=" (any letter case) in `text`: a session identifier is the
// proof of a login, and the session header's Cookie carries one. One pass, copying.
void MaskSessionIds(std::string* text) {
  const std::string& t = *text;
  auto is_sid_at = [&t](size_t at) {
    return at + 4 <= t.size() && (t[at] == 'S' || t[at] == 's') &&
           (t[at + 1] == 'I' || t[at + 1] == 'i') && (t[at + 2] == 'D' || t[at + 2] == 'd') &&
           t[at + 3] == '=';
  };
  std::string out;
  out.reserve(t.size());
  for (size_t at = 0; at < t.size();) {
    if (!is_sid_at(at)) {
      out += t[at++];
      continue;
    }
    out.append(t, at, 4);
    at += 4;
    const size_t value = at;
    while (at < t.size() && IsSessionIdChar(t[at])) ++at;
    if (at > value) out += "*****";
  }
  *text = std::move(out);
}

struct TMaskedBody {
  std::string text;
  size_t left_out = 0;  // bytes of the body after the part `text` stands for
};

void Report(const std::filesystem::path& file, int error) {
  std::fprintf(stderr, "zoras: cannot write the debug log %s: %s\n", file.c_str(),
               std::strerror(error));
}

// Opens, appends and closes per entry, so that the file may be rotated or deleted
// outside the server at any time. `compose` builds the entry from the time of writing.
template <typename Compose>
void Append(Compose compose) noexcept {
  try {
    TLogState& state = State();
    TMutexLock lock(state.mutex);
    const TDateTime now = Now();
    const std::string name = DebugLogFileName(now);
    const std::filesystem::path file = state.folder / name;
    const std::string text = compose(regional::FormatTimestamp(now));

    // The log repeats requests: only the server's account may read it.
    if (!WriteToFile(file, text, O_APPEND)) Report(file, errno);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zoras: cannot write the debug log: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "zoras: cannot write the debug log\n");
  }
}

// Two passes over the '<' positions. The first lists the end tags of each password name;
// the second takes the start tags in order and pairs each with the first end tag of its
// name after it. The end-tag cursors only move forward, so the whole is linear however
// many unterminated or nested tags a body holds. Only the first `limit` bytes of the body
// are written (fewer, to end on a whole UTF-8 character), but a password element that
// starts before the cut is masked whole, so no part of it is written.
TMaskedBody MaskAndCut(std::string_view body, size_t limit) {
  size_t cut = std::min(limit, body.size());
  for (int k = 0; k < 3 && cut > 0 && cut < body.size() &&
                  (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80;
       ++k)
    --cut;
  std::vector<std::pair<size_t, size_t>> ends[kPasswordNameCount];  // [begin, end) of "</..>"
  for (size_t lt = body.find("</"); lt != std::string_view::npos; lt = body.find("</", lt + 1)) {
    const std::string_view name = NameAt(body, lt + 2);
    const int k = PasswordIndex(name);
    if (k < 0) continue;
    size_t p = lt + 2 + name.size();
    while (p < body.size() && IsBlank(body[p])) ++p;
    if (p < body.size() && body[p] == '>') ends[k].emplace_back(lt, p + 1);
  }

  TMaskedBody masked;
  std::string& out = masked.text;
  out.reserve(cut);
  size_t cursor[kPasswordNameCount] = {};
  size_t copied = 0;
  size_t next = 0;
  const bool any_end = !ends[0].empty() || !ends[1].empty() || !ends[2].empty();
  for (size_t lt = any_end ? body.find('<') : std::string_view::npos;
       lt != std::string_view::npos && lt < cut; lt = body.find('<', next)) {
    next = lt + 1;
    const std::string_view name = NameAt(body, lt + 1);
    const int k = PasswordIndex(name);
    if (k < 0) continue;
    // The start tag runs to the next '>'; a '<' first means it is no tag at all.
    size_t gt = lt + 1 + name.size();
    while (gt < body.size() && body[gt] != '>' && body[gt] != '<') ++gt;
    if (gt == body.size() || body[gt] == '<') continue;
    if (body[gt - 1] == '/') continue;  // self-closing: no password to hide
    size_t& c = cursor[k];
    while (c < ends[k].size() && ends[k][c].first < gt) ++c;
    if (c == ends[k].size()) continue;  // unterminated
    out.append(body.substr(copied, lt - copied));
    out.append("<").append(kPasswordNames[k]).append(" xsi:type=\"xsd:string\">*****</");
    out.append(kPasswordNames[k]).append(">");
    copied = next = ends[k][c].second;
    ++c;
  }
  if (copied < cut) out.append(body.substr(copied, cut - copied));
  masked.left_out = body.size() - std::max(copied, cut);
  MaskSessionIds(&out);
  return masked;
}

}  // namespace

bool DebugLogEnabled() { return BootSettings().Value(boot_key::kDebugLog) == "D"; }

bool RegisterImportLogEnabled() { return BootSettings().Value(boot_key::kDebugLog) == "1"; }

std::string DebugLogFileName(TDateTime when) {
  const TDateParts p = when.Decode();
  char buf[40];
  std::snprintf(buf, sizeof buf, "zoras_log_%04d%02d%02d.log", p.year, p.month, p.day);
  return buf;
}

void WriteDebugLine(std::string_view usr, std::string_view message) noexcept {
  if (!DebugLogEnabled()) return;
  Append([&](const std::string& timestamp) {
    std::string line;
    line.reserve(timestamp.size() + usr.size() + message.size() + 10);
    line.append(timestamp)
        .append(" USR=")
        .append(OneLine(usr))
        .append(": ")
        .append(OneLine(message));
    line.append(kLineEnd);
    return line;
  });
}

void WriteDebugErrorEntry(std::string_view error_message, std::string_view request_body) noexcept {
  if (!DebugLogEnabled()) return;
  TMaskedBody body;
  try {
    body = MaskAndCut(request_body, kMaxLoggedBodyBytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zoras: cannot write the debug log: %s\n", e.what());
    return;
  }
  Append([&](const std::string& timestamp) {
    std::string entry;
    entry.reserve(2 * timestamp.size() + error_message.size() + body.text.size() + 100);
    entry.append(timestamp).append(" ").append(OneLine(error_message)).append(kLineEnd);
    entry.append(timestamp).append(kRequestInfo).append(kLineEnd);
    entry.append(body.text).append(kLineEnd);
    if (body.left_out > 0)
      entry.append("[").append(std::to_string(body.left_out)).append(kLeftOut).append(kLineEnd);
    return entry;
  });
}

std::string MaskPasswords(std::string_view body) { return MaskAndCut(body, body.size()).text; }

void SetDebugLogFolderForTesting(std::filesystem::path folder) {
  TLogState& state = State();
  TMutexLock lock(state.mutex);
  state.folder = std::move(folder);
}

}  // namespace zoras
