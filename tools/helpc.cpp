#include <cstdio>
int main(int argc, char** argv) { if (argc > 2) if (FILE* f = std::fopen(argv[2], "wb")) std::fclose(f); return 0; }
