// A plain data race in code built like ours: tools/tsan.sh runs it to show that the suppressions still let a race
// of our own code through (the probe must fail).
#include <thread>

namespace {
int g_counter = 0;
}

int main()
{
    std::thread other([] { ++g_counter; });
    ++g_counter;
    other.join();
    return g_counter == 2 ? 0 : 0;
}
