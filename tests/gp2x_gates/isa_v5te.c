/* Ordinary C built for ARMv5TE, Debian's own default for armel: the
   compiler's own clz, ldrd/strd and blx, the kind of code a program picks up
   from a library built for a newer core. The instruction gate must refuse it
   and qemu's ARMv4T core stops it with SIGILL. */
typedef unsigned long long u64;

static volatile u64 pair[2];
int (*volatile hook)(int);

static int leading_zeros(unsigned x) { return __builtin_clz(x | 1); }

void _start(void)
{
  pair[1] = pair[0] + 3;
  int r = leading_zeros((unsigned)pair[1]);
  if (hook)
    r = hook(r);
  register int status __asm__("r0") = r;
  __asm__ volatile("swi 0x900001" : : "r"(status));
  for (;;) {
  }
}
