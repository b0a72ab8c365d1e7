#!/usr/bin/env python3
"""Gates on the card program: what the console's ARMv4T core and its Linux
2.4 kernel will run, read from the program itself, since qemu runs newer
instructions and answers EABI and modern calls without a word.

Usage: gp2x-gates.py [--probes DIR] [--qemu CMD] [--gpe FILE] PROGRAM

  PROGRAM   the unstripped program: its mapping symbols ($a, $t, $d) tell the
            code from the literal pools
  --gpe     the stripped program that ships: static too, and loading the
            bytes of PROGRAM
  --probes  the probes built from tests/gp2x_gates/: each gate first refuses
            its own and passes the clean one, else the gate itself is broken
  --qemu    the ARMv4T emulator the clean probe runs under
            (default "qemu-arm -cpu ti925t")

  1 instructions    every ARM instruction at most ARMv4T, decided from its
                    encoding; no Thumb code at all
  2 system calls    every swi an old-ABI call of Linux 2.4's ARM table or one
                    of its ARM private calls; no EABI svc 0
  3 kernel helpers  no address of the helper page 0xffff0f00..0xffff0fff
                    (2.4 has none) in a literal pool or a mov/mvn immediate
  4 static program  ET_EXEC, no PT_INTERP, no dynamic section, an ARM entry,
                    no 26-bit flag; the shipped copy loads the same bytes

Prints what each gate refuses, then one summary line per gate; exits 1 when a
gate refuses the program or fails on its probes.
"""
import argparse
import bisect
import os
import re
import shlex
import struct
import subprocess
import sys
from collections import namedtuple

Section = namedtuple('Section', 'name type flags addr offset size')
Segment = namedtuple('Segment', 'type offset vaddr filesz memsz flags')
Symbol = namedtuple('Symbol', 'name value kind shndx')
Elf = namedtuple('Elf', 'path data type machine entry flags sections segments symbols')
# kind is 'a' (ARM code), 't' (Thumb code) or 'd' (data), from the mapping
# symbols; end is exclusive.
Region = namedtuple('Region', 'kind start end section')
# what: a short name of the fault, the same for every program; addr: where,
# or None for the file as a whole.
Finding = namedtuple('Finding', 'what addr text')
Result = namedtuple('Result', 'findings summary notes')

ET_EXEC, ET_DYN = 2, 3
EM_ARM = 40
EF_ARM_APCS_26 = 0x08
PT_LOAD, PT_DYNAMIC, PT_INTERP = 1, 2, 3
SHT_SYMTAB, SHT_DYNAMIC, SHT_NOBITS = 2, 6, 8
SHF_EXECINSTR = 0x4
STT_FUNC = 2
ELF_HEADER_SIZE = 52

