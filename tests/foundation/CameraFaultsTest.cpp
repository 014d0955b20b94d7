// Failing cameras: the retry pauses, repeated log lines, password masking and cameras that go
// quiet. Connects beside the owner thread and their cancel are run by the program's fault tests.
#include <gtest/gtest.h>

#include "FakeSource.h"
#include "LogLines.h"
#include "TempDir.h"
#include "foundation/Logger.h"
#include "foundation/RetryBackoff.h"
#include "foundation/UrlMask.h"

using namespace ocv;

TEST(RetryBackoff, StartsShortDoublesToTheCeilingAndStartsOverOnSuccess) {
    RetryBackoff b;
    for (uint32_t ms : {10, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120, 10000, 10000})
        EXPECT_EQ(b.Next(), ms);
    EXPECT_EQ(b.Failures(), 12u);
    b.Reset();
    EXPECT_EQ(b.Next(), 10u);
    EXPECT_EQ(b.NextAtLeast(2000), 2000u) << "a floor the protocol asks for holds";
    RetryBackoff odd(3, 7);
    for (uint32_t ms : {3u, 6u, 7u, 7u}) EXPECT_EQ(odd.Next(), ms);
}

TEST(MaskUrlPassword, HidesEveryPasswordOfAUrl) {
    const char* cases[][2] = {
        {"http://cam:p@ss@host/", "http://cam:***@host/"}, {"http://user@host/", "http://user@host/"},
        {"rtsp://u:secret@h:554/s?x=1", "rtsp://u:***@h:554/s?x=1"},
        {"http://h/x?pwd=1&PASSWD=2#f", "http://h/x?pwd=***&PASSWD=***#f"},
        {"http://host/M?Quality=3&Password=abc", "http://host/M?Quality=3&Password=***"},
        {"http://h/x?Password=&q=1", "http://h/x?Password=&q=1"}, {"cam:pw@host/path", "cam:***@host/path"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskUrlPassword(c[0]), c[1]) << c[0];
}

// (time, text) as a retry loop writes them: the file gets the first of each and the counts, at
// most once a minute; a line not seen for a minute is written again after its count.
TEST(Logger, RepeatedLinesAreWrittenOnceThenCountedAtMostOnceAMinute) {
    TempDir dir;
    CLogger log;
    log.SetPath(dir.File("log.txt"));
    uint32_t now = 1000;
    log.SetTickSource([&] { return now; });
    const std::pair<uint32_t, const char*> steps[] = {
        {1000, "A"},  {1010, "B"},  {1030, "A"},  {1070, "B"},
        {30000, "A"}, {61000, "A"}, {61001, "B"}, {62000, "C"}, {90000, "A"}};
    for (const auto& [at, text] : steps) now = at, log.ErrorOnce("%s", text);
    log.Info("other");  // ordinary lines are never held back
    log.Info("other");
    log.EndRepeats();
    // After the end of a repetition a line is written in full again.
    for (uint32_t t : {200000u, 200500u, 300000u}) now = t, log.ErrorOnce("A");
    EXPECT_EQ(MessagesOf(dir.File("log.txt")),
              (std::vector<std::string>{"ERROR A", "ERROR B", "ERROR A ... repeated 2 times",
                                        "ERROR B ... repeated 2 times", "ERROR C",
                                        "INFORMATION other", "INFORMATION other",
                                        "ERROR A ... repeated 2 times", "ERROR A",
                                        "ERROR A ... repeated 1 times", "ERROR A"}));
}

TEST(CamSource, ACameraWithoutNewPicturesIsLostUntilTheyFlowAgain) {
    // The interval between the pictures before the pause, and the pause after which the camera
    // counts as lost.
    for (auto [intervalMs, lostAtMs] : {std::pair<uint32_t, uint32_t>{100, 10000}, {4000, 20000}}) {
        SCOPED_TRACE(intervalMs);
        TempDir dir;
        auto logger = std::make_shared<CLogger>();
        logger->SetPath(dir.File("log.txt"));
        FakeSource src(nullptr, logger);
        uint32_t now = 5000;
        src.SetTickSource([&] { return now; });
        DeviceInfo info;
        info.frameWidth = 1;  // connected, with no sample before the first picture
        ASSERT_EQ(src.Connect(&info), 1);
        EXPECT_FALSE(src.IsLost()) << "no picture yet: nothing to go stale";
        for (int i = 0; i < 10; ++i, now += intervalMs) src.Feed(2, 2, 9);
        now += lostAtMs - intervalMs - 1;  // a millisecond before the pause is long enough
        EXPECT_FALSE(src.IsLost());
        EXPECT_EQ(src.MsSinceLastPicture(), lostAtMs - 1);
        ++now;
        EXPECT_TRUE(src.IsLost());
        now += 5000;
        // The last picture stays for those who copy it.
        std::vector<uint8_t> px(src.GetSampleSize());
        EXPECT_TRUE(src.GetSample(px.data(), static_cast<uint32_t>(px.size())));
        src.Feed(2, 2, 9);
        EXPECT_FALSE(src.IsLost());
        const auto lines = MessagesOf(dir.File("log.txt"));
        ASSERT_EQ(lines.size(), 2u) << "one line when lost, one when back";
        const std::string lost = "WARRNING No new picture for " + std::to_string(lostAtMs / 1000);
        EXPECT_TRUE(lines[0].starts_with(lost + " s: the camera is lost")) << lines[0];
        EXPECT_EQ(lines[1], "INFORMATION Pictures arrive again: the camera was lost for " +
                                std::to_string((lostAtMs + 5000) / 1000) + " s");
    }
}
