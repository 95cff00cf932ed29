/* A tiny shared library that the library-binding tests load by name. */
int AddTwo(int value) { return value + 2; }
double Halve(double value) { return value / 2.0; }
