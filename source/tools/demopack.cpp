#include <cstdio>

int main()
{
    std::fputs("demopack: not built yet\n", stderr);
    return 1;
}