# Linux 2.4's ARM system calls by number (arch/arm/kernel/calls.S of the late
# 2.4 kernels, names as include/asm-arm/unistd.h gives them). The numbers 2.4
# leaves empty (sys_ni_syscall) are missing on purpose: 0, 7, 17, 18, 28, 31,
# 32, 35, 44, 48, 53, 56, 58, 59, 68, 69, 84, 98, 101, 109, 110, 112, 123,
# 137, 166, 188, 189, 222, 223, and 226..237 (extended attributes, reserved
# but not wired on ARM); 238 is the last call, 256 the size of the table.
LINUX24_CALLS = {
    1: 'exit', 2: 'fork', 3: 'read', 4: 'write', 5: 'open',
    6: 'close', 8: 'creat', 9: 'link', 10: 'unlink',
    11: 'execve', 12: 'chdir', 13: 'time', 14: 'mknod', 15: 'chmod',
    16: 'lchown', 19: 'lseek', 20: 'getpid',
    21: 'mount', 22: 'umount', 23: 'setuid', 24: 'getuid', 25: 'stime',
    26: 'ptrace', 27: 'alarm', 29: 'pause', 30: 'utime',
    33: 'access', 34: 'nice', 36: 'sync', 37: 'kill', 38: 'rename',
    39: 'mkdir', 40: 'rmdir',
    41: 'dup', 42: 'pipe', 43: 'times', 45: 'brk',
    46: 'setgid', 47: 'getgid', 49: 'geteuid', 50: 'getegid',
    51: 'acct', 52: 'umount2', 54: 'ioctl', 55: 'fcntl',
    57: 'setpgid', 60: 'umask',
    61: 'chroot', 62: 'ustat', 63: 'dup2', 64: 'getppid', 65: 'getpgrp',
    66: 'setsid', 67: 'sigaction', 70: 'setreuid',
    71: 'setregid', 72: 'sigsuspend', 73: 'sigpending', 74: 'sethostname', 75: 'setrlimit',
    76: 'getrlimit', 77: 'getrusage', 78: 'gettimeofday', 79: 'settimeofday', 80: 'getgroups',
    81: 'setgroups', 82: 'select', 83: 'symlink', 85: 'readlink',
    86: 'uselib', 87: 'swapon', 88: 'reboot', 89: 'readdir', 90: 'mmap',
    91: 'munmap', 92: 'truncate', 93: 'ftruncate', 94: 'fchmod', 95: 'fchown',
    96: 'getpriority', 97: 'setpriority', 99: 'statfs', 100: 'fstatfs',
    102: 'socketcall', 103: 'syslog', 104: 'setitimer', 105: 'getitimer',
    106: 'stat', 107: 'lstat', 108: 'fstat',
    111: 'vhangup', 113: 'syscall', 114: 'wait4', 115: 'swapoff',
    116: 'sysinfo', 117: 'ipc', 118: 'fsync', 119: 'sigreturn', 120: 'clone',
    121: 'setdomainname', 122: 'uname', 124: 'adjtimex', 125: 'mprotect',
    126: 'sigprocmask', 127: 'create_module', 128: 'init_module', 129: 'delete_module',
    130: 'get_kernel_syms',
    131: 'quotactl', 132: 'getpgid', 133: 'fchdir', 134: 'bdflush', 135: 'sysfs',
    136: 'personality', 138: 'setfsuid', 139: 'setfsgid', 140: '_llseek',
    141: 'getdents', 142: '_newselect', 143: 'flock', 144: 'msync', 145: 'readv',
    146: 'writev', 147: 'getsid', 148: 'fdatasync', 149: '_sysctl', 150: 'mlock',
    151: 'munlock', 152: 'mlockall', 153: 'munlockall', 154: 'sched_setparam',
    155: 'sched_getparam', 156: 'sched_setscheduler', 157: 'sched_getscheduler',
    158: 'sched_yield', 159: 'sched_get_priority_max', 160: 'sched_get_priority_min',
    161: 'sched_rr_get_interval', 162: 'nanosleep', 163: 'mremap', 164: 'setresuid',
    165: 'getresuid', 167: 'query_module', 168: 'poll', 169: 'nfsservctl',
    170: 'setresgid', 171: 'getresgid', 172: 'prctl', 173: 'rt_sigreturn',
    174: 'rt_sigaction', 175: 'rt_sigprocmask', 176: 'rt_sigpending',
    177: 'rt_sigtimedwait', 178: 'rt_sigqueueinfo', 179: 'rt_sigsuspend', 180: 'pread64',
    181: 'pwrite64', 182: 'chown', 183: 'getcwd', 184: 'capget', 185: 'capset',
    186: 'sigaltstack', 187: 'sendfile', 190: 'vfork',
    191: 'ugetrlimit', 192: 'mmap2', 193: 'truncate64', 194: 'ftruncate64', 195: 'stat64',
    196: 'lstat64', 197: 'fstat64', 198: 'lchown32', 199: 'getuid32', 200: 'getgid32',
    201: 'geteuid32', 202: 'getegid32', 203: 'setreuid32', 204: 'setregid32',
    205: 'getgroups32', 206: 'setgroups32', 207: 'fchown32', 208: 'setresuid32',
    209: 'getresuid32', 210: 'setresgid32', 211: 'getresgid32', 212: 'chown32',
    213: 'setuid32', 214: 'setgid32', 215: 'setfsuid32', 216: 'setfsgid32',
    217: 'getdents64', 218: 'pivot_root', 219: 'mincore', 220: 'madvise',
    221: 'fcntl64', 224: 'gettid', 225: 'readahead',
    238: 'tkill',
}
# Calls of later kernels that C libraries of today reach for, to name them
# when a program asks for one.
LATER_CALLS = {
    0: 'restart_syscall', 7: 'waitpid', 226: 'setxattr', 240: 'futex',
    248: 'exit_group', 256: 'set_tid_address', 263: 'clock_gettime',
    322: 'openat', 338: 'set_robust_list', 384: 'getrandom', 397: 'statx',
    398: 'rseq', 403: 'clock_gettime64',
}
OLD_ABI_BASE = 0x900000
# The ARM private calls at 0x9f0000 + n that 2.4 answers on a 32-bit core;
# usr26 and usr32 are there for 26-bit cores only, the rest came later.
ARM_PRIVATE_BASE = 0x9f0000
ARM_PRIVATE_24 = {1: 'breakpoint', 2: 'cacheflush'}
ARM_PRIVATE_OTHER = {0: 'branch through zero', 3: 'usr26', 4: 'usr32', 5: 'set_tls', 6: 'get_tls'}

