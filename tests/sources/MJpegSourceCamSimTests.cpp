// The Motion-JPEG source against ocv-camsim on loopback: every family path, every framing and
// every fault mode the simulator offers.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SourceTestSupport.h"
#include "foundation/VideoCtrl.h"
#include "sources/CameraModels.h"
#include "sources/SourceFactory.h"

namespace ocv {
namespace {

using test::CamSim;
using test::FrameCounter;
using test::TestLog;
using test::WaitUntil;
using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// One camera: a model source with its own log and frame counter.
struct Camera {
    TestLog log;
    FrameCounter counter;
    std::shared_ptr<CMJpegCameraModel> source;

    explicit Camera(int32_t type) {
        source = std::dynamic_pointer_cast<CMJpegCameraModel>(
            CreateCameraSource(type, counter.notifier, log.Logger()));
    }
    int Frames() const { return counter.frames.load(); }
    bool WaitFrames(int n, int timeoutMs) {
        return WaitUntil([&] { return Frames() >= n; }, timeoutMs);
    }
    BITMAPINFOHEADER Format() {
        BITMAPINFOHEADER h{};
        source->GetFormat(&h);
        return h;
    }
    void Shorten(int openRetryMs, int singleRetryMs, int connectWaitMs) {
        MJpegTimings t = source->Timings();
        t.openRetryMs = openRetryMs;
        t.singleRetryMs = singleRetryMs;
        t.connectWaitMs = connectWaitMs;
        source->SetTimings(t);
    }
};

DeviceInfo Device(int32_t type, const std::string& base) {
    DeviceInfo d;
    d.deviceType = type;
    d.deviceName = base;
    d.frameWidth = 640;
    d.frameHeight = 480;
    return d;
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
                      FramingCase{{"--length-case", "lower"}, DEVICE_AXIS},
                      FramingCase{{"--length-case", "upper"}, DEVICE_AXIS},
                      FramingCase{{"--length-case", "mixed", "--no-crlf-after"}, DEVICE_PANASONIC},
                      FramingCase{{"--chunked"}, DEVICE_VIVOTEK},
                      FramingCase{{"--chunked", "--no-length"}, DEVICE_PEER_INSTANCE},
                      FramingCase{{}, DEVICE_MEGACHIPS},
                      FramingCase{{"--no-length"}, DEVICE_MEGACHIPS},
                      FramingCase{{"--no-crlf-after"}, DEVICE_MEGACHIPS},
                      FramingCase{{"--no-crlf-after", "--no-length"}, DEVICE_MEGACHIPS}));

// The pause between pictures bounds the pace of a camera that sends without pause; a camera
// slower than the pause is read at its own pace.
TEST(MJpegCamSim, PauseBetweenPicturesBoundsThePace) {
    struct Row {
        const char* fps;
        int pauseMs;
        int atLeast, atMost;  // pictures stored in one second
    };
    for (const Row& row : {Row{"0", 100, 5, 11}, Row{"0", 40, 12, 26}, Row{"0", 0, 60, 100000},
                           Row{"10", 20, 6, 11}}) {
        SCOPED_TRACE(std::string("fps ") + row.fps + ", pause " + std::to_string(row.pauseMs));
        CamSim sim({"--fps", row.fps, "--size", "160x120"});
        ASSERT_TRUE(sim.Ok());
        Camera cam(DEVICE_AXIS);
        MJpegTimings t = cam.source->Timings();
        t.betweenPicturesMs = row.pauseMs;
        cam.source->SetTimings(t);
        DeviceInfo d = Device(DEVICE_AXIS, sim.Base());
        d.frameWidth = 160;
        d.frameHeight = 120;
        ASSERT_EQ(cam.source->Connect(&d), 1) << cam.log.Dump();
        ASSERT_TRUE(cam.WaitFrames(3, 5000));
        int before = cam.Frames();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        int got = cam.Frames() - before;
        EXPECT_GE(got, row.atLeast);
        EXPECT_LE(got, row.atMost);
        cam.source->Disconnect();
    }
}

TEST(MJpegCamSim, VariantAMisreadsPartsWithoutLengthOrClosingLineAndReconnects) {
    // Variant A discards two lines after a picture. Without the CR LF after the picture and
    // without a length it also swallows the Content-Type line and then takes the next picture
    // for header lines: the read fails and a new request starts.
    CamSim sim({"--fps", "30", "--size", "160x120", "--no-crlf-after", "--no-length"});
    ASSERT_TRUE(sim.Ok());
    Camera cam(DEVICE_AXIS);
    DeviceInfo d = Device(DEVICE_AXIS, sim.Base());
    ASSERT_EQ(cam.source->Connect(&d), 1);
    EXPECT_TRUE(cam.log.WaitFor(kReadFailed, 1, 5000)) << cam.log.Dump();
    EXPECT_TRUE(cam.WaitFrames(2, 3000));
    EXPECT_GE(cam.log.Count("[SampleThread] 再度接続を試みます・・・"), 1);
    // Repeated failures are written once; the stop writes how often they came.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    cam.source->Disconnect();
    EXPECT_GE(cam.log.Count(kReadFailed), 2) << cam.log.Dump();
    EXPECT_NEAR(cam.log.Count(kReadFailed),
                cam.log.Count("[SampleThread] 再度接続を試みます・・・"), 1);
}

struct FaultCase {
    std::vector<std::string> args;
    int32_t type;
    const char* logLine;  // the reader's failure line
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
    EXPECT_TRUE(cam.WaitFrames(5, 5000)) << cam.log.Dump();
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
                  "[SampleThread] Network error! [transfer closed"}));

