// Every bound the front door puts on what a client may send, in one place.
#pragma once

#include <chrono>
#include <cstddef>

namespace zoras {

struct THttpLimits {
  // Most client connections open at once; one more is answered 503 and closed at once.
  // At start the server lowers it to what the open-file limit leaves after
  // `reserved_descriptors`. Ten thousand idle connections cost a few tens of megabytes.
  size_t max_connections = 10'000;
  // Descriptors kept back from the connection cap for everything else the process opens:
  // standard streams, the listening socket, the I/O machinery, the logs. TZorasServer adds
  // three per database connection (MAXCON): a socket, or SQLite's database, journal and
  // shared-memory files.
  size_t reserved_descriptors = 64;
  // Bytes of request bodies being received or handled at once, all connections together.
  // A request whose body would go past it is answered 503 without its body being read.
  // Sixteen of the largest bodies, or thousands of ordinary calls; with the parsed
  // documents this keeps bodies well under a gigabyte of memory.
  size_t max_body_bytes_in_flight = 256 * 1024 * 1024;
  // Requests waiting for a seat to run a blocking call; one more is answered 503 at once.
  // The I/O loops clear a few hundred ordinary calls in well under a second; a longer queue only
  // means answers that come after the client has given up.
  size_t max_queued_requests = 256;
  // Largest request body, announced or read (chunked bodies included); larger: 413.
  size_t max_body_bytes = 16 * 1024 * 1024;
  // Largest request line plus header block; larger: 431.
  size_t max_header_bytes = 16 * 1024;
  // Most header fields in one request; more: 431.
  size_t max_header_fields = 100;
  // Time a client has to deliver one whole request, counted from when the server starts
  // waiting for it (this is also how long an idle keep-alive connection stays open).
  std::chrono::milliseconds request_deadline{30'000};
  // Time a client has to take one whole response.
  std::chrono::milliseconds write_deadline{60'000};
  // How long a stopping server waits for requests in flight before it cancels them (see
  // THttpServerOptions::on_grace_expired) and ends.
  std::chrono::milliseconds shutdown_grace{30'000};
};

// Deepest element nesting accepted in a SOAP envelope.
inline constexpr int kMaxXmlDepth = 64;
// Most elements in a SOAP envelope, counted before it is parsed. Calls carry their data
// as text, so a real call has a few dozen; the bound keeps a body of nothing but tags
// from costing the parser hundreds of megabytes.
inline constexpr size_t kMaxXmlElements = 10'000;
// Most attributes on one element of a SOAP envelope, and most bytes from the end of its
// name to the end of its start tag, both counted before parsing. Values travel as element
// text; attributes carry only namespace declarations, types, encoding style and
// references, and the most a client writes is about ten, on the Envelope. The parser
// keeps some forty bytes per attribute, so a body of nothing but attributes would cost
// hundreds of megabytes; the bounds also keep thousands of candidates from one element's
// namespace lookups.
inline constexpr size_t kMaxXmlAttributes = 64;
inline constexpr size_t kMaxXmlAttributeBytes = 16 * 1024;
// Most bytes of a request body written into one error entry of the debug log; a line
// then says how many were left out. Any call fits whole but one that carries a large
// packet, whose start still shows what it was.
inline constexpr size_t kMaxLoggedBodyBytes = 64 * 1024;

}  // namespace zoras
