#include <cstdio>

int main() {
    std::fprintf(stderr, "jpeg2swf: not built yet\n");
    return 1;
}
