#include <cstdio>
int main() { std::puts("Tarnwick: the tray program is not built yet."); return 0; }
