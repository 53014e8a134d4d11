// Failures of the server are exceptions that carry the message a caller sees.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zoras {

// An ordinary failure. The SOAP layer answers it with a SOAP-ENV:Server fault whose
// faultstring is what(); the portal answers it with an error document.
class EZoras : public std::runtime_error {
 public:
  explicit EZoras(const std::string& message) : std::runtime_error(message) {}
};

// A failure that travels to the SOAP caller as a fault with a detail element: the
// element is named after the class, in the namespace "urn:" + UnitName(), and holds
// one child per published property.
class ERemotableException : public EZoras {
 public:
  using Property = std::pair<std::string, std::string>;

  ERemotableException(const std::string& message, std::string fault_code = {},
                      std::string fault_actor = {})
      : EZoras(message), fault_code_(std::move(fault_code)), fault_actor_(std::move(fault_actor)) {}

  const std::string& FaultCode() const { return fault_code_; }
  const std::string& FaultActor() const { return fault_actor_; }

  // The class name, which names the detail element and its type.
  virtual std::string ClassName() const = 0;
  // The module that declares the class; its namespace is "urn:" + UnitName().
  virtual std::string UnitName() const = 0;
  // The published properties in their declared order.
  virtual std::vector<Property> Properties() const { return {}; }

 private:
  std::string fault_code_;
  std::string fault_actor_;
};

// A refusal by the rules of a login or a password change. It is the one failure after
// which a unit of work may keep what it wrote before it (a refused login keeps the wrong
// password it counted); every other failure rolls the work back.
class ERefusal : public ERemotableException {
 public:
  using ERemotableException::ERemotableException;
};

// A failure whose text is internal detail (a database's or the file system's own
// message). The caller is told only a short text with an incident number; the detail
// goes to the server's error log under that number. `client_format` is what the caller
// sees, with "%s" where the incident text goes ("%s" alone: the incident text only).
class EInternalError : public EZoras {
 public:
  explicit EInternalError(const std::string& detail, std::string client_format = "%s")
      : EZoras(detail), client_format_(std::move(client_format)) {}
  const std::string& ClientFormat() const { return client_format_; }

 private:
  std::string client_format_;
};

// Refuses the request with EZoras "INTERNAL ERROR !", the one text a client is given for
// a state this server should never be in (a row that must exist is missing, a check that
// cannot fail did). `what` says what failed, with its table and key ("NETPAKET 17 not
// found"); it goes with the caller's file and line to the error log under an incident
// number, never to the client. `file` and `line` default to the caller's (the compiler's
// builtins, which clang 14 has where std::source_location is not usable with libstdc++).
[[noreturn]] void ThrowInternalError(std::string_view what, const char* file = __builtin_FILE(),
                                     int line = __builtin_LINE());

}  // namespace zoras
