// The macOS services stand-in on its own: CoreFoundation's ownership rules and string conversion, and the I/O
// registry's objects, as the effect relies on them.
#include <gtest/gtest.h>

#include "MacStandIn.h"
#include "ProcessInfo.h"

namespace {

// After each test, no CoreFoundation or I/O registry object may be left alive, and the machine
// description is reset for the next test.
class MacServices : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(qvMacCFObjectsAlive(), 0);
        EXPECT_EQ(qvMacIOObjectsAlive(), 0);
        qvMacDescribeThisMachine();
    }
};

TEST_F(MacServices, ObjectsLiveUntilTheirLastReleaseAndConstantsForever) {
    CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, "model", kCFStringEncodingUTF8);
    // A created string counts as one live object with a retain count of 1.
    EXPECT_EQ(qvMacCFObjectsAlive(), 1);
    // CFRetain returns its argument, which raises the count to 2. The first CFRelease below only
    // lowers it again; the object dies when the count reaches 0.
    EXPECT_EQ(CFRetain(text), text);
    EXPECT_EQ(CFGetRetainCount(text), 2);
    CFRelease(text);
    EXPECT_EQ(qvMacCFObjectsAlive(), 1);
    CFRelease(text);
    EXPECT_EQ(qvMacCFObjectsAlive(), 0);

    // CFSTR yields one constant object per literal. Releasing it neither frees it nor changes the
    // live count.
    EXPECT_EQ(CFSTR("model"), CFSTR("model"));
    CFRelease(CFSTR("model"));
    EXPECT_EQ(qvMacCFObjectsAlive(), 0);
    // Releasing null aborts with that message. EXPECT_DEATH runs the call in a child process, so
    // this test keeps going.
    EXPECT_DEATH(CFRelease(nullptr), "CFRelease called with NULL");
}

TEST_F(MacServices, StringsConvertOnlyIntoBuffersTheyFit) {
    CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, "Apple M2 \xC3\xA9\xF0\x9F\x98\x80", kCFStringEncodingUTF8);
    EXPECT_EQ(CFStringGetLength(text), 9 + 1 + 2);  // é is one UTF-16 unit, the emoji two
    // The UTF-8 form takes 9 + 2 + 4 = 15 bytes plus the terminator. So 16 fits exactly, and 15
    // leaves no room for the terminator, which makes the conversion fail.
    char exact[16];
    char tooSmall[15];
    EXPECT_TRUE(CFStringGetCString(text, exact, sizeof(exact), kCFStringEncodingUTF8));
    EXPECT_STREQ(exact, "Apple M2 \xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_FALSE(CFStringGetCString(text, tooSmall, sizeof(tooSmall), kCFStringEncodingUTF8));
    // ASCII conversion fails because the text has characters outside ASCII, even though the buffer
    // is large enough.
    EXPECT_FALSE(CFStringGetCString(text, exact, sizeof(exact), kCFStringEncodingASCII));
    // The maximum-size estimate plus one for the terminator is never below the exact need, so a
    // buffer sized this way is enough.
    EXPECT_GE(CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1, CFIndex(sizeof(exact)));
    CFRelease(text);
}

TEST_F(MacServices, TheRegistryHandsOutObjectsTheCallerReleases) {
    // The registry is cleared, then two accelerators are added. Only the first gets a "model"
    // property.
    qvMacClearAccelerators();
    const int first = qvMacAddAccelerator();
    qvMacSetAcceleratorProperty(first, "model", "Apple M1");
    qvMacAddAccelerator();

    io_iterator_t services = IO_OBJECT_NULL;
    // The dictionary from IOServiceMatching is consumed by the search, so it is never released
    // here.
    ASSERT_EQ(IOServiceGetMatchingServices(kIOMainPortDefault, IOServiceMatching("IOAccelerator"), &services), KERN_SUCCESS);
    const io_service_t one = IOIteratorNext(services);
    const io_service_t two = IOIteratorNext(services);
    EXPECT_EQ(IOIteratorNext(services), IO_OBJECT_NULL);
    // Three live objects: the iterator and the two services it handed out. The third
    // IOIteratorNext returned IO_OBJECT_NULL.
    EXPECT_EQ(qvMacIOObjectsAlive(), 3);

    CFMutableDictionaryRef properties = nullptr;
    ASSERT_EQ(IORegistryEntryCreateCFProperties(one, &properties, kCFAllocatorDefault, kNilOptions), KERN_SUCCESS);
    // The value from CFDictionaryGetValue is not owned and goes with the dictionary. Only the
    // copied description and the created dictionary are released.
    CFStringRef model = static_cast<CFStringRef>(CFDictionaryGetValue(properties, CFSTR("model")));
    CFStringRef description = CFCopyDescription(model);
    char text[32];
    ASSERT_TRUE(CFStringGetCString(description, text, sizeof(text), kCFStringEncodingUTF8));
    EXPECT_STREQ(text, "Apple M1");
    CFRelease(description);
    CFRelease(properties);

    ASSERT_EQ(IORegistryEntryCreateCFProperties(two, &properties, kCFAllocatorDefault, kNilOptions), KERN_SUCCESS);
    EXPECT_FALSE(CFDictionaryContainsKey(properties, CFSTR("model")));
    CFRelease(properties);

    // Each registry object takes exactly one IOObjectRelease. Releasing one a second time returns
    // KERN_INVALID_ARGUMENT and is counted as one misuse.
    for (io_object_t object : {one, two, services}) EXPECT_EQ(IOObjectRelease(object), KERN_SUCCESS);
    EXPECT_EQ(IOObjectRelease(one), KERN_INVALID_ARGUMENT);
    EXPECT_EQ(qvMacIOReleaseMisuses(), 1);

    // Another class matches nothing; a failing search still consumes its matching dictionary.
    ASSERT_EQ(IOServiceGetMatchingServices(kIOMainPortDefault, IOServiceMatching("IOFramebuffer"), &services), KERN_SUCCESS);
    EXPECT_EQ(IOIteratorNext(services), IO_OBJECT_NULL);
    IOObjectRelease(services);
    qvMacFailAcceleratorSearch(kIOReturnNotPrivileged);
    // Cleared so that the check below shows the failing search wrote no iterator.
    services = IO_OBJECT_NULL;
    EXPECT_EQ(IOServiceGetMatchingServices(kIOMainPortDefault, IOServiceMatching("IOAccelerator"), &services),
              kIOReturnNotPrivileged);
    EXPECT_EQ(services, IO_OBJECT_NULL);
}

// Versions compare major first, then minor, then patch. So 11.7.10 is below 12.0.0 despite its
// larger minor and patch, and 13.0.0 meets 12.6.9.
TEST_F(MacServices, VersionsCompareByMajorMinorAndPatch) {
    NSProcessInfo* process = NSProcessInfo::processInfo();
    qvMacSetOperatingSystemVersion(12, 0, 0);
    EXPECT_TRUE(process->isOperatingSystemAtLeastVersion({12, 0, 0}));
    EXPECT_FALSE(process->isOperatingSystemAtLeastVersion({12, 0, 1}));
    qvMacSetOperatingSystemVersion(11, 7, 10);
    EXPECT_FALSE(process->isOperatingSystemAtLeastVersion({12, 0, 0}));
    qvMacSetOperatingSystemVersion(13, 0, 0);
    EXPECT_TRUE(process->isOperatingSystemAtLeastVersion({12, 6, 9}));
}

}  // namespace