HELPER_PAGE = 0xffff0f00
HELPERS = {0xffff0f60: '__kuser_cmpxchg64', 0xffff0fa0: '__kuser_memory_barrier',
           0xffff0fc0: '__kuser_cmpxchg', 0xffff0fe0: '__kuser_get_tls',
           0xffff0ffc: '__kuser_helper_version'}

# The one exception, by exact name: the static unwinder saves and restores
# VFP and iWMMXt registers only for a frame whose unwind table says it saved
# them, which no frame of a soft-float program does.
UNWINDER_SAVE_RESTORE = re.compile(r'__gnu_Unwind_(Save|Restore)_(VFP(_D(_16_to_31)?)?|WMMX[DC])')
COPROCESSOR_FAULTS = ('VFP/NEON', 'coprocessor')

SHOWN_PER_GATE = 20


def read_elf(path, data=None):
    if data is None:
        with open(path, 'rb') as f:
            data = f.read()
    if data[:4] != b'\x7fELF' or data[4] != 1 or data[5] != 1:
        raise ValueError(f'{path}: not a 32-bit little-endian ELF file')
    (e_type, e_machine, _, e_entry, e_phoff, e_shoff, e_flags, _, e_phentsize, e_phnum,
     e_shentsize, e_shnum, e_shstrndx) = struct.unpack_from('<HHIIIIIHHHHHH', data, 16)
    segments = []
    for i in range(e_phnum):
        p = struct.unpack_from('<8I', data, e_phoff + i * e_phentsize)
        segments.append(Segment(p[0], p[1], p[2], p[4], p[5], p[6]))
    raw = [struct.unpack_from('<10I', data, e_shoff + i * e_shentsize) for i in range(e_shnum)]

    def name_at(table, offset):
        start = raw[table][4] + offset
        return data[start:data.index(b'\0', start)].decode('latin-1')

    sections = [Section(name_at(e_shstrndx, s[0]) if e_shstrndx < e_shnum else '',
                        s[1], s[2], s[3], s[4], s[5]) for s in raw]
    symbols = []
    for s in raw:
        if s[1] != SHT_SYMTAB:
            continue
        for off in range(s[4], s[4] + s[5], 16):
            st_name, st_value, _, st_info, _, st_shndx = struct.unpack_from('<IIIBBH', data, off)
            if st_name:
                symbols.append(Symbol(name_at(s[6], st_name), st_value, st_info & 0xf, st_shndx))
    return Elf(path, data, e_type, e_machine, e_entry, e_flags, sections, segments, symbols)


def mapping_kind(name):
    """'a', 't' or 'd' for a mapping symbol ($a, $t.12, ...), else None."""
    if len(name) >= 2 and name[0] == '$' and name[1] in 'atd' and (len(name) == 2 or name[2] == '.'):
        return name[1]
    return None


def code_regions(elf):
    """The executable sections cut at their mapping symbols, or None when the
    program has none (stripped)."""
    marks = {}
    for s in elf.symbols:
        kind = mapping_kind(s.name)
        if kind:
            marks.setdefault(s.shndx, []).append((s.value, kind))
    if not marks:
        return None
    regions = []
    for i, sec in enumerate(elf.sections):
        if not sec.flags & SHF_EXECINSTR or sec.type == SHT_NOBITS or not sec.size:
            continue
        m = sorted(marks.get(i, []))
        # Bytes ahead of the first mapping symbol are read as ARM code: the
        # stricter reading, as every word of it is then decoded.
        if not m or m[0][0] > sec.addr:
            m.insert(0, (sec.addr, 'a'))
        ends = [addr for addr, _ in m[1:]] + [sec.addr + sec.size]
        for (start, kind), end in zip(m, ends):
            if end > start:
                regions.append(Region(kind, start, end, sec))
    return regions


