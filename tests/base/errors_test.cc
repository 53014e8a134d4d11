// The internal-error refusal: the client is told the fixed text, the log what failed.
#include "base/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace zoras {
namespace {

TEST(ThrowInternalErrorTest, ClientGetsTheFixedTextAndTheLogGetsTheDetail) {
  std::string client_text;
  ::testing::internal::CaptureStderr();
  // EZoras is caught after EInternalError, so the test passes only when the thrown error is an
  // EZoras that is not an EInternalError.
  try {
    ThrowInternalError("NETPAKET 17 not found");
  } catch (const EInternalError&) {
    ADD_FAILURE() << "an EInternalError would give the client an incident text instead";
  } catch (const EZoras& e) {
    client_text = e.what();
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(client_text, "INTERNAL ERROR !");
  EXPECT_NE(log.find("zoras: incident "), std::string::npos) << log;
  // The log must name this test file, which shows that ThrowInternalError records the place of its
  // caller rather than its own.
  EXPECT_NE(log.find("base/errors_test.cc:"), std::string::npos) << "the caller's line: " << log;
  EXPECT_NE(log.find(": NETPAKET 17 not found\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace zoras
