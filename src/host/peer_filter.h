// Which peer addresses may call a guarded interface: a list of IPv4 and IPv6 addresses
// and address/prefix ranges. An IPv4 peer that reaches an IPv6 socket (::ffff:a.b.c.d)
// counts as its IPv4 address.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zoras {

class TPeerFilter {
 public:
  // The empty filter, which allows every peer.
  TPeerFilter() = default;

  // Reads a comma-separated list such as "127.0.0.1, 10.0.0.0/8, ::1, fd00::/8"; blanks
  // around entries are ignored; a blank list gives the empty filter, an empty entry in a
  // list that is not blank is refused. A prefix is 0-32 for IPv4, 0-128 for IPv6; bits
  // past the prefix are ignored. Throws EZoras "PORTALHOSTS: '%s' is not an IP address or
  // an address/prefix range" naming the first entry that is neither.
  static TPeerFilter Parse(std::string_view list);

  // True when the filter has no entries.
  bool Empty() const { return ranges_.empty(); }
  // True when the filter is empty or `address` (text form; an IPv6 zone after '%' is
  // ignored) lies in one of its ranges. An address that does not read is refused.
  bool Allows(std::string_view address) const;

 private:
  // Every address as 16 bytes, IPv4 as ::ffff:a.b.c.d; `bits` counts from the front.
  struct TRange {
    std::array<uint8_t, 16> address{};
    int bits = 128;
  };
  std::vector<TRange> ranges_;
};

}  // namespace zoras
