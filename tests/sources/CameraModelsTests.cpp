#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "SourceTestSupport.h"
#include "foundation/VideoCtrl.h"
#include "platform/NamedEvent.h"
#include "sources/CameraModels.h"
#include "sources/ModelPages.h"
#include "sources/SourceFactory.h"

namespace ocv {
namespace {

DeviceInfo Info(int32_t type, const std::string& base) {
    DeviceInfo d;
    d.deviceType = type;
    d.deviceName = base;
    return d;
}

TEST(CameraUrls, JoinAddsOneSlashUnlessTheBaseEndsWithASeparator) {
    EXPECT_EQ(JoinCameraUrl("http://cam", "a?b"), "http://cam/a?b");
    EXPECT_EQ(JoinCameraUrl("http://cam/", "a?b"), "http://cam/a?b");
    EXPECT_EQ(JoinCameraUrl("http://cam\\", "a?b"), "http://cam\\a?b");
    DeviceInfo axis = Info(DEVICE_AXIS, "http://cam:8080/");
    axis.frameWidth = 320;
    axis.frameHeight = 240;
    EXPECT_EQ(BuildStreamUrl(axis), "http://cam:8080/axis-cgi/mjpg/video.cgi?resolution=320x240");
}

TEST(CameraUrls, EachModelBuildsItsPathFromTheRecord) {
    DeviceInfo ocv = Info(DEVICE_PEER_INSTANCE, "http://peer:8080");
    ocv.quality = 80;
    ocv.password = "pw&1";
    EXPECT_EQ(BuildStreamUrl(ocv), "http://peer:8080/MotionJpeg?Quality=80&Password=pw&1");

    DeviceInfo kx = Info(DEVICE_PANASONIC, "http://kx");
    kx.frameWidth = 640;
    kx.frameHeight = 480;
    const char* words[] = {"Motion", "Standard", "Clarity", ""};
    for (int q = 0; q < 4; ++q) {
        kx.quality = q;
        EXPECT_EQ(BuildStreamUrl(kx),
                  std::string("http://kx/nphMotionJpeg?Resolution=640x480&Quality=") + words[q]);
    }

    DeviceInfo axis = Info(DEVICE_AXIS, "http://axis");
    axis.frameWidth = 704;
    axis.frameHeight = 480;
    axis.subType = 3;
    axis.cameraNo = 1;
    EXPECT_EQ(AxisStreamPath(axis), "axis-cgi/mjpg/video.cgi?camera=2&resolution=704x480");
    axis.subType = 1;  // the camera number only counts for type 3
    EXPECT_EQ(AxisStreamPath(axis), "axis-cgi/mjpg/video.cgi?resolution=704x480");

    DeviceInfo viv = Info(DEVICE_VIVOTEK, "http://viv/");
    viv.quality = 2;
    viv.size = 1;
    viv.cameraNo = 0;
    EXPECT_EQ(BuildStreamUrl(viv), "http://viv/cgi-bin/video.jpg?cam=1&quality=3&size=2");
    viv.cameraNo = 4;  // "ALL"
    EXPECT_EQ(VivotekStreamPath(viv), "cgi-bin/quad.jpg?quality=3&size=2");
    viv.subType = 1;  // VS2101 ignores the camera number
    viv.cameraNo = 2;
    EXPECT_EQ(VivotekStreamPath(viv), "cgi-bin/video.jpg?quality=3&size=2");

    EXPECT_EQ(BuildStreamUrl(Info(DEVICE_MEGACHIPS, "http://mc")), "http://mc/GetData.cgi");
    EXPECT_EQ(BuildStreamUrl(Info(DEVICE_MEGACHIPS, "http://mc/")), "http://mc//GetData.cgi");
    EXPECT_EQ(BuildStreamUrl(Info(DEVICE_LOCAL_CAPTURE, "x")), "");
    EXPECT_EQ(ReaderVariantOf(DEVICE_MEGACHIPS), kReaderVariantB);
    EXPECT_EQ(ReaderVariantOf(DEVICE_AXIS), kReaderVariantA);
}

TEST(CameraUrls, PasswordsAreMaskedInLoggedUrls) {
    EXPECT_EQ(CMJpegInterface::UrlForLog("http://user:secret@cam:80/a?b=c@d"),
              "http://user:***@cam:80/a?b=c@d");
    EXPECT_EQ(CMJpegInterface::UrlForLog("http://user@cam/a"), "http://user@cam/a");
    EXPECT_EQ(CMJpegInterface::UrlForLog("http://cam/a?x=1:2@3"), "http://cam/a?x=1:2@3");
}

TEST(SourceFactory, MakesTheSourceOfEachKnownType) {
    auto log = std::make_shared<CLogger>();
    auto view = std::make_shared<FrameNotifier>();
    EXPECT_NE(std::dynamic_pointer_cast<COcvInterface>(CreateCameraSource(3, view, log)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<CKxInterface>(CreateCameraSource(4, view, log)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<CAxisInterface>(CreateCameraSource(5, view, log)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<CVivotekInterface>(CreateCameraSource(6, view, log)),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<CMegaChipsInterface>(CreateCameraSource(7, view, log)),
              nullptr);
    for (int t : {1, 2, 8}) EXPECT_NE(CreateCameraSource(t, view, log), nullptr) << t;
    for (int t : {0, 9, -1}) EXPECT_EQ(CreateCameraSource(t, view, log), nullptr) << t;

    CVideoCtrl ctrl(log, CreateCameraSource);
    EXPECT_FALSE(ctrl.Connect(Info(9, "http://127.0.0.1:1")));
    EXPECT_EQ(ctrl.Source(), nullptr);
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
    EXPECT_EQ(log.Count("指定されたデバイスタイプが異なります!"), 1);
    EXPECT_EQ(log.Count("接続先URLの指定がありません!"), 1);
    EXPECT_EQ(sink->boxes, (std::vector<std::string>{"指定されたデバイスタイプが異なります!",
                                                     "接続先URLの指定がありません!"}));
    EXPECT_FALSE(axis.IsConnected());
    EXPECT_FALSE(axis.HasFormatPage());
    EXPECT_FALSE(axis.HasDevicePage());
    DeviceInfo d = Info(DEVICE_AXIS, "http://x");
    EXPECT_FALSE(axis.ShowDevicePage(nullptr, &d));
    EXPECT_FALSE(axis.ShowFormatPage(nullptr, &d));
    // Before the first picture: no format, no sample.
    BITMAPINFOHEADER h{};
    h.biWidth = 5;
    EXPECT_TRUE(axis.GetFormat(&h));
    EXPECT_EQ(h.biWidth, 0);
    EXPECT_EQ(axis.GetSampleSize(), 0u);
    uint8_t buf[4];
    EXPECT_FALSE(axis.GetSample(buf, sizeof buf));
}

TEST(CameraModels, TerminationEventIsNamedPerObject) {
    auto log = std::make_shared<CLogger>();
    CKxInterface a(nullptr, log), b(nullptr, log);
    std::regex re("CMJpegSampleGrabberTerminateEvt" + std::to_string(::getpid()) +
                  std::to_string(CurrentThreadId()) + "[0-9]{4,}");
    EXPECT_TRUE(std::regex_match(a.TerminateEventName(), re)) << a.TerminateEventName();
    EXPECT_NE(a.TerminateEventName(), b.TerminateEventName());
    auto ev = NamedEvent::Open(a.TerminateEventName());
    ASSERT_NE(ev, nullptr);
    EXPECT_FALSE(ev->IsSet());
}

TEST(ModelPages, SizesMapToWidthAndHeightBothWays) {
    DeviceInfo kx = Info(DEVICE_PANASONIC, "http://kx");
    kx.frameWidth = 640;
    kx.frameHeight = 480;
    EXPECT_EQ(LoadFormatPage(kx).sizeIndex, 2);
    kx.frameWidth = 800;  // not in the list: shows as 320x240
    EXPECT_EQ(LoadFormatPage(kx).sizeIndex, 1);
    FormatPageData page = LoadFormatPage(kx);
    page.sizeIndex = 0;
    page.quality = 2;
    StoreFormatPage(page, kx);
    EXPECT_EQ(kx.frameWidth, 160);
    EXPECT_EQ(kx.frameHeight, 120);
    EXPECT_EQ(kx.quality, 2);
    EXPECT_EQ(SizeLabels(SizeChoices(DEVICE_PANASONIC, 0)),
              (std::vector<std::string>{"160x120", "320x240", "640x480"}));

    DeviceInfo axis = Info(DEVICE_AXIS, "http://axis");
    axis.subType = 1;
    axis.frameWidth = 352;
    axis.frameHeight = 240;
    EXPECT_EQ(LoadFormatPage(axis).sizeIndex, 1);
    axis.subType = 0;  // 352x240 is not offered for type 0: the first entry is selected
    EXPECT_EQ(LoadFormatPage(axis).sizeIndex, 0);
    EXPECT_EQ(SizeLabels(SizeChoices(DEVICE_AXIS, 0)),
              (std::vector<std::string>{"640x480", "320x240"}));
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
    EXPECT_EQ(VivotekCameraChoices()[viv.cameraNo], "ALL");
    EXPECT_EQ(VivotekQualityChoices()[viv.quality], "Excellent");
    EXPECT_EQ(VivotekSizeChoices()[viv.size], "Double");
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
    EXPECT_STREQ(FormatPageTitle(DEVICE_MEGACHIPS), "Surfeel/TS-LCAM/EG-SIVA24 setup");
}

}  // namespace
}  // namespace ocv
