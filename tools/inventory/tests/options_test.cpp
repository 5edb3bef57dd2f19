// The command line: what runs, what is refused with status 1, and what
// --help and --version print.
#include <gtest/gtest.h>

#include <bitset>
#include <initializer_list>
#include <vector>

#include "options.h"
#include "quorvix.h"

namespace inventory {
namespace {

// Feeds command lines to ParseCommandLine and checks the decision that comes back: run or not, the
// exit status, the texts for output and error, and the options. Parse puts a program name in
// front, because the parser takes the argc and argv of a main function, where the first entry is
// not an argument. Refused lines must carry kExitUsage and an error text, while help and version
// also do not run but end with kExitDelivered.
ParsedCommandLine Parse(std::initializer_list<const char *> args) {
    std::vector<const char *> argv{"quorvix-inventory.exe"};
    argv.insert(argv.end(), args);
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, RefusedWithStatusOneNamingTheProblem) {
    struct Case {
        std::initializer_list<const char *> args;
        const char *said;  // in the error text
    };
    // Each row breaks one rule: an option that does not exist, two that exclude each other, a
    // value that is missing or empty, or a bad list item. 256 is one past the highest structure
    // type, and in "4,cpu" the one bad item refuses the whole list although 4 is valid.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--json", "--raw"}, "--raw"},
        {{"-s", "bios-vendor", "--json"}, "--json"},
        {{"-s", "bios-vendor", "-t", "0"}, "--type"},
        {{"--dump-bin", "a.bin", "--image", "b.bin"}, "--image"},
        {{"-t", "256"}, "'256'"},
        {{"-t", "1000"}, "'1000'"},
        {{"-t", "4,cpu"}, "'cpu'"},
        {{"-t", ","}, "needs a structure type"},
        {{"-t"}, "--type"},
        {{"-s", "system-guid"}, "unknown keyword 'system-guid'"},
        {{"--image"}, "--image"},
        {{"--image", ""}, "--image needs a file name"},
    };
    for (const Case &c : cases) {
        const ParsedCommandLine p = Parse(c.args);
        SCOPED_TRACE(*c.args.begin());
        EXPECT_FALSE(p.run);
        EXPECT_EQ(p.status, kExitUsage);
        // Only a fragment is searched for, so the rest of the message may be reworded as long as
        // it still names the problem.
        EXPECT_NE(p.err.find(c.said), std::string::npos) << p.err;
        EXPECT_TRUE(p.out.empty());
    }
}

TEST(Options, UnknownKeywordListsTheValidOnes) {
    const ParsedCommandLine p = Parse({"--string", "bios"});
    EXPECT_EQ(p.status, kExitUsage);
    // The line breaks on both sides make the search match a whole line, so a keyword that is
    // merely part of a longer one does not count.
    for (const char *k : {"bios-vendor", "bios-release-date", "chassis-asset-tag", "processor-frequency"})
        EXPECT_NE(p.err.find(std::string("\n  ") + k + "\n"), std::string::npos) << k;
}

TEST(Options, TypeListsNumbersAndDmidecodeKeywords) {
    struct Case {
        std::initializer_list<const char *> args;
        std::vector<int> types;
    };
    // dmidecode 3.4's keywords and their type lists.
    const Case cases[] = {
        {{"-t", "4"}, {4}},
        {{"-t", "0,13"}, {0, 13}},
        {{"--type", "bios"}, {0, 13}},
        {{"-t", "system"}, {1, 12, 15, 23, 32}},
        {{"-t", "baseboard"}, {2, 10, 41}},
        {{"-t", "memory", "-t", "slot,15"}, {5, 6, 9, 15, 16, 17}},
        {{"-t", "chassis, processor ,cache,connector"}, {3, 4, 7, 8}},
        {{"-t", "00"}, {0}},
        {{"-t", "16,127,255"}, {16, 127, 255}},
    };
    for (const Case &c : cases) {
        const ParsedCommandLine p = Parse(c.args);
        SCOPED_TRACE(*(c.args.begin() + 1));
        ASSERT_TRUE(p.run) << p.err;
        // types is an optional, so it has to hold a value before it is dereferenced below.
        ASSERT_TRUE(p.options.types.has_value());
        std::bitset<256> want;
        for (int t : c.types) want.set(static_cast<size_t>(t));
        // Comparing whole sets catches a type too many as well as one missing; the order of the
        // items plays no part.
        EXPECT_EQ(*p.options.types, want);
        EXPECT_EQ(p.options.output, Output::kText);
    }
}

TEST(Options, WhatRuns) {
    ParsedCommandLine p = Parse({});
    ASSERT_TRUE(p.run);
    EXPECT_EQ(p.options.output, Output::kText);
    // Without -t the set is absent, which is different from a set with nothing in it.
    EXPECT_FALSE(p.options.types.has_value());
    EXPECT_TRUE(p.options.image.empty());

    p = Parse({"--json", "-t", "3", "--image", "C:\\captures\\t480.bin"});
    ASSERT_TRUE(p.run) << p.err;
    EXPECT_EQ(p.options.output, Output::kJson);
    EXPECT_EQ(p.options.image, "C:\\captures\\t480.bin");

    p = Parse({"-s", "chassis-type", "--image", "x.bin"});
    ASSERT_TRUE(p.run) << p.err;
    EXPECT_EQ(p.options.output, Output::kKeyword);
    EXPECT_EQ(p.options.keyword, "chassis-type");

    p = Parse({"--dump-bin", "out.bin"});
    ASSERT_TRUE(p.run) << p.err;
    EXPECT_EQ(p.options.dump_bin, "out.bin");
}

TEST(Options, HelpListsEveryOptionAndTheExitStatuses) {
    for (const char *flag : {"--help", "-h", "/?"}) {
        const ParsedCommandLine p = Parse({flag});
        SCOPED_TRACE(flag);
        EXPECT_FALSE(p.run);
        // Asking for help is no error: run is false, yet the status is the one for success. A
        // caller therefore has to take the exit status from the result and not conclude failure
        // from run.
        EXPECT_EQ(p.status, kExitDelivered);
        for (const char *text : {"--json", "--raw", "-t,--type", "-s,--string", "--image", "--dump-bin",
                                 "--version", "--help", "Exit status:", "  0  records delivered",
                                 "  1  bad usage", "  2  QUORVIX.dll did not load", "  3  QUORVIX.dll loaded",
                                 "processor-frequency", "system-uuid", "baseboard-asset-tag", "slot (9)",
                                 "memory (5,6,16,17)", "Windows 8 to 11", "..\\replay\\"})
            EXPECT_NE(p.out.find(text), std::string::npos) << text;
    }
}

TEST(Options, VersionIsTheLibrarysVersion) {
    const ParsedCommandLine p = Parse({"--version"});
    EXPECT_FALSE(p.run);
    EXPECT_EQ(p.status, kExitDelivered);
    EXPECT_EQ(p.out, std::string("quorvix-inventory ") + QUORVIX_VERSION + "\n");
}

}  // namespace
}  // namespace inventory
