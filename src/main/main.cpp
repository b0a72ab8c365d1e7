#include "kestrin.h"

int main(int argc, char** argv) { return kestrin_main(argc, argv); }
