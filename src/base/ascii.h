// ASCII letter case for field and packet names, which are ASCII words; other bytes
// compare exactly.
#pragma once

#include <string>
#include <string_view>

namespace zoras {

inline char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `s` with its ASCII letters in upper (lower) case; other bytes as they are.
inline std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}
inline std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

// A blank: the space and every control character below it (tab, CR, LF, ...).
inline bool IsBlankChar(char c) { return static_cast<unsigned char>(c) <= ' '; }

// `s` without the blanks at its end (TrimRightBlanks) or at either end (TrimBlanks).
inline std::string_view TrimRightBlanks(std::string_view s) {
  while (!s.empty() && IsBlankChar(s.back())) s.remove_suffix(1);
  return s;
}
inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlankChar(s.front())) s.remove_prefix(1);
  return TrimRightBlanks(s);
}

// True when `s` is empty or only blanks (space, tab, CR, LF).
inline bool IsBlankText(std::string_view s) { return TrimBlanks(s).empty(); }

// A plain SQL name: ASCII letters, digits and '_', not starting with a digit. Only such
// names of the system's own (tables, columns, sequences, counters) are ever written
// into a statement.
inline bool IsPlainSqlName(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace zoras
