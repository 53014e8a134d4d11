// The reference for the front-door benchmark: one RPC/encoded operation that returns its
// text. soapcpp2 generates the server's stubs from this header.
//gsoap ns service name: echo
//gsoap ns service style: rpc
//gsoap ns service encoding: encoded
//gsoap ns service namespace: urn:echo
//gsoap ns service location: http://127.0.0.1/echo
int ns__echo(char *text, char **result);
