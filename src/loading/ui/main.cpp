// Placeholder entry of the updater; the loader window replaces it.
int main() { return 0; }
