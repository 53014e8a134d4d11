// What a refused call says: the message of the EZoras it throws, for tests that compare a
// refusal's exact text (a table of cases compares accepted and refused calls alike).
//
//   EXPECT_EQ(ErrorOf([&] { LoadPacket(text); }), "Invalid packet");
//   EXPECT_EQ(Refusal([&] { module->Save(request); }), c.message);  // "" for accepted
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/errors.h"

namespace zoras {

// The message of the EZoras that `call` throws, or `if_none` when it returns normally.
// Any other exception goes on to the test.
inline std::string ErrorOf(const std::function<void()>& call,
                           std::string_view if_none = "(no error)") {
  try {
    call();
  } catch (const EZoras& e) {
    return e.what();
  }
  return std::string(if_none);
}

// The message of the EZoras that `call` throws; "" when it throws none.
inline std::string Refusal(const std::function<void()>& call) { return ErrorOf(call, ""); }

}  // namespace zoras
