// ZWByteArray.bytes as the hub's scripts see it: a live view over the array's own storage,
// written from both sides, and safe to keep after the array has moved to a new storage or gone.
#include "engine/js/js_fixture.h"
#include "hub/channel/zw_byte_array.h"

#include <gtest/gtest.h>

namespace {

using Engine::Bytes;
using Yarlo::ZWByteArray;

class ByteView : public JsTest {
protected:
    void Share(const Engine::Ref<ZWByteArray>& array) { env->Global().Set("array", array); }
};

TEST_F(ByteView, WritesGoBothWays) {
    auto array = Engine::MakeRef<ZWByteArray>(16);
    Share(array);
    // The script writes through the view; the array reads it.
    env->Eval("globalThis.view = array.bytes; view[0] = 0x34; view[1] = 0x12; array.writeIdx = 2;");
    EXPECT_EQ(array->ReadInt16(), 0x1234);
    // The array writes; the script reads it through the view it already holds.
    array->Write(Bytes{9, 8, 7}, 0, 3);
    EXPECT_EQ(env->Eval<std::string>("String([view[0], view[1], view[2], view.length])"), "9,8,7,16");
    EXPECT_EQ(env->Eval<bool>("array.bytes[2] === 7 && array.bytes.length === 16"), true);
}

TEST_F(ByteView, AViewOutlivesItsStorageSafely) {
    auto array = Engine::MakeRef<ZWByteArray>(16);
    Share(array);
    array->Write(Bytes{1, 2, 3}, 0, 3);
    env->Eval("globalThis.old = array.bytes;");
    // Growing moves the array to new storage: the old view keeps its bytes but is no longer live.
    array->Write(Bytes(100, 5), 0, 100);
    EXPECT_EQ(env->Eval<std::string>("String([old.length, old[0], array.bytes.length, array.bytes[3]])"),
              "16,1,128,5");
    env->Eval("old[0] = 99;");
    EXPECT_EQ(array->Unread()[0], 1);
    // Setting the bytes copies them in: the script's array stays its own.
    env->Eval("globalThis.mine = new Uint8Array([4, 0, 0, 0]); array.bytes = mine; array.readIdx = 0;"
              "array.writeIdx = 4; mine[0] = 5;");
    EXPECT_EQ(array->ReadInt32(), 4);
    // The array and its last handles go; the views stay readable.
    env->Eval("globalThis.last = array.bytes; globalThis.array = null;");
    array = nullptr;
    Engine::Js::GetStats(true);
    EXPECT_EQ(env->Eval<std::string>("String([old[0], last[0], last.length])"), "99,4,4");
}

} // namespace
