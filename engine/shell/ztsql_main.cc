// ztsql: runs SQL statements on a database file (see sql_shell.h).
#include "engine/shell/sql_shell.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return ruv::RunSqlShell(arguments, std::cin, std::cout, std::cerr);
}
