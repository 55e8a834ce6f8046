/* A Windows host program for ZELPH.dll, the way a scripting host uses it:
 * every export looked up by name and called __stdcall with each argument a
 * pointer. Built twice: loading the DLL at run time (LoadLibrary and
 * GetProcAddress), and linked at build time against the import library
 * (ZELPH_HOST_LINKED). Runs under Windows or Wine; prints one line per failed
 * check and a closing "N passed, N failed, N skipped".
 *
 * Every call goes through call_probe(), which passes the arguments on a
 * stack of varying alignment and reports whether the callee removed exactly
 * its arguments and kept the registers the calling convention preserves. The
 * export table (name, argument count, result kind) comes from zelph.h through
 * tools/exports.py; exports that the DLL does not have yet are reported as
 * skipped, and a declared export that no check called is a failure. */
#include <windows.h>
/* after windows.h */
#include <oleauto.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zelph.h"

/* ---- The export table ---------------------------------------------------- */

enum { ZP_RET_INT, ZP_RET_ADDR, ZP_RET_BSTR };
typedef void (*zp_proc)(void);

struct zp_export {
    const char* name;
    int nargs;
    int result;
    zp_proc fn;
    long calls;
};

#ifdef ZELPH_HOST_LINKED
#define ZP_EXPORT(name, nargs, result) {#name, nargs, result, (zp_proc)&name, 0},
#else
#define ZP_EXPORT(name, nargs, result) {#name, nargs, result, NULL, 0},
#endif
static struct zp_export exports[] = {
#include "zelph_exports.h"
};
#undef ZP_EXPORT
#define EXPORT_COUNT ((int)(sizeof exports / sizeof exports[0]))

static HMODULE library;
static int passed, failed;
static char skipped_names[4096];
static int skipped;

#define CHECK(cond, ...)                                    \
    do {                                                    \
        if (cond) {                                         \
            ++passed;                                       \
        } else {                                            \
            if (++failed <= 100) {                          \
                printf("FAIL %s:%d: ", __FILE__, __LINE__); \
                printf(__VA_ARGS__);                        \
                printf("\n");                               \
            }                                               \
        }                                                   \
    } while (0)

static struct zp_export* find_export(const char* name) {
    for (int k = 0; k < EXPORT_COUNT; ++k)
        if (strcmp(exports[k].name, name) == 0) return &exports[k];
    return NULL;
}

/* Resolves the table against the loaded DLL. */
static void resolve(void) {
    for (int k = 0; k < EXPORT_COUNT; ++k) {
#ifndef ZELPH_HOST_LINKED
        exports[k].fn = (zp_proc)GetProcAddress(library, exports[k].name);
#endif
        CHECK(exports[k].fn != NULL, "%s is declared but the DLL does not export it", exports[k].name);
    }
}

/* True when the DLL has the export; otherwise it is reported as skipped once. */
/* (Chains of have() use &, so that every missing name is listed.) */
static int have(const char* name) {
    const struct zp_export* e = find_export(name);
    if (e != NULL && e->fn != NULL) return 1;
    char key[64];
    snprintf(key, sizeof key, " %s ", name);
    if (skipped_names[0] == 0) strcpy(skipped_names, " ");
    if (strstr(skipped_names, key) == NULL && strlen(skipped_names) + strlen(key) < sizeof skipped_names) {
        strcat(skipped_names, key + 1);
        ++skipped;
    }
    return 0;
}

/* ---- Calling through the probe ------------------------------------------- */

/* intptr_t call_probe(zp_proc fn, int nargs, void* const args[6], int misalign,
 *                     int status[2])
 * Calls fn with nargs pointer arguments. status[0] := the change of the stack
 * pointer across the call in bytes: 0 when the callee removed exactly its
 * arguments under __stdcall (or left the stack alone under the x64
 * convention), -4 for each argument it left behind, +4 for each one too many
 * it removed. status[1] := 1 when a register the convention preserves came
 * back changed. On 32-bit x86 the arguments start at an address misalign (0,
 * 4, 8 or 12) bytes below a 16-byte boundary, as hosts that keep only 4-byte
 * alignment do. */
#define UNUSED __attribute__((unused))
#define PROBE                                                                                        \
    __attribute__((naked, noinline)) static intptr_t call_probe(UNUSED zp_proc fn, UNUSED int nargs, \
                                                                UNUSED void* const* args,            \
                                                                UNUSED int misalign, UNUSED int status[2])
