// sendapi: the unit's HTTP and TCP send interface. Takes "/sendmsg"
// requests from outside applications (HTTP on api-port) and from a master
// unit's load balancer (a bare line on tcp-port), and hands each accepted
// one to msgcore through pagefill.
#include "forwarding.h"
#include "sendapi_log.h"
#include "send_service.h"
#include "server.h"
#include "shell.h"

int main() {
  zept::use_c_locale();
  zept::sendapi::open_sendapi_log();
  zept::sendapi::PagefillForwarder forwarder;
  zept::sendapi::SendService service(forwarder);
  zept::sendapi::SendApiServer server(service, forwarder);
  return server.run();
}
