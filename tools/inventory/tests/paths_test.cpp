// The extended-length form of a long path.
#include <gtest/gtest.h>

#include <string>

#include "paths.h"

namespace inventory {
namespace {

// Checks how LongPathForm rewrites absolute paths that exceed kLongestPlainPath and which paths it
// hands back unchanged. The inputs are built to exact lengths around that limit, then a table
// pairs each with the form expected.
TEST(LongPathForm, PrefixesAbsolutePathsLongerThanAPlainCallTakes) {
    // 259 units is the longest plain path; one more needs the prefix.
    const std::u16string folder = std::u16string(u"C:\\") + std::u16string(240, u'a') + u"\\\u65E5\u672C";   // 日本
    // folder is 3 + 240 + 1 + 2 = 246 units, so the separator and 12 letters bring the path to
    // 259. The two Japanese characters are one UTF-16 unit each but three bytes each in UTF-8, so
    // counting bytes would give 263 and add the prefix too early.
    const std::u16string at_limit = folder + std::u16string(u"\\") + std::u16string(259 - folder.size() - 1, u'b');
    ASSERT_EQ(at_limit.size(), kLongestPlainPath);
    const std::u16string over = at_limit + u"c";
    const std::u16string unc = std::u16string(u"\\\\server\\share\\") + std::u16string(300, u'd') + u"\\x.bin";
    struct Case {
        const char *what;
        std::u16string path, form;
    };
    const Case cases[] = {
        {"at the limit", at_limit, at_limit},
        {"one over", over, std::u16string(u"\\\\?\\") + over},
        {"a drive path with '/', '.', '..' and doubled separators",
         std::u16string(u"c:/") + std::u16string(300, u'e') + u"//./x/../y.bin", std::u16string(u"\\\\?\\c:\\") + std::u16string(300, u'e') + u"\\y.bin"},
        {"'..' stops at the drive", std::u16string(u"D:\\..\\..\\") + std::u16string(300, u'f'), std::u16string(u"\\\\?\\D:\\") + std::u16string(300, u'f')},
        {"a folder keeps its closing separator", std::u16string(u"E:\\") + std::u16string(300, u'g') + u"\\",
         std::u16string(u"\\\\?\\E:\\") + std::u16string(300, u'g') + u"\\"},
        {"a UNC path", unc, std::u16string(u"\\\\?\\UNC\\server\\share\\") + std::u16string(300, u'd') + u"\\x.bin"},
        {"'..' stops at the share", std::u16string(u"\\\\server\\share\\..\\..\\") + std::u16string(300, u'h'),
         std::u16string(u"\\\\?\\UNC\\server\\share\\") + std::u16string(300, u'h')},
        {"already extended", std::u16string(u"\\\\?\\") + over, std::u16string(u"\\\\?\\") + over},
        {"a device path", std::u16string(u"\\\\.\\") + std::u16string(300, u'i'), std::u16string(u"\\\\.\\") + std::u16string(300, u'i')},
        {"relative", std::u16string(300, u'j'), std::u16string(300, u'j')},
        {"rooted without a drive", std::u16string(u"\\") + std::u16string(300, u'k'), std::u16string(u"\\") + std::u16string(300, u'k')},
        {"short", u"C:\\x\\..\\y", u"C:\\x\\..\\y"},
    };
    for (const Case &c : cases) EXPECT_TRUE(LongPathForm(c.path) == c.form) << c.what;
}

}  // namespace
}  // namespace inventory
