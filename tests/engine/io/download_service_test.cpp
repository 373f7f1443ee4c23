/*
 * Tests the download service from the outside: what it answers, what it leaves on disk and which
 * requests reach a local test server. The fixture owns a scratch folder and the server; a test
 * opens a service on that folder, starts a download under a key, waits for its end and then
 * compares files and recorded request headers. What must survive a service passes to the next one
 * through the folder, so opening a second service stands for a restart. Failures come from routes
 * that stall, cut or shorten a body, or from files planted before the service opens.
 */
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/io/download_service.h"
#include "engine/io/http_client.h"
#include "engine/platform/scratch.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <utility>

using namespace Engine;
using namespace Engine::Testing;
namespace fs = std::filesystem;
using Status = DownloadService::Status;

namespace {
// Makes n bytes of test data. The product runs through all 256 byte values and i / 251 shifts it
// as i grows, so the pattern does not simply repeat every 256 bytes: byte 1 is 131, byte 2 is 262
// & 0xff = 6.
std::string Zip(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 131 + i / 251) & 0xff);
    return s;
}

// The handlers read the content member through this, so the server must stop before the fixture is
// destroyed; TearDown sees to that.
class Downloads : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        HttpClient::Configure(HttpSettings{});
        server.ServeFile("/9.zip", content);
        server.ServeFile("/whole.zip", content, {.honourRanges = false});
        // Sends 1000 of the 300000 bytes and then holds the connection open, which keeps a
        // download unfinished for as long as a test needs it.
        server.Route("/stall.zip", [this](const TestHttpRequest&) {
            return TestHttpReply{.body = content, .misbehave = Misbehave::StallInBody, .bodyBytes = 1000};
        });
    }
    void TearDown() override {
        server.Stop();
        Log::SetTerminal(true);
    }
    // Each call reads the same folder and registry file again. Let the previous service go first
    // when a test means to show a restart.
    std::unique_ptr<DownloadService> Open() {
        return std::make_unique<DownloadService>(dir.Path(), dir.Path() / "downloads.json");
    }
    // Waits for the download to end, within a limit. A missing result is reported as Downloading,
    // so a caller that expects Done or Failed fails in either case.
    Status Finish(DownloadService& s, const std::string& key) {
        auto d = s.WaitForEnd(key, 20);
        EXPECT_TRUE(d.has_value());
        return d ? d->status : Status::Downloading;
    }
    // Unfinished bytes lie beside the target under the full key plus a suffix: "b.zip" gives
    // "b.zip.part".
    fs::path Part(const char* key) { return dir.Path() / (std::string(key) + ".part"); }

    const std::string content = Zip(300000);
    ScratchFolder dir;
    TestHttpServer server;
};
} // namespace

