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

TEST(CameraStatus, WordForEachFlagSet) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "ERROR"},
        {STATE_VISTREL | STATE_SCHEDULE, "ERROR"},  // not connected wins over everything
        {STATE_CONNECTED, "IDLE"},
        {STATE_CONNECTED | STATE_SNAPSHOT | STATE_RECORDING, "IDLE"},
        {STATE_CONNECTED | STATE_SCHEDULE, "IDLE(Enable Schedule)"},
        {STATE_CONNECTED | STATE_VISTREL, "MONITORING"},
        {STATE_CONNECTED | STATE_MOTION, "MONITORING"},
        {STATE_CONNECTED | STATE_WEBSERVER, "MONITORING"},
        {STATE_CONNECTED | STATE_MOTION | STATE_SCHEDULE, "MONITORING"},
        {STATE_CONNECTED | STATE_VISTREL_BUSY | STATE_MOTION_DETECTED, "IDLE"},
    };
    for (const auto& [flags, word] : cases) EXPECT_STREQ(CameraStatusWord(flags), word) << flags;
}

TEST(CameraStatus, DeviceColumnNamesTypeAndHidesPasswords) {
    const std::tuple<int32_t, const char*, const char*> cases[] = {
        {5, "http://admin:secret@192.168.1.20/", "AXIS: http://admin:***@192.168.1.20/"},
        {1, "HD Webcam C270", "Capture device: HD Webcam C270"},
        {2, "rtsp://10.0.0.3/stream1", "Network stream: rtsp://10.0.0.3/stream1"},
        {8, "", "Motion-JPEG URL"},
        {0, "x", "Unknown device: x"},
        {42, "", "Unknown device"},
    };
    for (const auto& [type, name, text] : cases) {
        DeviceInfo d;
        d.deviceType = type, d.deviceName = name;
        EXPECT_EQ(DeviceColumnText(d).toStdString(), text);
    }
}

// Controllers as the main window holds them, with no camera source behind them.
class CameraListDialogTest : public ::testing::Test {
protected:
    void Add(const std::string& name, int32_t type, const std::string& device, uint32_t flags) {
        auto ctrl = std::make_unique<COcvCtrl>(
            dispatcher_, [](int32_t, auto, auto) { return std::shared_ptr<CCamInterface>(); },
            dir_.Path());
        ctrl->Create();
        OcvParam p = ctrl->Param();
        p.name = name, p.deviceInfo.deviceType = type, p.deviceInfo.deviceName = device;
        ctrl->SetParam(p);
        ctrl->SetState(flags, ~flags);
        cams_.push_back(std::move(ctrl));
    }
    std::vector<const COcvCtrl*> Cameras() {
        std::vector<const COcvCtrl*> v;
        for (auto& c : cams_) v.push_back(c.get());
        return v;
    }
    std::vector<std::string> Column(const CCameraListDialog& dlg, int column) {
        std::vector<std::string> v;
        for (int r = 0; r < dlg.RowCount(); ++r) v.push_back(dlg.CellText(r, column).toStdString());
        return v;
    }

    TempDir dir_;
    ThreadDispatcher dispatcher_;
    std::vector<std::unique_ptr<COcvCtrl>> cams_;
};

TEST_F(CameraListDialogTest, RowsFollowTheControllersAndTheButtonsActOnTheSelection) {
    Add("Door", 5, "http://u:pw@door/", STATE_CONNECTED | STATE_MOTION);
    Add("Garden", 1, "Webcam", 0);
    Add("Hall", 4, "http://hall/", STATE_CONNECTED);

    CCameraListDialog dlg([this] { return Cameras(); });
    EXPECT_EQ(Column(dlg, 2), (std::vector<std::string>{"Door", "Garden", "Hall"}));
    EXPECT_EQ(Column(dlg, 1), (std::vector<std::string>{"MONITORING", "ERROR", "IDLE"}));
    EXPECT_EQ(dlg.CellText(0, 0), QStringLiteral("AXIS: http://u:***@door/"));

    // The refresh picks up new state flags, including a schedule armed by the record.
    cams_[0]->SetState(0, STATE_MOTION);
    OcvParam p = cams_[2]->Param();
    p.schedule.enable = 1;
    cams_[2]->SetParam(p);
    dlg.Refresh();
    EXPECT_EQ(Column(dlg, 1), (std::vector<std::string>{"IDLE", "ERROR", "IDLE(Enable Schedule)"}));

    std::vector<int> popups, deletes;
    QObject::connect(&dlg, &CCameraListDialog::popupRequested, [&](int i) { popups.push_back(i); });
    QObject::connect(&dlg, &CCameraListDialog::deleteRequested, [&](int i) {
        deletes.push_back(i);
        cams_.erase(cams_.begin() + i);  // the main window destroys that camera window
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
    EXPECT_EQ(Column(dlg, 2), (std::vector<std::string>{"Door", "Garden"}));
    EXPECT_EQ(dlg.SelectedRow(), 1);

    dlg.SelectRow(0);
    del->click();
    EXPECT_EQ(Column(dlg, 2), (std::vector<std::string>{"Garden"}));
    del->click();
    EXPECT_EQ(dlg.RowCount(), 0);
    EXPECT_EQ(deletes, (std::vector<int>{2, 0, 0}));
    // Nothing left to select: the buttons do nothing.
    EXPECT_FALSE(del->isEnabled());
    EXPECT_FALSE(popup->isEnabled());
}

}  // namespace
