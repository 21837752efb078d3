# The wire formats msgcore reads or writes: GUI framing, the load balancer's
# words, the interface status record and the pid record.
zept_unit_test(wire_msgcore_test wire_msgcore_test.cpp)
