// Linked with every object of one engine library and only the libraries below it: a call from
// that library into a folder above it is left undefined, and the link fails.
int main() { return 0; }
