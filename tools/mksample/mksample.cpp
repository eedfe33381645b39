// Writes a small sample installation from nothing.
int main() { return 0; }
