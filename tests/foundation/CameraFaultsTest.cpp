// Failing cameras: the retry pauses, repeated log lines, password masking, pictures that change
// size, cameras that go quiet, and connects that run beside the owner thread.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "FakeSource.h"
#include "LogLines.h"
#include "TempDir.h"
#include "foundation/Logger.h"
#include "foundation/RetryBackoff.h"
#include "foundation/UrlMask.h"
#include "platform/NamedEvent.h"

using namespace ocv;

TEST(RetryBackoff, StartsShortDoublesToTheCeilingAndStartsOverOnSuccess) {
    RetryBackoff b;
    const uint32_t expected[] = {10, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120, 10000, 10000};
    for (uint32_t ms : expected) EXPECT_EQ(b.Next(), ms);
    EXPECT_EQ(b.Failures(), 12u);
    b.Reset();
    EXPECT_EQ(b.Next(), 10u);
    EXPECT_EQ(b.NextAtLeast(2000), 2000u) << "a floor the protocol asks for holds";
    RetryBackoff odd(3, 7);
    for (uint32_t ms : {3u, 6u, 7u, 7u}) EXPECT_EQ(odd.Next(), ms);
}

TEST(MaskUrlPassword, HidesEveryPasswordOfAUrl) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://cam:pw@127.0.0.1:45061/axis-cgi/mjpg/video.cgi",
         "http://cam:***@127.0.0.1:45061/axis-cgi/mjpg/video.cgi"},
        {"http://cam:p@ss@host/", "http://cam:***@host/"},
        {"http://cam:pw@host", "http://cam:***@host"},
        {"rtsp://u:secret@h:554/s?x=1", "rtsp://u:***@h:554/s?x=1"},
        {"http://user@host/", "http://user@host/"},
        {"http://host/a@b", "http://host/a@b"},
        {"http://host/MotionJpeg?Quality=3&Password=abc",
         "http://host/MotionJpeg?Quality=3&Password=***"},
        {"http://h/x?pwd=1&PASSWD=2#f", "http://h/x?pwd=***&PASSWD=***#f"},
        {"http://h/x?Password=&q=1", "http://h/x?Password=&q=1"},
        {"cam:pw@host/path", "cam:***@host/path"},
        {"", ""},
        {"no url at all", "no url at all"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskUrlPassword(c.in), c.out) << c.in;
}

TEST(Logger, RepeatedLinesAreWrittenOnceThenCountedAtMostOnceAMinute) {
    TempDir dir;
    CLogger log;
    log.SetPath(dir.File("log.txt"));
    uint32_t now = 1000;
    log.SetTickSource([&] { return now; });
    // (time, text) as a retry loop writes them; the file gets the first of each and the counts.
    const struct {
        uint32_t at;
        const char* text;
    } steps[] = {{1000, "A"},  {1010, "B"},  {1030, "A"},  {1070, "B"}, {30000, "A"},
                 {61000, "A"}, {61001, "B"}, {62000, "C"}, {90000, "A"}};
    for (const auto& s : steps) {
        now = s.at;
        log.ErrorOnce("%s", s.text);
    }
    log.Info("other");  // ordinary lines are never held back
    log.Info("other");
    now = 200000;
    log.EndRepeats();
    log.ErrorOnce("A");  // after the end of a repetition a line is written in full again
    std::vector<std::string> expected = {"ERROR A",
                                         "ERROR B",
                                         "ERROR A ... repeated 2 times",
                                         "ERROR B ... repeated 2 times",
                                         "ERROR C",
                                         "INFORMATION other",
                                         "INFORMATION other",
                                         "ERROR A ... repeated 2 times",
                                         "ERROR A"};
    EXPECT_EQ(MessagesOf(dir.File("log.txt")), expected);
}

TEST(Logger, ALineNotSeenForAMinuteIsWrittenAgainAfterItsCount) {
    TempDir dir;
    CLogger log;
    log.SetPath(dir.File("log.txt"));
    uint32_t now = 0;
    log.SetTickSource([&] { return now; });
    for (uint32_t t : {0u, 500u, 100000u}) {
        now = t;
        log.WarningOnce("gone");
    }
    std::vector<std::string> expected = {"WARRNING gone", "WARRNING gone ... repeated 1 times",
                                         "WARRNING gone"};
    EXPECT_EQ(MessagesOf(dir.File("log.txt")), expected);
}

TEST(Logger, TheLogFileIsCreatedForItsOwnerOnly) {
    TempDir dir;
    CLogger log;
    log.SetPath(dir.File("log.txt"));
    log.Info("Connecting to %s...", MaskUrlPassword("http://cam:pw@host/").c_str());
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("log.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(MessagesOf(dir.File("log.txt"))[0],
              "INFORMATION Connecting to http://cam:***@host/...");
}

