// The executable's main: everything else happens in RunVorna.
#include "shell/shell.h"

int main() { return RunVorna(); }
