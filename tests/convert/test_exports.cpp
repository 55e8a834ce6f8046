// The conversion exports as a host calls them: registers in and out, one
// register as source and destination, the Base64 length report, bad indices.
#include <gtest/gtest.h>

#include "frame/state.h"
#include "support/registers.h"
#include "zelph.h"

using namespace zelph;
using namespace zelph::regio;

namespace {

using Export = int32_t ZP_API (*)(const int32_t*, const int32_t*);

// Input and output are whole register contents held as Bytes, so a row can carry zero bytes when
// its literal is given with a length.
struct Conversion {
    const char* name;
    Export fn;
    Bytes input;
    Bytes output;
};

// Text inputs carry characters the readers drop, such as the sign and spaces of "-4 294 967 296".
// That value is 2^32, so its low 32-bit limb is 0 and the next is 1, which puts the 01 at byte
// offset 4.
const Conversion kConversions[] = {
    {"ZP_DEC2HUGE", ZP_DEC2HUGE, "-4 294 967 296", Bytes("\0\0\0\0\x01\0\0\0", 8)},
    {"ZP_HUGE2DEC", ZP_HUGE2DEC, Bytes("\0\0\0\0\x01\0\0\0", 8), "4294967296"},
    {"ZP_HUGE2HEX", ZP_HUGE2HEX, one_limb(0x1F), "0000001F"},
    {"ZP_HEX2HUGE", ZP_HEX2HUGE, "&h1f", one_limb(0x1F)},
    {"ZP_HUGE2BIN", ZP_HUGE2BIN, one_limb(5), std::string(29, '0') + "101"},
    {"ZP_BIN2HUGE", ZP_BIN2HUGE, "1 0 1", one_limb(5)},
    {"ZP_HUGE2BASE64", ZP_HUGE2BASE64, one_limb(1), "AQAAAA=="},
    {"ZP_BASE642HUGE", ZP_BASE642HUGE, "AQAA\nAA==", one_limb(1)},
};

}  // namespace

TEST(ConversionExports, SourceAndDestinationRegisters) {
    for (const auto& c : kConversions) {
        // Separate registers: the source stays as it was.
        put(3, c.input);
        const int32_t a = 3, r = 4;
        EXPECT_EQ(c.fn(&a, &r), 0) << c.name;
        EXPECT_EQ(get(4), c.output) << c.name;
        EXPECT_EQ(get(3), c.input) << c.name;
        // One register as both.
        EXPECT_EQ(c.fn(&a, &a), 0) << c.name;
        // Register 3 is not loaded again before the second call, so this result also depends on
        // the first call having left the source intact.
        EXPECT_EQ(get(3), c.output) << c.name;
    }
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0);
}

TEST(ConversionExports, BadRegisterIndexChangesNothing) {
    for (const auto& c : kConversions) {
        put(0, c.input);
        put(1, "before");
        // Indices on both sides of the accepted range; each is tried in one argument while the
        // other argument stays valid.
        const int32_t good = 0, out = 1, bad = 20, negative = -1;
        EXPECT_EQ(c.fn(&bad, &out), -1) << c.name;
        EXPECT_EQ(c.fn(&good, &negative), -1) << c.name;
        EXPECT_EQ(c.fn(nullptr, &out), -1) << c.name;
        EXPECT_EQ(c.fn(&good, nullptr), -1) << c.name;
        // Checked once after all four refused calls, so a write by whichever of them shows here.
        EXPECT_EQ(get(1), "before") << c.name;
        EXPECT_EQ(get(0), c.input) << c.name;
    }
}

TEST(ConversionExports, Base64LengthNotMultipleOfFourStillStoresResult) {
    put(0, "Zm9vY");  // five kept characters
    const int32_t s = 0, r = 1;
    // 5 % 4 = 1: "Zm9v" decodes to "foo" and the lone "Y" gives nothing. The return is 1, not the
    // -1 of a bad index, because a result is stored.
    EXPECT_EQ(ZP_BASE642HUGE(&s, &r), 1);
    EXPECT_EQ(get(1), "foo");
    EXPECT_EQ(ZP_GETGLOBALERROR(), int32_t(kErrBase64Length));
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0);  // read and cleared
    // A zero byte in the register is dropped, not the end of the text.
    put(0, Bytes("Zm9v\0YmFy", 9));
    // Eight of the nine bytes are kept, a multiple of 4, so no length error is reported.
    EXPECT_EQ(ZP_BASE642HUGE(&s, &r), 0);
    EXPECT_EQ(get(1), "foobar");
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0);
}

TEST(ConversionExports, EmptyRegisters) {
    const int32_t s = 0, r = 1;
    struct Case {
        Export fn;
        Bytes output;
    };
    // Only the decimal pair turns empty input into something: a zero limb one way, "0" the other.
    const Case cases[] = {
        {ZP_DEC2HUGE, one_limb(0)}, {ZP_HUGE2DEC, "0"}, {ZP_HUGE2HEX, ""},    {ZP_HEX2HUGE, ""},
        {ZP_HUGE2BIN, ""},          {ZP_BIN2HUGE, ""},  {ZP_HUGE2BASE64, ""}, {ZP_BASE642HUGE, ""},
    };
    for (const auto& c : cases) {
        put(0, "");
        // A non-empty destination shows that an empty result is really stored.
        put(1, "before");
        EXPECT_EQ(c.fn(&s, &r), 0);
        EXPECT_EQ(get(1), c.output);
    }
    EXPECT_EQ(ZP_GETGLOBALERROR(), 0);
}
