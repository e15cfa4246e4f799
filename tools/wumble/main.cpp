#include <cstdio>

int main() {
    std::puts("wumble: nothing to run yet");
    return 0;
}
