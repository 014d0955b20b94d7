// --add-camera and --list-devices of the program: cameras of every address kind are added to
// ocv.xml, addresses a camera type cannot use are refused without touching it.
#include "Site.h"

using namespace ocv;
using namespace ocvtest;

namespace {

class AddCameraTest : public SiteTest {
protected:
    // The first row adds a camera, so ocv.xml is there from then on.
    std::vector<DeviceInfo> Cameras() {
        std::vector<DeviceInfo> out;
        for (const CameraConfig& c : Load().cameras) out.push_back(c.param.deviceInfo);
        return out;
    }
};

TEST_F(AddCameraTest, AddsWhatTheTypeCanUseAndRefusesTheRest) {
    // `says` is in standard output when added, in standard error when refused.
    struct Row {
        const char *type, *address;
        int exitCode;
        const char* says;
    };
    const Row rows[] = {
        {"1", "USB Camera", 0, "(device type 1, USB Camera)"},
        {"1", "", 0, "the first capture device"},
        {"2", "rtsp://127.0.0.1:8554/live?rtsp_transport=udp", 0, "(device type 2, rtsp://"},
        {"2", "rtsp://admin:s3cret@127.0.0.1/live", 0, "rtsp://admin:***@127.0.0.1/live"},
        {"2", "http://127.0.0.1:8080/ts", 0, "(device type 2, http://127.0.0.1:8080/ts)"},
        {"2", "file:///srv/clips/door.mp4", 0, "(device type 2, file:///srv/clips/door.mp4)"},
        {"8", "http://127.0.0.1:8080/stream.mjpg?res=hi", 0, "(device type 8, "},
        {"5", "https://cam.example/", 0, "(device type 5, "},
        {"2", "ftp://127.0.0.1/x.mp4", 1, "a network stream cannot be opened with ftp://"},
        {"8", "rtsp://127.0.0.1/live", 1, "reached with http:// or https://, not rtsp://"},
        {"5", "127.0.0.1/axis-cgi", 1, "the URL has no scheme"},
        {"2", "rtsp://127.0.0.1:99999/live", 1, "port is outside 1 to 65535"},
        {"2", "rtsp://cam one/live", 1, "white space"},
        {"2", "rtsp:///live", 1, "no host"},
        {"1", "USB\tCamera", 1, "no control characters"},
        {"9", "http://127.0.0.1/", 64, "the device type is a number from 1 to 8"},
    };
    size_t added = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.address);
        std::string out, err;
        int rc = Run({"--add-camera", row.type, row.address}, &out, &err);
        EXPECT_EQ(rc, row.exitCode) << out << err;
        EXPECT_NE((row.exitCode == 0 ? out : err).find(row.says), std::string::npos)
            << out << err;
        EXPECT_EQ(out.find("s3cret"), std::string::npos) << "no password is printed";
        if (row.exitCode == 0) ++added;
        std::vector<DeviceInfo> cams = Cameras();
        ASSERT_EQ(cams.size(), added) << "a refusal leaves ocv.xml as it was";
        if (row.exitCode == 0) {
            EXPECT_EQ(cams.back().deviceType, std::stoi(row.type));
            EXPECT_EQ(cams.back().deviceName, row.address) << "stored as given";
        }
    }
}

TEST_F(AddCameraTest, ListDevicesPrintsEachDeviceOrSaysThereIsNone) {
    std::string out, err;
    ASSERT_EQ(Run({"--list-devices"}, &out, &err), 0) << err;
    ASSERT_FALSE(out.empty());
    if (out == "No capture device found.\n") return;
    // Each device line names its node and its card name in quotes.
    EXPECT_EQ(out.rfind("/dev/video", 0), 0u) << out;
    EXPECT_NE(out.find(" \""), std::string::npos) << out;
}

}  // namespace
