#include <cstdio>
int main() { std::puts("morvanti-demo: not built yet"); return 1; }