TEST(MJpegCamSim, OversizedPictureWithLengthIsReadWhole) {
    CamSim sim({"--fps", "30", "--size", "160x120", "--oversize-after", "2"});
    ASSERT_TRUE(sim.Ok());
    Camera cam(DEVICE_AXIS);
    DeviceInfo d = Device(DEVICE_AXIS, sim.Base());
    ASSERT_EQ(cam.source->Connect(&d), 1);
    EXPECT_TRUE(cam.WaitFrames(8, 5000));
    EXPECT_EQ(cam.log.Count(kReadFailed), 0) << cam.log.Dump();
}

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

TEST(MJpegCamSim, SinglePictureWithoutLengthIsRetriedInsteadOfEndingTheThread) {
    CamSim sim({"--fps", "10", "--size", "160x120", "--max-clients", "0", "--single-no-length"});
    ASSERT_TRUE(sim.Ok());
    Camera cam(DEVICE_AXIS);
    cam.Shorten(2000, 700, 2500);
    DeviceInfo d = Device(DEVICE_AXIS, sim.Base());
    EXPECT_EQ(cam.source->Connect(&d), 0);
    EXPECT_GE(cam.log.Count("[SampleThread] Contengt-Length was unacquirable. ["), 3)
        << cam.log.Dump();
    EXPECT_EQ(cam.log.Count("接続タイムアウト!"), 1);
    EXPECT_FALSE(cam.source->IsThreadAlive());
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

TEST(MJpegCamSim, NoPictureWithinTheConnectWaitFailsConnect) {
    CamSim sim({"--fps", "30", "--size", "160x120", "--stall-after", "0"});
    ASSERT_TRUE(sim.Ok());
    Camera cam(DEVICE_AXIS);
    cam.Shorten(2000, 10000, 2000);
    DeviceInfo d = Device(DEVICE_AXIS, sim.Base());
    auto t0 = Clock::now();
    EXPECT_EQ(cam.source->Connect(&d), 0);
    EXPECT_GE(MsSince(t0), 1900);
    EXPECT_EQ(cam.log.Count("\tERROR\t接続タイムアウト!"), 1) << cam.log.Dump();
    EXPECT_FALSE(cam.source->IsConnected());
    EXPECT_FALSE(cam.source->IsThreadAlive());
}

TEST(MJpegCamSim, HttpErrorsAndRefusedConnectionsAreRetriedEveryTwoSeconds) {
    CamSim sim({"--http-status", "503"});
    ASSERT_TRUE(sim.Ok());
    Camera cam(DEVICE_AXIS);
    cam.Shorten(2000, 10000, 3000);
    DeviceInfo d = Device(DEVICE_AXIS, sim.Base());
    EXPECT_EQ(cam.source->Connect(&d), 0);
    EXPECT_EQ(cam.log.Count("[SampleThread] HTTPエラーです [HTTPエラーコード 503]"), 2)
        << cam.log.Dump();
    EXPECT_EQ(cam.log.Count("[SampleThread] 2秒後に再度接続を試みます・・・ ["), 2);

    Camera refused(DEVICE_AXIS);
    refused.Shorten(2000, 10000, 1000);
    DeviceInfo r = Device(DEVICE_AXIS, "http://127.0.0.1:" + std::to_string(test::FreePort()));
    EXPECT_EQ(refused.source->Connect(&r), 0);
    EXPECT_EQ(refused.log.Count("[SampleThread] URLが開けません [http://127.0.0.1:"), 1)
        << refused.log.Dump();
    EXPECT_EQ(refused.log.Count("[SampleThread] Network error! ["), 1);

    CamSim noStatus({"--no-status-line"});
    ASSERT_TRUE(noStatus.Ok());
    Camera ns(DEVICE_AXIS);
    ns.Shorten(2000, 10000, 1000);
    DeviceInfo nsd = Device(DEVICE_AXIS, noStatus.Base());
    EXPECT_EQ(ns.source->Connect(&nsd), 0);
    EXPECT_EQ(ns.log.Count("[SampleThread] Statusコードが取得できません [http://127.0.0.1:"), 1)
        << ns.log.Dump();
    EXPECT_EQ(ns.log.Count("[SampleThread] 2秒後に再度接続を試みます・・・ ["), 1);

    CamSim notFound({});
    ASSERT_TRUE(notFound.Ok());
    Camera nf(DEVICE_AXIS);
    nf.Shorten(2000, 10000, 1000);
    DeviceInfo n = Device(DEVICE_AXIS, notFound.Base() + "/no/such/camera/");
    EXPECT_EQ(nf.source->Connect(&n), 0);
    EXPECT_EQ(nf.log.Count("[SampleThread] HTTPエラーです [HTTPエラーコード 404]"), 1);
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

TEST(MJpegCamSim, SimulatorStopsCleanlyOnSigterm) {
    CamSim sim({"--fps", "20"});
    ASSERT_TRUE(sim.Ok());
    Camera cam(DEVICE_AXIS);
    DeviceInfo d = Device(DEVICE_AXIS, sim.Base());
    ASSERT_EQ(cam.source->Connect(&d), 1);
    int status = sim.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace ocv

namespace ocv {
namespace {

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

}  // namespace
}  // namespace ocv

namespace ocv {
namespace {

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

}  // namespace
}  // namespace ocv
