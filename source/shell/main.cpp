#include <cstdio>

int main()
{
    std::fputs("demoplayer: not built yet\n", stderr);
    return 1;
}
