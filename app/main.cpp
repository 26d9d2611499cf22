// TovrenKW: lays pictures, text and figures out on one sheet of paper and prints it.
// The entry hands everything to ProgramMainBlock (app/programmain.cpp): the
// single-instance check, then the main window TForm1 (app/form1.cpp), whose creation
// is the program's whole start-up.

#include "app/programmain.h"

int main(int argc, char** argv) { return ProgramMainBlock(argc, argv); }
