# The benchmarks' client of msgcore's GUI port: the length datagram, then
# the command; the reply up to its NUL.
import socket
import sys


def gui(command, wait=10.0):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.settimeout(wait)
    data = command.encode()
    s.sendto(str(len(data)).encode().ljust(6, b"\0"), ("127.0.0.1", 20205))
    s.sendto(data, ("127.0.0.1", 20205))
    try:
        return s.recv(1024).split(b"\0")[0].decode(errors="replace")
    except socket.timeout:
        return None
    finally:
        s.close()


def wait_for_msgcore():
    for _ in range(300):
        if gui("get-sms total-entries phone_book^|^", 0.2) is not None:
            return
    sys.exit("bench: msgcore did not answer")
