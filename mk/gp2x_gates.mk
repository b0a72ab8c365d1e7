# `make check-gp2x`: the card release's gates, on the program the zip ships
# (read from its unstripped twin) after the suite under the ARMv4T core:
# every instruction at most ARMv4T, every system call one Linux 2.4 answers
# by the old convention, no use of the kernel helper page, a static program.
# qemu cannot catch these: it runs newer instructions and answers EABI and
# modern calls. Each gate is first proven on probes of its own (built here
# by Debian's armel compiler) that it must refuse, and on a clean probe that
# it must pass and that must run under the ARMv4T emulator.
#   make check-gp2x  the card, its run under the ARMv4T core, then the gates
#   make check-gp2x-gates GP2X_GATES_PROGRAM=FILE GP2X_GATES_GPE=[FILE]
#                    the gates alone, on any ARM program (and its stripped
#                    copy, if any), e.g. one built by hand
GP2X_GATES_CC ?= arm-linux-gnueabi-gcc
GP2X_GATES_STRIP ?= arm-linux-gnueabi-strip
GP2X_GATES_QEMU ?= qemu-arm -cpu ti925t
GP2X_GATES_BUILD ?= build-gp2x-gates
GP2X_GATES_PROGRAM ?= $(GP2X_BUILD)/kestrin
GP2X_GATES_GPE ?= $(GP2X_BUILD)/kestrin.gpe

GP2X_GATES_SRC = tests/gp2x_gates
GP2X_GATES_STATIC = -O2 -Wall -Wextra -Werror -marm -ffreestanding -fno-pic -nostdlib -static -no-pie
GP2X_GATES_PROBES = $(addprefix $(GP2X_GATES_BUILD)/,clean clean.gpe isa_cases isa_v5te \
	swi_cases kuser_cases kuser dynamic dynamic_nopie static_pie)
GP2X_GATES_RUN = python3 scripts/gp2x-gates.py --probes $(GP2X_GATES_BUILD) --qemu "$(GP2X_GATES_QEMU)"

.PHONY: bootstrap-gp2x-gates gp2x-gate-probes check-gp2x-gates check-gp2x

bootstrap-gp2x-gates:
	@bash scripts/bootstrap.sh gp2x-gates

gp2x-gate-probes: $(GP2X_GATES_PROBES)

check-gp2x: gp2x-dist check-gp2x-run gp2x-gate-probes
	$(GP2X_GATES_RUN) --gpe $(GP2X_GATES_GPE) $(GP2X_GATES_PROGRAM)

check-gp2x-gates: gp2x-gate-probes
	$(GP2X_GATES_RUN) $(if $(GP2X_GATES_GPE),--gpe $(GP2X_GATES_GPE)) $(GP2X_GATES_PROGRAM)

# The probes meant to pass gates 2 to 4 are ARMv4T code; isa_cases names its
# own architecture, isa_v5te is built for the core Debian's armel targets.
$(GP2X_GATES_BUILD)/%: $(GP2X_GATES_SRC)/%.S | bootstrap-gp2x-gates
	@mkdir -p $(@D)
	$(GP2X_GATES_CC) $(GP2X_GATES_STATIC) -march=armv4t $< -o $@

$(GP2X_GATES_BUILD)/isa_cases: $(GP2X_GATES_SRC)/isa_cases.S | bootstrap-gp2x-gates
	@mkdir -p $(@D)
	$(GP2X_GATES_CC) $(GP2X_GATES_STATIC) $< -o $@

$(GP2X_GATES_BUILD)/isa_v5te: $(GP2X_GATES_SRC)/isa_v5te.c | bootstrap-gp2x-gates
	@mkdir -p $(@D)
	$(GP2X_GATES_CC) $(GP2X_GATES_STATIC) -march=armv5te $< -o $@

$(GP2X_GATES_BUILD)/kuser: $(GP2X_GATES_SRC)/kuser.c | bootstrap-gp2x-gates
	@mkdir -p $(@D)
	$(GP2X_GATES_CC) $(GP2X_GATES_STATIC) -march=armv4t $< -o $@

$(GP2X_GATES_BUILD)/clean.gpe: $(GP2X_GATES_BUILD)/clean
	$(GP2X_GATES_STRIP) -o $@ $<

# An ordinary program, linked as Debian links one and as a fixed-address
# one; and the clean probe linked position-independent, without interpreter.
$(GP2X_GATES_BUILD)/dynamic: $(GP2X_GATES_SRC)/dynamic.c | bootstrap-gp2x-gates
	@mkdir -p $(@D)
	$(GP2X_GATES_CC) -O2 -Wall -Wextra -Werror $< -o $@

$(GP2X_GATES_BUILD)/dynamic_nopie: $(GP2X_GATES_SRC)/dynamic.c | bootstrap-gp2x-gates
	@mkdir -p $(@D)
	$(GP2X_GATES_CC) -O2 -Wall -Wextra -Werror -no-pie $< -o $@

$(GP2X_GATES_BUILD)/static_pie: $(GP2X_GATES_SRC)/clean.S | bootstrap-gp2x-gates
	@mkdir -p $(@D)
	$(GP2X_GATES_CC) -marm -march=armv4t -nostdlib -static-pie -Wl,--no-dynamic-linker $< -o $@
