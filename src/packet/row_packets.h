// The one-row requests operations and modules build for the modules they call: a row of
// their own, or the caller's request with values the server sets. They are tables, not
// packet text, so free text (an address, a note) reaches the module as typed; RowPacket
// writes such a row as a packet where a client receives it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "packet/request.h"

namespace zoras {

using TTextFields = std::vector<std::pair<std::string, std::string>>;

// A one-row request of the text fields `fields`, in their order.
TRequest RowRequest(const TTextFields& fields);

// `request`'s first row (an empty row when it has none) with `fields` set, added where
// the request lacks them: the value set here is the one stored even when the caller sent
// a field of the same name.
TRequest RequestWith(const TRequest& request, const TTextFields& fields);

// RowRequest's row as a one-row packet, for a response.
std::string RowPacket(const TTextFields& fields);

}  // namespace zoras