#if defined(__i386__)
PROBE {
    __asm__(
        ".intel_syntax noprefix\n"
        "    push ebp\n"
        "    mov ebp, esp\n"
        "    push ebx\n"
        "    push esi\n"
        "    push edi\n"
        "    mov esi, esp\n" /* restored at the end */
        "    and esp, -16\n"
        "    sub esp, [ebp+20]\n" /* misalign */
        "    mov edi, esp\n"      /* where esp must be after the call */
        "    mov ecx, [ebp+12]\n" /* nargs */
        "    mov edx, [ebp+16]\n" /* args */
        "1:  test ecx, ecx\n"
        "    jz 2f\n"
        "    push dword ptr [edx+ecx*4-4]\n"
        "    dec ecx\n"
        "    jmp 1b\n"
        "2:  mov ebx, 0x5eb0c0de\n"
        "    call dword ptr [ebp+8]\n"
        "    mov ecx, esp\n"
        "    sub ecx, edi\n"
        "    mov edx, [ebp+24]\n"
        "    mov [edx], ecx\n"
        "    xor ecx, ecx\n"
        "    cmp ebx, 0x5eb0c0de\n"
        "    setne cl\n"
        "    mov [edx+4], ecx\n"
        "    mov esp, esi\n"
        "    pop edi\n"
        "    pop esi\n"
        "    pop ebx\n"
        "    pop ebp\n"
        "    ret\n"
        ".att_syntax\n");
}
#elif defined(__x86_64__)
/* Microsoft x64: rcx = fn, edx = nargs (all six argument slots are always
 * filled; extra ones are harmless there), r8 = args, r9d = misalign (unused:
 * the convention fixes 16-byte alignment), [rbp+48] = status. */
PROBE {
    __asm__(
        ".intel_syntax noprefix\n"
        "    push rbp\n"
        "    mov rbp, rsp\n"
        "    push rbx\n"
        "    push rsi\n"
        "    push rdi\n"
        "    push r12\n"
        "    push r13\n"
        "    push r14\n"
        "    push r15\n"
        "    sub rsp, 56\n" /* 32 bytes home area, two stack arguments, alignment */
        "    mov rsi, rsp\n"
        "    mov r12, [rbp+48]\n"
        "    mov r10, rcx\n"
        "    mov r11, r8\n"
        "    mov rax, [r11+32]\n"
        "    mov [rsp+32], rax\n"
        "    mov rax, [r11+40]\n"
        "    mov [rsp+40], rax\n"
        "    mov rcx, [r11]\n"
        "    mov rdx, [r11+8]\n"
        "    mov r8, [r11+16]\n"
        "    mov r9, [r11+24]\n"
        "    mov rbx, 0x5eb0c0de5eb0c0de\n"
        "    mov rdi, rbx\n"
        "    mov r13, rbx\n"
        "    mov r14, rbx\n"
        "    mov r15, rbx\n"
        "    call r10\n"
        "    mov rcx, rsp\n"
        "    sub rcx, rsi\n"
        "    mov [r12], ecx\n"
        "    mov rdx, 0x5eb0c0de5eb0c0de\n"
        "    xor ecx, ecx\n"
        "    cmp rbx, rdx\n"
        "    jne 4f\n"
        "    cmp rdi, rdx\n"
        "    jne 4f\n"
        "    cmp r13, rdx\n"
        "    jne 4f\n"
        "    cmp r14, rdx\n"
        "    jne 4f\n"
        "    cmp r15, rdx\n"
        "    je 5f\n"
        "4:  mov ecx, 1\n"
        "5:  mov [r12+4], ecx\n"
        "    mov rsp, rsi\n"
        "    add rsp, 56\n"
        "    pop r15\n"
        "    pop r14\n"
        "    pop r13\n"
        "    pop r12\n"
        "    pop rdi\n"
        "    pop rsi\n"
        "    pop rbx\n"
        "    pop rbp\n"
        "    ret\n"
        ".att_syntax\n");
}
#else
#error "call_probe is written for x86 and x86-64"
#endif

/* The probe checked against functions whose faults are known: a callee that
 * leaves its arguments on the stack (a cdecl function where __stdcall is due)
 * and one that destroys a register the convention preserves. */
static int32_t ZP_API well_behaved(void* a, void* b) { return a == b ? 1 : 7; }
#if defined(__i386__)
static int32_t __cdecl leaves_arguments(void* a, void* b) { return a == b ? 1 : 7; }
#endif
__attribute__((naked, noinline)) static void clobbers_ebx(void) {
    __asm__(
        "xor %ebx, %ebx\n"
        "ret\n");
}

static void test_probe(void) {
    void* args[6] = {&passed, &failed, 0, 0, 0, 0};
    int status[2] = {-1, -1};
    CHECK(call_probe((zp_proc)well_behaved, 2, args, 4, status) == 7 && status[0] == 0 && status[1] == 0,
          "probe: a well-behaved callee gives %d, %d", status[0], status[1]);
#if defined(__i386__)
    CHECK(call_probe((zp_proc)leaves_arguments, 2, args, 8, status) == 7 && status[0] == -8,
          "probe: a callee that leaves 8 bytes of arguments gives %d", status[0]);
#endif
    call_probe(clobbers_ebx, 0, args, 0, status);
    CHECK(status[1] == 1, "probe: a callee that destroys ebx is not seen");
}

