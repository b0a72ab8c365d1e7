@ Instructions the console's ARMv4T core does not have, one per label: the
@ instruction gate must refuse each reject_ label and nothing else. Never
@ run: the program is only read.
	.syntax unified
	.arch	armv7-a
	.arch_extension sec
	.arch_extension idiv
	.fpu	neon
	.text
	.arm
	.global	_start
_start:
@ ARMv5T
reject_blx_register:	blx	r3
reject_blx_immediate:	blx	reject_thumb_code
reject_clz:		clz	r0, r1
reject_clz_conditional:	clzne	r0, r1
reject_bkpt:		bkpt	#0
reject_cdp2:		cdp2	p3, 0, c0, c1, c2, 0
reject_mrc2:		mrc2	p3, 0, r0, c1, c2, 0
@ ARMv5TE
reject_ldrd:		ldrd	r0, r1, [r2]
reject_strd_register:	strd	r0, r1, [r2, r3]
reject_ldrd_post:	ldrd	r4, r5, [r6], #8
reject_pld:		pld	[r0]
reject_qadd:		qadd	r0, r1, r2
reject_qdsub:		qdsub	r0, r1, r2
reject_smulbb:		smulbb	r0, r1, r2
reject_smlatb:		smlatb	r0, r1, r2, r3
reject_smlawb:		smlawb	r0, r1, r2, r3
reject_smulwt:		smulwt	r0, r1, r2
reject_smlalbb:		smlalbb	r0, r1, r2, r3
reject_mcrr:		mcrr	p15, 0, r0, r1, c2
reject_mrrc:		mrrc	p15, 0, r0, r1, c2
@ ARMv5TEJ, security extensions
reject_bxj:		bxj	r0
reject_smc:		smc	#0
@ ARMv6, ARMv6K
reject_ldrex:		ldrex	r0, [r1]
reject_strexb:		strexb	r0, r1, [r2]
reject_clrex:		clrex
reject_umaal:		umaal	r0, r1, r2, r3
reject_uadd8:		uadd8	r0, r1, r2
reject_sxtb:		sxtb	r0, r1
reject_uxtah:		uxtah	r0, r1, r2
reject_rev:		rev	r0, r1
reject_ssat:		ssat	r0, #8, r1
reject_pkhbt:		pkhbt	r0, r1, r2
reject_sel:		sel	r0, r1, r2
reject_usad8:		usad8	r0, r1, r2
reject_smlad:		smlad	r0, r1, r2, r3
reject_cps:		cpsid	i
reject_setend:		setend	be
reject_srs:		srsdb	sp!, #19
reject_rfe:		rfeia	sp!
reject_nop_hint:	nop
reject_wfi:		wfi
reject_mrc_thread_pointer: mrc	p15, 0, r0, c13, c0, 3
@ ARMv6T2, ARMv7
reject_movw:		movw	r0, #0x1234
reject_movt:		movt	r0, #0x1234
reject_mls:		mls	r0, r1, r2, r3
reject_ldrht:		ldrht	r0, [r1], #2
reject_bfi:		bfi	r0, r1, #4, #8
reject_rbit:		rbit	r0, r1
reject_dmb:		dmb	ish
reject_udiv:		udiv	r0, r1, r2
@ VFP and NEON (coprocessors 10 and 11): the console's core has no FPU
reject_vadd_f64:	vadd.f64 d0, d1, d2
reject_vmrs:		vmrs	r0, fpscr
reject_vldr:		vldr	d0, [r0]
reject_vmov_core:	vmov	s0, r0
reject_vpush:		vpush	{d8}
reject_neon_vadd:	vadd.i32 q0, q1, q2
reject_neon_vld1:	vld1.8	{d0}, [r0]
@ Any other coprocessor: none answers a user program on this core
reject_cdp_p3:		cdp	p3, 0, c0, c1, c2, 0
reject_ldc_p5:		ldc	p5, c0, [r0]
@ The unwinder's exception: its own routines only, its coprocessor
@ instructions only.
	.type	__gnu_Unwind_Save_VFP_lookalike, %function
__gnu_Unwind_Save_VFP_lookalike:
reject_unwinder_lookalike:	vstmia	r0, {d0-d15}
	.type	__gnu_Unwind_Restore_VFP_D, %function
__gnu_Unwind_Restore_VFP_D:
reject_clz_in_unwinder:	clz	r0, r1
	bx	lr

@ Thumb code, of both generations, each its own region.
	.thumb
	.thumb_func
reject_thumb_code:
	adds	r0, r1, r2
	bx	lr
	.arm
	mov	r0, r0
	.thumb
reject_thumb_bx_then_more:
	bx	r0
	adds	r0, r0, #1
	.arm
	mov	r0, r0
	.thumb
reject_thumb2:
	ldr.w	r0, [r1, #4]
	.arm
	bx	lr
