// The one-row packets operations build for the modules they call: a row of their own,
// or the caller's request with values the server sets. The packet writer escapes every
// value, so free text (an address, a note) is stored as typed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "packet/request.h"

namespace zoras {

using TTextFields = std::vector<std::pair<std::string, std::string>>;

// A one-row packet of the text fields `fields`, in their order.
std::string RowPacket(const TTextFields& fields);

// `request`'s first row (an empty row when it has none) with `fields` set, added where
// the request lacks them: the value set here is the one stored even when the caller sent
// a field of the same name.
std::string RequestWithFields(const TRequest& request, const TTextFields& fields);

}  // namespace zoras
