// The camera list: the status word of each flag set, the device column, and the dialog over real
// controllers with Delete and Popup.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QPushButton>
#include <QTreeWidget>

#include "controller/OcvCtrl.h"
#include "platform/Dispatcher.h"
#include "tests/foundation/TempDir.h"
#include "ui/CameraListDialog.h"
#include "ui/CameraStatus.h"

namespace {

using namespace ocv;

TEST(CameraStatus, WordForEachFlagSetAndDeviceColumnWithoutPasswords) {
    const std::pair<uint32_t, const char*> cases[] = {
        // Not connected wins over everything.
        {0, "ERROR"}, {STATE_VISTREL | STATE_SCHEDULE, "ERROR"}, {STATE_CONNECTED, "IDLE"},
        {STATE_CONNECTED | STATE_SNAPSHOT | STATE_RECORDING, "IDLE"},
        {STATE_CONNECTED | STATE_SCHEDULE, "IDLE(Enable Schedule)"},
        {STATE_CONNECTED | STATE_VISTREL, "MONITORING"}, {STATE_CONNECTED | STATE_MOTION, "MONITORING"},
        {STATE_CONNECTED | STATE_WEBSERVER, "MONITORING"},
        {STATE_CONNECTED | STATE_MOTION | STATE_SCHEDULE, "MONITORING"},
        {STATE_CONNECTED | STATE_VISTREL_BUSY | STATE_MOTION_DETECTED, "IDLE"},
    };
    for (const auto& [flags, word] : cases) EXPECT_STREQ(CameraStatusWord(flags), word) << flags;
    // The device column names the type and hides passwords.
    const std::tuple<int32_t, const char*, const char*> devices[] = {
        {5, "http://admin:secret@192.168.1.20/", "AXIS: http://admin:***@192.168.1.20/"},
        {1, "HD Webcam C270", "Capture device: HD Webcam C270"},
        {2, "rtsp://10.0.0.3/stream1", "Network stream: rtsp://10.0.0.3/stream1"},
        {8, "", "Motion-JPEG URL"}, {0, "x", "Unknown device: x"}, {42, "", "Unknown device"},
    };
    for (const auto& [type, name, text] : devices) {
        DeviceInfo d;
        d.deviceType = type, d.deviceName = name;
        EXPECT_EQ(DeviceColumnText(d).toStdString(), text);
    }
}

// The dialog over controllers as the main window holds them, with no camera source behind them.
TEST(CameraListDialog, RowsFollowTheControllersAndTheButtonsActOnTheSelection) {
    TempDir dir;
    ThreadDispatcher dispatcher;
    std::vector<std::unique_ptr<COcvCtrl>> cams;
    for (auto [name, type, device, flags] :
         {std::tuple{"Door", 5, "http://u:pw@door/", STATE_CONNECTED | STATE_MOTION},
          {"Garden", 1, "Webcam", 0u}, {"Hall", 4, "http://hall/", STATE_CONNECTED}}) {
        auto none = [](int32_t, auto, auto) { return std::shared_ptr<CCamInterface>(); };
        auto& ctrl = cams.emplace_back(std::make_unique<COcvCtrl>(dispatcher, none, dir.Path()));
        ctrl->Create();
        OcvParam p = ctrl->Param();
        p.name = name, p.deviceInfo.deviceType = type, p.deviceInfo.deviceName = device;
        ctrl->SetParam(p);
        ctrl->SetState(flags, ~flags);
    }
    CCameraListDialog dlg([&] {
        std::vector<const COcvCtrl*> v;
        for (auto& c : cams) v.push_back(c.get());
        return v;
    });
    auto column = [&](int c) {
        std::vector<std::string> v;
        for (int r = 0; r < dlg.RowCount(); ++r) v.push_back(dlg.CellText(r, c).toStdString());
        return v;
    };
    EXPECT_EQ(column(2), (std::vector<std::string>{"Door", "Garden", "Hall"}));
    EXPECT_EQ(column(1), (std::vector<std::string>{"MONITORING", "ERROR", "IDLE"}));
    EXPECT_EQ(dlg.CellText(0, 0), QStringLiteral("AXIS: http://u:***@door/"));

    // The refresh picks up new state flags, including a schedule armed by the record.
    cams[0]->SetState(0, STATE_MOTION);
    OcvParam p = cams[2]->Param();
    p.schedule.enable = 1;
    cams[2]->SetParam(p);
    dlg.Refresh();
    EXPECT_EQ(column(1), (std::vector<std::string>{"IDLE", "ERROR", "IDLE(Enable Schedule)"}));

    std::vector<int> popups, deletes;
    QObject::connect(&dlg, &CCameraListDialog::popupRequested, [&](int i) { popups.push_back(i); });
    QObject::connect(&dlg, &CCameraListDialog::deleteRequested, [&](int i) {
        deletes.push_back(i), cams.erase(cams.begin() + i);  // the main window destroys that window
    });
    QPushButton *popup = nullptr, *del = nullptr;
    for (auto* b : dlg.findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Popup")) popup = b;
        if (b->text() == QStringLiteral("Delete")) del = b;
    }
    ASSERT_TRUE(popup && del);

    dlg.SelectRow(1);
    popup->click();
    auto* list = dlg.findChild<QTreeWidget*>();
    // A double click pops up the row under the pointer and selects it.
    emit list->itemDoubleClicked(list->topLevelItem(2), 0);
    EXPECT_EQ(popups, (std::vector<int>{1, 2}));
    EXPECT_EQ(dlg.SelectedRow(), 2);

    del->click();
    EXPECT_EQ(deletes, (std::vector<int>{2}));
    EXPECT_EQ(column(2), (std::vector<std::string>{"Door", "Garden"}));
    EXPECT_EQ(dlg.SelectedRow(), 1);

    dlg.SelectRow(0);
    del->click();
    EXPECT_EQ(column(2), (std::vector<std::string>{"Garden"}));
    del->click();
    EXPECT_EQ(dlg.RowCount(), 0);
    EXPECT_EQ(deletes, (std::vector<int>{2, 0, 0}));
    // Nothing left to select: the buttons do nothing.
    EXPECT_FALSE(del->isEnabled() || popup->isEnabled());
}

}  // namespace
