/* A short tour of the register machine: bytes in, an operation, bytes out. */
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#include <oleauto.h> /* SysAllocStringByteLen, SysFreeString */
#endif

#include "zelph.h"

static void show(const char* label, int32_t r) {
    intptr_t addr = 0;
    int32_t len = 0;
    ZP_GETREGADD(&r, &addr, &len);
    printf("%-28s register %2d, %3d bytes:", label, (int)r, (int)len);
    /* The bytes are read as unsigned, so FF prints as two digits and is not sign-extended. */
    const unsigned char* p = (const unsigned char*)addr;
    for (int32_t i = 0; i < len && i < 24; ++i) printf(" %02X", p[i]);
    printf("%s\n", len > 24 ? " ..." : "");
}

int main(void) {
    /* Calls take their numbers by address, constants too, hence the variables. */
    int32_t r0 = 0, r1 = 1, r2 = 2, opt = 2, upper = 0;
    printf("ZELPH version %d\n", (int)ZP_VERSION());
    ZP_GETOPTION(&opt, &upper);
    printf("registers 0 to %d\n", (int)upper);

    ZP_PUTREGASCIIZ("Hello, registers", &r0);
    show("text", r0);
    ZP_REGREVERSE(&r0, &r1);
    show("reversed", r1);

    /* The explicit length of 8 leaves out the literal's closing zero. The handle stays the
       caller's to free after the put. */
    ZP_BSTR h = SysAllocStringByteLen("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    ZP_PUTREG(&h, &r2);
    SysFreeString(h);
    ZP_REGCHANGEENDIAN(&r2, &r2);
    show("limbs byte-swapped", r2);

    int32_t w = 4, s = 1, g = 2;
    ZP_PUTREGASCIIZ("0123456789ABCDEF", &r0);
    ZP_BREAKSTRING(&r0, &w, &s, &g, &r1);
    char buf[64];
    ZP_GETREGASCIIZ2(&r1, buf);
    printf("laid out: [%s]\n", buf);

    int32_t n = 25;
    /* The call writes n as well as returning a count, so it has its own statement: among printf's
       arguments, the order of reading n and making the call would be unspecified. */
    int32_t before = ZP_READPRIMES(&n);
    printf("prime table: %d entries before, %d now\n", (int)before, (int)n);
    printf("error word: %d\n", (int)ZP_GETGLOBALERROR());
    return 0;
}
