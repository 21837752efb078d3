// The customer's servers of the push tests, on loopback ports of the test's
// own network: lighttpd with a CGI that keeps each post it gets, the
// scripted server of push_test_server, and what they recorded.
#pragma once

#include <string>
#include <vector>

#include "test_support.h"

namespace zept::test {

// lighttpd on 127.0.0.1:port serving DIR/www, where "/" and "/<name>.cgi"
// run a CGI that keeps the body of every post as a file in DIR/posts
// (named in arrival order) and answers 200. Waited for until it listens.
Process start_lighttpd(const std::string& dir, int port);
bool lighttpd_available();

// The bodies lighttpd kept, in arrival order.
std::vector<std::string> lighttpd_posts(const std::string& dir);

// push_test_server on 127.0.0.1:port with the extra arguments, recording to
// `record`; waited for until it listens.
Process start_scripted_server(int port, const std::string& record, const std::vector<std::string>& args = {});

// The requests a scripted server recorded, in order.
std::vector<std::string> scripted_requests(const std::string& record);

// Waits until something accepts connections on 127.0.0.1:port.
bool wait_for_port(int port, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The text of a form field of an x-www-form-urlencoded body, decoded.
std::string form_decode(const std::string& text);

}  // namespace zept::test