TEST_F(Downloads, ADownloadLandsWholeAtItsPlace) {
    auto s = Open();
    // The key is also the path below the service's folder, so this one needs two levels of
    // subfolders that the test does not create.
    const std::string key = "HotfixCache/downloadFile/9.zip";
    ASSERT_TRUE(s->Start(server.Url("/9.zip"), key, static_cast<std::int64_t>(content.size())));
    // The refused call names a size of 1, yet the download still ends with all 300000 bytes: a
    // second Start leaves the registered entry as it was.
    EXPECT_FALSE(s->Start(server.Url("/9.zip"), key, 1)); // registered already
    ASSERT_EQ(Finish(*s, key), Status::Done);
    auto d = s->Find(key);
    EXPECT_FLOAT_EQ(d->progress, 1.f);
    EXPECT_EQ(d->received, static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(ReadFile(dir.Path() / key), content);
    EXPECT_FALSE(fs::exists(Part(key.c_str())));
    s->Dispose(key);
    EXPECT_FALSE(s->IsRegistered(key));
    EXPECT_EQ(ReadFile(dir.Path() / key), content); // dispose leaves the file

    // Without a size, the length comes from the server.
    ASSERT_TRUE(s->Start(server.Url("/9.zip"), "b.zip"));
    ASSERT_EQ(Finish(*s, "b.zip"), Status::Done);
    EXPECT_EQ(ReadFile(dir.Path() / "b.zip"), content);

    // A key that climbs out of the folder, an absolute key and an empty address are caller errors,
    // thrown from Start rather than reported as a failed download.
    EXPECT_THROW(s->Start(server.Url("/9.zip"), "../out.zip"), ArgumentError);
    EXPECT_THROW(s->Start(server.Url("/9.zip"), "/abs.zip"), ArgumentError);
    EXPECT_THROW(s->Start("", "x.zip"), ArgumentError);
}

TEST_F(Downloads, PartialFilesResumeOrFinishWithoutARequest) {
    const auto size = static_cast<std::int64_t>(content.size());
    // One state of the partial file before Start, with the number of requests it may cost and the
    // Range header the last one must carry; nullopt means that no such header is sent.
    struct Case {
        const char* why;
        const char* path;
        std::string part;
        std::size_t requests;
        std::optional<std::string> range;
    };
    // With 300000 bytes expected, a part of 120000 asks for "bytes=120000-", a part of exactly
    // 300000 asks for nothing, and one of 300004 cannot be a prefix, so the whole file is fetched
    // without a range. The "/whole.zip" route answers a range with the full body, which has to
    // replace the part instead of being added to it.
    const Case cases[] = {
        {"resumed by range", "/9.zip", content.substr(0, 120000), 1, "bytes=120000-"},
        {"whole already", "/9.zip", content, 0, std::nullopt},
        {"range ignored: written from byte 0", "/whole.zip", content.substr(0, 120000) + "", 1,
         "bytes=120000-"},
        {"longer than the file: started over", "/9.zip", content + "tail", 1, std::nullopt},
        {"damaged start: the server's range still decides", "/whole.zip", std::string(5000, 'x'), 1,
         "bytes=5000-"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The cases share one folder and thus one registry, where finished entries stay
        // registered. A reused key would make Start return false.
        std::string key = "z" + std::to_string(n++) + ".zip";
        WriteFileAtomically(dir.Path() / (key + ".part"), c.part);
        // A file already at the target must not pass for the finished download; it has to be
        // replaced by the new content.
        WriteFileAtomically(dir.Path() / key, "an older file");
        // The server counts over its whole life and several cases use the same path, so only the
        // difference belongs to this case.
        std::size_t before = server.RequestCount(c.path);
        auto s = Open();
        ASSERT_TRUE(s->Start(server.Url(c.path), key, size));
        ASSERT_EQ(Finish(*s, key), Status::Done) << s->Find(key)->error;
        EXPECT_EQ(ReadFile(dir.Path() / key), content);
        EXPECT_EQ(server.RequestCount(c.path) - before, c.requests);
        // Without a request in this case, the last recorded one would belong to an earlier case.
        if (c.requests) EXPECT_EQ(server.Requests().back().Header("Range"), c.range);
    }
}

TEST_F(Downloads, FailuresKeepWhatCanBeResumed) {
    // Nothing is declared falsely here: the answer is a plain one of 1000 bytes, and it falls
    // short only against the size given to Start.
    server.Route("/short.zip",
                 [this](const TestHttpRequest&) { return TestHttpReply{.body = content.substr(0, 1000)}; });
    auto s = Open();
    const auto size = static_cast<std::int64_t>(content.size());

    ASSERT_TRUE(s->Start(server.Url("/missing.zip"), "a.zip", size));
    ASSERT_EQ(Finish(*s, "a.zip"), Status::Failed);
    EXPECT_NE(s->Find("a.zip")->error.find("404"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.Path() / "a.zip"));

    // Fewer bytes than expected: failed, and the bytes stay for a later resume.
    ASSERT_TRUE(s->Start(server.Url("/short.zip"), "b.zip", size));
    ASSERT_EQ(Finish(*s, "b.zip"), Status::Failed);
    EXPECT_EQ(fs::file_size(Part("b.zip")), 1000u);
    EXPECT_FALSE(fs::exists(dir.Path() / "b.zip"));

    // More bytes than expected: nothing to resume from.
    ASSERT_TRUE(s->Start(server.Url("/9.zip"), "c.zip", 1000));
    ASSERT_EQ(Finish(*s, "c.zip"), Status::Failed);
    EXPECT_FALSE(fs::exists(Part("c.zip")));
    EXPECT_FALSE(fs::exists(dir.Path() / "c.zip"));

    // A failed download stays registered until disposed; then it can start again.
    EXPECT_TRUE(s->IsRegistered("b.zip"));
    s->Dispose("b.zip");
    // The same address now serves the full file. The 1000 bytes kept from the failed try survive
    // Dispose, so the new download asks from byte 1000 on.
    server.ServeFile("/short.zip", content);
    ASSERT_TRUE(s->Start(server.Url("/short.zip"), "b.zip", size));
    ASSERT_EQ(Finish(*s, "b.zip"), Status::Done);
    EXPECT_EQ(server.Requests().back().Header("Range"), "bytes=1000-");
    EXPECT_EQ(ReadFile(dir.Path() / "b.zip"), content);
}

TEST_F(Downloads, TheRegistryOutlivesTheServiceAndUnfinishedDownloadsResume) {
    const auto size = static_cast<std::int64_t>(content.size());
    {
        auto s = Open();
        ASSERT_TRUE(s->Start(server.Url("/9.zip"), "done.zip", size));
        ASSERT_EQ(Finish(*s, "done.zip"), Status::Done);
        ASSERT_TRUE(s->Start(server.Url("/stall.zip"), "cut.zip", size));
        // The stalled transfer never ends, so the short WaitForEnd merely serves as a pause
        // between looks at the byte count. The loop gives up after 2000 rounds.
        for (int i = 0; i < 2000 && s->Find("cut.zip")->received < 1000; ++i) s->WaitForEnd("cut.zip", 0.01);
        ASSERT_EQ(s->Find("cut.zip")->received, 1000);
        // Brings the registry file up to date while "cut.zip" is still downloading, the state the
        // next service has to pick up.
        ASSERT_TRUE(s->Flush());
        // Destroying the service in the middle of a transfer returns promptly.
    }
    // Lets go of the connection the server still holds, before the route is replaced below.
    server.ReleaseStalls();
    EXPECT_TRUE(fs::exists(Part("cut.zip")));
    // What a kill leaves beside the registry.
    WriteFileAtomically(dir.Path() / "downloads.json.new-99-0", "{");

    server.ServeFile("/stall.zip", content);
    // No Start follows for "cut.zip": opening the service is enough to resume what the registry
    // lists as unfinished.
    auto s = Open();
    EXPECT_FALSE(fs::exists(dir.Path() / "downloads.json.new-99-0"));
    auto done = s->Find("done.zip");
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->status, Status::Done); // reported to whoever asks next
    ASSERT_EQ(Finish(*s, "cut.zip"), Status::Done);
    EXPECT_EQ(ReadFile(dir.Path() / "cut.zip"), content);
    // "done.zip" needs no further request, so the last one recorded is the resume of "cut.zip"
    // after its 1000 bytes.
    EXPECT_EQ(server.Requests().back().Header("Range"), "bytes=1000-");
    EXPECT_EQ(s->List().size(), 2u);
    s->DisposeAll();
    // The file is read directly in the next step, so the emptied list has to be written out first.
    ASSERT_TRUE(s->Flush());
    EXPECT_EQ(Json::Parse(ReadFile(dir.Path() / "downloads.json"))["downloads"].Size(), 0u);
}

TEST_F(Downloads, AFileRenamedWholeBeforeAKillSavedItsStatusIsDone) {
    const auto size = static_cast<std::int64_t>(content.size());
    // The registry as a kill left it: both still downloading; "whole.zip" got every byte and its
    // rename, "short.zip" is at its place with fewer bytes than expected.
    Json list = Json::Array();
    // Both entries have the same size and status and no partial file; only the length of the file
    // at the target tells them apart.
    for (const char* key : {"whole.zip", "short.zip"}) {
        Json item = Json::Object();
        item.Set("key", Json(key));
        item.Set("url", Json(server.Url("/9.zip")));
        item.Set("size", Json(size));
        item.Set("status", Json("downloading"));
        list.Push(std::move(item));
    }
    Json doc = Json::Object();
    doc.Set("downloads", std::move(list));
    WriteFileAtomically(dir.Path() / "downloads.json", doc.Dump());
    WriteFileAtomically(dir.Path() / "whole.zip", content);
    WriteFileAtomically(dir.Path() / "short.zip", content.substr(0, 1000));

    // Taken before the service opens, because opening it already sets the unfinished download
    // going.
    const std::size_t before = server.RequestCount("/9.zip");
    auto s = Open();
    // Checked without waiting: 300000 bytes on disk match the registered size, so the entry is
    // settled as the service opens.
    EXPECT_EQ(s->Find("whole.zip")->status, Status::Done);
    ASSERT_EQ(Finish(*s, "short.zip"), Status::Done);
    EXPECT_EQ(server.RequestCount("/9.zip") - before, 1u) << "only the short file is fetched";
    EXPECT_EQ(ReadFile(dir.Path() / "whole.zip"), content);
    EXPECT_EQ(ReadFile(dir.Path() / "short.zip"), content);
}

TEST_F(Downloads, ADamagedRegistryIsSetAsideAndTheServiceStartsEmpty) {
    // The JSON breaks off inside an object, so it cannot be parsed at all.
    WriteFileAtomically(dir.Path() / "downloads.json", "{\"downloads\": [ {\"key\": ");
    auto s = Open();
    EXPECT_TRUE(s->List().empty());
    EXPECT_TRUE(fs::exists(dir.Path() / "downloads.json.damaged-1"));
    ASSERT_TRUE(s->Start(server.Url("/9.zip"), "a.zip"));
    ASSERT_EQ(Finish(*s, "a.zip"), Status::Done);
}

TEST_F(Downloads, DisposeStopsARunningDownloadAndKeepsItsBytes) {
    auto s = Open();
    const auto size = static_cast<std::int64_t>(content.size());
    ASSERT_TRUE(s->Start(server.Url("/stall.zip"), "s.zip", size));
    // Makes sure the transfer is under way before it is disposed. How many of the 1000 bytes have
    // been written by then is open, so the test checks the final content and no Range value.
    server.WaitForRequests("/stall.zip", 1);
    s->Dispose("s.zip");
    EXPECT_FALSE(s->IsRegistered("s.zip"));
    // Started again at once, it resumes after what the first transfer wrote.
    server.ServeFile("/stall.zip", content);
    ASSERT_TRUE(s->Start(server.Url("/stall.zip"), "s.zip", size));
    ASSERT_EQ(Finish(*s, "s.zip"), Status::Done);
    EXPECT_EQ(ReadFile(dir.Path() / "s.zip"), content);
}

TEST_F(Downloads, AResumeAsksForTheRestOfTheSameFileAndAFilePublishedAnewComesWhole) {
    struct Version {
        std::string body, etag, lastModified;
    };
    std::string other = content;
    // Reversing keeps the length at 300000, so the size check cannot tell the two versions apart;
    // only the validators can.
    std::reverse(other.begin(), other.end());
    const std::string monday = "Mon, 28 Dec 2026 10:00:00 GMT", tuesday = "Tue, 29 Dec 2026 10:00:00 GMT";
    // The server's state at the cut download and at the resume, and the If-Range value the resume
    // must send. A strong ETag comes first, then the date; a weak ETag is passed over, and with
    // neither no header is sent.
    struct Case {
        const char* why;
        Version first, then;
        std::optional<std::string> ifRange;
    };
    const Case cases[] = {
        {"unchanged: the rest", {content, "\"v1\"", monday}, {content, "\"v1\"", monday}, "\"v1\""},
        {"published anew", {content, "\"v1\"", monday}, {other, "\"v2\"", monday}, "\"v1\""},
        {"no ETag: the date", {content, "", monday}, {other, "", tuesday}, monday},
        {"a weak ETag: the date", {content, "W/\"v1\"", monday}, {other, "W/\"v2\"", tuesday}, monday},
        {"no validator: a plain range", {content, "", ""}, {content, "", ""}, std::nullopt},
    };
    constexpr std::size_t cut = 120000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The handler follows this pointer at each request, so pointing it elsewhere publishes a
        // new version. It and cutNext are declared before the service and so outlive it.
        const Version* live = &c.first;
        bool cutNext = true;
        server.Route("/pub.zip", [&](const TestHttpRequest& r) {
            TestHttpReply reply{.body = live->body};
            if (!live->etag.empty()) reply.headers.emplace_back("ETag", live->etag);
            if (!live->lastModified.empty()) reply.headers.emplace_back("Last-Modified", live->lastModified);
            // True for the first request of a case only: that answer breaks off after 120000
            // bytes, the next one is complete.
            if (std::exchange(cutNext, false)) {
                reply.misbehave = Misbehave::CutBody;
                reply.bodyBytes = cut;
                return reply;
            }
            const auto range = r.Header("Range");
            const auto ifRange = r.Header("If-Range");
            // The server's side of the rule: the range counts if no If-Range came or if it equals
            // the current validator. In "published anew" the resume sends "v1" while "v2" is live,
            // so the whole new body goes out with status 200.
            const bool same =
                !ifRange || (*ifRange == (live->etag.empty() ? live->lastModified : live->etag) &&
                             !ifRange->starts_with("W/"));
            if (range && same) {
                // Skips the six characters of "bytes="; stoul then stops at the dash, so
                // "bytes=120000-" gives 120000 and the Content-Range reads 120000-299999/300000.
                const std::size_t from = std::stoul(range->substr(6));
                reply.status = 206;
                reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                                std::to_string(live->body.size() - 1) + "/" +
                                                                std::to_string(live->body.size()));
                reply.body = live->body.substr(from);
            }
            return reply;
        });
        // The key is the same in each case, so the finished file of the previous one has to go
        // before the service opens.
        fs::remove_all(dir.Path() / "pub");
        auto s = Open();
        const auto size = static_cast<std::int64_t>(content.size());
        ASSERT_TRUE(s->Start(server.Url("/pub.zip"), "pub/a.zip", size));
        ASSERT_EQ(Finish(*s, "pub/a.zip"), Status::Failed);
        ASSERT_EQ(fs::file_size(Part("pub/a.zip")), cut);
        // Frees the key for the second Start. The partial bytes stay, and the validator of the
        // first answer must stay known too, since the next request has to send it.
        s->Dispose("pub/a.zip");

        live = &c.then;
        ASSERT_TRUE(s->Start(server.Url("/pub.zip"), "pub/a.zip", size));
        ASSERT_EQ(Finish(*s, "pub/a.zip"), Status::Done) << s->Find("pub/a.zip")->error;
        EXPECT_EQ(server.Requests().back().Header("Range"), "bytes=" + std::to_string(cut) + "-");
        EXPECT_EQ(server.Requests().back().Header("If-Range"), c.ifRange);
        EXPECT_TRUE(ReadFile(dir.Path() / "pub/a.zip") == c.then.body);
        // Nothing is left beside the finished file.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "pub"), fs::directory_iterator()), 1);
        s->Dispose("pub/a.zip");
    }
}
