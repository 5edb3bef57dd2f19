/*
 * Builds a one-structure table, walks it and checks that type 1 gets a record, clearing the shared
 * decode state before and after.
 */
#include <gtest/gtest.h>

#include "decode/decode.h"
#include "support/table_builder.h"

namespace quorvix {
namespace {

TEST(Smoke, SystemStructureBecomesARecord) {
    test::TableBuilder t;
    t.Add(1, 0x0100, {1, 2, 0, 0}, {"Maker", "Model"});
    ResetDecodeState();
    WalkStructureTable(t.Bytes().data(), t.Offset());
    ASSERT_NE(ListHead(1), nullptr);
    ResetDecodeState();
}

}  // namespace
}  // namespace quorvix
