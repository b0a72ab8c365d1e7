/*
 * Counts executed guest instructions per guest thread under qemu's user-mode
 * emulator, and reports the counts whenever the guest makes the marker system
 * call, so a program can bracket the code it wants measured:
 *
 *     syscall(INSN_COUNT_MARK_SYSCALL, tag);
 *
 * A line "insn_count: mark <tag> thread <vcpu> insns <count>" goes to qemu's
 * plugin log (run qemu with "-d plugin -D <file>"), and at exit one line per
 * thread with its total. The marker number is no Linux system call, so on a
 * real kernel the call just fails with ENOSYS.
 *
 * Build: cc -shared -fPIC -O2 -o insn_count.so insn_count.c
 * Run:   qemu-arm -plugin ./insn_count.so -d plugin -D log.txt ./program
 */
#include <inttypes.h>
#include <stdio.h>

#include "qemu_plugin_v1.h"

PLUGIN_EXPORT int qemu_plugin_version = 1;

/* ---- the counter ---------------------------------------------------------- */

/* One counter per guest thread (a vCPU in user mode); each is only written by
 * its own thread. Threads past the table share the last slot. */
#define MAX_THREADS 64
static uint64_t counts[MAX_THREADS];

static unsigned int slot(unsigned int vcpu_index)
{
    return vcpu_index < MAX_THREADS ? vcpu_index : MAX_THREADS - 1;
}

static void tb_exec(unsigned int vcpu_index, void *userdata)
{
    counts[slot(vcpu_index)] += (uint64_t)(uintptr_t)userdata;
}

/* A translated block runs all its instructions unless the guest faults in it;
 * counting whole blocks is exact for code that does not fault. */
static void tb_trans(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
    (void)id;
    size_t n = qemu_plugin_tb_n_insns(tb);
    qemu_plugin_register_vcpu_tb_exec_cb(tb, tb_exec, QEMU_PLUGIN_CB_NO_REGS, (void *)(uintptr_t)n);
}

static void on_syscall(qemu_plugin_id_t id, unsigned int vcpu_index, int64_t num, uint64_t a1,
                       uint64_t a2, uint64_t a3, uint64_t a4, uint64_t a5, uint64_t a6, uint64_t a7,
                       uint64_t a8)
{
    (void)id, (void)a2, (void)a3, (void)a4, (void)a5, (void)a6, (void)a7, (void)a8;
    if (num != INSN_COUNT_MARK_SYSCALL) return;
    char line[128];
    snprintf(line, sizeof line, "insn_count: mark %" PRIu64 " thread %u insns %" PRIu64 "\n", a1,
             vcpu_index, counts[slot(vcpu_index)]);
    qemu_plugin_outs(line);
}

static void at_exit(qemu_plugin_id_t id, void *userdata)
{
    (void)id, (void)userdata;
    char line[128];
    for (unsigned int i = 0; i < MAX_THREADS; i++) {
        if (counts[i] == 0) continue;
        snprintf(line, sizeof line, "insn_count: total thread %u insns %" PRIu64 "\n", i, counts[i]);
        qemu_plugin_outs(line);
    }
}

PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                      char **argv)
{
    (void)argc, (void)argv;
    if (info->system_emulation) {
        fprintf(stderr, "insn_count: user-mode emulation only\n");
        return -1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, tb_trans);
    qemu_plugin_register_vcpu_syscall_cb(id, on_syscall);
    qemu_plugin_register_atexit_cb(id, at_exit, NULL);
    return 0;
}
