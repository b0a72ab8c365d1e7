/* An ordinary program of Debian's armel compiler: dynamically linked, with
   an interpreter, a position-independent executable unless told otherwise. */
#include <stdio.h>

int main(void)
{
  puts("dynamic probe");
  return 0;
}
