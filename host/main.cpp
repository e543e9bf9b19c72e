// The entry of the zelvox program.
#include "host/engine_main.h"

int main(int argc, char** argv)
{
    return zelvo::host_main(argc, argv);
}
