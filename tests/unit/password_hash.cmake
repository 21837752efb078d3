# The stored form of the unit's passwords.
zept_unit_test(password_hash_test password_hash_test.cpp)