static volatile LONG probe_counter;
static const char* volatile calling; /* the export under way, for the crash report */

/* Calls export `name` with `nargs` pointer arguments and returns its result
 * (an int32_t result sign-extended). The export must exist (see have()). */
static intptr_t zcall(const char* name, int nargs, ...) {
    struct zp_export* e = find_export(name);
    if (e == NULL || e->fn == NULL || e->nargs != nargs) {
        CHECK(0, "%s: called with %d arguments; the table has %s %d", name, nargs,
              e == NULL       ? "no such export,"
              : e->fn == NULL ? "it unresolved,"
                              : "",
              e ? e->nargs : -1);
        return -1;
    }
    void* args[6] = {0};
    va_list ap;
    va_start(ap, nargs);
    for (int k = 0; k < nargs; ++k) args[k] = va_arg(ap, void*);
    va_end(ap);
    const LONG n = InterlockedIncrement(&probe_counter);
    calling = name;
    int status[2] = {0, 0};
    const intptr_t result = call_probe(e->fn, nargs, args, (int)(n % 4) * 4, status);
    InterlockedIncrement(&e->calls);
    if (status[0] != 0 || status[1] != 0)
        CHECK(0, "%s: the stack pointer moved by %d bytes across the call%s", name, status[0],
              status[1] ? "; a register the convention preserves changed" : "");
    return e->result == ZP_RET_INT ? (intptr_t)(int32_t)result : result;
}

/* Pointers to fresh int32 values, for arguments that are only read. */
#define I(v) (&(int32_t){(v)})

/* ---- Register helpers ---------------------------------------------------- */

static void put(int32_t r, const void* bytes, int32_t n) {
    intptr_t p = (intptr_t)bytes;
    CHECK(zcall("ZP_PUTREGADD", 3, &p, &n, &r) == 0, "ZP_PUTREGADD into %d", r);
}

/* Register r's bytes: the DLL's own storage, valid until r changes. */
static const unsigned char* get(int32_t r, int32_t* n) {
    intptr_t p = 0;
    *n = -1;
    CHECK(zcall("ZP_GETREGADD", 3, &r, &p, n) == 0, "ZP_GETREGADD of %d", r);
    return (const unsigned char*)p;
}

static int holds(int32_t r, const void* bytes, int32_t n) {
    int32_t len;
    const unsigned char* p = get(r, &len);
    return len == n && p != NULL && memcmp(p, bytes, (size_t)n) == 0;
}

static int32_t from_hex(const char* hex, unsigned char* out, size_t cap) {
    size_t n = strlen(hex) / 2;
    if (n > cap) n = cap;
    for (size_t k = 0; k < n; ++k) {
        unsigned v = 0;
        sscanf(hex + 2 * k, "%2x", &v);
        out[k] = (unsigned char)v;
    }
    return (int32_t)n;
}

static int32_t error_word(void) { return (int32_t)zcall("ZP_GETGLOBALERROR", 0); }

/* ---- Library state ------------------------------------------------------- */

static int32_t option(int32_t which) {
    int32_t v = -7;
    CHECK(zcall("ZP_GETOPTION", 2, &which, &v) == 0, "ZP_GETOPTION(%d)", which);
    return v;
}

static void test_state(void) {
    /* The first call of the process starts the library up. */
    CHECK(zcall("ZP_VERSION", 0) == 103, "ZP_VERSION");
    CHECK(option(2) == 19 && option(1) == 1500, "options after start-up: %d, %d", option(2), option(1));
    int32_t v = 40;
    CHECK(zcall("ZP_SETOPTION", 2, I(2), &v) == 0 && option(2) == 40, "ZP_SETOPTION(2, 40)");
    v = 19;
    zcall("ZP_SETOPTION", 2, I(2), &v);
    v = 7;
    CHECK(zcall("ZP_SETOPTION", 2, I(3), &v) == 1 && v == 7, "ZP_SETOPTION(3) changes nothing");
    CHECK(zcall("ZP_GETOPTION", 2, I(0), &v) == 1 && v == 7, "ZP_GETOPTION(0) changes nothing");
    v = 0;
    CHECK(zcall("ZP_SETOPTION", 2, I(1), &v) == 0 && v == 1500, "ZP_SETOPTION(1, 0) loads %d", v);
    /* Error bits accumulate until read: a division by zero and a short
     * subtraction give 0x9, and the second read 0. */
    error_word();
    put(1, "\x05\0\0\0", 4);
    put(2, "\0\0\0\0", 4);
    CHECK(zcall("ZP_DIV", 4, I(1), I(2), I(3), I(4)) == 1, "ZP_DIV by zero");
    CHECK(zcall("ZP_SUB", 3, I(2), I(1), I(3)) == 1, "ZP_SUB 0 - 5");
    CHECK(error_word() == 0x9, "error word 0x9");
    CHECK(error_word() == 0, "error word cleared");
    /* A bad register index and a null argument: -1, nothing written. */
    CHECK(zcall("ZP_REGCLEAR", 1, I(20)) == -1, "ZP_REGCLEAR(20)");
    CHECK(zcall("ZP_COPYREG", 2, I(1), NULL) == -1, "ZP_COPYREG with a null pointer");
    CHECK(zcall("ZP_GETREG", 1, I(-1)) == 0, "ZP_GETREG(-1) is a null handle");
}

