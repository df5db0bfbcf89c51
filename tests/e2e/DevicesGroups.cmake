# Components with device drivers: the device and its driver after an installation, gone after
# the removal, and the faults of the device lines.
add_e2e_program(setup_e2e_devices SOURCES DevicesTest.cpp GROUPS DeviceDriver DeviceFaults DeviceOn98)
target_link_libraries(setup_e2e_devices PRIVATE setupapi)
