// The console program: reads the command word and runs one command.
#include <cstdio>

int main(int, char**) {
    std::fputs("Commands: serve, stop, chars, scopes, jobs, screens, status, login, set, get, sde\n", stdout);
    return 0;
}
