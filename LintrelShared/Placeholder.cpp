// Keeps the library non-empty while the tree is being filled in.
