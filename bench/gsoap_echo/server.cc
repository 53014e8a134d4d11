// A gSOAP 2.8 echo server, thread per connection with keep-alive: the reference the
// front-door benchmark measures ZORAS against. Usage: gsoap_echo PORT
#include <pthread.h>

#include <cstdio>
#include <cstdlib>

#include "echo.nsmap"
#include "soapH.h"

namespace {

void* Serve(void* arg) {
  auto* soap = static_cast<struct soap*>(arg);
  pthread_detach(pthread_self());
  soap_serve(soap);  // keeps serving the connection while the client keeps it alive
  soap_destroy(soap);
  soap_end(soap);
  soap_free(soap);
  return nullptr;
}

}  // namespace

int ns__echo(struct soap*, char* text, char** result) {
  *result = text;
  return SOAP_OK;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gsoap_echo PORT\n");
    return 2;
  }
  struct soap soap;
  soap_init1(&soap, SOAP_IO_KEEPALIVE);
  soap.bind_flags = SO_REUSEADDR;
  // Calls per connection before gSOAP closes it (its default is 100); wrk keeps its
  // connections for the whole run.
  soap.max_keep_alive = 1 << 30;
  if (!soap_valid_socket(soap_bind(&soap, "127.0.0.1", std::atoi(argv[1]), 256))) {
    soap_print_fault(&soap, stderr);
    return 1;
  }
  for (;;) {
    if (!soap_valid_socket(soap_accept(&soap))) {
      soap_print_fault(&soap, stderr);
      continue;
    }
    struct soap* copy = soap_copy(&soap);
    if (copy == nullptr) continue;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, Serve, copy) != 0) {
      soap_destroy(copy);
      soap_end(copy);
      soap_free(copy);
    }
  }
}
