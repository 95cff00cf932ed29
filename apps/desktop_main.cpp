// The desktop program's process entry.
int main() { return 0; }
