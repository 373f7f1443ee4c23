// The text file writer as the hub's scripts use it: awaited writes, appending, the encodings'
// byte-order marks, and what a closed or dropped writer does.
#include "core/archive/zw_stream_writter.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/js/js_fixture.h"
#include "engine/platform/scratch.h"

#include <gtest/gtest.h>

namespace {

class StreamWritter : public JsTest {};

TEST_F(StreamWritter, ScriptsAwaitWritesAndAppend) {
    Engine::Testing::ScratchFolder dir;
    env->Eval("globalThis.path = '" + (dir / "log.txt").string() + "';");
    env->Eval(R"((async () => {
        const utf8 = Native.Engine.TextEncoding.UTF8;
        const w = new Native.ZWStreamWritter(path, false, utf8);
        await w.WriteAsync("a");
        await w.WriteLineAsync("é");
        await w.FlushAsync();
        w.Close();
        const again = new Native.ZWStreamWritter(path, true, utf8);
        again.WriteLineAsync("c");
        again.Flush();
        again.Close();
        again.Close();
        try { again.WriteAsync("late"); } catch (e) { globalThis.late = e.message; }
        globalThis.done = true;
    })();)");
    // The script goes on past its awaits only as pending jobs are run, so the result is read after
    // these frames.
    Frames(2);
    // An uncaught exception in the script would leave done unset, so this stops the test before
    // the checks below mislead.
    ASSERT_TRUE(env->Eval<bool>("globalThis.done === true"));
    // The mark once, at the start of the new file; appending adds none.
    EXPECT_EQ(Engine::ReadFile(dir / "log.txt"), "\xEF\xBB\xBF"
                                                 "a\xC3\xA9\nc\n");
    // The script does not await the late write, so its catch sees only an error thrown by the call
    // itself, not a rejected promise. The second Close before it must pass quietly.
    EXPECT_EQ(env->Eval<std::string>("late"), "Cannot write to a closed TextWriter.");
}

TEST(StreamWritterFiles, EncodingsMarksAndADroppedWriter) {
    Engine::Testing::ScratchFolder dir;
    struct Case {
        Engine::Ref<Engine::TextEncoding> encoding;
        std::string bytes;
    };
    // The length is spelled out because the text holds zero bytes, where a plain literal would
    // end: two bytes of mark plus three characters of two bytes make 8.
    const Case cases[] = {
        {Engine::TextEncoding::Unicode(), std::string("\xFF\xFE"
                                                      "h\0i\0\n\0",
                                                      8)},
        {Engine::TextEncoding::BigEndianUnicode(), std::string("\xFE\xFF\0h\0i\0\n", 8)},
        {Engine::TextEncoding::ASCII(), "hi\n"},
        {nullptr, "hi\n"},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / "t.txt").string();
        // The temporary writer dies with this statement, so its text must be on disk by the next
        // line. Append is false, so each case replaces the previous bytes.
        ZWStreamWritter(path, false, c.encoding).WriteLineAsync("hi"); // dropped unclosed
        EXPECT_EQ(Engine::ReadFile(path), c.bytes);
    }
    // The folder "none" does not exist, and the constructor throws instead of creating it.
    EXPECT_THROW(ZWStreamWritter((dir / "none" / "x.txt").string(), false, nullptr), Engine::IoError);
}

} // namespace
