@ Ways to reach the kernel helper page, which Linux 2.4 does not have, one
@ per label: the helper gate must refuse each reject_ label and nothing
@ else. ARMv4T code with old-ABI calls otherwise; never run.
	.syntax unified
	.arch	armv4t
	.arm
	.text
	.global	_start
_start:
	ldr	r3, reject_literal_cmpxchg
	mov	lr, pc
	bx	r3
	ldr	r3, reject_literal_barrier
	ldr	r3, reject_literal_version
@ How EABI C libraries read the thread pointer: 0xffff0fff - 31, the one
@ helper address an ARM immediate can build.
reject_mvn_get_tls:	mvn	r0, #0xf000
			sub	pc, r0, #31
	swi	0x900001
reject_literal_cmpxchg:	.word	0xffff0fc0
reject_literal_barrier:	.word	0xffff0fa0
reject_literal_version:	.word	0xffff0ffc
