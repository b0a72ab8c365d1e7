// The web build's C library in the places where it is not glibc and the
// battle would differ: its rand() is another generator, and its tan is a
// unit in the last place off for the gun's elevation. These definitions come
// before the C library's at the link, so the game, SDL and the mixer all
// call the stand-ins of gp2x_libc.cpp.
#include "gp2x_seams.h"

extern "C" {

int rand(void) {
    return gp2x_rand();
}

void srand(unsigned seed) {
    gp2x_srand(seed);
}

double tan(double x) {
    return gp2x_tan(x);
}

double cos(double x) {
    return gp2x_cos(x);
}

double atan(double x) {
    return gp2x_atan(x);
}

}  // extern "C"
