// Unguessable bytes, for values that prove something: session identifiers, fillers of
// scrambled secrets.
#pragma once

#include <cstddef>
#include <span>

namespace zoras {

// Fills `out` from the operating system's cryptographic generator (getrandom), however
// many calls that takes. Throws EInternalError when the generator fails: the caller gets
// the usual internal error, never a value from a weaker source.
void SecureRandomBytes(std::span<std::byte> out);

}  // namespace zoras
