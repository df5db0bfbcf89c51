# The driver lines of system.ini on Windows 9x: the requests of the components carried out once
# with one backup, and the requests and files that go wrong.
add_e2e_program(setup_e2e_sysini SOURCES SysIniTest.cpp GROUPS SysIni SysIniFaults)
