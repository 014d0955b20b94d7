// The camera models' URLs, the parts of a camera URL, one HTTP request against canned answers,
// the source factory and the models' format pages.
#include <gtest/gtest.h>

#include "SourceTestSupport.h"
#include "foundation/VideoCtrl.h"
#include "platform/NamedEvent.h"
#include "sources/CameraModels.h"
#include "sources/CameraUrl.h"
#include "sources/HttpStream.h"
#include "sources/ModelPages.h"
#include "sources/SourceFactory.h"

namespace ocv {
namespace {

DeviceInfo Info(int32_t type, const std::string& base, int w = 0, int h = 0) {
    DeviceInfo d;
    d.deviceType = type;
    d.deviceName = base;
    d.frameWidth = w;
    d.frameHeight = h;
    return d;
}

TEST(CameraUrls, EachModelBuildsItsPathFromTheRecord) {
    struct Row {
        DeviceInfo info;
        int quality, subType, cameraNo, size;
        const char* url;
    };
    const Row rows[] = {
        {Info(DEVICE_AXIS, "http://cam:8080/", 320, 240), 0, 0, 0, 0,
         "http://cam:8080/axis-cgi/mjpg/video.cgi?resolution=320x240"},
        {Info(DEVICE_AXIS, "http://cam\\", 320, 240), 0, 0, 0, 0,
         "http://cam\\axis-cgi/mjpg/video.cgi?resolution=320x240"},
        {Info(DEVICE_AXIS, "http://axis", 704, 480), 0, 3, 1, 0,
         "http://axis/axis-cgi/mjpg/video.cgi?camera=2&resolution=704x480"},
        // The camera number only counts for type 3.
        {Info(DEVICE_AXIS, "http://axis", 704, 480), 0, 1, 1, 0,
         "http://axis/axis-cgi/mjpg/video.cgi?resolution=704x480"},
        {Info(DEVICE_PANASONIC, "http://kx", 640, 480), 0, 0, 0, 0,
         "http://kx/nphMotionJpeg?Resolution=640x480&Quality=Motion"},
        {Info(DEVICE_PANASONIC, "http://kx", 640, 480), 2, 0, 0, 0,
         "http://kx/nphMotionJpeg?Resolution=640x480&Quality=Clarity"},
        {Info(DEVICE_PANASONIC, "http://kx", 640, 480), 3, 0, 0, 0,
         "http://kx/nphMotionJpeg?Resolution=640x480&Quality="},
        {Info(DEVICE_VIVOTEK, "http://viv/"), 2, 0, 0, 1,
         "http://viv/cgi-bin/video.jpg?cam=1&quality=3&size=2"},
        {Info(DEVICE_VIVOTEK, "http://viv/"), 2, 0, 4, 1,
         "http://viv/cgi-bin/quad.jpg?quality=3&size=2"},
        // The VS2101 ignores the camera number.
        {Info(DEVICE_VIVOTEK, "http://viv/"), 2, 1, 2, 1,
         "http://viv/cgi-bin/video.jpg?quality=3&size=2"},
        {Info(DEVICE_MEGACHIPS, "http://mc"), 0, 0, 0, 0, "http://mc/GetData.cgi"},
        {Info(DEVICE_MEGACHIPS, "http://mc/"), 0, 0, 0, 0, "http://mc//GetData.cgi"},
        {Info(DEVICE_LOCAL_CAPTURE, "x"), 0, 0, 0, 0, ""},
    };
    for (Row row : rows) {
        row.info.quality = row.quality;
        row.info.subType = row.subType;
        row.info.cameraNo = row.cameraNo;
        row.info.size = row.size;
        EXPECT_EQ(BuildStreamUrl(row.info), row.url);
    }
    DeviceInfo peer = Info(DEVICE_PEER_INSTANCE, "http://peer:8080");
    peer.quality = 80;
    peer.password = "pw&1";
    EXPECT_EQ(BuildStreamUrl(peer), "http://peer:8080/MotionJpeg?Quality=80&Password=pw&1");
    EXPECT_EQ(ReaderVariantOf(DEVICE_MEGACHIPS), kReaderVariantB);
    EXPECT_EQ(ReaderVariantOf(DEVICE_AXIS), kReaderVariantA);
    for (auto [in, out] :
         {std::pair{"http://user:secret@cam:80/a?b=c@d", "http://user:***@cam:80/a?b=c@d"},
          {"http://user@cam/a", "http://user@cam/a"},
          {"http://cam/a?x=1:2@3", "http://cam/a?x=1:2@3"}})
        EXPECT_EQ(CMJpegInterface::UrlForLog(in), out);
}

TEST(CameraUrls, ParseSplitsTheAuthorityAndRefusesBadPorts) {
    struct Row {
        const char* text;
        bool ok;
        const char* userInfo;
        const char* host;
        int port;
        const char* pathAndQuery;
    };
    const Row rows[] = {
        {"HTTP://u:p@ss@cam:8080/a?b=c@d#f", true, "u:p@ss", "cam", 8080, "/a?b=c@d#f"},
        {"rtsp://[::1]:554/live", true, "", "::1", 554, "/live"},
        {"http://cam?x=1", true, "", "cam", 0, "?x=1"},
        {"http://cam:65535", true, "", "cam", 65535, ""},
        {"http://cam:0/", false},
        {"http://cam:65536/", false},
        {"http://cam:x/", false},
        {"http://u@:80/", false},
        {"http://[::1/", false},
        {"cam/path", false},
        {"http://cam a/", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::string why;
        std::optional<CameraUrl> u = ParseCameraUrl(row.text, why);
        ASSERT_EQ(u.has_value(), row.ok) << why;
        if (!u) continue;
        EXPECT_EQ(u->scheme, row.text[0] == 'r' ? "rtsp" : "http");
        EXPECT_EQ(u->userInfo, row.userInfo);
        EXPECT_EQ(u->host, row.host);
        EXPECT_EQ(u->port, row.port);
        EXPECT_EQ(u->pathAndQuery, row.pathAndQuery);
    }
}

TEST(HttpStream, OpensOnTheFinalAnswerOnly) {
    using R = CHttpStream::OpenResult;
    struct Row {
        const char* name;
        std::string answer;
        R result;
        long status;
        const char* body;
    };
    const std::string pic = "Content-Type: image/jpeg\r\nContent-Length: 3\r\n\r\nabc";
    const Row rows[] = {
        {"plain", "HTTP/1.1 200 OK\r\n" + pic, R::kOk, 200, "abc"},
        {"interim first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n" + pic, R::kOk, 200,
         "abc"},
        {"interim, then cut off", "HTTP/1.1 100 Continue\r\n\r\n", R::kOpenFailed, 0, ""},
        {"an error", "HTTP/1.0 503 Busy\r\nContent-Length: 0\r\n\r\n", R::kOk, 503, ""},
        {"no status line", "no status line here\r\n", R::kNoStatus, 0, ""},
    };
    auto stop = NamedEvent::Create("");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::CannedServer server(row.answer);
        ASSERT_GT(server.Port(), 0);
        CHttpStream http(stop, {2000, 2000});
        ASSERT_EQ(http.Open("http://127.0.0.1:" + std::to_string(server.Port()) + "/"), row.result)
            << http.ErrorText();
        EXPECT_EQ(http.Status(), row.status);
        if (row.result != R::kOk) continue;
        std::string body;
        http.Read([&](const uint8_t* d, size_t n) {
            body.append(reinterpret_cast<const char*>(d), n);
            return true;
        });
        EXPECT_EQ(body, row.body);
    }
}

TEST(SourceFactory, MakesTheSourceOfEachKnownType) {
    auto log = std::make_shared<CLogger>();
    auto view = std::make_shared<FrameNotifier>();
    auto make = [&](int type) { return CreateCameraSource(type, view, log); };
    EXPECT_NE(std::dynamic_pointer_cast<COcvInterface>(make(3)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<CKxInterface>(make(4)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<CAxisInterface>(make(5)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<CVivotekInterface>(make(6)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<CMegaChipsInterface>(make(7)), nullptr);
    for (int t : {1, 2, 8}) EXPECT_NE(make(t), nullptr) << t;
    for (int t : {0, 9, -1}) EXPECT_EQ(make(t), nullptr) << t;
}

class BoxSink : public ILogNotifySink {
public:
    void Notify(const std::string&, int) override {}
    void ShowMessageBox(const std::string& text) override { boxes.push_back(text); }
    std::vector<std::string> boxes;
};

TEST(CameraModels, ConnectRefusesAWrongTypeOrAnEmptyUrlWithABox) {
    test::TestLog log;
    auto sink = std::make_shared<BoxSink>();
    log.Logger()->SetNotifySink(sink);
    CAxisInterface axis(std::make_shared<FrameNotifier>(), log.Logger());
    DeviceInfo wrong = Info(DEVICE_VIVOTEK, "http://127.0.0.1:1");
    EXPECT_EQ(axis.Connect(&wrong), 0);
    DeviceInfo empty = Info(DEVICE_AXIS, "");
    EXPECT_EQ(axis.Connect(&empty), 0);
    EXPECT_EQ(sink->boxes, (std::vector<std::string>{"指定されたデバイスタイプが異なります!",
                                                     "接続先URLの指定がありません!"}));
    EXPECT_EQ(log.Count("接続先URLの指定がありません!"), 1);
    EXPECT_FALSE(axis.IsConnected());
    EXPECT_FALSE(axis.HasFormatPage());
    DeviceInfo d = Info(DEVICE_AXIS, "http://x");
    EXPECT_FALSE(axis.ShowFormatPage(nullptr, &d));
    // Before the first picture: no format, no sample.
    BITMAPINFOHEADER h{};
    h.biWidth = 5;
    EXPECT_TRUE(axis.GetFormat(&h));
    EXPECT_EQ(h.biWidth, 0);
    uint8_t buf[4];
    EXPECT_FALSE(axis.GetSample(buf, sizeof buf));
}

TEST(CameraModels, TerminationEventIsNamedPerObject) {
    auto log = std::make_shared<CLogger>();
    CKxInterface a(nullptr, log), b(nullptr, log);
    EXPECT_NE(a.TerminateEventName(), b.TerminateEventName());
    auto ev = NamedEvent::Open(a.TerminateEventName());
    ASSERT_NE(ev, nullptr);
    EXPECT_FALSE(ev->IsSet());
}

TEST(ModelPages, SizesMapToWidthAndHeightBothWays) {
    DeviceInfo kx = Info(DEVICE_PANASONIC, "http://kx", 640, 480);
    EXPECT_EQ(LoadFormatPage(kx).sizeIndex, 2);
    kx.frameWidth = 800;  // not in the list: shows as 320x240
    FormatPageData page = LoadFormatPage(kx);
    EXPECT_EQ(page.sizeIndex, 1);
    page.sizeIndex = 0;
    page.quality = 2;
    StoreFormatPage(page, kx);
    EXPECT_EQ(kx.frameWidth, 160);
    EXPECT_EQ(kx.frameHeight, 120);
    EXPECT_EQ(kx.quality, 2);

    DeviceInfo axis = Info(DEVICE_AXIS, "http://axis", 352, 240);
    axis.subType = 1;
    EXPECT_EQ(LoadFormatPage(axis).sizeIndex, 1);
    axis.subType = 0;  // 352x240 is not offered for type 0: the first entry is selected
    EXPECT_EQ(LoadFormatPage(axis).sizeIndex, 0);
    EXPECT_EQ(SizeLabels(SizeChoices(DEVICE_AXIS, 3)),
              (std::vector<std::string>{"704x480", "352x240"}));
    page = LoadFormatPage(axis);
    page.subType = 3;
    page.sizeIndex = 0;
    page.cameraNo = 2;
    page.url = "http://axis2/";
    StoreFormatPage(page, axis);
    EXPECT_EQ(axis.deviceName, "http://axis2/");
    EXPECT_EQ(axis.frameWidth, 704);
    EXPECT_EQ(axis.frameHeight, 480);
    EXPECT_EQ(axis.cameraNo, 2);
    EXPECT_TRUE(AxisCameraEnabled(3));
    EXPECT_FALSE(AxisCameraEnabled(2));

    DeviceInfo viv = Info(DEVICE_VIVOTEK, "http://viv");
    page = LoadFormatPage(viv);
    page.cameraNo = 4;
    page.sizeIndex = 2;
    page.quality = 4;
    StoreFormatPage(page, viv);
    EXPECT_EQ(viv.size, 2);
    EXPECT_EQ(viv.quality, 4);
    EXPECT_EQ(viv.cameraNo, 4);
}

TEST(ModelPages, PeerPageKeepsQualityAndPasswordAndEveryPageNeedsAUrl) {
    DeviceInfo peer = Info(DEVICE_PEER_INSTANCE, "http://peer");
    peer.quality = 150;
    peer.password = "x";
    FormatPageData page = LoadFormatPage(peer);
    EXPECT_EQ(page.quality, 100);
    EXPECT_EQ(page.password, "x");
    page.password = "y";
    page.quality = 30;
    StoreFormatPage(page, peer);
    EXPECT_EQ(peer.password, "y");
    EXPECT_EQ(peer.quality, 30);
    std::string message;
    page.url.clear();
    EXPECT_FALSE(ValidateFormatPage(page, message));
    EXPECT_EQ(message, "接続先URLを入力してください!");
    page.url = "http://a";
    EXPECT_TRUE(ValidateFormatPage(page, message));
}

}  // namespace
}  // namespace ocv
