/* The way EABI C libraries reach the kernel helper page: compare-and-swap
   through the address 0xffff0fc0, which Linux 2.4 does not map. Built for
   ARMv4T with the old system-call convention, so that only the helper gate
   has a reason to refuse it. */
typedef int kuser_cmpxchg_t(int oldval, int newval, volatile int *ptr);
#define kuser_cmpxchg (*(kuser_cmpxchg_t *)0xffff0fc0)

static volatile int lock;

void _start(void)
{
  register int status __asm__("r0") = kuser_cmpxchg(0, 1, &lock);
  __asm__ volatile("swi 0x900001" : : "r"(status));
  for (;;) {
  }
}