/* ---- Register transfers -------------------------------------------------- */

static void test_transfers(void) {
    /* String handles: zero bytes inside, the host frees what it gets. */
    BSTR h = SysAllocStringByteLen("A\0B", 3);
    CHECK(zcall("ZP_PUTREG", 2, &h, I(1)) == 0, "ZP_PUTREG");
    SysFreeString(h);
    CHECK(zcall("ZP_REGGETLEN", 1, I(1)) == 3, "ZP_REGGETLEN after ZP_PUTREG");
    BSTR got = (BSTR)zcall("ZP_GETREG", 1, I(1));
    CHECK(got != NULL && SysStringByteLen(got) == 3 && memcmp(got, "A\0B", 4) == 0,
          "ZP_GETREG: a handle of 3 bytes and a terminating zero");
    SysFreeString(got);
    char buf[8];
    memset(buf, 'x', sizeof buf);
    CHECK(zcall("ZP_GETREGASCIIZ2", 2, I(1), buf) == 0 && memcmp(buf, "A\0xx", 4) == 0,
          "ZP_GETREGASCIIZ2 stops after the first zero byte");
    h = NULL;
    CHECK(zcall("ZP_PUTREG", 2, &h, I(1)) == 0 && zcall("ZP_REGGETLEN", 1, I(1)) == 0,
          "ZP_PUTREG of a null handle empties");
    CHECK(zcall("ZP_GETREG", 1, I(1)) == 0, "ZP_GETREG of an empty register is null");

    /* Address and length. */
    const unsigned char five[5] = {0, 0, 0, 0, 1};
    put(2, five, 5);
    CHECK(holds(2, five, 5), "ZP_PUTREGADD of 00 00 00 00 01");
    int32_t len;
    const unsigned char* addr = get(2, &len);
    CHECK((const unsigned char*)zcall("ZP_GETREGASCIIZ1", 1, I(2)) == addr,
          "ZP_GETREGASCIIZ1 and ZP_GETREGADD agree");
    CHECK(addr[5] == 0, "a zero byte follows the register");
    intptr_t p = (intptr_t)addr;
    CHECK(zcall("ZP_PUTREGADD", 3, &p, I(3), I(2)) == 0 && holds(2, five, 3),
          "ZP_PUTREGADD from the register's own storage");
    CHECK(zcall("ZP_PUTREGADD", 3, &p, I(0), I(2)) == 0 && zcall("ZP_REGGETLEN", 1, I(2)) == 0,
          "ZP_PUTREGADD of 0 bytes empties");
    addr = get(2, &len);
    CHECK(addr != NULL && *addr == 0 && len == 0, "an empty register's address holds a zero byte");
    p = 0;
    CHECK(zcall("ZP_PUTREGADD", 3, &p, I(4), I(2)) == -1, "ZP_PUTREGADD from a null address");

    /* Zero-terminated text. */
    CHECK(zcall("ZP_PUTREGASCIIZ", 2, "abc", I(3)) == 0 && holds(3, "abc", 3), "ZP_PUTREGASCIIZ");
    CHECK(zcall("ZP_PUTREGASCIIZ", 2, NULL, I(3)) == 0 && zcall("ZP_REGGETLEN", 1, I(3)) == 0,
          "ZP_PUTREGASCIIZ of null empties");
    memset(buf, 'x', sizeof buf);
    CHECK(zcall("ZP_GETREGASCIIZ2", 2, I(3), buf) == 0 && buf[0] == 0 && buf[1] == 'x',
          "ZP_GETREGASCIIZ2 of an empty register writes one zero byte");

    /* Single bytes. */
    put(4, "\x10\x20\x30", 3);
    static const struct {
        int32_t at, want;
    } bytes[] = {{1, 0x10}, {3, 0x30}, {-1, 0x30}, {-3, 0x10}, {0, -1}, {4, -1}, {-4, -1}};
    for (size_t k = 0; k < sizeof bytes / sizeof bytes[0]; ++k)
        CHECK(zcall("ZP_GETREGBYTE", 2, I(4), I(bytes[k].at)) == bytes[k].want, "ZP_GETREGBYTE at %d",
              bytes[k].at);

    /* Moves. */
    put(5, "five\0", 5);
    CHECK(zcall("ZP_COPYREG", 2, I(5), I(6)) == 0 && holds(6, "five\0", 5), "ZP_COPYREG");
    put(7, "seven", 5);
    CHECK(zcall("ZP_SWAPREG", 2, I(6), I(7)) == 0 && holds(6, "seven", 5) && holds(7, "five\0", 5),
          "ZP_SWAPREG");
    CHECK(zcall("ZP_REGCLEAR", 1, I(7)) == 0 && zcall("ZP_GETREG", 1, I(7)) == 0, "ZP_REGCLEAR");
    error_word();
    CHECK(zcall("ZP_REGCONCATBYTE", 2, I(6), I(0)) == 0 && holds(6, "seven\0", 6),
          "ZP_REGCONCATBYTE of a zero byte");
    CHECK(zcall("ZP_REGCONCATBYTE", 2, I(6), I(256)) == 1 && error_word() == 0x4000 && holds(6, "seven\0", 6),
          "ZP_REGCONCATBYTE of 256 is refused with 0x4000");
    int32_t w = 0;
    put(8, "abc", 3);
    CHECK(zcall("ZP_BREAKSTRING", 5, I(8), &w, I(1), I(0), I(9)) == 0 && w == 1 && holds(9, " a b c ", 7),
          "ZP_BREAKSTRING takes width 0 as 1 and writes 1 back");
}

