// Dates and times as SQL text: the ISO forms both databases read, the one text SQLite
// stores for each instant, and date literals written in the forms the statements use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/datetime.h"

namespace zoras {

// ISO forms used on the wire: "2008-03-05", "2008-03-05 14:02:11[.250]", "14:02:11[.250]".
std::string IsoDate(TDateTime d);
std::string IsoDateTime(TDateTime dt);
std::string IsoTime(TDateTime t);
// The one text of a date or date-time value on SQLite, where DATE and TIMESTAMP columns
// hold text and compare as text: the date alone ("2008-03-05") at midnight, else the date
// and time with milliseconds only when there are any ("2008-03-05 14:02:11",
// "2008-03-05 14:02:11.250"). Every instant has one text, and text order is time order
// across both column kinds: a DATE column equals a date-time parameter exactly when the
// date-time is that day's midnight; "D >= :X" with X at 10:00 on D's day is false, "D <=
// :X" true; a TIMESTAMP column compared with a date compares with that day's midnight;
// BETWEEN follows from >= and <=. The same holds on PostgreSQL, which promotes a date to
// the timestamp at its midnight. A consequence: a TIMESTAMP at midnight is stored as the
// date alone (it reads back as a date-time), and text such as "2008-03-05 00:00:00"
// written by another tool does not equal the date.
std::string SqliteDateTimeText(TDateTime dt);
// Reads "YYYY-MM-DD" optionally followed by ' ' or 'T' and a time "HH:MM[:SS[.f...]]";
// digits beyond milliseconds are dropped. False when not such a text or not a valid date.
bool ParseIsoDateTime(std::string_view text, TDateTime* out, bool* has_time = nullptr);
// Reads "HH:MM[:SS[.f...]]".
bool ParseIsoTime(std::string_view text, TDateTime* out);

// TO_DATE for the DB2/Oracle patterns: yyyy, mm, dd, hh/hh24, mi, ss and literal
// separators, any letter case. The ISO date text (with the time when the pattern has
// one); false when the text does not match the pattern or is no valid date.
bool ToDateText(std::string_view text, std::string_view pattern, std::string* out);

// The ISO date literal ('2008-03-05') for a literal written 'mm/dd/yyyy' or 'dd.mm.yyyy'
// (quotes included, exactly those digits, a valid date); nullopt for every other literal.
std::optional<std::string> IsoDateLiteral(std::string_view literal);
// An ISO date or date-time literal in the one form of SqliteDateTimeText
// ('2024-01-01 00:00:00' becomes '2024-01-01'), or its date alone when `date_only`; nullopt
// for every other literal and for one already in that form.
std::optional<std::string> SqliteDateLiteral(std::string_view literal, bool date_only);

}  // namespace zoras
