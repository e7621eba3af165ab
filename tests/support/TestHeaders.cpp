// The owner of the test programs' precompiled header (tests/CMakeLists.txt):
// the header is built for this file, and every test program reuses it.
