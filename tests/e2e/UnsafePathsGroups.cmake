# Component folders and destinations outside the product, script loops, the locked-file check.
add_e2e_program(setup_e2e_paths SOURCES UnsafePathsTest.cpp GROUPS UnsafePaths ScriptLoops LockedFiles)
