@ System calls Linux 2.4's ARM kernel does not answer, one per label: the
@ system-call gate must refuse each reject_ label and nothing else. ARMv4T
@ code otherwise; never run.
	.syntax unified
	.arch	armv4t
	.arm
	.text
	.global	_start
_start:
@ The EABI convention: the number in r7, the swi immediate 0.
reject_eabi_svc0:	mov	r7, #1
			svc	0
@ Calls of later kernels, by the old convention.
reject_openat:		swi	0x900000 + 322
reject_clock_gettime:	swi	0x900000 + 263
reject_clock_gettime64:	swi	0x900000 + 403
reject_exit_group:	swi	0x900000 + 248
reject_set_tid_address:	swi	0x900000 + 256
@ Numbers 2.4 leaves empty: its call 0, an old call it dropped, the slots it
@ reserved for extended attributes and futexes.
reject_call_0:		swi	0x900000
reject_waitpid:		swi	0x900000 + 7
reject_setxattr:	swi	0x900000 + 226
reject_futex:		swi	0x900000 + 240
@ ARM private calls 2.4 lacks, or has for 26-bit cores only.
reject_set_tls:		swi	0x9f0005
reject_usr26:		swi	0x9f0003
@ Not a Linux call at all.
reject_foreign:		swi	0x123456
reject_oabi_range_top:	swi	0x9fffff
	bx	lr
