// Opens the session's serial device as a raw line and writes commands to it. getserialfd returns a
// descriptor that the caller has to close, or -1 with nothing left open. It fills in only the
// port, so the defaults apply: 115200 baud, 8 data bits, one stop bit, hardware flow control and
// no parity.
#define MLINK_UNIT "utilities"
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "diagnostics.h"
#include "modem_line.h"
#include "modem_session.h"
#include "time_scale.h"
#include "unit_path.h"

namespace zept::mlink {

namespace {

// Line settings; zero and empty values select the defaults.
struct SerialSettings {
  std::string port;
  int baud_rate = 0;
  int data_bits = 0;
  int stop_bits = 0;
  std::string flow_control;
  std::string parity;
};

speed_t line_speed(int baud) {
  static constexpr struct {
    int baud;
    speed_t speed;
  } kSpeeds[] = {{50, B50},         {75, B75},         {110, B110},       {134, B134},
                 {150, B150},       {200, B200},       {300, B300},       {600, B600},
                 {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
                 {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
                 {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};
  for (const auto& entry : kSpeeds)
    if (entry.baud == baud) return entry.speed;
  // A rate that is not in the table falls back to the default speed instead of failing.
  return B115200;
}

}  // namespace

int getserialfd() {
  SerialSettings settings;
  settings.port = session().tty_name;
  if (settings.port.empty()) {
    DIAG("Sig_strength: Serial device name not specified");
    return -1;
  }
  DIAG("In - %s", settings.port.c_str());
  std::string host_path = unit_path(settings.port);
  struct stat info {};
  if (::stat(host_path.c_str(), &info) != 0) {
    DIAG("Sig_strength: Serial device does not exists");
    DIAG("Error Opening");
    return -1;
  }
  if (!S_ISCHR(info.st_mode)) {
    DIAG("Sig_strength: Serial device type 0x%x, is wrong", static_cast<unsigned>(info.st_mode));
    DIAG("Error Opening");
    return -1;
  }
  int fd;
  // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the line from
  // becoming the controlling terminal. EAGAIN is retried after a second; other errors end the
  // attempt.
  while ((fd = ::open(host_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) < 0) {
    DIAG("Failed to open serial - %d", errno);
    if (errno != EAGAIN) {
      DIAG("Sig_strength: Error opening Device!, %d", errno);
      DIAG("Error Opening");
      return -1;
    }
    DIAG("Sig_strength: Error");
    pause_unit(1);
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    DIAG("Error in fcntl on serial port");
    ::close(fd);
    return -1;
  }
  ::tcflush(fd, TCIOFLUSH);

  termios attributes {};
  if (::tcgetattr(fd, &attributes) != 0) {
    DIAG("Sig_strength: tcgetattr error, errno=%d", errno);
    std::memset(&attributes, 0, sizeof attributes);
  }
  // Assigned whole, so that size, parity and stop bits of an earlier user are dropped. The speed
  // has to be set after this, because on Linux it is kept in the same field.
  attributes.c_cflag = CREAD | CLOCAL;
  DIAG("Baud Rate:[%d]", settings.baud_rate);
  speed_t speed = settings.baud_rate == 0 ? B115200 : line_speed(settings.baud_rate);
  ::cfsetispeed(&attributes, speed);
  ::cfsetospeed(&attributes, speed);
  switch (settings.data_bits) {
    case 5: attributes.c_cflag |= CS5; break;
    case 6: attributes.c_cflag |= CS6; break;
    case 7: attributes.c_cflag |= CS7; break;
    default: attributes.c_cflag |= CS8; break;
  }
  if (settings.stop_bits == 2) attributes.c_cflag |= CSTOPB;
  DIAG("Flow Control:[%s]", settings.flow_control.c_str());
  // An empty setting is not "NONE", so hardware flow control is on by default.
  if (settings.flow_control != "NONE") attributes.c_cflag |= CRTSCTS;
  if (settings.parity == "ODD")
    attributes.c_cflag |= PARENB | PARODD;
  else if (settings.parity == "EVEN")
    attributes.c_cflag |= PARENB;
  // VMIN and VTIME below only take effect with ICANON off.
  attributes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHOE | ECHOK);
  attributes.c_oflag &= ~static_cast<tcflag_t>(OPOST | ONLCR);
  attributes.c_iflag = 0;
  // With both values 0 a read returns at once with what is there, or 0 bytes, although O_NONBLOCK
  // was cleared. The loop in read_paced_answer relies on this when it reads before waiting.
  attributes.c_cc[VMIN] = 0;
  attributes.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSAFLUSH, &attributes) != 0) {
    DIAG("Unable to set serial attributes");
    ::close(fd);
    return -1;
  }
  if (::tcgetattr(fd, &attributes) != 0) DIAG("tcgetattr error, errno=%d", errno);
  return fd;
}

// The line end is added here, so callers pass the bare command. A result of -1 does not mean that
// nothing was sent: the command may be out when writing its line end fails.
int write_command(int fd, std::string_view command) {
  if (fd < 0) return -1;
  if (!write_all(fd, command)) return -1;
  if (!write_all(fd, "\r\n")) return -1;
  return 0;
}

}  // namespace zept::mlink
