#include "base/secure_random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/errors.h"

namespace zoras {

void SecureRandomBytes(std::span<std::byte> out) {
  // A request above 256 bytes may be cut short, or fail with EINTR, when a signal
  // arrives, and one above 33554431 bytes is always answered in pieces. getrandom blocks
  // only until the kernel's generator is first seeded, early at boot.
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw EInternalError("getrandom failed: " +
                           std::string(n < 0 ? std::strerror(errno) : "no bytes"));
    done += static_cast<size_t>(n);
  }
}

}  // namespace zoras