/* ---- Known answers (computed on Linux with independent oracles) ---------- */

struct zp_case {
    const char* name;
    int32_t result;
    int32_t error;
    const char* args[6];
};
#include "known_answers.h"

static unsigned char case_bytes[6][8192];
static int32_t case_lens[6];

static void run_case(const struct zp_case* c) {
    if (!have(c->name)) return;
    void* argp[6] = {0};
    int32_t ints[6];
    int nargs = 0;
    for (; nargs < 6 && c->args[nargs] != NULL; ++nargs) {
        const char* a = c->args[nargs];
        ints[nargs] = 1 + nargs; /* the register of this argument */
        if (a[0] == 'i') {
            ints[nargs] = atoi(a + 2);
        } else if (a[0] == 'r') {
            case_lens[nargs] = from_hex(a + 2, case_bytes[nargs], sizeof case_bytes[nargs]);
            put(ints[nargs], case_bytes[nargs], case_lens[nargs]);
        } else {
            case_lens[nargs] = from_hex(a + 2, case_bytes[nargs], sizeof case_bytes[nargs]);
            put(ints[nargs], "stale", 5);
        }
        argp[nargs] = &ints[nargs];
    }
    error_word();
    intptr_t result;
    switch (nargs) {
        case 0:
            result = zcall(c->name, 0);
            break;
        case 1:
            result = zcall(c->name, 1, argp[0]);
            break;
        case 2:
            result = zcall(c->name, 2, argp[0], argp[1]);
            break;
        case 3:
            result = zcall(c->name, 3, argp[0], argp[1], argp[2]);
            break;
        case 4:
            result = zcall(c->name, 4, argp[0], argp[1], argp[2], argp[3]);
            break;
        case 5:
            result = zcall(c->name, 5, argp[0], argp[1], argp[2], argp[3], argp[4]);
            break;
        default:
            result = zcall(c->name, 6, argp[0], argp[1], argp[2], argp[3], argp[4], argp[5]);
            break;
    }
    const int32_t err = error_word();
    CHECK(result == c->result && err == c->error, "%s (%s ...): result %d, error word 0x%x", c->name,
          c->args[0] ? c->args[0] : "", (int)result, (unsigned)err);
    for (int k = 0; k < nargs; ++k) {
        const char kind = c->args[k][0];
        if (kind == 'i') continue;
        int32_t len;
        const unsigned char* bytes = get(ints[k], &len);
        const int ok = kind == 'p'
                           ? len >= case_lens[k] && memcmp(bytes, case_bytes[k], (size_t)case_lens[k]) == 0
                           : len == case_lens[k] && memcmp(bytes, case_bytes[k], (size_t)len) == 0;
        CHECK(ok, "%s argument %d (%c): %d bytes, not those of %.40s", c->name, k + 1, kind, (int)len,
              c->args[k]);
    }
}

static void test_known_answers(void) {
    for (size_t k = 0; k < sizeof zp_cases / sizeof zp_cases[0]; ++k) run_case(&zp_cases[k]);
}

/* ---- The typical request and the number-theory exports ------------------- */

