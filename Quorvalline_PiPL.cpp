// Writes the effect's plug-in property list, as the Windows library carries it (little-endian, 64-bit Windows
// entry point) or as the macOS bundle carries it (big-endian, Intel and Apple silicon entry points).
//
//   quorvalline_pipl windows|macos OUTPUT
#include <fstream>
#include <iostream>
#include <string>

#include "PiPL.h"
#include "Quorvalline_Registration.h"

namespace {

std::vector<uint8_t> propertyList(bool windows) {
    using namespace registration;
    pipl::Builder list(windows ? pipl::ByteOrder::Little : pipl::ByteOrder::Big);
    list.addCode("kind", uint32_t(kKind))
        .addCountedString("name", kEffectName)
        .addCountedString("catg", kCategory);
    if (windows) {
        list.addCString("8664", kEntryPoint);
    } else {
        list.addCountedString("mi64", kEntryPoint).addCountedString("ma64", kEntryPoint);
    }
    list.addShortPair("ePVR", kPropertyListVersionMajor, kPropertyListVersionMinor)
        .addShortPair("eSVR", kInterfaceVersionMajor, kInterfaceVersionMinor)
        .addLong("eVER", kVersionWord)
        .addShort("eINF", kEffectInfoFlags)
        .addLong("eGLO", uint32_t(kOutFlags))
        .addLong("eGL2", uint32_t(kOutFlags2))
        .addCountedString("eMNA", kMatchName)
        .addLong("aeFL", uint32_t(kReservedInfo));
    return list.bytes();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string form = argc == 3 ? argv[1] : "";
    if (form != "windows" && form != "macos") {
        std::cerr << "usage: quorvalline_pipl windows|macos OUTPUT\n";
        return 2;
    }
    const std::vector<uint8_t> bytes = propertyList(form == "windows");
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::cerr << "quorvalline_pipl: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
