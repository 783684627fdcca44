// tmall-desktop: the mall in a skinned window of its own.
#include "app/program.h"

int main(int argc, char** argv) { return tmall::app::ProgramMain(argc, argv); }