static int32_t reglen(int32_t r) { return (int32_t)zcall("ZP_REGGETLEN", 1, &r); }

/* Decimal text in, RSA encryption, hexadecimal text out through a handle the
 * host frees. The RSA step needs the key exports; without them the request
 * runs as far as it can and they are reported as skipped. */
static void test_typical_request(void) {
    error_word();
    const char* message = "123456789012345678901234567890";
    CHECK(zcall("ZP_PUTREGASCIIZ", 2, message, I(0)) == 0, "ZP_PUTREGASCIIZ");
    CHECK(zcall("ZP_DEC2HUGE", 2, I(0), I(1)) == 0, "ZP_DEC2HUGE");
    int32_t from = 1;
    if (have("ZP_GENERATERSAKEYS") & have("ZP_ENCRYPT_RSA") & have("ZP_DECRYPT_RSA")) {
        int32_t bits = 512;
        CHECK(zcall("ZP_GENERATERSAKEYS", 5, &bits, I(10), I(2), I(3), I(4)) == 0 && bits == 512,
              "ZP_GENERATERSAKEYS");
        CHECK(reglen(4) == 64, "a 512-bit modulus is 64 bytes, not %d", reglen(4));
        CHECK(zcall("ZP_ENCRYPT_RSA", 4, I(1), I(2), I(4), I(5)) == 0, "ZP_ENCRYPT_RSA");
        /* The cipher is m^e mod n, and d undoes it. */
        CHECK(zcall("ZP_POWMOD", 4, I(1), I(2), I(4), I(7)) == 0 && zcall("ZP_ISEQUAL", 2, I(5), I(7)) == 1,
              "the cipher is m^e mod n");
        CHECK(zcall("ZP_DECRYPT_RSA", 4, I(5), I(3), I(4), I(8)) == 0 &&
                  zcall("ZP_ISEQUAL", 2, I(8), I(1)) == 1,
              "ZP_DECRYPT_RSA gives the message back");
        bits = 260;
        CHECK(zcall("ZP_GENERATERSAKEYS", 5, &bits, I(10), I(11), I(12), I(13)) == 1 && bits == 256 &&
                  (error_word() & 0x4) == 0x4,
              "a key size not a multiple of 8 is rounded down, reported with 0x4");
        put(14, "\x01\x02\x03", 3);
        CHECK(zcall("ZP_ENCRYPT_RSA", 4, I(14), I(2), I(4), I(15)) == 1 && error_word() == 0x10,
              "ZP_ENCRYPT_RSA of a ragged input: 1 and 0x10");
        from = 5;
    }
    CHECK(zcall("ZP_HUGE2HEX", 2, &from, I(6)) == 0, "ZP_HUGE2HEX");
    BSTR text = (BSTR)zcall("ZP_GETREG", 1, I(6));
    const UINT n = SysStringByteLen(text);
    int hex = n > 0 && n % 8 == 0;
    for (UINT k = 0; k < n; ++k) hex = hex && strchr("0123456789ABCDEF", ((const char*)text)[k]);
    CHECK(hex, "ZP_GETREG gives %u bytes of hexadecimal text", n);
    if (from == 1)
        CHECK(n == 32 && memcmp(text, "000000018EE90FF6C373E0EE4E3F0AD2", 32) == 0,
              "the message in hexadecimal");
    SysFreeString(text);
    CHECK(error_word() == 0, "no step of the request refused or adjusted its input");
}

