@ The probe every gate must pass: a static ARMv4T program in ARM code with
@ the old system-call convention. It runs each of its instructions once
@ (under qemu's ARMv4T core too), writes a line and exits with 0; the
@ values near the kernel helper page and the system calls near the ends of
@ Linux 2.4's table are there so that a gate drawn too wide refuses it.
	.syntax unified
	.arch	armv4t
	.arm
	.text
	.global	_start
_start:
	sub	sp, sp, #64
	mov	r4, sp

	@ Every data-processing opcode and operand form.
	mov	r0, #1
	mvn	r1, #0
	and	r2, r1, r0
	eor	r2, r2, r1, lsl #3
	sub	r2, r2, r0, lsr #1
	rsb	r2, r2, r0, asr #2
	add	r2, r2, r0, ror #4
	adc	r2, r2, r0, rrx
	sbc	r2, r2, r0, lsl r0
	rsc	r2, r2, r0, lsr r0
	tst	r2, r0
	teq	r2, #4
	cmp	r2, r0, asr r0
	cmn	r2, r0, ror r0
	orr	r2, r2, #0xff000000
	bic	r2, r2, #0x0f
	movs	r3, r2
	mvnne	r3, r3
	adds	r3, r3, #1
	moveq	r3, #2
	@ 0xffff1fff and 0xfffe0fff: beside the helper page, not in it.
	mvn	r5, #0xe000
	mvn	r5, #0x1f000

	@ The multiplies ARMv4 has.
	mul	r5, r0, r2
	mla	r5, r0, r2, r5
	umull	r5, r6, r0, r2
	umlal	r5, r6, r0, r2
	smull	r5, r6, r0, r2
	smlal	r5, r6, r0, r2

	@ Status registers, as a user program may touch them.
	mrs	r5, cpsr
	msr	cpsr_f, r5
	msr	cpsr_f, #0x20000000

	@ Loads and stores: words, bytes, halfwords, swaps, multiples.
	str	r0, [r4]
	ldr	r5, [r4], #4
	strb	r0, [r4, #1]!
	ldrb	r5, [r4, -r0]
	mov	r4, sp
	ldr	r5, [r4, r0, lsl #2]
	ldrt	r5, [r4], #0
	strbt	r0, [r4], #0
	strh	r0, [r4, #2]
	ldrh	r5, [r4, #2]
	ldrsh	r5, [r4, r0]
	ldrsb	r5, [r4], #1
	strh	r0, [r4, #-1]!
	mov	r4, sp
	swp	r5, r0, [r4]
	swpb	r5, r0, [r4]
	stmdb	sp!, {r0-r3}
	ldmia	sp!, {r0-r3}
	stmib	r4, {r0, r1}
	ldmda	r4, {r2, r3}

	@ Calls and returns, as ARMv4T makes them.
	bl	leaf_bx
	adr	r5, leaf_mov
	mov	lr, pc
	bx	r5

	@ Literal words near the helper page.
	ldr	r5, =0xffff1000
	ldr	r6, =0xfffe0fc0
	ldr	r6, =0xffff0ec0

	@ Old-ABI calls from both ends of Linux 2.4's table and its ARM
	@ private range: gettid (224), cacheflush, write (4), exit (1).
	swi	0x9000e0
	adr	r0, _start
	adr	r1, message_end
	mov	r2, #0
	swi	0x9f0002
	mov	r0, #1
	adr	r1, message
	mov	r2, #message_end - message
	swi	0x900004
	mov	r0, #0
	swi	0x900001
	@ Never reached: the deliberate trap, undefined on every ARM core.
	.inst	0xe7f000f0

leaf_bx:
	bx	lr

@ Named as the static unwinder's register save and restore, which hold
@ VFP and iWMMXt instructions no soft-float frame reaches.
	.fpu	vfp
	.type	__gnu_Unwind_Save_VFP, %function
__gnu_Unwind_Save_VFP:
	fstmiax	r0, {d0-d15}
	bx	lr
	.type	__gnu_Unwind_Restore_WMMXD, %function
__gnu_Unwind_Restore_WMMXD:
	ldcl	p1, c0, [r0], #8
	bx	lr
	.type	__gnu_Unwind_Save_WMMXC, %function
__gnu_Unwind_Save_WMMXC:
	.inst	0xfca08101	@ stc2 p1, c8, [r0], #4
	bx	lr
	.fpu	softvfp
leaf_mov:
	mov	pc, lr

@ The C library's start files bring the ARMv4T interworking stubs: Thumb
@ code of nothing but bx and a nop, which nothing here calls.
	.thumb
_call_via_r0:
	bx	r0
	nop
_call_via_lr:
	bx	lr
	nop
	.arm

	.ltorg
message:
	.ascii	"clean probe: ARMv4T code, old-ABI system calls\n"
message_end:
