// A site with cameras that fail, end to end: the headless program against ocv-camsim in its
// fault modes and ffmpeg's MJPEG server, all on loopback.
#include <set>
#include <sstream>

#include "Site.h"
#include "imaging/DibImage.h"
#include "net/NicMgr.h"

using namespace ocv;
using namespace ocvtest;
using Clock = std::chrono::steady_clock;

namespace {

// A GET on loopback; the whole answer until the server closes, or the first `limit` bytes.
std::string HttpGet(int port, const std::string& path, size_t limit = 1 << 22) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = LoopbackAddress(port);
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

// Whether the first whole JPEG of the web server's answer (FF D8 up to the next FF D9) is a
// "NO SIGNAL" picture: black almost everywhere, with some yellow text pixels.
bool ShowsNoSignal(int port, const std::string& path, size_t limit = 1 << 22) {
    const std::string bytes = HttpGet(port, path, limit);
    const size_t start = bytes.find("\xFF\xD8"), end = bytes.find("\xFF\xD9", start + 2);
    CDibImage pic;
    if (start == std::string::npos || end == std::string::npos ||
        !pic.LoadFromMemory(bytes.data() + start, end + 2 - start))
        return false;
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

// The lines of `log` written for camera `name`.
std::string LinesOf(const std::string& log, const std::string& name) {
    std::istringstream in(log);
    std::string out, line;
    while (std::getline(in, line))
        if (line.find("\t" + name + "\t") != std::string::npos) out += line + "\n";
    return out;
}

class CameraFaultsTest : public SiteTest {
protected:
    // ffmpeg serves one client per process: a bounded loop serves the reconnects.
    std::string StartFfmpeg(const std::string& tag) {
        int port = FreeLoopbackPort();
        std::string cmd =
            "for i in 1 2 3 4 5 6 7 8; do ffmpeg -nostdin -loglevel error -re -f lavfi -i "
            "testsrc=size=320x240:rate=10 -c:v mjpeg -q:v 5 -f mpjpeg -content_type "
            "'multipart/x-mixed-replace;boundary=ffmpeg' -listen 1 http://127.0.0.1:" +
            std::to_string(port) + "/video.mjpg; done";
        peers_[tag] = std::make_unique<Process>(std::vector<std::string>{"/bin/sh", "-c", cmd},
                                                File(tag + ".out"), File(tag + ".err"));
        return "http://127.0.0.1:" + std::to_string(port) + "/";
    }
};

}  // namespace

// One run of thirteen cameras. Eleven of every type, two of them broken from the start (garbage,
// and a part that claims 100 MB) and listed first: every good one delivers its first picture
// within 20 s, and no password of a camera or a delivery target reaches the log. Beside them a
// camera that turns to garbage after every few pictures costs a few lines and requests (the
// retry pauses double up to 10 s), and a camera that stops counts as lost (no pictures,
// "NO SIGNAL" on the web server) and then comes back. (A change of the picture size is the
// source's, met with the simulator by its own tests.)
TEST_F(CameraFaultsTest, ThirteenCamerasWithEveryFaultInOneRun) {
    const char* secrets[] = {"pw5secret",  "pw7digest",  "pw3query",  "ftpSecret9",
                             "popSecret9", "urlSecret4"};
    auto withUser = [](const std::string& url, const std::string& password) {
        return "http://cam:" + password + "@" + url.substr(7);
    };
    ConfigDocument doc(dir_);
    AddCamera(doc, "junk", 5, withUser(StartCamSim("junk", {"--garbage-after", "0"}), "urlSecret4"));
    AddCamera(doc, "huge", 5, StartCamSim("huge", {"--huge-length-after", "0"}));
    // This one also delivers by FTP and mail with passwords, to servers that refuse.
    const std::string basic = withUser(
        StartCamSim("basic", {"--auth", "basic", "--user", "cam", "--password", "pw5secret"}),
        "pw5secret");
    auto& v = AddCamera(doc, "axis-basic", 5, basic).param.vistrel;
    const int refused = FreeLoopbackPort();
    v.enableFtp = v.enableSmtp = v.smtp.enablePop3BeforeSmtp = 1;
    v.ftp.ftpServerAddress = v.smtp.smtpServerAddress = v.smtp.pop3ServerAddress = "127.0.0.1";
    v.ftp.ftpServerPort = v.smtp.smtpServerPort = v.smtp.pop3ServerPort = refused;
    v.ftp.ftpUser = v.smtp.pop3User = "cam";
    v.ftp.ftpPassword = "ftpSecret9", v.smtp.pop3Password = "popSecret9";
    v.ftp.ftpLoginRetryCount = 1;
    v.smtp.mailFrom = "cam@example.com", v.smtp.mailTo[0] = "me@example.com";
    const std::string digest = withUser(
        StartCamSim("digest", {"--auth", "digest", "--user", "cam", "--password", "pw7digest"}),
        "pw7digest");
    AddCamera(doc, "mega-digest", 7, digest.substr(0, digest.size() - 1));  // no path
    AddCamera(doc, "peer", 3, StartCamSim("peer")).param.deviceInfo.password = "pw3query";
    for (int32_t type : {4, 5, 6}) {
        std::string tag = "type" + std::to_string(type);
        AddCamera(doc, tag, type, withUser(StartCamSim(tag), "urlSecret4"));
    }
    for (const char* tag : {"plain1", "plain2"}) AddCamera(doc, tag, 5, StartCamSim(tag));
    AddCamera(doc, "ffmpeg", 5, StartFfmpeg("ffmpeg"));
    ASSERT_EQ(doc.cameras.size(), 11u);
    AddCamera(doc, "flaky", 5, StartCamSim("flaky", {"--garbage-after", "5", "--verbose"}));
    const int port = FreeLoopbackPort(), web = FreeLoopbackPort();
    auto& server = AddCamera(doc, "lost", 5, StartCamSim("lost", {}, port)).param.webServer;
    server.enable = server.imodeEnable = 1, server.port = web;
    server.nicIndex = AdapterPositionOf("127.0.0.1");
    Save(doc);
    StartApp();

    std::set<std::string> waiting;
    for (size_t i = 2; i < doc.cameras.size(); ++i) waiting.insert(doc.cameras[i].param.name);
    WaitFor([&] {
        for (auto it = waiting.begin(); it != waiting.end();)
            it = Pictures(*it).empty() ? std::next(it) : waiting.erase(it);
        return waiting.empty();
    }, 20000);
    ASSERT_TRUE(waiting.empty()) << *waiting.begin() << " has no picture after 20 s\n"
                                 << app_->Err();

    // The camera goes away once it has shown its picture on the web server.
    ASSERT_TRUE(WaitFor([&] { return Pictures("lost").size() >= 2; }, 15000)) << app_->Err();
    EXPECT_FALSE(ShowsNoSignal(web, "/SnapJpeg?Quality=80"));
    // (After how long a camera counts as lost is the source's, pinned by its unit test.)
    peers_.erase("lost");
    ASSERT_TRUE(WaitFor(
        [&] { return Count(LinesOf(Log(), "lost"), "[Live] The camera is lost") == 1; }, 20000))
        << Log();
    const auto lostAt = Clock::now();
    const size_t whenLost = Pictures("lost").size();
    EXPECT_TRUE(ShowsNoSignal(web, "/SnapJpeg?Quality=80"));
    EXPECT_TRUE(ShowsNoSignal(web, "/MotionJpeg?Quality=80", 200000));
    // Four picture intervals are watched: none brings a picture.
    std::this_thread::sleep_until(lostAt + std::chrono::seconds(4));
    EXPECT_EQ(Pictures("lost").size(), whenLost) << "no picture while the camera is lost";
    StartCamSim("lost", {}, port);

    // The broken cameras fail to connect, each on its own.
    ASSERT_TRUE(WaitFor([&] {
        return Count(LinesOf(Log(), "junk"), "との接続に失敗しました!") == 1 &&
               Count(LinesOf(Log(), "huge"), "との接続に失敗しました!") == 1;
    }, 20000)) << Log();
    ASSERT_TRUE(WaitFor([&] { return Pictures("lost").size() > whenLost + 1; }, 20000)) << Log();
    EXPECT_FALSE(ShowsNoSignal(web, "/SnapJpeg?Quality=80"));
    // The flaky camera over the first half minute: at most half of a minute's 30 requests and
    // 30 lines, and still retried.
    std::this_thread::sleep_until(started_ + std::chrono::seconds(30));
    const size_t requests = Count(peers_["flaky"]->Err(), "ocv-camsim: GET");
    std::string flaky = LinesOf(Log(), "flaky");
    EXPECT_LE(requests, 15u) << "requests in half a minute";
    EXPECT_GE(requests, 5u) << "the camera is still retried";
    EXPECT_LE(Count(flaky, "\n") - Count(flaky, "[Live]"), 15u) << flaky;
    EXPECT_EQ(Count(flaky, "JPEG start byte is not FFD8!\r\n"), 1u) << flaky;

    EXPECT_EQ(StopApp(), 0);

    const std::string log = Log(), err = app_->Err();
    for (size_t i = 0; i < 11; ++i) {
        const std::string& name = doc.cameras[i].param.name;
        EXPECT_EQ(Count(LinesOf(log, name), "との接続を確立"), i < 2 ? 0u : 1u) << name;
    }
    for (const std::string s : secrets) {
        EXPECT_EQ(log.find(s), std::string::npos) << s << " in log.txt";
        EXPECT_EQ(err.find(s), std::string::npos) << s << " on stderr";
    }
    EXPECT_NE(log.find("http://cam:***@127.0.0.1:"), std::string::npos) << log;
    // The stop writes how often the held-back lines came.
    flaky = LinesOf(log, "flaky");
    EXPECT_EQ(Count(flaky, "JPEG start byte is not FFD8! ... repeated "), 1u) << flaky;
    const std::string lost = LinesOf(log, "lost");
    EXPECT_EQ(Count(lost, "[Live] The camera is lost: no picture is taken.\r\n"), 1u) << lost;
    EXPECT_EQ(Count(lost, "Pictures arrive again: the camera was lost for "), 1u) << lost;
}

// SIGTERM while the connects to cameras that cannot be reached are pending (one refused, one
// whose connection is accepted by nobody and never answered) ends the program within 10 s, a
// generous bound that still lies well before the end of the 16 s a connect waits for its first
// picture, and without a time-out or a failed connect logged.
TEST_F(CameraFaultsTest, SigtermWithUnreachableCamerasEnds) {
    int silent = 0;
    const int listener = LoopbackSocket(silent, true);
    ConfigDocument doc(dir_);
    AddCamera(doc, "refused", 5, "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/");
    AddCamera(doc, "silent", 5, "http://127.0.0.1:" + std::to_string(silent) + "/");
    Save(doc);
    StartApp();
    ASSERT_TRUE(WaitFor([&] { return Count(app_->Err(), "Connecting to") >= 2; }, 10000))
        << app_->Err();
    EXPECT_EQ(StopApp(10000), 0) << "the stop waited for a connect\n" << app_->Err();
    const std::string err = app_->Err();
    for (const char* name : {"refused", "silent"})
        EXPECT_NE(LinesOf(err, name).find("Connecting to"), std::string::npos) << name << err;
    EXPECT_EQ(err.find("接続タイムアウト!"), std::string::npos) << "a stop is no time-out";
    EXPECT_EQ(err.find("との接続に失敗しました!"), std::string::npos);
    ::close(listener);
}
