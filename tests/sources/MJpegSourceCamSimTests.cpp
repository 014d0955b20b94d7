// The Motion-JPEG source against ocv-camsim on loopback: every family path, every framing and
// every fault mode the simulator offers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MJpegCamera.h"
#include "foundation/VideoCtrl.h"
#include "sources/MJpegInterface.h"

namespace ocv {
namespace {

using test::Camera;
using test::CamSim;
using test::Device;
using test::TestLog;
using test::WaitUntil;
using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

constexpr const char* kReadFailed = "MotionJpeg画像取得に失敗しました！";

TEST(MJpegCamSim, EveryModelStreamsFromItsFamilyPath) {
    CamSim sim({"--fps", "25", "--size", "640x480"});
    ASSERT_TRUE(sim.Ok());
    struct Case {
        DeviceInfo info;
        int width, height;
    };
    std::vector<Case> cases;
    DeviceInfo ocv = Device(DEVICE_PEER_INSTANCE, sim.Base());
    ocv.quality = 50;
    ocv.password = "pw";
    cases.push_back({ocv, 640, 480});
    DeviceInfo kx = Device(DEVICE_PANASONIC, sim.Base() + "/");
    kx.frameWidth = 320;
    kx.frameHeight = 240;
    kx.quality = 1;
    cases.push_back({kx, 320, 240});
    DeviceInfo axis = Device(DEVICE_AXIS, sim.Base());
    axis.subType = 3;
    axis.cameraNo = 1;
    axis.frameWidth = 352;
    axis.frameHeight = 240;
    cases.push_back({axis, 352, 240});
    DeviceInfo viv = Device(DEVICE_VIVOTEK, sim.Base());
    viv.cameraNo = 4;  // the four-picture view
    viv.size = 0;      // half size
    cases.push_back({viv, 320, 240});
    cases.push_back({Device(DEVICE_MEGACHIPS, sim.Base()), 640, 480});

    for (Case& c : cases) {
        SCOPED_TRACE(BuildStreamUrl(c.info));
        Camera cam(c.info.deviceType);
        ASSERT_EQ(cam.source->Connect(&c.info), 1) << cam.log.Dump();
        EXPECT_TRUE(cam.source->IsConnected());
        EXPECT_TRUE(cam.source->HasFormatPage());
        ASSERT_TRUE(cam.WaitFrames(4, 5000)) << cam.log.Dump();
        BITMAPINFOHEADER h = cam.Format();
        EXPECT_EQ(h.biWidth, c.width);
        EXPECT_EQ(h.biHeight, c.height);
        EXPECT_EQ(h.biBitCount, 24);
        EXPECT_EQ(h.biSizeImage, MakeRgb24Header(c.width, c.height).biSizeImage);
        EXPECT_EQ(cam.log.Count(kReadFailed), 0) << cam.log.Dump();
        // A healthy stream stops quickly, far below the 3-second limit.
        auto t0 = Clock::now();
        cam.source->Disconnect();
        EXPECT_LT(MsSince(t0), 1000);
        EXPECT_FALSE(cam.source->IsConnected());
        EXPECT_EQ(cam.source->GetSampleSize(), 0u);
        int after = cam.Frames();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(cam.Frames(), after) << "pictures stored after Disconnect";
    }
}

struct FramingCase {
    std::vector<std::string> args;
    int32_t type;  // 5 reads with variant A, 7 with variant B
};

class MJpegFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(MJpegFraming, ReadsEveryPictureWithoutReconnecting) {
    std::vector<std::string> args = {"--fps", "30", "--size", "160x120"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    CamSim sim(args);
    ASSERT_TRUE(sim.Ok());
    Camera cam(GetParam().type);
    DeviceInfo d = Device(GetParam().type, sim.Base());
    d.frameWidth = 160;
    d.frameHeight = 120;
    d.size = 1;  // Vivotek "Standard": the simulator's own size
    ASSERT_EQ(cam.source->Connect(&d), 1) << cam.log.Dump();
    EXPECT_TRUE(cam.WaitFrames(10, 5000)) << cam.log.Dump();
    EXPECT_EQ(cam.log.Count(kReadFailed), 0) << cam.log.Dump();
    EXPECT_EQ(cam.Format().biWidth, 160);
}

INSTANTIATE_TEST_SUITE_P(
    Framings, MJpegFraming,
    ::testing::Values(FramingCase{{}, DEVICE_AXIS}, FramingCase{{"--no-length"}, DEVICE_AXIS},
                      FramingCase{{"--no-crlf-after"}, DEVICE_AXIS},
                      FramingCase{{"--length-case", "mixed", "--no-crlf-after"}, DEVICE_PANASONIC},
                      FramingCase{{"--chunked"}, DEVICE_VIVOTEK},
                      FramingCase{{"--chunked", "--no-length"}, DEVICE_PEER_INSTANCE},
                      FramingCase{{}, DEVICE_MEGACHIPS},
                      FramingCase{{"--no-length"}, DEVICE_MEGACHIPS},
                      FramingCase{{"--no-crlf-after"}, DEVICE_MEGACHIPS},
                      FramingCase{{"--no-crlf-after", "--no-length"}, DEVICE_MEGACHIPS},
                      // An oversized picture with a length is read whole.
                      FramingCase{{"--oversize-after", "2"}, DEVICE_AXIS}));

struct FaultCase {
    std::vector<std::string> args;
    int32_t type;
    const char* logLine;  // the reader's failure line
    int frames = 5;       // pictures seen across at least two reconnections
};

class MJpegFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(MJpegFault, FailedReadIsLoggedAndTheSourceReconnects) {
    std::vector<std::string> args = {"--fps", "30", "--size", "160x120"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    CamSim sim(args);
    ASSERT_TRUE(sim.Ok());
    Camera cam(GetParam().type);
    DeviceInfo d = Device(GetParam().type, sim.Base());
    ASSERT_EQ(cam.source->Connect(&d), 1) << cam.log.Dump();
    // Each connection gives two good pictures before the fault; more pictures than two mean
    // the source reconnected after the failed read.
    ASSERT_TRUE(cam.log.WaitFor(GetParam().logLine, 1, 8000)) << cam.log.Dump();
    EXPECT_TRUE(cam.WaitFrames(GetParam().frames, 5000)) << cam.log.Dump();
    EXPECT_TRUE(cam.source->IsConnected());
    // The repeated failure lines are written once and counted; each failure is followed by
    // the lines of the new attempt.
    cam.source->Disconnect();
    const int failures = cam.log.Count(GetParam().logLine);
    EXPECT_GE(failures, 2) << cam.log.Dump();
    // (a stop between the lines of one failure leaves out the last ones)
    EXPECT_NEAR(cam.log.Count(kReadFailed), failures, 1);
    EXPECT_NEAR(cam.log.Count("[SampleThread] 再度接続を試みます・・・"), failures, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MJpegFault,
    ::testing::Values(
        FaultCase{{"--garbage-after", "2"}, DEVICE_AXIS, "JPEG start byte is not FFD8!"},
        FaultCase{{"--corrupt-after", "2"}, DEVICE_AXIS, "[SampleThread] Loading image failed! ["},
        FaultCase{{"--no-length", "--oversize-after", "2"},
                  DEVICE_AXIS,
                  "[SampleThread] Download Buffer Overflow!!"},
        FaultCase{{"--no-length", "--oversize-after", "2"},
                  DEVICE_MEGACHIPS,
                  "[SampleThread] Download buffer overflow!!"},
        FaultCase{{"--huge-length-after", "2"},
                  DEVICE_AXIS,
                  "[SampleThread] Read MotionJpeg Stream Failed!"},
        FaultCase{{"--drop-after", "2"}, DEVICE_VIVOTEK, "[SampleThread] Read Header Failed!"},
        // A chunked answer cut off without its last chunk is a broken transfer.
        FaultCase{{"--drop-after", "2", "--chunked"},
                  DEVICE_MEGACHIPS,
                  "[SampleThread] Network error! [transfer closed"},
        // Variant A discards two lines after a picture: without the CR LF after it and without
        // a length it swallows the Content-Type line and takes the next picture for headers.
        FaultCase{{"--no-crlf-after", "--no-length"}, DEVICE_AXIS, kReadFailed, 3}));

TEST(MJpegCamSim, StoredPictureEqualsTheCameraPicture) {
    // A still scene gives the same picture every time; the source's copy must be the picture
    // turned into bottom-up BGR rows.
    CamSim sim({"--fps", "10", "--size", "96x64", "--still", "--quality", "90"});
    ASSERT_TRUE(sim.Ok());
    Camera cam(DEVICE_MEGACHIPS);
    DeviceInfo d = Device(DEVICE_MEGACHIPS, sim.Base());
    ASSERT_EQ(cam.source->Connect(&d), 1);
    ASSERT_TRUE(cam.WaitFrames(2, 3000));
    BITMAPINFOHEADER h = cam.Format();
    ASSERT_EQ(h.biWidth, 96);
    ASSERT_EQ(h.biHeight, 64);
    std::vector<uint8_t> sample(h.biSizeImage);
    ASSERT_TRUE(cam.source->GetSample(sample.data(), h.biSizeImage));
    EXPECT_FALSE(cam.source->GetSample(sample.data(), h.biSizeImage - 1));
    // The scene: a yellow square (250, 210, 30) on a gradient; the square's left edge is at
    // width / 8 and its top at height / 3, side min(w, h) / 5.
    uint32_t stride = DibStride(96, 24);
    auto pixel = [&](int x, int yTop) {
        const uint8_t* p = sample.data() + (63 - yTop) * stride + x * 3;
        return std::vector<int>{p[2], p[1], p[0]};  // red, green, blue
    };
    std::vector<int> inSquare = pixel(96 / 8 + 5, 64 / 3 + 5);
    EXPECT_NEAR(inSquare[0], 250, 12);
    EXPECT_NEAR(inSquare[1], 210, 12);
    EXPECT_NEAR(inSquare[2], 30, 12);
    // Bottom rows of the gradient are brighter green than top rows: rows are not upside down.
    EXPECT_GT(pixel(80, 60)[1], pixel(80, 2)[1] + 60);
}

TEST(MJpegCamSim, SinglePictureAnswerIsShownAndRetriedAfterTheSinglePicturePause) {
    CamSim sim({"--fps", "10", "--size", "160x120", "--max-clients", "0"});
    ASSERT_TRUE(sim.Ok());
    Camera cam(DEVICE_AXIS);
    cam.Shorten(2000, 1500, 16000);
    DeviceInfo d = Device(DEVICE_AXIS, sim.Base());
    d.frameWidth = 160;
    d.frameHeight = 120;
    ASSERT_EQ(cam.source->Connect(&d), 1) << cam.log.Dump();
    auto t0 = Clock::now();
    EXPECT_EQ(cam.Format().biWidth, 160);
    ASSERT_TRUE(cam.log.WaitFor("[SampleThread] 最大接続数エラー [", 1, 2000));
    EXPECT_TRUE(cam.log.WaitFor("[SampleThread] 10秒後に再度接続を試みます・・・ [", 1, 2000));
    // The retry's identical error line is counted rather than written again: the second
    // picture shows the retry, which comes after the pause and not before.
    ASSERT_TRUE(cam.WaitFrames(2, 5000)) << cam.log.Dump();
    EXPECT_GE(MsSince(t0), 1400);
    EXPECT_EQ(cam.log.Count("[SampleThread] 最大接続数エラー ["), 1);
    EXPECT_TRUE(cam.source->IsConnected());
}

TEST(MJpegCamSim, BasicAndDigestAuthenticationFromTheUrl) {
    for (const char* scheme : {"basic", "digest"}) {
        SCOPED_TRACE(scheme);
        CamSim sim({"--fps", "20", "--size", "160x120", "--auth", scheme, "--user", "camuser",
                    "--password", "s3cret"});
        ASSERT_TRUE(sim.Ok());
        {
            Camera cam(DEVICE_AXIS);
            DeviceInfo d = Device(DEVICE_AXIS,
                                  "http://camuser:s3cret@127.0.0.1:" + std::to_string(sim.Port()));
            ASSERT_EQ(cam.source->Connect(&d), 1) << cam.log.Dump();
            EXPECT_TRUE(cam.WaitFrames(3, 3000));
        }
        Camera bad(DEVICE_AXIS);
        bad.Shorten(500, 10000, 1500);
        DeviceInfo d =
            Device(DEVICE_AXIS, "http://camuser:wrong@127.0.0.1:" + std::to_string(sim.Port()));
        EXPECT_EQ(bad.source->Connect(&d), 0);
        EXPECT_GE(bad.log.Count("[SampleThread] HTTPエラーです [HTTPエラーコード 401]"), 2)
            << bad.log.Dump();
        // The password never reaches the log.
        EXPECT_EQ(bad.log.Dump().find("wrong"), std::string::npos);
    }
}

TEST(MJpegCamSim, ResolutionChangeIsANewFirstPicture) {
    CamSim sim(
        {"--fps", "30", "--size", "160x120", "--resize-after", "3", "--resize-to", "320x240"});
    ASSERT_TRUE(sim.Ok());
    Camera cam(DEVICE_AXIS);
    DeviceInfo d = Device(DEVICE_AXIS, sim.Base());
    d.frameWidth = 160;
    d.frameHeight = 120;
    ASSERT_EQ(cam.source->Connect(&d), 1);
    ASSERT_TRUE(cam.WaitFrames(8, 3000));
    // Pictures of the new size take the place of the old ones; the stream itself goes on.
    EXPECT_EQ(cam.Format().biWidth, 320);
    EXPECT_EQ(cam.Format().biHeight, 240);
    EXPECT_EQ(cam.log.Count(kReadFailed), 0);
    EXPECT_EQ(cam.log.Count("The picture size changed from 160x120 to 320x240"), 1)
        << cam.log.Dump();
    std::vector<uint8_t> buf(cam.Format().biSizeImage);
    EXPECT_TRUE(cam.source->GetSample(buf.data(), static_cast<uint32_t>(buf.size())));
}

TEST(MJpegCamSim, StalledStreamTimesOutAndStopEndsAStalledReadQuickly) {
    CamSim sim({"--fps", "30", "--size", "160x120", "--stall-after", "2"});
    ASSERT_TRUE(sim.Ok());
    Camera cam(DEVICE_AXIS);
    MJpegTimings t = cam.source->Timings();
    t.httpTimeoutMs = 1500;
    cam.source->SetTimings(t);
    DeviceInfo d = Device(DEVICE_AXIS, sim.Base());
    ASSERT_EQ(cam.source->Connect(&d), 1);
    // No byte for the HTTP time-out fails the read; the source reconnects.
    ASSERT_TRUE(cam.log.WaitFor("[SampleThread] Network error! [", 1, 9000)) << cam.log.Dump();
    EXPECT_TRUE(cam.log.WaitFor(kReadFailed, 1, 1000));
    EXPECT_TRUE(cam.WaitFrames(4, 3000));
    // Now stalled again: a stop interrupts the wait at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto t0 = Clock::now();
    cam.source->Disconnect();
    EXPECT_LT(MsSince(t0), 1000);
    EXPECT_FALSE(cam.source->IsThreadAlive());
}

// Connects that never see a picture: each failure is logged (repeats counted, not written
// again), retried after its pause, and Connect gives up once the connect wait is over.
TEST(MJpegCamSim, ConnectsWithoutAPictureFailWithTheirLogLines) {
    struct Line {
        const char* text;
        int count;
        bool orMore = false;
    };
    struct Row {
        std::vector<std::string> simArgs;  // empty: nothing listens on the port
        const char* path;
        int singleRetryMs, connectWaitMs;
        std::vector<Line> lines;
    };
    const char* kRetry = "[SampleThread] 2秒後に再度接続を試みます・・・ [";
    const Row rows[] = {
        {{"--http-status", "503"}, "", 10000, 3000,
         {{"[SampleThread] HTTPエラーです [HTTPエラーコード 503]", 2}, {kRetry, 2}}},
        {{}, "", 10000, 1000,
         {{"[SampleThread] URLが開けません [http://127.0.0.1:", 1},
          {"[SampleThread] Network error! [", 1}}},
        {{"--no-status-line"}, "", 10000, 1000,
         {{"[SampleThread] Statusコードが取得できません [http://127.0.0.1:", 1}, {kRetry, 1}}},
        {{"--fps", "30"}, "/no/such/camera/", 10000, 1000,
         {{"[SampleThread] HTTPエラーです [HTTPエラーコード 404]", 1}}},
        {{"--fps", "30", "--stall-after", "0"}, "", 10000, 2000,
         {{"\tERROR\t接続タイムアウト!", 1}}},
        // A single picture without a length is retried instead of ending the thread.
        {{"--fps", "10", "--max-clients", "0", "--single-no-length"}, "", 700, 2500,
         {{"[SampleThread] Contengt-Length was unacquirable. [", 3, true},
          {"接続タイムアウト!", 1}}},
    };
    for (const Row& row : rows) {
        std::unique_ptr<CamSim> sim;
        std::string base = "http://127.0.0.1:" + std::to_string(test::FreePort());
        if (!row.simArgs.empty()) {
            sim = std::make_unique<CamSim>(row.simArgs);
            ASSERT_TRUE(sim->Ok());
            base = sim->Base();
        }
        SCOPED_TRACE(base + row.path);
        Camera cam(DEVICE_AXIS);
        cam.Shorten(2000, row.singleRetryMs, row.connectWaitMs);
        DeviceInfo d = Device(DEVICE_AXIS, base + row.path);
        EXPECT_EQ(cam.source->Connect(&d), 0);
        for (const Line& line : row.lines) {
            if (line.orMore)
                EXPECT_GE(cam.log.Count(line.text), line.count) << line.text << cam.log.Dump();
            else
                EXPECT_EQ(cam.log.Count(line.text), line.count) << line.text << cam.log.Dump();
        }
        EXPECT_FALSE(cam.source->IsConnected());
        EXPECT_FALSE(cam.source->IsThreadAlive());
    }
}

TEST(MJpegCamSim, ReconnectsAfterTheServerRestarts) {
    auto sim =
        std::make_unique<CamSim>(std::vector<std::string>{"--fps", "20", "--size", "160x120"});
    ASSERT_TRUE(sim->Ok());
    int port = sim->Port();
    Camera cam(DEVICE_AXIS);
    DeviceInfo d = Device(DEVICE_AXIS, sim->Base());
    ASSERT_EQ(cam.source->Connect(&d), 1);
    ASSERT_TRUE(cam.WaitFrames(3, 3000));
    sim->Stop();
    ASSERT_TRUE(cam.log.WaitFor("[SampleThread] URLが開けません [", 1, 4000)) << cam.log.Dump();
    int before = cam.Frames();
    sim = std::make_unique<CamSim>(std::vector<std::string>{"--fps", "20", "--size", "160x120"},
                                   port);
    ASSERT_TRUE(sim->Ok());
    EXPECT_TRUE(cam.WaitFrames(before + 5, 6000)) << cam.log.Dump();
    EXPECT_TRUE(cam.source->IsConnected());
}

// Plays the user of the format page: OK with changed choices, or cancel.
class FakeDialogHost : public IDialogHost {
public:
    bool accept = true;
    int width = 320, height = 240;
    int32_t shownType = 0;
    bool RunFormatPage(int32_t deviceType, DeviceInfo& info) override {
        shownType = deviceType;
        if (!accept) return false;
        info.frameWidth = width;
        info.frameHeight = height;
        return true;
    }
    bool RunDevicePage(int32_t, DeviceInfo&) override { return true; }
};

TEST(MJpegCamSim, ViewConnectsThroughTheFactoryAndTheFormatPageReconnects) {
    CamSim sim({"--fps", "20"});
    ASSERT_TRUE(sim.Ok());
    TestLog log;
    CVideoCtrl view(log.Logger(), CreateCameraSource);
    std::atomic<int> frames{0};
    view.SetFrameListener([&] { frames.fetch_add(1); });
    view.OnSize(400, 400);
    DeviceInfo d = Device(DEVICE_PANASONIC, sim.Base());
    d.frameWidth = 160;
    d.frameHeight = 120;
    ASSERT_TRUE(view.Connect(d)) << log.Dump();
    EXPECT_EQ(view.GetFrameWidth(), 160);
    EXPECT_TRUE(WaitUntil([&] { return frames.load() >= 2; }, 3000));
    // Letter-boxed into the 400 x 400 view.
    auto source = std::dynamic_pointer_cast<CCamSource>(view.Source());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->DisplayRect(), (Rect{0, 50, 400, 350}));

    FakeDialogHost host;
    host.accept = false;
    EXPECT_FALSE(view.ShowFormatPage(&host));
    EXPECT_EQ(host.shownType, DEVICE_PANASONIC);
    EXPECT_TRUE(view.IsConnected());
    EXPECT_EQ(view.GetDeviceInfo().frameWidth, 160);

    host.accept = true;
    EXPECT_TRUE(view.ShowFormatPage(&host)) << log.Dump();
    EXPECT_EQ(view.GetDeviceInfo().frameWidth, 320);
    EXPECT_EQ(view.GetFrameWidth(), 320);
    EXPECT_EQ(view.GetFrameHeight(), 240);
    // The device page does nothing for a network camera.
    EXPECT_FALSE(view.HasDevicePage());
    EXPECT_FALSE(view.ShowDevicePage(&host));
    EXPECT_TRUE(view.IsConnected());
    view.Disconnect();
    EXPECT_FALSE(view.IsConnected());
}

TEST(MJpegCamSim, AbandonedSampleThreadNeverTouchesItsSourceAgain) {
    CamSim sim({"--fps", "30", "--size", "160x120"});
    ASSERT_TRUE(sim.Ok());
    {
        Camera cam(DEVICE_AXIS);
        MJpegTimings t = cam.source->Timings();
        t.stopWaitMs = 0;  // give up on the thread at once
        cam.source->SetTimings(t);
        DeviceInfo d = Device(DEVICE_AXIS, sim.Base());
        d.frameWidth = 160;
        d.frameHeight = 120;
        int joinedRounds = 0;
        for (int round = 0; round < 3; ++round) {
            std::string name = cam.source->TerminateEventName();
            ASSERT_EQ(cam.source->Connect(&d), 1) << cam.log.Dump();
            ASSERT_TRUE(cam.WaitFrames(cam.Frames() + 3, 3000));
            cam.source->Disconnect();
            // A thread that did not end at once is left behind with its own event still set,
            // and the source goes on with a new one; a thread that ended in time was joined
            // and the event is reused. Either way nothing arrives after the disconnect.
            if (cam.source->TerminateEventName() == name) ++joinedRounds;
            int after = cam.Frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(cam.Frames(), after);
            EXPECT_EQ(cam.source->GetSampleSize(), 0u);
        }
        ASSERT_EQ(cam.source->Connect(&d), 1) << "joined rounds: " << joinedRounds;
        // The source is destroyed while its last thread may still be finishing.
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// A camera nobody looks at keeps its newest picture undecoded; the next copy decodes it.
TEST(MJpegCamSim, AnIdleSourceDecodesNothingYetHandsOutTheNewestPicture) {
    CamSim sim({"--size", "160x120", "--fps", "20"});
    ASSERT_TRUE(sim.Ok());
    auto view = std::make_shared<FrameNotifier>();
    Camera cam(DEVICE_AXIS, view);
    DeviceInfo d = Device(DEVICE_AXIS, sim.Base() + "/");
    d.frameWidth = 160;
    d.frameHeight = 120;
    ASSERT_EQ(cam.source->Connect(&d), 1) << cam.log.Dump();
    CMJpegInterface& src = *cam.source;
    const uint32_t size = src.GetSampleSize();
    std::vector<uint8_t> first(size), later(size);
    ASSERT_TRUE(src.GetSample(first.data(), size));
    uint64_t decoded0 = src.DecodedPictures(), received0 = src.ReceivedPictures();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_GE(src.ReceivedPictures(), received0 + 10) << "the stream goes on";
    EXPECT_EQ(src.DecodedPictures(), decoded0) << "nothing decoded while idle";
    // The next copy decodes the newest picture that had arrived when it was asked for.
    uint64_t newest = src.ReceivedPictures();
    ASSERT_TRUE(src.GetSample(later.data(), size));
    EXPECT_GE(src.SamplePicture(), newest);
    EXPECT_EQ(src.DecodedPictures(), decoded0 + 1);
    EXPECT_NE(first, later) << "the scene moved";
    // A view that listens gets every picture decoded as it comes.
    std::atomic<int> painted{0};
    view->Set([&] { ++painted; });
    uint64_t decoded1 = src.DecodedPictures(), received1 = src.ReceivedPictures();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    view->Clear();
    EXPECT_GE(src.DecodedPictures() - decoded1 + 2, src.ReceivedPictures() - received1);
    EXPECT_GE(painted.load(), 15);
    src.Disconnect();
    EXPECT_EQ(cam.log.Count("Loading image failed"), 0) << cam.log.Dump();
}

TEST(MJpegCamSim, AnIdleSourceStillReportsACorruptPictureWhenItIsCopied) {
    CamSim sim({"--size", "160x120", "--fps", "20", "--corrupt-after", "5"});
    ASSERT_TRUE(sim.Ok());
    Camera cam(DEVICE_AXIS, std::make_shared<FrameNotifier>());
    DeviceInfo d = Device(DEVICE_AXIS, sim.Base() + "/");
    ASSERT_EQ(cam.source->Connect(&d), 1) << cam.log.Dump();
    std::vector<uint8_t> buf(cam.source->GetSampleSize());
    // Copied now and then, as an interval capture does: the bad picture is reported by the
    // reader (header unreadable) or by the copy that decodes it, and the source goes on.
    EXPECT_TRUE(WaitUntil(
        [&] {
            cam.source->GetSample(buf.data(), static_cast<uint32_t>(buf.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(90));
            return cam.log.Count("Loading image failed") + cam.log.Count(kReadFailed) > 0;
        },
        15000))
        << cam.log.Dump();
    EXPECT_TRUE(cam.source->IsConnected());
}

}  // namespace
}  // namespace ocv
