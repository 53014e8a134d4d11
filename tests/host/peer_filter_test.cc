// The PORTALHOSTS list: which peer addresses it lets through, and which lists it refuses.
#include "host/peer_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "support/error_of.h"

namespace zoras {
namespace {

TEST(PeerFilterTest, AllowsThePeersItNames) {
  struct TCase {
    std::string list;
    std::string peer;
    bool allowed;
  } cases[] = {
      {"", "203.0.113.9", true},  // no list: everyone, as without the key
      {"  ", "::1", true},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.0.0.2", false},
      {"10.0.0.0/8", "10.255.1.2", true},
      {"10.0.0.0/8", "11.0.0.1", false},
      {"192.168.1.77/24", "192.168.1.5", true},  // bits past the prefix are ignored
      {"192.168.1.0/25", "192.168.1.128", false},
      {"192.168.1.0/25", "192.168.1.127", true},
      {"0.0.0.0/0", "198.51.100.1", true},
      {"0.0.0.0/0", "2001:db8::1", false},  // an IPv4 range holds no IPv6 peer
      {"203.0.113.9/32", "203.0.113.9", true},
      {"::1", "::1", true},
      {"::1", "127.0.0.1", false},
      {"2001:db8::/32", "2001:db8:ffff::1", true},
      {"2001:db8::/32", "2001:db9::1", false},
      {"fe80::/10", "fe80::1%eth0", true},  // the zone is not part of the address
      {"2001:DB8::1", "2001:db8:0:0:0:0:0:1", true},
      {"::/0", "2001:db8::1", true},
      // An IPv4 peer on an IPv6 socket counts as its IPv4 address, either way round.
      {"127.0.0.1", "::ffff:127.0.0.1", true},
      {"10.0.0.0/8", "::ffff:10.1.2.3", true},
      {"::ffff:10.0.0.0/104", "10.1.2.3", true},
      {"10.0.0.0/8, 192.168.1.5 ,::1", "192.168.1.5", true},
      {"10.0.0.0/8, 192.168.1.5 ,::1", "::1", true},
      {"10.0.0.0/8, 192.168.1.5 ,::1", "192.168.1.6", false},
      {"127.0.0.1", "", false},  // an unknown peer is refused
      {"127.0.0.1", "localhost", false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TPeerFilter::Parse(c.list).Allows(c.peer), c.allowed)
        << "'" << c.list << "' " << c.peer;
  }
  EXPECT_TRUE(TPeerFilter().Empty());
  EXPECT_TRUE(TPeerFilter().Allows("anything"));
  EXPECT_FALSE(TPeerFilter::Parse("::1").Empty());
}

TEST(PeerFilterTest, RefusesAListThatDoesNotReadWhole) {
  struct TCase {
    std::string list;
    std::string entry;  // the entry the message names
  } cases[] = {
      {"localhost", "localhost"},
      {"10.0.0.0/33", "10.0.0.0/33"},
      {"::/129", "::/129"},
      {"10.0.0.0/", "10.0.0.0/"},
      {"10.0.0.0/-1", "10.0.0.0/-1"},
      {"10.0.0.0/+8", "10.0.0.0/+8"},
      {"10.0.0.0/8/8", "10.0.0.0/8/8"},
      {"10.0.0.0/99999999999999999999", "10.0.0.0/99999999999999999999"},
      {"10.0.0.256", "10.0.0.256"},
      {"10.0.0", "10.0.0"},
      {"127.0.0.1,", ""},  // a trailing comma is an empty entry
      {"127.0.0.1,,::1", ""},
      {"127.0.0.1, 10.0.0.1 x", "10.0.0.1 x"},
      {"fe80::1%eth0", "fe80::1%eth0"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ErrorOf([&] { TPeerFilter::Parse(c.list); }),
              "PORTALHOSTS: '" + c.entry + "' is not an IP address or an address/prefix range")
        << c.list;
  }
}

}  // namespace
}  // namespace zoras