def words(elf, region):
    """(address, word) for each whole aligned word of a region."""
    start = (region.start + 3) & ~3
    count = max(0, (region.end - start) // 4)
    offset = region.section.offset + start - region.section.addr
    return zip(range(start, start + 4 * count, 4), struct.unpack_from(f'<{count}I', elf.data, offset))


def labels(elf):
    """Sorted (address, name) of the symbols in executable sections, mapping
    symbols left out; a Thumb function's address without its mode bit."""
    execs = {i for i, s in enumerate(elf.sections) if s.flags & SHF_EXECINSTR}
    return sorted((s.value & ~1 if s.kind == STT_FUNC else s.value, s.name)
                  for s in elf.symbols if s.shndx in execs and not mapping_kind(s.name))


def names_at(table, addr):
    """The names of the nearest symbols at or before addr."""
    i = bisect.bisect_right(table, (addr, '\uffff')) - 1
    names = set()
    j = i
    while j >= 0 and table[j][0] == table[i][0]:
        names.add(table[j][1])
        j -= 1
    return names


def where(table, addr):
    if addr is None:
        return ''
    i = bisect.bisect_right(table, (addr, '\uffff')) - 1
    if i < 0:
        return f'{addr:#010x}'
    base, name = table[i]
    return f'{addr:#010x} <{name}+{addr - base:#x}>' if addr != base else f'{addr:#010x} <{name}>'


# --- Gate 1: instructions ------------------------------------------------
# Each decoder gives (what, who has it) for an ARM encoding beyond ARMv4T,
# or None. The ARMv4T encodings are those of the ARM ARM's v4T tables; what
# later cores put into the spaces v4T leaves undefined or unpredictable is
# refused by the space, not by the mnemonic.

def unconditional(w):
    # The condition 1111 never executes on ARMv4T; ARMv5 made it a space of
    # its own.
    if w & 0x0e000000 == 0x0a000000:
        return 'blx immediate', 'ARMv5T'
    if w & 0x0d70f000 == 0x0550f000:
        return 'pld', 'ARMv5TE'
    if w & 0x0e000000 == 0x02000000 or w & 0x0f100000 == 0x04000000:
        return 'NEON', 'Advanced SIMD'
    if w & 0x0c000000 == 0x0c000000:
        return 'coprocessor 2 forms (cdp2, mcr2, mrc2, ldc2, stc2)', 'ARMv5T'
    return 'cps/setend/srs/rfe/clrex/barrier', 'ARMv6 and later'


def miscellaneous(w):
    # Bits 27..23 00010, bit 20 clear: where ARMv4T has mrs, msr and bx.
    op2 = (w >> 4) & 0xf
    op = (w >> 21) & 3
    if op2 == 0:
        if w & 0x0fbf0fff == 0x010f0000 or w & 0x0fb0fff0 == 0x0120f000:
            return None
        return 'mrs/msr of banked registers', 'ARMv7 virtualization'
    if w & 0x0ffffff0 == 0x012fff10:
        return None
    if op2 == 1 and op == 3:
        return 'clz', 'ARMv5T'
    if op2 == 2 and op == 1:
        return 'bxj', 'ARMv5TEJ'
    if op2 == 3 and op == 1:
        return 'blx register', 'ARMv5T'
    if op2 == 5:
        return 'qadd/qsub/qdadd/qdsub', 'ARMv5TE'
    if op2 == 7 and op == 1:
        return 'bkpt', 'ARMv5T'
    if op2 == 7 and op == 3:
        return 'smc', 'security extensions'
    if op2 & 8:
        return 'halfword multiply (smulxy, smlaxy, smlawy, smulwy, smlalxy)', 'ARMv5TE'
    return 'undefined miscellaneous instruction', 'no ARM core'


def multiply_or_extra_load(w):
    # Bits 27..25 000, bits 7 and 4 set.
    sh = (w >> 5) & 3
    if sh == 0:
        if not w & 0x01000000:
            op = (w >> 21) & 7
            if op == 2:
                return 'umaal', 'ARMv6'
            if op == 3:
                return 'mls', 'ARMv6T2'
            return None
        if w & 0x0fb00ff0 == 0x01000090:
            return None
        return 'ldrex/strex family', 'ARMv6'
    if not w & 0x00100000 and sh >= 2:
        return 'ldrd/strd', 'ARMv5TE'
    if not w & 0x01000000 and w & 0x00200000:
        return 'ldrht/strht family', 'ARMv6T2'
    return None


def arm_beyond_v4t(w):
    if w >> 28 == 0xf:
        return unconditional(w)
    op = (w >> 25) & 7
    if op == 0:
        if w & 0x90 == 0x90:
            return multiply_or_extra_load(w)
        if w & 0x01900000 == 0x01000000:
            return miscellaneous(w)
        return None
    if op == 1 and w & 0x01900000 == 0x01000000:
        # tst/teq/cmp/cmn without S: msr immediate on ARMv4T.
        if not w & 0x00200000:
            return 'movw/movt', 'ARMv6T2'
        if not w & 0x004f0000:
            return 'hint (nop/yield/wfe/wfi/sev)', 'ARMv6K'
        return None
    if op == 3 and w & 0x10:
        # The permanently undefined encoding is a trap on every core.
        if w & 0x0ff000f0 == 0x07f000f0:
            return None
        return 'media instruction', 'ARMv6 and later'
    if op == 6 or (op == 7 and not w & 0x01000000):
        if w & 0x0fe00000 == 0x0c400000:
            return 'mcrr/mrrc', 'ARMv5TE'
        cp = (w >> 8) & 0xf
        if cp in (10, 11):
            return 'VFP/NEON', 'an FPU the console does not have'
        # cp15 is privileged and the core has no other coprocessor: from a
        # user program every one of these is an undefined instruction.
        return f'coprocessor p{cp}', 'no coprocessor a user program may use on the ARM920T'
    return None


def interworking_stubs(elf, region):
    """True for a Thumb region of nothing but bx Rm and the nop mov r8, r8."""
    offset = region.section.offset + region.start - region.section.addr
    data = elf.data[offset:offset + region.end - region.start]
    if not data or len(data) % 2:
        return False
    for i in range(0, len(data), 2):
        h = data[i] | data[i + 1] << 8
        if not ((h & 0xff87) == 0x4700 or h == 0x46c0):
            return False
    return True


def gate_instructions(elf):
    regions = code_regions(elf)
    if regions is None:
        return no_mapping_symbols()
    table = labels(elf)
    findings = []
    arm = data = excused = stubs = 0
    for r in regions:
        if r.kind == 't':
            # On ARMv4T only bx changes state, while compilers return with
            # ldm or ldr to pc: ARM code called from Thumb would come back in
            # the wrong state. Without Thumb code that cannot happen. The C
            # library's start files carry the ARMv4T interworking stubs
            # (_call_via_rN: bx rN, then a nop), which are that bx alone.
            if interworking_stubs(elf, r):
                stubs += (r.end - r.start) // 2
            else:
                findings.append(Finding('Thumb code', r.start, f'{r.end - r.start} bytes of Thumb code'))
        elif r.kind == 'd':
            data += (r.end - r.start) // 4
        else:
            for addr, w in words(elf, r):
                arm += 1
                beyond = arm_beyond_v4t(w)
                if beyond and beyond[0].startswith(COPROCESSOR_FAULTS) and any(
                        UNWINDER_SAVE_RESTORE.fullmatch(n) for n in names_at(table, addr)):
                    excused += 1
                elif beyond:
                    findings.append(Finding(beyond[0], addr, f'{w:08x}: {beyond[0]} ({beyond[1]})'))
    if findings:
        return Result(findings, f'REFUSED: {len(findings)} instructions or regions beyond ARMv4T ARM code', [])
    unwinder = (f'; {excused} instructions of the unwinder\'s VFP/iWMMXt register save and restore left out: '
                'no soft-float frame reaches them') if excused else ''
    thumb = f'no Thumb code but {stubs} halfwords of interworking stubs' if stubs else 'no Thumb code'
    return Result([], f'ok: {arm} ARM instructions, all ARMv4T; {thumb}; '
                      f'{data} words of literal pools left out{unwinder}', [])


def no_mapping_symbols():
    return Result([Finding('no mapping symbols', None,
                           'no $a/$t/$d symbols: code and data cannot be told apart; give the unstripped program')],
                  'REFUSED: the program has no mapping symbols', [])


# --- Gate 2: system calls ------------------------------------------------

def old_abi_call(imm):
    """(name, None) for a swi immediate Linux 2.4's ARM kernel answers,
    (None, (what, text)) for any other."""
    if imm == 0:
        return None, ('svc 0', 'svc 0: the EABI convention (number in r7); 2.4 reads the number '
                               'from the swi and takes 0 for a bad call')
    if imm >> 20 != OLD_ABI_BASE >> 20:
        return None, ('not a Linux call', f'swi {imm:#x}: outside the old ABI\'s 0x900000..0x9fffff')
    n = imm - OLD_ABI_BASE
    if n in LINUX24_CALLS:
        return LINUX24_CALLS[n], None
    if imm >= ARM_PRIVATE_BASE:
        p = imm - ARM_PRIVATE_BASE
        if p in ARM_PRIVATE_24:
            return ARM_PRIVATE_24[p], None
        name = ARM_PRIVATE_OTHER.get(p, 'unknown')
        return None, ('ARM private call 2.4 lacks', f'swi {imm:#x}: ARM private call {p} ({name})')
    later = f' ({LATER_CALLS[n]}, not in 2.4)' if n in LATER_CALLS else ', not in 2.4\'s table'
    return None, ('call 2.4 lacks', f'swi {imm:#x}: call {n}{later}')


def gate_system_calls(elf):
    regions = code_regions(elf)
    if regions is None:
        return no_mapping_symbols()
    findings = []
    used = {}
    for r in regions:
        if r.kind != 'a':
            continue
        for addr, w in words(elf, r):
            if w & 0x0f000000 != 0x0f000000 or w >> 28 == 0xf:
                continue
            imm = w & 0xffffff
            name, fault = old_abi_call(imm)
            if fault:
                findings.append(Finding(fault[0], addr, fault[1]))
            else:
                used[imm] = name
    if findings:
        return Result(findings, f'REFUSED: {len(findings)} system calls Linux 2.4 does not answer', [])
    notes = [f'calls used: {" ".join(used[imm] for imm in sorted(used))}'] if used else []
    if OLD_ABI_BASE + 113 in used:
        notes.append('syscall (113) passes its call\'s number in r0, which this scan does not follow')
    return Result([], f'ok: {len(used)} distinct calls, all in Linux 2.4\'s ARM table; no svc 0', notes)


# --- Gate 3: kernel helpers ----------------------------------------------

def in_helper_page(v):
    return v & 0xffffff00 == HELPER_PAGE


def helper_name(v):
    return f' ({HELPERS[v]})' if v in HELPERS else ''


def gate_kernel_helpers(elf):
    regions = code_regions(elf)
    if regions is None:
        return no_mapping_symbols()
    findings = []
    literals = immediates = 0
    for r in regions:
        if r.kind == 'd':
            for addr, w in words(elf, r):
                literals += 1
                if in_helper_page(w):
                    findings.append(Finding('helper page address', addr, f'literal {w:#010x}{helper_name(w)}'))
        elif r.kind == 'a':
            for addr, w in words(elf, r):
                # mov and mvn with an immediate: the only one-instruction
                # way to build such an address (mvn #0xf000 is 0xffff0fff).
                if w >> 28 == 0xf or w & 0x0fe00000 not in (0x03a00000, 0x03e00000):
                    continue
                immediates += 1
                rot = 2 * ((w >> 8) & 0xf)
                v = ((w & 0xff) >> rot | (w & 0xff) << (32 - rot)) & 0xffffffff
                if w & 0x00400000:
                    v ^= 0xffffffff
                if in_helper_page(v):
                    findings.append(Finding('helper page address', addr, f'{w:08x} builds {v:#010x}{helper_name(v)}'))
    if findings:
        return Result(findings, f'REFUSED: {len(findings)} addresses in the kernel helper page, which 2.4 lacks', [])
    return Result([], f'ok: no address of the helper page in {literals} literal words or '
                      f'{immediates} mov/mvn immediates', [])


# --- Gate 4: a static program --------------------------------------------

def loaded_bytes(elf):
    """The PT_LOAD segments as the kernel maps them, the ELF header (whose
    section fields strip rewrites) left out."""
    out = []
    for s in elf.segments:
        if s.type == PT_LOAD:
            skip = ELF_HEADER_SIZE if s.offset == 0 else 0
            out.append((s.vaddr, s.memsz, s.flags, elf.data[s.offset + skip:s.offset + s.filesz]))
    return out


def gate_static(elf, twin=None):
    findings = []
    for e in (elf, twin) if twin else (elf,):
        name = os.path.basename(e.path)
        if e.machine != EM_ARM:
            findings.append(Finding('not ARM', None, f'{name}: machine {e.machine}, not ARM'))
        if e.type != ET_EXEC:
            what = 'ET_DYN' if e.type == ET_DYN else 'not ET_EXEC'
            findings.append(Finding(what, None, f'{name}: ELF type {e.type}, not a fixed-address executable'))
        for s in e.segments:
            if s.type == PT_INTERP:
                path = e.data[s.offset:s.offset + s.filesz].rstrip(b'\0').decode('latin-1')
                findings.append(Finding('PT_INTERP', None, f'{name}: asks for the interpreter {path}'))
        if any(s.type == PT_DYNAMIC for s in e.segments) or any(s.type == SHT_DYNAMIC for s in e.sections):
            findings.append(Finding('dynamic section', None, f'{name}: has a dynamic section'))
        # 2.4's binfmt_elf refuses these two on a 32-bit core with Thumb.
        if e.entry & 3:
            findings.append(Finding('entry', None, f'{name}: entry {e.entry:#x} is no ARM address'))
        if e.flags & EF_ARM_APCS_26:
            findings.append(Finding('APCS-26', None, f'{name}: flags {e.flags:#x} mark a 26-bit program'))
    if twin and (twin.entry != elf.entry or loaded_bytes(twin) != loaded_bytes(elf)):
        findings.append(Finding('not the same program', None,
                                f'{os.path.basename(twin.path)} does not load the bytes of '
                                f'{os.path.basename(elf.path)}: the gates did not read what ships'))
    if findings:
        return Result(findings, f'REFUSED: {len(findings)} reasons the kernel would not start it as it is', [])
    names = os.path.basename(elf.path) + (f' and {os.path.basename(twin.path)}' if twin else '')
    same = f'; {os.path.basename(twin.path)} loads the same bytes' if twin else ''
    return Result([], f'ok: {names}: ET_EXEC, no PT_INTERP, no dynamic section, ARM entry '
                      f'{elf.entry:#x}{same}', [])


GATES = (
    (1, 'instructions', gate_instructions),
    (2, 'system calls', gate_system_calls),
    (3, 'kernel helpers', gate_kernel_helpers),
    (4, 'static program', gate_static),
)


# --- The probes ----------------------------------------------------------
# Each probe names the gate that must refuse it and what that gate must name
# (at least). A probe marked LABELLED holds one case per reject_ label: the
# gate must refuse each label and nothing outside them. The clean probe must
# pass every gate and run under the ARMv4T emulator.
LABELLED = 'each reject_ label, nothing else'
PROBES = (
    ('isa_cases', 1, LABELLED),
    ('isa_v5te', 1, ('clz', 'ldrd/strd', 'blx register')),
    ('swi_cases', 2, LABELLED),
    ('kuser_cases', 3, LABELLED),
    ('kuser', 3, ('helper page address',)),
    ('dynamic', 4, ('ET_DYN', 'PT_INTERP', 'dynamic section')),
    ('dynamic_nopie', 4, ('PT_INTERP', 'dynamic section')),
    ('static_pie', 4, ('ET_DYN', 'dynamic section')),
)


def patched(data, offset, bits):
    word = struct.unpack_from('<I', data, offset)[0] | bits
    return data[:offset] + struct.pack('<I', word) + data[offset + 4:]


def text_byte_flipped(elf):
    text = next(s for s in elf.sections if s.flags & SHF_EXECINSTR)
    return elf.data[:text.offset] + bytes([elf.data[text.offset] ^ 1]) + elf.data[text.offset + 1:]


def label_faults(elf, findings):
    """Why findings do not match the reject_ labels one for one, or []."""
    table = labels(elf)
    cases = {name for _, name in table if name.startswith('reject_')}
    hit = set()
    faults = []
    for f in findings:
        named = {n for n in names_at(table, f.addr) if n.startswith('reject_')}
        if not named:
            faults.append(f'refused outside the cases: {where(table, f.addr)}: {f.text}')
        hit |= named
    faults += [f'not refused: {name}' for name in sorted(cases - hit)]
    return faults


def run_probes(probe_dir, qemu):
    """Per gate: the faults found, and the probes it refused."""
    path = lambda name: os.path.join(probe_dir, name)
    faults = {n: [] for n, _, _ in GATES}
    proven = {n: [] for n, _, _ in GATES}

    def expect(n, elf, result, must):
        name = os.path.basename(elf.path)
        if not result.findings:
            faults[n].append(f'{name}: passed, and it must be refused')
        elif must == LABELLED:
            faults[n] += [f'{name}: {f}' for f in label_faults(elf, result.findings)]
            proven[n].append(f'{name} ({len(result.findings)} cases)')
        else:
            missing = set(must) - {f.what for f in result.findings}
            faults[n] += [f'{name}: did not name {m}' for m in sorted(missing)]
            proven[n].append(name)

    clean = read_elf(path('clean'))
    gpe = read_elf(path('clean.gpe'))
    for n, _, gate in GATES:
        result = gate(clean, gpe) if n == 4 else gate(clean)
        faults[n] += [f'clean: refused: {f.text}' for f in result.findings]
    gates = {n: gate for n, _, gate in GATES}
    for name, n, must in PROBES:
        elf = read_elf(path(name))
        expect(n, elf, gates[n](elf), must)

    # The clean probe changed in the ways the other checks are for.
    expect(1, gpe, gate_instructions(gpe), ('no mapping symbols',))
    thumb_entry = read_elf('clean (Thumb entry)', patched(clean.data, 24, 1))
    expect(4, thumb_entry, gate_static(thumb_entry), ('entry',))
    apcs26 = read_elf('clean (26-bit flag)', patched(clean.data, 36, EF_ARM_APCS_26))
    expect(4, apcs26, gate_static(apcs26), ('APCS-26',))
    changed = read_elf('clean.gpe (a byte changed)', text_byte_flipped(gpe))
    expect(4, changed, gate_static(clean, changed), ('not the same program',))

    # The emulator must agree: the clean probe runs on its ARMv4T core, the
    # ARMv5TE one dies there of SIGILL.
    cmd = shlex.split(qemu)
    try:
        run = subprocess.run(cmd + [path('clean')], capture_output=True, timeout=60)
        if run.returncode != 0 or b'clean probe' not in run.stdout:
            faults[1].append(f'clean: under {qemu}: exit {run.returncode}, output {run.stdout!r}')
        v5 = subprocess.run(cmd + [path('isa_v5te')], capture_output=True, timeout=60)
        if v5.returncode != -4:
            faults[1].append(f'isa_v5te: under {qemu}: exit {v5.returncode}, not SIGILL')
    except (OSError, subprocess.TimeoutExpired) as e:
        faults[1].append(f'{qemu}: {e}')
    proof = {n: f'its probes: refused {", ".join(proven[n])}; passed clean' for n in proven}
    proof[1] += f', which runs under {qemu}, where isa_v5te dies of SIGILL'
    return faults, proof


def report(n, name, result, elf, probe_faults):
    table = labels(elf)
    for f in result.findings[:SHOWN_PER_GATE]:
        print(f'gp2x-gates: {n} {name}: {where(table, f.addr) + ": " if f.addr is not None else ""}{f.text}')
    if len(result.findings) > SHOWN_PER_GATE:
        print(f'gp2x-gates: {n} {name}: ... {len(result.findings)} in all')
    for line in result.notes:
        print(f'gp2x-gates: {n} {name}: {line}')
    for line in probe_faults:
        print(f'gp2x-gates: {n} {name}: probe {line}')


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('program')
    ap.add_argument('--gpe')
    ap.add_argument('--probes')
    ap.add_argument('--qemu', default='qemu-arm -cpu ti925t')
    args = ap.parse_args()
    try:
        elf = read_elf(args.program)
        twin = read_elf(args.gpe) if args.gpe else None
        if args.probes:
            probe_faults, proof = run_probes(args.probes, args.qemu)
        else:
            probe_faults, proof = {}, {}
    except (OSError, ValueError, struct.error) as e:
        print(f'gp2x-gates: {e}')
        return 1
    summaries = []
    bad = False
    for n, name, gate in GATES:
        result = gate(elf, twin) if n == 4 else gate(elf)
        faults = probe_faults.get(n, [])
        report(n, name, result, elf, faults)
        if faults:
            summary = f'BROKEN: {len(faults)} faults on its probes; on the program: {result.summary}'
        else:
            summary = f'{result.summary} ({proof.get(n, "not proven: no probes given")})'
        bad |= bool(faults or result.findings)
        summaries.append(f'gp2x-gates: {n} {name}: {summary}')
    print('\n'.join(summaries))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
