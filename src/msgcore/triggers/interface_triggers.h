// Interface requests that run a trigger: "send-sms api2 <path>" runs the
// broadcast trigger whose keyword is the request's text, "send-sms api3
// <path>" the action trigger whose keyword and parameters it holds. The
// outcome goes to the request's status record.
#pragma once

#include <string>

namespace zept::msgcore {

class JobQueue;
class MessageProcessor;
class StatusRecorder;

struct InterfaceTriggerServices {
  MessageProcessor& processor;
  JobQueue& queue;
  StatusRecorder& status;
};

// api_ProcessTrigs: the request file is read (text form) and removed.
void api_process_trigs(const std::string& command, InterfaceTriggerServices services);

}  // namespace zept::msgcore
