// Bytes from the system's cryptographic generator: every byte of a buffer of any size is
// drawn, and nothing the process holds decides them.
#include "base/secure_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "support/forked_draw.h"

namespace zoras {
namespace {

bool AllZero(std::span<const std::byte> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; });
}

// getrandom answers a request above 256 bytes in pieces when a signal comes, and one
// above 32 MiB always; the buffer must be filled to its end. A 32-byte run of zero bytes
// has the odds 2^-256 of coming from a real draw.
TEST(SecureRandomTest, FillsBuffersOfEverySizeToTheirEnd) {
  for (const size_t size : {1u, 16u, 255u, 256u, 257u, 4096u, 100'000u, 40u << 20}) {
    SCOPED_TRACE(size);
    std::vector<std::byte> buffer(size);
    SecureRandomBytes(buffer);
    if (size < 32) continue;
    for (size_t at = 0; at + 32 <= size; at += 32)
      ASSERT_FALSE(AllZero(std::span(buffer).subspan(at, 32))) << "bytes " << at << "+32";
    EXPECT_FALSE(AllZero(std::span(buffer).last(32)));
  }
  SecureRandomBytes({});  // nothing to draw
}

TEST(SecureRandomTest, TwoDrawsDiffer) {
  std::array<std::byte, 32> first, second;
  SecureRandomBytes(first);
  SecureRandomBytes(second);
  EXPECT_NE(first, second);
}

// A forked child holds the same memory as its parent: a generator kept in the process
// would give both the same bytes next; the system's generator does not.
TEST(SecureRandomTest, AParentAndItsForkedChildDrawDifferentBytes) {
  std::array<std::byte, 32> warm_up;
  SecureRandomBytes(warm_up);
  const auto [here, in_child] = testing::DrawHereAndInForkedChild([] {
    std::string drawn(32, '\0');
    SecureRandomBytes(std::as_writable_bytes(std::span(drawn)));
    return drawn;
  });
  EXPECT_NE(here, in_child);
}

}  // namespace
}  // namespace zoras
