// Every local endpoint of the unit: the ports, socket paths and shared-memory
// keys the programs talk through. Paths are unit paths (unit_path() is applied
// when a socket is bound or addressed). Nothing else in the tree spells them.
//
// Who sends what to whom (each message has one writer and one reader, in the
// header named):
//
//   mlink    -> msgcore   UNIXSOCKET       received messages "SMSG" (received_message.h),
//                                          "P_JB" and "SMSGapi" (transceiver_report.h)
//   msgcore  -> mlink     40403..40411     job references (job_reference.h) and
//                                          "cmd ..." commands (transceiver_command.h)
//   pages    -> msgcore   20205            GUI commands: length datagram + command
//                                          (gui_frame.h); one reply datagram
//   spreader -> msgcore   20207 / 20208    "LB_UP", "LB_OK ..." and the answers
//                                          (lb_message.h, job_reference.h)
//   msgcore  -> rxvault   INBOXSQL_SMS     8-byte header + received record (inbox_handover.h)
//   pages    -> rxvault   INBOXSQL_HTML_CM inbox page requests, replies and page files
//                                          (inbox_page_request.h, page_file.h)
//   clients  -> rxvault   SQL_RECVAPI      polling receive interface (recv_api_frame.h)
//   msgcore  -> txvault   SQL_SMS          "add <record path>" (outbox_request.h,
//                                          the record file outbox_record.h)
//   pages    -> txvault   SQL_HTML_CM      outbox page requests and replies (outbox_request.h,
//                                          page_file.h, the page file outbox_page.h)
//   msgcore  -> cfgd      32000            "set ..." notices; the pages and tools send
//                                          commands the same way and read the 1024-byte
//                                          answer (cfgd_command.h)
//   cfgd     -> mlink     40403..40411     "cmd reset_modem" (transceiver_command.h)
//   cfgd     -> txvault / rxvault          "clear <selector>" (outbox_request.h,
//                                          inbox_page_request.h)
//   cfgd     -> pushpost  UNIXSOCKETHTTP   "set-sms 1 <key> <value>^|^" (push_setting.h)
//   msgcore  -> pushpost  UNIXSOCKETHTTP   "set-sms-timer  <n>^|^" (push_setting.h)
//   rxvault  -> pushpost  UNIXSOCKETHTTP   "post-sms-modem 3 <body file>]|[" (push_notice.h)
//   pushpost -> rxvault   TEMP_UNIXSOCKETHTTP  "req_sms_data <n>", "np_delivery_success",
//                                          "np_delivery_failed" (push_notice.h)
//   formgate -> web server  /var/run/FIFO  "login <id>" after a login, 128 bytes
//                                          (login_notice.h)
//
// Files that cross a process boundary: the web session file (session_record.h),
// the network address tables cfgd writes and the pages read (address_table.h),
// job files (job_file.h), request files
// of "send-sms" (request_file.h), outbox record and page files, the pid
// records of /var/run/mlink_pid_file (mlink_pid_record.h), the interface
// status records of /var/config/api_stat.st (api_status_record.h). The
// hand-overs that outlive a dying peer: the references msgcore handed to a
// transceiver (handed_jobs.h) against those the transceiver holds
// (unfinished_jobs.h); received records kept until the inbox holds them
// (inbox_spool.h); outbox records waiting for txvault (outbox_pending.h);
// both spools listed through spool_files.h; the push post body and the range
// of queue keys it holds, in /var/run until pushpost answers (push_handover.h,
// the body's shared texts push_body.h). Fixed-size records are described
// as tables of fields (fixed_layout.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zept::endpoints {

// msgcore
inline constexpr const char* kMsgcoreSocket = "/var/run/UNIXSOCKET";  // from mlink
inline constexpr uint16_t kGuiPort = 20205;
inline constexpr uint16_t kLoadBalancerPort = 20207;  // msgcore reads spreader's words here
inline constexpr uint16_t kSpreaderPort = 20208;      // spreader reads msgcore's answers here
// msgcore's own bound sender sockets (the stores expect a bound sender).
inline constexpr const char* kOutboxSenderSocket = "/var/run/SQL_SMSTEMP";
inline constexpr const char* kInboxSenderSocket = "/var/run/INBOXSQL_SMSTEMP";

// mlink: one command port per modem; modem 8 answers on 40411, because 40410
// is taken on the unit.
inline constexpr int kMaxModems = 8;
inline constexpr uint16_t kTransceiverPorts[kMaxModems] = {40403, 40404, 40405, 40406,
                                                          40407, 40408, 40409, 40411};
// The command port of 1-based modem `modem`; 0 outside 1..8.
constexpr uint16_t transceiver_port(int modem) {
  return modem >= 1 && modem <= kMaxModems ? kTransceiverPorts[modem - 1] : 0;
}

// cfgd
inline constexpr uint16_t kCfgdPort = 32000;
inline constexpr const char* kCfgdOutboxSocket = "/var/run/SQL_CMTEMP";
inline constexpr const char* kCfgdInboxSocket = "/var/run/INBOXSQL_CMTEMP";

// txvault
inline constexpr const char* kOutboxAddSocket = "/var/run/SQL_SMS";
inline constexpr const char* kOutboxPageSocket = "/var/run/SQL_HTML_CM";
inline constexpr const char* kOutboxPageReplySocket = "/var/run/SQL_HTML_CM_TEMP";

// rxvault
inline constexpr const char* kInboxAddSocket = "/var/run/INBOXSQL_SMS";
inline constexpr const char* kInboxPageSocket = "/var/run/INBOXSQL_HTML_CM";
inline constexpr const char* kInboxPageReplySocket = "/var/run/INBOXSQL_HTML_CM_TEMP";
inline constexpr const char* kRecvApiSocket = "/var/run/SQL_RECVAPI";
inline constexpr const char* kRecvApiReplySocket = "/var/run/SQL_RECVAPI_TEMP";
// Bound by rxvault while non-polling delivery is on: pushpost's answers.
inline constexpr const char* kPushAnswerSocket = "/var/run/TEMP_UNIXSOCKETHTTP";

// pushpost
inline constexpr const char* kPushpostSocket = "/var/run/UNIXSOCKETHTTP";

// Shared memory (System V), created by msgcore.
inline constexpr int kModemStatusKey = 99;  // one byte per modem: '1' usable, '0' not
inline constexpr int kHighPriorityKey = 12;  // hp_jobexist: a native 16-bit flag per modem
inline constexpr size_t kHighPrioritySegmentSize = 18;

// The web login's named pipe, read by the web server.
inline constexpr const char* kLoginFifo = "/var/run/FIFO";

}  // namespace zept::endpoints