static void test_number_theory(void) {
    if (have("ZP_GENERATERANDOM")) {
        CHECK(zcall("ZP_GENERATERANDOM", 2, I(96), I(1)) == 0 && reglen(1) <= 12 && reglen(1) % 4 == 0,
              "ZP_GENERATERANDOM of 96 bits: %d bytes", reglen(1));
    }
    if (have("ZP_GENERATEPRIME") & have("ZP_ISPRIME_RB")) {
        CHECK(zcall("ZP_GENERATEPRIME", 3, I(128), I(10), I(2)) == 0 && reglen(2) == 16 &&
                  zcall("ZP_ISPRIME_RB", 2, I(20), I(2)) == 1,
              "ZP_GENERATEPRIME of 128 bits");
        int32_t len;
        const unsigned char* p = get(2, &len);
        CHECK(len == 16 && (p[15] & 0x80) && (p[0] & 1), "a 128-bit odd prime");
    }
    if (have("ZP_INITBBS") & have("ZP_GENERATEBBSRANDOMBITS")) {
        CHECK(zcall("ZP_INITBBS", 4, I(128), I(10), I(3), I(4)) == 0 && reglen(3) > 0 && reglen(4) > 0,
              "ZP_INITBBS");
        CHECK(zcall("ZP_GENERATEBBSRANDOMBITS", 6, I(16), I(0), I(4), I(3), I(5), I(6)) == 0 &&
                  reglen(5) == 16 && reglen(6) > 0,
              "ZP_GENERATEBBSRANDOMBITS of 16 bytes");
    }
    if (have("ZP_GENERATERSARANDOMBITS")) {
        /* x := x^3 mod 55 from x = 2. */
        put(7, "\x02\0\0\0", 4);
        put(8, "\x03\0\0\0", 4);
        put(9, "\x37\0\0\0", 4);
        CHECK(zcall("ZP_GENERATERSARANDOMBITS", 6, I(4), I(7), I(8), I(9), I(10), I(11)) == 0 &&
                  reglen(10) == 4 && reglen(11) > 0,
              "ZP_GENERATERSARANDOMBITS of 4 bytes");
    }
    static const char* const genparams[] = {"ZP_DH_GENPARAMS", "ZP_DH_GENPARAMS_V1"};
    for (int k = 0; k < 2; ++k) {
        if (!(have(genparams[k]) & have("ZP_DH_STEP1") & have("ZP_DH_STEP2"))) continue;
        /* Both parties end with the same key. */
        CHECK(zcall(genparams[k], 3, I(96), I(1), I(2)) == 0 && reglen(1) > 0, "%s", genparams[k]);
        zcall("ZP_REGCLEAR", 1, I(3));
        zcall("ZP_REGCLEAR", 1, I(5));
        /* An empty private register: the library makes the value (result 3). */
        error_word();
        CHECK(zcall("ZP_DH_STEP1", 4, I(1), I(2), I(3), I(4)) == 3 &&
                  zcall("ZP_DH_STEP1", 4, I(1), I(2), I(5), I(6)) == 3 && error_word() == 0x2000,
              "ZP_DH_STEP1 for both parties makes their private values");
        CHECK(zcall("ZP_DH_STEP2", 4, I(1), I(6), I(3), I(7)) == 0 &&
                  zcall("ZP_DH_STEP2", 4, I(1), I(4), I(5), I(8)) == 0 &&
                  zcall("ZP_ISEQUAL", 2, I(7), I(8)) == 1 && reglen(7) > 0,
              "%s: both parties agree on the key", genparams[k]);
        error_word();
    }
}

/* ---- Stack discipline, threads, unload ----------------------------------- */

/* Many thousand calls of each argument count; every call is probed. The one
 * export of six arguments available today makes eight cheap steps a call. */
static void test_call_loops(void) {
    const int before = failed;
    put(1, "\x07\0\0\0", 4);
    put(2, "\x05\0\0\0", 4);
    int32_t v = 0, len = 0;
    intptr_t p = 0;
    for (int k = 0; k < 20000 && failed == before; ++k) {
        zcall("ZP_VERSION", 0);
        zcall("ZP_ISODD", 1, I(1));
        zcall("ZP_GETOPTION", 2, I(2), &v);
        zcall("ZP_MUL", 3, I(1), I(2), I(3));
        zcall("ZP_DIV", 4, I(3), I(2), I(4), I(5));
        zcall("ZP_REGSPLIT", 4, I(3), I(2), I(6), I(7));
        int32_t w = 4;
        zcall("ZP_BREAKSTRING", 5, I(3), &w, I(1), I(2), I(8));
        zcall("ZP_GETREGADD", 3, I(4), &p, &len);
        if (k % 4 == 0 && have("ZP_GENERATERSARANDOMBITS")) {
            put(10, "\x02\0\0\0", 4);
            put(11, "\x03\0\0\0", 4);
            put(12, "\x37\0\0\0", 4);
            zcall("ZP_GENERATERSARANDOMBITS", 6, I(1), I(10), I(11), I(12), I(13), I(14));
        }
    }
    CHECK(holds(4, "\x07\0\0\0", 4) && holds(3, "\x23\0\0\0", 4), "results after the loops");
}

struct worker {
    int32_t first;
    int mismatches;
};

/* Each thread squares its own numbers in its own registers. */
static DWORD WINAPI worker_main(void* arg) {
    struct worker* w = arg;
    const int32_t a = w->first, b = w->first + 1, r = w->first + 2;
    for (uint32_t k = 1; k <= 3000; ++k) {
        const uint32_t x = k * 2654435761u, y = k ^ 0x9e3779b9u;
        intptr_t pa = (intptr_t)&x, pb = (intptr_t)&y;
        zcall("ZP_PUTREGADD", 3, &pa, I(4), &a);
        zcall("ZP_PUTREGADD", 3, &pb, I(4), &b);
        zcall("ZP_MUL", 3, &a, &b, &r);
        const uint64_t want = (uint64_t)x * y;
        intptr_t p = 0;
        int32_t n = 0;
        zcall("ZP_GETREGADD", 3, &r, &p, &n);
        uint64_t got = 0;
        memcpy(&got, (const void*)p, n == 8 ? 8 : 4);
        if (n != ((want >> 32) ? 8 : 4) || got != want) ++w->mismatches;
    }
    return 0;
}

