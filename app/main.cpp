#include <cstdio>

int main() {
    std::puts("tolvenar: the entry loop is not built yet");
    return 0;
}
