#include "orders/package_listing.h"

#include <map>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "packet/packet_reader.h"
#include "packet/text_packet.h"
#include "security/activity.h"

namespace zoras {
namespace {

// The listing's default window: the last ten days up to and including today.
constexpr int64_t kDefaultListingDays = 10;

// The activity trail's columns of a package's history, and the saves it shows.
const std::vector<std::string> kRevisionFields = {"ACT.USRLKP", "ACT.DATUM", "ACT.URA", "STATUS"};
constexpr std::string_view kRevisionCondition = "STATUS <> '0'";
constexpr std::string_view kUnknownStatus = "?";

// The text of field `name` of a request; "" when the request lacks it.
std::string Field(const TRequest& request, std::string_view name) {
  return request.OptionalText(name).value_or(std::string());
}

// A listing date: the request's day, or `fallback` when it is missing or unreadable.
TDateTime ListingDate(const TRequest& request, std::string_view name, TDateTime fallback) {
  if (!request.Has(name)) return fallback;
  try {
    const std::optional<TDateTime> date = request.Date(name);
    return date ? date->DatePart() : fallback;
  } catch (const EZoras&) {
    return fallback;
  }
}

}  // namespace

TRequestedListing ListRequestedPackages(TDM& connection, const TRequest& request,
                                        std::string_view sort) {
  const TDateTime today = Now().DatePart();
  TRequestedListing listing;
  listing.from = ListingDate(request, "DATEFROM", today.AddDays(-kDefaultListingDays));
  listing.to = ListingDate(request, "DATETO", today);
  if (listing.from > listing.to) throw EZoras(Msg(msg::ecErrorStartDate));
  const int64_t page = request.Has("PAGE") ? request.IntegerOr("PAGE", 0) : 0;
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  listing.list =
      packages->ListPackages(Field(request, "STATUSLIST"), Field(request, "KRTBNK"),
                             Field(request, "NZV"), page, listing.from, listing.to, sort);
  return listing;
}

std::string PackageRevision(TDM& connection, int64_t id) {
  auto trail = TBODM::CreateOnConnection<TACTBODM>(connection);
  std::string history =
      trail->History("NETPAKET", std::to_string(id), kRevisionFields, kRevisionCondition);
  if (history.empty()) return history;
  std::map<std::string, std::string> names;
  TMemTable statuses = LoadPacket(TNETPaketBODM::StatusCodeList());
  for (statuses.First(); !statuses.Eof(); statuses.Next()) {
    names[statuses.FieldByName("SIF").AsString()] = statuses.FieldByName("NZV").AsString();
  }
  TMemTable rows;
  try {
    rows = LoadPacket(history);
  } catch (const EZoras& e) {
    ThrowInternalError(std::string("package history does not load: ") + e.what());
  }
  std::string lines;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const auto it = names.find(rows.FieldByName("STATUS").AsString());
    lines += (it == names.end() ? std::string(kUnknownStatus) : it->second) + "\n";
  }
  return AddTextColumn("STATUSLKP", lines, history);
}

}  // namespace zoras