/* Two threads at once; when the library was just loaded their first calls
 * race for the start-up. */
static void test_threads(void) {
    struct worker w[2] = {{1, 0}, {11, 0}};
    HANDLE t[2];
    for (int k = 0; k < 2; ++k) t[k] = CreateThread(NULL, 0, worker_main, &w[k], 0, NULL);
    WaitForMultipleObjects(2, t, TRUE, INFINITE);
    for (int k = 0; k < 2; ++k) CloseHandle(t[k]);
    CHECK(w[0].mismatches == 0 && w[1].mismatches == 0, "threads: %d and %d wrong products", w[0].mismatches,
          w[1].mismatches);
    CHECK(option(2) == 19 && option(1) == 1500, "one start-up for two racing first calls");
}

#ifndef ZELPH_HOST_LINKED
/* Bytes of committed private memory in the process. */
static size_t private_bytes(void) {
    size_t total = 0;
    MEMORY_BASIC_INFORMATION m;
    for (const char* a = NULL; VirtualQuery(a, &m, sizeof m) == sizeof m;
         a = (const char*)m.BaseAddress + m.RegionSize) {
        if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) total += m.RegionSize;
        if ((const char*)m.BaseAddress + m.RegionSize < a) break;
    }
    return total;
}

static void load(void) {
    library = LoadLibraryA("ZELPH.dll");
    if (library == NULL) {
        printf("FAIL: LoadLibrary(ZELPH.dll): error %lu\n", (unsigned long)GetLastError());
        exit(1);
    }
    for (int k = 0; k < EXPORT_COUNT; ++k) exports[k].fn = NULL;
    resolve();
}

/* FreeLibrary releases the state; the next LoadLibrary starts afresh. */
static void test_reload(void) {
    const size_t baseline = private_bytes();
    for (int round = 0; round < 3; ++round) {
        int32_t v = 40;
        zcall("ZP_SETOPTION", 2, I(2), &v);
        const int32_t big = 64 << 20;
        char* fill = calloc(1, (size_t)big);
        put(30, fill, big);
        put(31, "left behind", 11);
        free(fill);
        put(0, "\x01\0\0\0", 4);
        put(1, "\x02\0\0\0", 4);
        zcall("ZP_SUB", 3, I(0), I(1), I(1)); /* sets 0x8 */
        FreeLibrary(library);
        load();
        CHECK(option(2) == 19 && option(1) == 1500 && reglen(0) == 0 && error_word() == 0,
              "after a reload: registers 0 to %d, %d primes, fresh registers", option(2), option(1));
    }
    const size_t after = private_bytes();
    CHECK(after < baseline + (16u << 20), "unloading returns the registers' memory: %lu MiB more",
          (unsigned long)((after - baseline) >> 20));
}
#endif

/* A crash inside the DLL (a misaligned stack, a wild pointer) ends the test
 * with a failure status and says where; under Wine a crash that reaches the
 * debugger can otherwise end with status 0. */
static LONG WINAPI on_crash(EXCEPTION_POINTERS* e) {
    printf("FAIL: unhandled exception 0x%08lx at address %p in call %ld (%s)\n",
           (unsigned long)e->ExceptionRecord->ExceptionCode, e->ExceptionRecord->ExceptionAddress,
           (long)probe_counter, calling ? calling : "no export");
    fflush(stdout);
    ExitProcess(3);
}

int main(void) {
    setvbuf(stdout, NULL, _IONBF, 0);
    SetUnhandledExceptionFilter(on_crash);
    test_probe();
#ifdef ZELPH_HOST_LINKED
    library = GetModuleHandleA("ZELPH.dll");
    resolve();
    test_state();
#else
    load();
    /* Two threads make the first calls of the process. */
    test_threads();
    test_state();
#endif
    test_transfers();
    test_known_answers();
    test_typical_request();
    test_number_theory();
    test_call_loops();
#ifdef ZELPH_HOST_LINKED
    test_threads();
#else
    test_reload();
#endif
    for (int k = 0; k < EXPORT_COUNT; ++k)
        CHECK(exports[k].calls > 0, "%s is declared but no check calls it", exports[k].name);
    if (skipped) printf("not in the DLL yet, skipped:%s\n", skipped_names);
    printf("%s, %d-bit: %d exports called\n",
#ifdef ZELPH_HOST_LINKED
           "linked at build time",
#else
           "loaded at run time",
#endif
           (int)(8 * sizeof(void*)), EXPORT_COUNT);
    printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
    return failed == 0 ? 0 : 1;
}
