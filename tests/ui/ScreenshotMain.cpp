// Writes a picture of every dialog into a directory (default docs/screenshots): <dialog>.png in
// English and <dialog>_ja.png in Japanese, filled with sample records.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QTabWidget>

#include "config/SystemInfo.h"
#include "controller/OcvCtrl.h"
#include "platform/Dispatcher.h"
#include "ui/AboutDialog.h"
#include "ui/CameraListDialog.h"
#include "ui/ConditionSettingDialog.h"
#include "ui/LogDialog.h"
#include "ui/SystemSettingDialog.h"
#include "ui/UiText.h"

namespace {

using namespace ocv;

LogEntry Entry(int hour, int minute, int second, const char* name, const char* text, int level) {
    LogEntry e;
    e.status = ToAutomationDate({2026, 12, 8, hour, minute, second}, e.time) ? 0 : 1;
    e.name = name;
    e.text = text;
    e.level = level;
    return e;
}

bool Save(QDialog& dlg, const QString& dir, const QString& name) {
    dlg.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool ok = dlg.grab().save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", path.toUtf8().constData(),
                dlg.width(), dlg.height());
    dlg.hide();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    QDir().mkpath(dir);

    ThreadDispatcher dispatcher;
    std::vector<std::unique_ptr<COcvCtrl>> cams;
    struct Cam {
        const char* name;
        int32_t type;
        const char* device;
        uint32_t flags;
        int schedule;
    };
    const Cam samples[] = {
        {"Front door", 5, "http://admin:secret@192.168.1.20/", STATE_CONNECTED | STATE_MOTION, 0},
        {"Garden", 1, "HD Webcam C270", 0, 0},
        {"Garage", 2, "rtsp://192.168.1.30:554/stream1", STATE_CONNECTED, 1},
        {"Hall", 4, "http://192.168.1.40/", STATE_CONNECTED, 0},
    };
    for (const Cam& c : samples) {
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

    SystemInfo system = MakeDefaultSystemInfo("/home/user/.local/share/ocuvane");
    system.mailCommandEnable = 1;
    system.pop3Address = "pop.example.org";
    system.pop3User = "camera";
    system.pop3Password = "secret";
    system.enableReply = 1;
    system.smtpAddress = "smtp.example.org";
    system.smtpPort = 587;
    system.smtpSecurity = 1;
    system.mailAddress = "camera@example.org";
    system.enableSenderCheck = 1;
    system.fromAddress = "me@example.org";
    ConditionSetting cond;
    ResetConditions(cond);
    cond.autoCapture = 1;
    cond.transparent = 1;
    cond.left = 100;
    cond.top = 80;
    cond.right = 400;
    cond.bottom = 380;

    bool ok = true;
    for (UiLanguage language : {UiLanguage::English, UiLanguage::Japanese}) {
        SetUiLanguage(language);
        const QString suffix = language == UiLanguage::Japanese ? QStringLiteral("_ja") : QString();
        {
            CLogDialog dlg;
            dlg.AddEntry(Entry(9, 0, 1, "全般", "The mail command checker started！", 0));
            dlg.AddEntry(Entry(9, 0, 2, "Front door", "Connecting to http://admin:***@192.168.1.20/...", 0));
            dlg.AddEntry(Entry(9, 0, 4, "Front door", "[Live] Vistrel start!", 0));
            dlg.AddEntry(Entry(9, 4, 3, "Front door", "[Motion] 動きを検知しました!", 0));
            dlg.AddEntry(Entry(9, 5, 0, "Garden", "接続タイムアウト!", 2));
            dlg.AddEntry(Entry(9, 6, 0, "Garage", "[WebServer] Login failed [192.168.1.9]", 1));
            dlg.AddEntry(Entry(9, 7, 0, "", "[WebServer] GET /i HTTP/1.1", 3));
            ok &= Save(dlg, dir, QStringLiteral("log") + suffix);
        }
        {
            CCameraListDialog dlg([&] {
                std::vector<const COcvCtrl*> v;
                for (auto& c : cams) v.push_back(c.get());
                return v;
            });
            ok &= Save(dlg, dir, QStringLiteral("camera_list") + suffix);
        }
        {
            CSystemSettingDialog dlg(system);
            ok &= Save(dlg, dir, QStringLiteral("system_log") + suffix);
            dlg.findChild<QTabWidget*>()->setCurrentIndex(1);
            ok &= Save(dlg, dir, QStringLiteral("system_mail") + suffix);
        }
        {
            CAboutDialog dlg(QStringLiteral("2.2.0"));
            ok &= Save(dlg, dir, QStringLiteral("about") + suffix);
        }
        {
            CConditionSettingDialog dlg(cond);
            ok &= Save(dlg, dir, QStringLiteral("start_up") + suffix);
        }
    }
    return ok ? 0 : 1;
}
