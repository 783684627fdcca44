// tmall-desktop: the mall in a skinned window of its own.
#include "app/program.h"

int main() { return tmall::app::RunProgram(); }
