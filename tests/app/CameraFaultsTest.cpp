// A site with cameras that fail, end to end: the headless program against ocv-camsim in its
// fault modes and ffmpeg's MJPEG server, all on loopback.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <regex>

#include "Process.h"
#include "config/ConfigDocument.h"
#include "foundation/Logger.h"
#include "imaging/DibImage.h"
#include "net/NicMgr.h"
#include "platform/Files.h"

using namespace ocv;
using namespace ocvtest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kOcuvane = std::string(OCV_BINARY_DIR) + "/app/ocuvane";
const std::string kCamSim = std::string(OCV_BINARY_DIR) + "/tools/ocv-camsim";

int64_t MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// A GET on loopback; the whole answer until the server closes, or the first `limit` bytes.
std::string HttpGet(int port, const std::string& path, size_t limit = 1 << 22) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string out;
    timeval tv{5, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        std::string req = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        ::send(s, req.data(), req.size(), MSG_NOSIGNAL);
        char buf[65536];
        while (out.size() < limit) {
            ssize_t n = ::recv(s, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(s);
    return out;
}

// The first whole JPEG in `bytes` (FF D8 up to the next FF D9).
std::string FirstJpeg(const std::string& bytes) {
    size_t start = bytes.find("\xFF\xD8");
    size_t end = start == std::string::npos ? start : bytes.find("\xFF\xD9", start + 2);
    return end == std::string::npos ? "" : bytes.substr(start, end + 2 - start);
}

// A "NO SIGNAL" picture: black almost everywhere, with some yellow text pixels.
bool LooksLikeNoSignal(const std::string& jpeg) {
    CDibImage pic;
    if (!pic.LoadFromMemory(jpeg.data(), jpeg.size())) return false;
    size_t black = 0, yellow = 0, all = 0;
    for (int y = 0; y < pic.Height(); ++y) {
        const uint8_t* row = pic.GetBits() + static_cast<size_t>(y) * pic.Stride();
        for (int x = 0; x < pic.Width(); ++x, ++all) {
            int b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
            if (r < 40 && g < 40 && b < 40) ++black;
            if (r > 180 && g > 180 && b < 100) ++yellow;
        }
    }
    return black > all * 9 / 10 && yellow > 20;
}

struct Cam {
    Cam(std::string n, int32_t t, std::string u, bool g = true,
        std::function<void(CameraConfig&)> a = {})
        : name(std::move(n)), type(t), url(std::move(u)), good(g), adjust(std::move(a)) {}
    std::string name;
    int32_t type;
    std::string url;
    bool good;
    std::function<void(CameraConfig&)> adjust;
};

class CameraFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ocvfaultsXXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override {
        app_.reset();
        peers_.clear();
        if (!HasFailure()) RemoveDirectoryTree(dir_);
    }
    // Starts a simulator with these options and returns its port.
    int StartCamSim(const std::string& tag, std::vector<std::string> args, int port = 0) {
        std::vector<std::string> argv{kCamSim, "--port", std::to_string(port), "--fps", "10"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto p = std::make_unique<Process>(argv, JoinPath(dir_, tag + ".out"),
                                           JoinPath(dir_, tag + ".err"));
        std::smatch m;
        std::string out;
        std::regex re("127\\.0\\.0\\.1:(\\d+)");
        EXPECT_TRUE(WaitFor(
            [&] {
                out = p->Out();
                return std::regex_search(out, m, re);
            },
            10000));
        peers_[tag] = std::move(p);
        return std::stoi(m[1].str());
    }
    // ffmpeg serves one client per process: a bounded loop serves the reconnects.
    int StartFfmpeg(const std::string& tag) {
        int port = FreeLoopbackPort();
        std::string cmd =
            "for i in 1 2 3 4 5 6 7 8; do ffmpeg -nostdin -loglevel error -re -f lavfi -i "
            "testsrc=size=320x240:rate=10 -c:v mjpeg -q:v 5 -f mpjpeg -content_type "
            "'multipart/x-mixed-replace;boundary=ffmpeg' -listen 1 http://127.0.0.1:" +
            std::to_string(port) + "/video.mjpg; done";
        peers_[tag] =
            std::make_unique<Process>(std::vector<std::string>{"/bin/sh", "-c", cmd},
                                      JoinPath(dir_, tag + ".out"), JoinPath(dir_, tag + ".err"));
        return port;
    }
    std::string PicturesOf(const std::string& name) const { return JoinPath(dir_, name); }
    // Writes the configuration: every camera takes a picture a second into its own directory.
    void Configure(const std::vector<Cam>& cams) {
        CLogger quiet;
        ConfigDocument doc(dir_);
        for (const Cam& c : cams) {
            CameraConfig cam = doc.NewCamera();
            cam.param.name = c.name;
            cam.param.deviceInfo.deviceType = c.type;
            cam.param.deviceInfo.deviceName = c.url;
            cam.param.deviceInfo.frameWidth = 320;
            cam.param.deviceInfo.frameHeight = 240;
            cam.conditions.autoCapture = 1;
            auto& live = cam.param.vistrel;
            live.enableVistrel = 1;
            live.vistrelTimer = 1000;
            live.enableLocal = 1;
            CreateDirectoryOne(PicturesOf(c.name));
            live.local.saveDirectoryName = PicturesOf(c.name);
            live.local.image.imageFilename = "live";
            live.local.image.enableAddNameCounter = 1;
            live.local.image.enableAddNameDate = 0;
            live.local.image.enableAddNameTime = 0;
            live.local.image.enablePrintDate = live.local.image.enablePrintTime = 0;
            live.local.image.enablePrintName = 0;
            if (c.adjust) c.adjust(cam);
            doc.cameras.push_back(std::move(cam));
        }
        ASSERT_TRUE(doc.SaveConfiguration(quiet));
    }
    void StartApp(const std::string& tag = "app") {
        app_ = std::make_unique<Process>(
            std::vector<std::string>{kOcuvane, "--headless", "--dir", dir_},
            JoinPath(dir_, tag + ".out"), JoinPath(dir_, tag + ".err"));
        started_ = Clock::now();
    }
    // Stops the program; its exit code, -1 when it did not end within `ms`.
    int StopApp(int ms = 10000) {
        app_->Signal(SIGTERM);
        int rc = app_->Wait(ms);
        return rc;
    }
    std::vector<std::string> Pictures(const std::string& name) const {
        std::vector<std::string> out;
        if (!DirectoryExists(PicturesOf(name))) return out;
        for (auto& e : fs::directory_iterator(PicturesOf(name)))
            if (e.is_regular_file()) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string Log() const { return Process::Read(JoinPath(dir_, "log.txt")); }

    std::string dir_;
    std::map<std::string, std::unique_ptr<Process>> peers_;
    std::unique_ptr<Process> app_;
    Clock::time_point started_;
};

}  // namespace

// Eleven cameras of every type, two of them broken from the start (garbage, and a part that
// claims 100 MB) and listed first: every good camera still delivers its first interval picture
// within 20 seconds, and no password of a camera or a delivery target reaches the log.
TEST_F(CameraFaultsTest, ElevenCamerasTwoBrokenEveryGoodOneDeliversAndNoPasswordIsLogged) {
    const std::vector<std::string> secrets = {"pw5secret",  "pw7digest",   "pw3query",
                                              "ftpSecret9", "smtpSecret9", "popSecret9",
                                              "urlSecret4"};
    std::vector<Cam> cams;
    cams.push_back({"garbage", 5,
                    "http://cam:urlSecret4@127.0.0.1:" +
                        std::to_string(StartCamSim("garbage", {"--garbage-after", "0"})) + "/",
                    false});
    cams.push_back({"huge", 5,
                    "http://127.0.0.1:" +
                        std::to_string(StartCamSim("huge", {"--huge-length-after", "0"})) + "/",
                    false});
    int basic =
        StartCamSim("basic", {"--auth", "basic", "--user", "cam", "--password", "pw5secret"});
    cams.push_back(
        {"axis-basic", 5, "http://cam:pw5secret@127.0.0.1:" + std::to_string(basic) + "/"});
    int digest =
        StartCamSim("digest", {"--auth", "digest", "--user", "cam", "--password", "pw7digest"});
    cams.push_back({"mega-digest", 7, "http://cam:pw7digest@127.0.0.1:" + std::to_string(digest)});
    int peer = StartCamSim("peer", {});
    cams.push_back({"peer", 3, "http://127.0.0.1:" + std::to_string(peer) + "/", true,
                    [](CameraConfig& c) { c.param.deviceInfo.password = "pw3query"; }});
    for (int32_t type : {4, 5, 6}) {
        std::string tag = "type" + std::to_string(type);
        int port = StartCamSim(tag, {});
        cams.push_back(
            {tag, type, "http://cam:urlSecret4@127.0.0.1:" + std::to_string(port) + "/"});
    }
    for (const char* tag : {"plain1", "plain2"}) {
        int port = StartCamSim(tag, {});
        cams.push_back({tag, 5, "http://127.0.0.1:" + std::to_string(port) + "/"});
    }
    cams.push_back(
        {"ffmpeg", 5, "http://127.0.0.1:" + std::to_string(StartFfmpeg("ffmpeg")) + "/"});
    ASSERT_EQ(cams.size(), 11u);
    // One camera also delivers by FTP and mail with passwords, to servers that refuse.
    int refused = FreeLoopbackPort();
    cams[2].adjust = [refused](CameraConfig& c) {
        auto& v = c.param.vistrel;
        v.enableFtp = 1;
        v.ftp.ftpServerAddress = "127.0.0.1";
        v.ftp.ftpServerPort = refused;
        v.ftp.ftpUser = "cam";
        v.ftp.ftpPassword = "ftpSecret9";
        v.ftp.ftpLoginRetryCount = 1;
        v.enableSmtp = 1;
        v.smtp.smtpServerAddress = "127.0.0.1";
        v.smtp.smtpServerPort = refused;
        v.smtp.mailFrom = "cam@example.com";
        v.smtp.mailTo[0] = "me@example.com";
        v.smtp.enablePop3BeforeSmtp = 1;
        v.smtp.pop3ServerAddress = "127.0.0.1";
        v.smtp.pop3ServerPort = refused;
        v.smtp.pop3User = "cam";
        v.smtp.pop3Password = "popSecret9";
    };
    Configure(cams);
    StartApp();
    std::map<std::string, int64_t> firstPicture;
    WaitFor(
        [&] {
            for (const Cam& c : cams)
                if (c.good && !firstPicture.count(c.name) && !Pictures(c.name).empty())
                    firstPicture[c.name] = MsSince(started_);
            return firstPicture.size() == 9;
        },
        20000);
    for (const Cam& c : cams) {
        if (!c.good) continue;
        ASSERT_TRUE(firstPicture.count(c.name)) << c.name << " has no picture after 20 s\n"
                                                << app_->Err();
        EXPECT_LT(firstPicture[c.name], 20000) << c.name;
    }
    // The broken cameras fail to connect, each on its own and once.
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), "との接続に失敗しました!") >= 2; }, 20000))
        << Log();
    EXPECT_EQ(StopApp(), 0);
    std::string log = Log(), err = app_->Err();
    EXPECT_EQ(Count(log, "との接続を確立"), 9u) << log;
    for (const std::string& s : secrets) {
        EXPECT_EQ(log.find(s), std::string::npos) << s << " in log.txt";
        EXPECT_EQ(err.find(s), std::string::npos) << s << " on stderr";
    }
    EXPECT_NE(log.find("http://cam:***@127.0.0.1:"), std::string::npos) << log;
    struct stat st {};
    ASSERT_EQ(::stat(JoinPath(dir_, "log.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A camera that turns to garbage after every few pictures is asked a few times a minute, and its
// failure lines are written once and then counted.
TEST_F(CameraFaultsTest, AGarbageCameraCostsAFewLinesAndRequestsAMinute) {
    int port = StartCamSim("garbage", {"--garbage-after", "5", "--verbose"});
    Configure({Cam{"garbage", 5, "http://127.0.0.1:" + std::to_string(port) + "/"}});
    StartApp();
    std::this_thread::sleep_for(std::chrono::seconds(60));
    std::string log = Log();
    size_t requests = Count(peers_["garbage"]->Err(), "ocv-camsim: GET");
    size_t lines = Count(log, "\tgarbage\t") - Count(log, "[Live]");
    EXPECT_EQ(StopApp(), 0);
    EXPECT_LE(requests, 30u) << "requests in a minute";
    EXPECT_GE(requests, 5u) << "the camera is still retried";
    EXPECT_LE(lines, 30u) << log;
    EXPECT_EQ(Count(log, "JPEG start byte is not FFD8!\r\n"), 1u) << log;
    // The stop writes how often the held-back lines came.
    log = Log();
    EXPECT_EQ(Count(log, "JPEG start byte is not FFD8! ... repeated "), 1u) << log;
}

// A camera switched from 320×240 to 640×480 delivers 640×480 pictures from then on.
TEST_F(CameraFaultsTest, ACameraThatChangesResolutionDeliversTheNewSize) {
    int port =
        StartCamSim("cam", {"--size", "320x240", "--resize-after", "20", "--resize-to", "640x480"});
    Configure({Cam{"cam", 5, "http://127.0.0.1:" + std::to_string(port) + "/"}});
    StartApp();
    auto width = [&](const std::string& file) {
        CDibImage pic;
        return pic.LoadFromFile(JoinPath(PicturesOf("cam"), file)) ? pic.Width() : -1;
    };
    std::vector<int> widths;
    ASSERT_TRUE(WaitFor(
        [&] {
            widths.clear();
            for (const auto& f : Pictures("cam")) widths.push_back(width(f));
            return widths.size() >= 3 && widths.back() == 640 && widths[widths.size() - 2] == 640;
        },
        20000))
        << app_->Err();
    EXPECT_EQ(StopApp(), 0);
    EXPECT_EQ(widths.front(), 320);
    auto first640 = std::find(widths.begin(), widths.end(), 640);
    EXPECT_TRUE(std::all_of(first640, widths.end(), [](int w) { return w == 640; }));
    EXPECT_NE(Log().find("The picture size changed from 320x240 to 640x480"), std::string::npos);
}

// A camera stopped for 30 s: once it counts as lost no picture is taken and the web server shows
// "NO SIGNAL"; when it comes back, pictures flow again.
TEST_F(CameraFaultsTest, ACameraStoppedForThirtySecondsIsLostThenBack) {
    const int port = FreeLoopbackPort(), web = FreeLoopbackPort();
    StartCamSim("cam", {"--size", "320x240"}, port);
    Configure({Cam{"cam", 5, "http://127.0.0.1:" + std::to_string(port) + "/", true,
                   [web](CameraConfig& c) {
                       c.param.webServer.enable = 1;
                       c.param.webServer.imodeEnable = 1;
                       c.param.webServer.port = web;
                       c.param.webServer.nicIndex = AdapterPositionOf("127.0.0.1");
                   }}});
    StartApp();
    ASSERT_TRUE(WaitFor([&] { return Pictures("cam").size() >= 2; }, 15000)) << app_->Err();
    std::string live = FirstJpeg(HttpGet(web, "/SnapJpeg?Quality=80"));
    ASSERT_FALSE(live.empty()) << app_->Err();
    EXPECT_FALSE(LooksLikeNoSignal(live));

    peers_.erase("cam");  // the camera goes away
    auto off = Clock::now();
    ASSERT_TRUE(
        WaitFor([&] { return Log().find("the camera is lost") != std::string::npos; }, 16000))
        << Log();
    EXPECT_GE(MsSince(off), 9000);
    const size_t whenLost = Pictures("cam").size();
    EXPECT_TRUE(LooksLikeNoSignal(FirstJpeg(HttpGet(web, "/SnapJpeg?Quality=80"))));
    EXPECT_TRUE(LooksLikeNoSignal(FirstJpeg(HttpGet(web, "/MotionJpeg?Quality=80", 200000))));
    while (MsSince(off) < 30000) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Pictures("cam").size(), whenLost) << "no picture while the camera is lost";
    EXPECT_EQ(Count(Log(), "[Live] The camera is lost: no picture is taken."), 1u) << Log();

    StartCamSim("cam", {"--size", "320x240"}, port);
    ASSERT_TRUE(WaitFor([&] { return Pictures("cam").size() > whenLost + 1; }, 20000)) << Log();
    EXPECT_FALSE(LooksLikeNoSignal(FirstJpeg(HttpGet(web, "/SnapJpeg?Quality=80"))));
    EXPECT_EQ(StopApp(), 0);
    EXPECT_NE(Log().find("Pictures arrive again: the camera was lost for "), std::string::npos);
}

// Two runs in a row: the counters start at 0 again, yet every picture of the first run stays.
TEST_F(CameraFaultsTest, TwoRunsInARowLeaveEveryPictureOfTheFirst) {
    int port = StartCamSim("cam", {"--size", "320x240"});
    Configure({Cam{"cam", 5, "http://127.0.0.1:" + std::to_string(port) + "/"}});
    std::map<std::string, std::string> first;
    for (int run = 0; run < 2; ++run) {
        StartApp("app" + std::to_string(run));
        size_t before = Pictures("cam").size();
        ASSERT_TRUE(WaitFor([&] { return Pictures("cam").size() >= before + 3; }, 15000))
            << app_->Err();
        ASSERT_EQ(StopApp(), 0);
        if (run == 0)
            for (const auto& f : Pictures("cam"))
                first[f] = Process::Read(JoinPath(PicturesOf("cam"), f));
    }
    for (const auto& [name, bytes] : first)
        EXPECT_EQ(Process::Read(JoinPath(PicturesOf("cam"), name)), bytes) << name;
    auto all = Pictures("cam");
    EXPECT_GE(all.size(), first.size() + 3);
    for (size_t i = 0; i < all.size(); ++i) {
        char want[32];
        std::snprintf(want, sizeof want, "live%04zu.jpg", i);
        EXPECT_EQ(all[i], want) << "the second run goes on with the first free numbers";
    }
}

// SIGTERM 2 s after start-up with a camera that cannot be reached ends the program in 3 s.
TEST_F(CameraFaultsTest, SigtermWithAnUnreachableCameraEndsWithinThreeSeconds) {
    // A listening socket that never accepts: connects complete, nothing ever answers.
    int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(silent, 8), 0);
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len);
    const struct {
        const char* what;
        int port;
    } cases[] = {{"refused", FreeLoopbackPort()}, {"silent", ntohs(a.sin_port)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Configure({Cam{c.what, 5, "http://127.0.0.1:" + std::to_string(c.port) + "/", false}});
        StartApp(c.what);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        auto t0 = Clock::now();
        EXPECT_EQ(StopApp(), 0) << app_->Err();
        EXPECT_LT(MsSince(t0), 3000);
        std::string err = app_->Err();
        EXPECT_NE(err.find("Connecting to"), std::string::npos);
        EXPECT_EQ(err.find("接続タイムアウト!"), std::string::npos) << "a stop is no time-out";
        EXPECT_EQ(err.find("との接続に失敗しました!"), std::string::npos);
        fs::remove(JoinPath(dir_, "ocv.xml"));
    }
    ::close(silent);
}