TEST(CamSource, APictureOfANewSizeIsANewFirstPicture) {
    TempDir dir;
    auto logger = std::make_shared<CLogger>();
    logger->SetPath(dir.File("log.txt"));
    auto view = std::make_shared<FrameNotifier>();
    int notified = 0;
    view->Set([&] { ++notified; });
    FakeSource src(view, logger);
    DeviceInfo info;
    info.frameWidth = 1;
    ASSERT_EQ(src.Connect(&info), 1);
    src.SetViewSize(100, 100);
    ASSERT_TRUE(src.Feed(4, 2, 1));
    ASSERT_TRUE(src.Feed(4, 2, 2));
    ASSERT_TRUE(src.Feed(8, 2, 3));  // the camera switched its resolution
    EXPECT_EQ(notified, 3);
    BITMAPINFOHEADER f{};
    src.GetFormat(&f);
    EXPECT_EQ(f.biWidth, 8);
    EXPECT_EQ(src.GetSampleSize(), MakeRgb24Header(8, 2).biSizeImage);
    EXPECT_EQ(src.DisplayRect(), CCamSource::LetterBox(8, 2, 100, 100));
    // A copy with the old size gets nothing; a copy with its format gets the new picture.
    std::vector<uint8_t> old(MakeRgb24Header(4, 2).biSizeImage);
    EXPECT_FALSE(src.GetSample(old.data(), static_cast<uint32_t>(old.size())));
    std::vector<uint8_t> px;
    ASSERT_TRUE(src.CopySample(f, px));
    EXPECT_EQ(f.biWidth, 8);
    EXPECT_EQ(px, std::vector<uint8_t>(f.biSizeImage, 3));
    std::vector<std::string> expected = {"INFORMATION The picture size changed from 4x2 to 8x2"};
    EXPECT_EQ(MessagesOf(dir.File("log.txt")), expected);
}

TEST(CamSource, ACameraWithoutNewPicturesIsLostUntilTheyFlowAgain) {
    const struct {
        uint32_t intervalMs;  // between the pictures before the pause
        uint32_t lostAtMs;    // the pause after which the camera counts as lost
    } cases[] = {{100, 10000}, {4000, 20000}};
    for (const auto& c : cases) {
        TempDir dir;
        auto logger = std::make_shared<CLogger>();
        logger->SetPath(dir.File("log.txt"));
        FakeSource src(nullptr, logger);
        uint32_t now = 5000;
        src.SetTickSource([&] { return now; });
        DeviceInfo info;
        info.frameWidth = 1;
        ASSERT_EQ(src.Connect(&info), 1);
        EXPECT_FALSE(src.IsLost()) << "no picture yet: nothing to go stale";
        for (int i = 0; i < 10; ++i, now += c.intervalMs) src.Feed(2, 2, 9);
        now -= c.intervalMs;
        const uint32_t last = now;
        now = last + c.lostAtMs - 1;
        EXPECT_FALSE(src.IsLost()) << c.intervalMs;
        EXPECT_EQ(src.MsSinceLastPicture(), c.lostAtMs - 1);
        now = last + c.lostAtMs;
        EXPECT_TRUE(src.IsLost()) << c.intervalMs;
        now += 5000;
        EXPECT_TRUE(src.IsLost());
        // The last picture stays for those who copy it.
        std::vector<uint8_t> px(src.GetSampleSize());
        EXPECT_TRUE(src.GetSample(px.data(), static_cast<uint32_t>(px.size())));
        src.Feed(2, 2, 9);
        EXPECT_FALSE(src.IsLost());
        auto lines = MessagesOf(dir.File("log.txt"));
        ASSERT_EQ(lines.size(), 2u) << "one line when lost, one when back";
        EXPECT_EQ(lines[0].rfind("WARRNING No new picture for " +
                                     std::to_string(c.lostAtMs / 1000) + " s: the camera is lost",
                                 0),
                  0u)
            << lines[0];
        EXPECT_EQ(lines[1], "INFORMATION Pictures arrive again: the camera was lost for " +
                                std::to_string((c.lostAtMs + 5000) / 1000) + " s");
    }
}

TEST(VideoCtrl, ConnectsRunBesideTheOwnerThreadAndACancelEndsTheWait) {
    std::vector<std::shared_ptr<FakeSource>> made;
    SourceFactory factory = [&](int32_t, std::shared_ptr<FrameNotifier> v,
                                std::shared_ptr<CLogger> l) -> std::shared_ptr<CCamInterface> {
        made.push_back(std::make_shared<FakeSource>(v, l));
        return made.back();
    };
    ThreadDispatcher dispatcher;
    CVideoCtrl slow(nullptr, factory), fast(nullptr, factory), gone(nullptr, factory);
    DeviceInfo hangs, answers;
    hangs.deviceType = answers.deviceType = 5;
    hangs.deviceName = "hangs";
    answers.frameWidth = 1;
    std::vector<std::string> order;
    slow.ConnectAsync(hangs, dispatcher, [&](bool ok) { order.push_back(ok ? "slow+" : "slow-"); });
    gone.ConnectAsync(hangs, dispatcher, [&](bool) { order.push_back("gone"); });
    fast.ConnectAsync(answers, dispatcher,
                      [&](bool ok) { order.push_back(ok ? "fast+" : "fast-"); });
    EXPECT_TRUE(slow.IsConnecting() && fast.IsConnecting());
    // The owner thread goes on at once; the camera that answers is connected while the others
    // still wait.
    for (int i = 0; i < 100 && order.empty(); ++i) dispatcher.ProcessPending(20);
    ASSERT_EQ(order, std::vector<std::string>{"fast+"});
    EXPECT_TRUE(fast.IsConnected());
    EXPECT_TRUE(slow.IsConnecting());
    // A cancel ends the wait without a result; a source that reports its failure is not connected.
    gone.CancelConnect();
    made[0]->RequestStop();
    for (int i = 0; i < 100 && order.size() < 2; ++i) dispatcher.ProcessPending(20);
    EXPECT_EQ(order, (std::vector<std::string>{"fast+", "slow-"}));
    EXPECT_FALSE(slow.IsConnected());
    EXPECT_FALSE(gone.IsConnecting());
    EXPECT_TRUE(CVideoCtrl::WaitForConnectThreads(5000));
    dispatcher.ProcessPending(0);
    EXPECT_EQ(order.size(), 2u);
}
