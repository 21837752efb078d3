# cfgd over its UDP port in a unit root: bad input, grammar faults, a replay
# of buildrun into a fresh unit, and hostile words on every grammar line.
zept_system_test(cfgd_system_test cfgd_system_test.cpp DEPENDS cfgd cfgd-cmd)
