// The presets named in the render command's usage and in the README are those of the effect's parameter table: the
// Preset popup's items but its heading (its default item, shown while no preset is chosen) and its separators.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "Commands.h"
#include "Quorvalline_Parameters.h"
#include "TestSupport.h"

namespace {

std::vector<std::string> presetsInTheTable() {
    const param::UserParam& popup = parameters.at(size_t(param::getID(param::kPreset, parameters)));
    const int heading = std::get<int32_t>(popup.defaultValue);
    std::stringstream items(std::get<std::string>(*popup.value));
    std::vector<std::string> presets;
    int number = 0;
    for (std::string item; std::getline(items, item, '|');) {
        if (++number != heading && item != "(-") presets.push_back(item);
    }
    return presets;
}

// "A, B, C and D" with `last` before the last name.
std::string listed(const std::vector<std::string>& names, const std::string& last) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
    return text;
}

// Lines joined, as a reader reads wrapped text.
std::string unwrapped(const std::string& text) { return std::regex_replace(text, std::regex(R"(\s*\n\s*)"), " "); }

TEST(PresetList, UsageAndReadmeNameThePresetsOfTheParameterTable) {
    const std::vector<std::string> presets = presetsInTheTable();
    ASSERT_EQ(presets.size(), 4u);
    std::ostringstream usage;
    cli::printRenderUsage(usage);
    EXPECT_NE(unwrapped(usage.str()).find("--preset: " + listed(presets, " or ") + "."), std::string::npos)
        << usage.str();
    const std::string readme = unwrapped(qvtest::readText(QV_README));
    EXPECT_NE(readme.find("`--preset` is one of the Preset popup's presets: " + listed(presets, ", ") + "."),
              std::string::npos);
}

}  // namespace
