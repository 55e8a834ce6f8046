/* A host program built against an installed ZELPH: 2^64 in decimal. */
#include <stdio.h>
#include <string.h>

#include "zelph.h"

int main(void) {
    int32_t text = 0, num = 1, out = 2;
    char buf[64];
    ZP_PUTREGASCIIZ("18446744073709551616", &text);
    ZP_DEC2HUGE(&text, &num);
    ZP_HUGE2HEX(&num, &out);
    ZP_GETREGASCIIZ2(&out, buf);
    printf("version %d, 2^64 = %s\n", (int)ZP_VERSION(), buf);
    return ZP_VERSION() == 103 && strcmp(buf, "000000010000000000000000") == 0 ? 0 : 1;
}
