#include "host/peer_filter.h"

#include <arpa/inet.h>

#include <algorithm>
#include <optional>
#include <string>

#include "base/ascii.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/regional.h"

namespace zoras {
namespace {

// Bytes 10 and 11 of an IPv4-mapped IPv6 address; bytes 0 to 9 are zero.
constexpr size_t kMappedPrefixBits = 96;

// An address as 16 bytes (IPv4 mapped) and whether it was IPv4; nullopt when `text` is
// neither form.
std::optional<std::pair<std::array<uint8_t, 16>, bool>> ReadAddress(std::string_view text) {
  const std::string s(text);
  std::array<uint8_t, 16> out{};
  in_addr v4;
  if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
    out[10] = out[11] = 0xFF;
    const auto* b = reinterpret_cast<const uint8_t*>(&v4.s_addr);
    std::copy(b, b + 4, out.begin() + 12);
    return std::make_pair(out, true);
  }
  in6_addr v6;
  if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
    std::copy(v6.s6_addr, v6.s6_addr + 16, out.begin());
    return std::make_pair(out, false);
  }
  return std::nullopt;
}

bool SamePrefix(const std::array<uint8_t, 16>& a, const std::array<uint8_t, 16>& b, int bits) {
  int i = 0;
  for (; bits >= 8; bits -= 8, ++i)
    if (a[i] != b[i]) return false;
  if (bits == 0) return true;
  const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - bits));
  return (a[i] & mask) == (b[i] & mask);
}

}  // namespace

TPeerFilter TPeerFilter::Parse(std::string_view list) {
  TPeerFilter filter;
  if (IsBlankText(list)) return filter;
  // Every entry counts, an empty one between two commas included: a list that does not
  // read whole must not open the interface to more than it says.
  while (true) {
    const size_t comma = list.find(',');
    const std::string_view raw = list.substr(0, comma);
    const std::string_view entry = TrimBlanks(raw);
    const auto refuse = [&] { return EZoras(Msg(msg::ecPortalHostsInvalid, {entry})); };
    const size_t slash = entry.find('/');
    const auto address = ReadAddress(entry.substr(0, slash));
    if (!address) throw refuse();
    TRange range{address->first, 128};
    if (slash != std::string_view::npos) {
      int64_t prefix = -1;
      const int most = address->second ? 32 : 128;
      const std::string_view digits = entry.substr(slash + 1);
      if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos ||
          !regional::TryParseInt(digits, &prefix) || prefix > most)
        throw refuse();
      range.bits = static_cast<int>(prefix) + (address->second ? kMappedPrefixBits : 0);
    }
    filter.ranges_.push_back(range);
    if (comma == std::string_view::npos) return filter;
    list.remove_prefix(comma + 1);
  }
}

bool TPeerFilter::Allows(std::string_view address) const {
  if (ranges_.empty()) return true;
  const auto peer = ReadAddress(address.substr(0, address.find('%')));
  if (!peer) return false;
  for (const TRange& range : ranges_)
    if (SamePrefix(range.address, peer->first, range.bits)) return true;
  return false;
}

}  // namespace zoras
