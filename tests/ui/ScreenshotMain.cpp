// Writes the pictures of the dialogs the README shows into a directory (default
// docs/screenshots), each in English and in Japanese, filled with sample records; the motion
// dialog and "Camera Setting" over the camera simulator. With a second argument, the port of an
// FTP server on 127.0.0.1 that lets anonymous users in, the FTP folder browser is taken too.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include "SimCamera.h"
#include "config/SystemInfo.h"
#include "imaging/DibImage.h"
#include "ui/AboutDialog.h"
#include "ui/CameraListDialog.h"
#include "ui/CameraSettingDialog.h"
#include "ui/CapSettingDialog.h"
#include "ui/ConditionSettingDialog.h"
#include "ui/FtpBrowserDialog.h"
#include "ui/FtpDialog.h"
#include "ui/ImageDialog.h"
#include "ui/MotionSettingDialog.h"
#include "ui/PreviewImageDialog.h"
#include "ui/RangeSettingDialog.h"
#include "ui/SheetHooks.h"
#include "ui/SmtpDialog.h"
#include "ui/SystemSettingDialog.h"
#include "ui/UiText.h"
#include "wizard/WizardDriver.h"

namespace {

using namespace ocv;
using Make = std::function<std::unique_ptr<QWidget>()>;

struct Shot {
    const char* name;
    Make make;
    std::function<void(QWidget&)> shown = {};  // steps taken once the window is up
};

template <class W>
W& As(QWidget& w) {
    return static_cast<W&>(w);
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const QString dir =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    QDir().mkpath(dir);
    // The global address comes from a stand-in, not from the router of this machine.
    CurrentSheetHooks().globalAddress = [](std::shared_ptr<NamedEvent>) {
        return std::string("203.0.113.7");
    };

    // Cameras of the list: one per kind of state, with no source behind them.
    ThreadDispatcher dispatcher;
    std::vector<std::unique_ptr<COcvCtrl>> cams;
    struct Cam {
        const char* name;
        int32_t type;
        const char* device;
        uint32_t flags;
        int schedule;
    };
    for (const Cam& c : {Cam{"Front door", 5, "http://admin:secret@192.168.1.20/",
                             STATE_CONNECTED | STATE_MOTION, 0},
                         Cam{"Garden", 1, "HD Webcam C270", 0, 0},
                         Cam{"Garage", 2, "rtsp://192.168.1.30:554/stream1", STATE_CONNECTED, 1}}) {
        auto ctrl = std::make_unique<COcvCtrl>(
            dispatcher, [](int32_t, auto, auto) { return std::shared_ptr<CCamInterface>(); },
            QDir::tempPath().toStdString());
        ctrl->Create();
        OcvParam p = ctrl->Param();
        p.name = c.name;
        p.deviceInfo.deviceType = c.type;
        p.deviceInfo.deviceName = c.device;
        p.schedule.enable = c.schedule;
        ctrl->SetParam(p);
        ctrl->SetState(c.flags, ~c.flags & (STATE_CONNECTED | STATE_MOTION));
        cams.push_back(std::move(ctrl));
    }
    // A moving scene for the motion dialog, and a camera of a known model for "Camera Setting".
    test::SimCamera moving;
    test::SimCamera model;
    if (model.Connect(DEVICE_AXIS, model.Url(), 320, 240) != 1 || !moving.Connected())
        std::fprintf(stderr, "camera simulator not connected\n");

    SystemInfo system = MakeDefaultSystemInfo("/home/user/.local/share/ocuvane");
    system.mailCommandEnable = 1;
    system.pop3Address = "pop.example.org";
    ConditionSetting cond;
    ResetConditions(cond);
    OcvParam param = MakeDefaultOcvParam("/opt/ocuvane");
    param.name = "Entrance";
    param.schedule.enable = param.webServer.enable = 1;
    MotionCapSetting motion;
    motion.motionCaptureThreshold = 0.5f;
    FtpInfo ftp;
    ftp.ftpServerAddress = "ftp.example.net";
    SmtpInfo smtp;
    smtp.mailTo[0] = "guard@example.net";
    smtp.mailSubject = "Motion at _$TIME$_";
    const ModeChoice modes{.live = true};
    const ImageChoice grid{};
    ImageSettings image;
    image.imageFilename = "entrance";
    // A colour gradient as the preview's frame.
    QTemporaryDir temp;
    const QString picturePath = temp.filePath(QStringLiteral("picture.png"));
    QImage picture(320, 240, QImage::Format_RGB888);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            picture.setPixel(x, y, qRgb(x * 255 / 319, y * 255 / 239, 160));
    picture.save(picturePath);
    CDibImage frame;
    frame.LoadFromFile(picturePath.toStdString());
    auto devices = std::make_shared<ocvtest::ListedDevices>(std::vector<CaptureDeviceEntry>{
        {"/dev/video0", "USB Camera", "uvcvideo", "usb-0000:00:14.0-1"}});

    auto sheetPage = [&](int page) {
        return [&, page](QWidget& w) { As<CCapSettingDialog>(w).Tabs()->setCurrentIndex(page); };
    };
    auto wizard = [&](int type, bool back) {
        return [&, type, back](QWidget& w) {
            auto& wiz = As<CSelectCameraDialog>(w);
            if (type < 0) return;
            ocvtest::GoToLastPage(wiz, type);
            if (back) wiz.back();
        };
    };
    auto makeWizard = [&] {
        CameraSelection initial;
        initial.name = "Door";
        return std::make_unique<CSelectCameraDialog>(initial, devices);
    };
    auto makeSheet = [&] { return std::make_unique<CCapSettingDialog>(param); };
    std::vector<Shot> shots = {
        {"camera_list",
         [&] {
             return std::make_unique<CCameraListDialog>([&] {
                 std::vector<const COcvCtrl*> v;
                 for (auto& c : cams) v.push_back(c.get());
                 return v;
             });
         }},
        {"system_log", [&] { return std::make_unique<CSystemSettingDialog>(system); }},
        {"system_mail", [&] { return std::make_unique<CSystemSettingDialog>(system); },
         [](QWidget& w) { w.findChild<QTabWidget*>()->setCurrentIndex(1); }},
        {"start_up", [&] { return std::make_unique<CConditionSettingDialog>(cond); }},
        {"about", [] { return std::make_unique<CAboutDialog>(QStringLiteral("2.2.0")); }},
        {"wizard-connection-type", makeWizard, wizard(-1, false)},
        {"wizard-network-camera", makeWizard, wizard(DEVICE_AXIS, true)},
        {"wizard-axis", makeWizard, wizard(DEVICE_AXIS, false)},
        {"wizard-camera-setting-connected",
         [&] {
             return std::make_unique<CCameraSettingDialog>(*model.Ctrl(), nullptr,
                                                           CCameraSettingDialog::Actions{});
         }},
        {"sheet-live", makeSheet, sheetPage(1)},
        {"sheet-motion", makeSheet, sheetPage(2)},
        {"sheet-schedule", makeSheet, sheetPage(5)},
        {"sheet-broadcast", makeSheet, sheetPage(6)},
        {"motion-setting",
         [&] { return std::make_unique<CMotionSettingDialog>(motion, moving.Ctrl()); },
         [&](QWidget& w) {
             // Enough steps for a few pictures of the moving scene.
             const uint64_t first = moving.Pictures();
             ocvtest::WaitFor(
                 [&] {
                     As<CMotionSettingDialog>(w).PreviewTick();
                     QApplication::processEvents();
                     return moving.Pictures() >= first + 3;
                 },
                 5000);
             As<CMotionSettingDialog>(w).PreviewTick();
         }},
        {"motion-scope",
         [&] {
             BITMAPINFOHEADER format{};
             std::vector<uint8_t> pixels;
             if (moving.Ctrl()->Source()) moving.Ctrl()->Source()->CopySample(format, pixels);
             return std::make_unique<CRangeSettingDialog>(format, pixels,
                                                          RangeRect{40, 30, 260, 200});
         }},
        {"target-ftp", [&] { return std::make_unique<CFTPDialog>(ftp, &modes); }},
        {"target-smtp", [&] { return std::make_unique<CSMTPDialog>(smtp, &modes); }},
        {"target-image", [&] { return std::make_unique<CImageDialog>(image, nullptr, &grid); }},
        {"target-preview",
         [&] { return std::make_unique<CPreviewImageDialog>(frame, image, "Entrance", nullptr); }},
    };
    if (argc > 2) {
        shots.push_back({"target-ftp-browser", [&] {
                             FtpEndpoint endpoint;
                             endpoint.host = "127.0.0.1";
                             endpoint.port = std::atoi(argv[2]);
                             endpoint.anonymous = true;
                             return std::make_unique<CFtpBrowserDialog>(endpoint, "/pictures",
                                                                        nullptr);
                         }});
    }

    bool ok = true;
    for (UiLanguage language : {UiLanguage::English, UiLanguage::Japanese}) {
        SetUiLanguage(language);
        const bool ja = language == UiLanguage::Japanese;
        for (const Shot& shot : shots) {
            // The wizard's pictures carry the language as "-en" or "-ja", the others "_ja".
            const QString name = QString::fromLatin1(shot.name);
            const QString suffix = name.startsWith(QLatin1String("wizard-"))
                                       ? QString::fromLatin1(ja ? "-ja" : "-en")
                                       : QString::fromLatin1(ja ? "_ja" : "");
            std::unique_ptr<QWidget> w = shot.make();
            w->show();
            if (shot.shown) shot.shown(*w);
            for (int i = 0; i < 10; ++i) {
                QApplication::processEvents();
                QThread::msleep(10);
            }
            const QString path = dir + QLatin1Char('/') + name + suffix + QStringLiteral(".png");
            const bool saved = w->grab().save(path);
            ok &= saved;
            std::printf("%s %s (%dx%d)\n", saved ? "wrote" : "FAILED", path.toUtf8().constData(),
                        w->width(), w->height());
        }
    }
    return ok ? 0 : 1;
}
