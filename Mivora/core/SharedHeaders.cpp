// The owner of the libraries' precompiled header (the top CMakeLists.txt):
// the header is built for this file, and each library reuses it.
